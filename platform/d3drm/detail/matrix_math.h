#pragma once

// Private: 4 x 4 row-vector matrix arithmetic of the 3D layer.

#include <cmath>
#include <cstring>

#include "platform/d3drm/d3drm_types.h"

namespace vantrel::d3drm {

inline void setIdentity(D3DRMMATRIX4D m) {
    std::memset(m, 0, sizeof(D3DRMMATRIX4D));
    for (int i = 0; i < 4; ++i) m[i][i] = 1;
}

inline void copyMatrix(D3DRMMATRIX4D out, const D3DRMMATRIX4D in) {
    std::memcpy(out, in, sizeof(D3DRMMATRIX4D));
}

// out = a * b (a applied first); out may be a or b.
inline void multiply(D3DRMMATRIX4D out, const D3DRMMATRIX4D a, const D3DRMMATRIX4D b) {
    D3DRMMATRIX4D r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[i][k] * b[k][j];
            r[i][j] = s;
        }
    copyMatrix(out, r);
}

inline D3DVECTOR transformPoint(const D3DVECTOR& v, const D3DRMMATRIX4D m) {
    float x = v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0];
    float y = v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1];
    float z = v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2];
    float w = v.x * m[0][3] + v.y * m[1][3] + v.z * m[2][3] + m[3][3];
    if (w != 0 && w != 1) return {x / w, y / w, z / w};
    return {x, y, z};
}

// Directions: the linear part only.
inline D3DVECTOR transformDirection(const D3DVECTOR& v, const D3DRMMATRIX4D m) {
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
            v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

inline D3DVECTOR normalized(const D3DVECTOR& v) {
    float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (l <= 0) return v;
    return {v.x / l, v.y / l, v.z / l};
}

inline D3DVECTOR cross(const D3DVECTOR& a, const D3DVECTOR& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline D3DVECTOR minus(const D3DVECTOR& a, const D3DVECTOR& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The inverse of a rigid or scaled affine matrix (last column 0, 0, 0, 1);
// false when its linear part is singular.
bool invertAffine(D3DRMMATRIX4D out, const D3DRMMATRIX4D m);

// The matrix that turns by theta about the axis, clockwise seen from the
// axis's tip (left-handed axes).
void rotationMatrix(D3DRMMATRIX4D out, D3DVECTOR axis, float theta);

// The normal transform of a matrix: the inverse transpose of its linear part.
void normalMatrix(float out[3][3], const D3DRMMATRIX4D m);

// Grows the box by the point.
inline void mergePoint(D3DRMBOX& box, const D3DVECTOR& p) {
    if (p.x < box.min.x) box.min.x = p.x;
    if (p.y < box.min.y) box.min.y = p.y;
    if (p.z < box.min.z) box.min.z = p.z;
    if (p.x > box.max.x) box.max.x = p.x;
    if (p.y > box.max.y) box.max.y = p.y;
    if (p.z > box.max.z) box.max.z = p.z;
}

}  // namespace vantrel::d3drm
