/*
 * Inverts and builds 4 x 4 matrices for row vectors, with the translation in the fourth row, and
 * derives from them the matrix that carries normals.
 */
#include "platform/d3drm/detail/matrix_math.h"

namespace vantrel::d3drm {

bool invertAffine(D3DRMMATRIX4D out, const D3DRMMATRIX4D m) {
    double a = m[0][0], b = m[0][1], c = m[0][2];
    double d = m[1][0], e = m[1][1], f = m[1][2];
    double g = m[2][0], h = m[2][1], i = m[2][2];
    double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // On failure out is left untouched. NaN or infinity in the upper 3 x 3 part ends here as well.
    if (det == 0 || !std::isfinite(det)) return false;
    double inv[3][3] = {{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
                        {(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
                        {(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}};
    // Built in a local so that out may be the same matrix as m.
    D3DRMMATRIX4D r;
    setIdentity(r);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) r[row][col] = float(inv[row][col]);
    // The inverse translation is -t times the inverted 3 x 3 part: scale 2 with a translation of
    // 10 along x gives scale 0.5 and translation -5.
    for (int col = 0; col < 3; ++col) {
        double s = 0;
        for (int k = 0; k < 3; ++k) s += m[3][k] * inv[k][col];
        r[3][col] = float(-s);
    }
    copyMatrix(out, r);
    return true;
}

void rotationMatrix(D3DRMMATRIX4D out, D3DVECTOR axis, float theta) {
    D3DVECTOR n = normalized(axis);
    float c = std::cos(theta), s = std::sin(theta), t = 1 - c;
    setIdentity(out);
    // For a quarter turn about y the first row comes to (0, 0, -1), so +x goes to -z.
    out[0][0] = t * n.x * n.x + c;
    out[0][1] = t * n.x * n.y + s * n.z;
    out[0][2] = t * n.x * n.z - s * n.y;
    out[1][0] = t * n.x * n.y - s * n.z;
    out[1][1] = t * n.y * n.y + c;
    out[1][2] = t * n.y * n.z + s * n.x;
    out[2][0] = t * n.x * n.z + s * n.y;
    out[2][1] = t * n.y * n.z - s * n.x;
    out[2][2] = t * n.z * n.z + c;
}

void normalMatrix(float out[3][3], const D3DRMMATRIX4D m) {
    D3DRMMATRIX4D inv;
    // A singular matrix has no inverse, so its own 3 x 3 part is used. Otherwise a stretch by 2
    // along x halves a normal's x, which keeps it square to the surface.
    if (!invertAffine(inv, m)) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) out[i][j] = m[i][j];
        return;
    }
    // Row vectors: n' = n * (M^-1)^T.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = inv[j][i];
}

}  // namespace vantrel::d3drm
