#pragma once

// Test scenes: an axis-aligned cube as one mesh group, 24 vertices with face
// normals and 12 triangles, clockwise seen from outside.

#include <vector>

#include "platform/d3drm/i_direct3drm_mesh.h"

namespace vantrel::d3drm::testdata {

inline void cubeGeometry(D3DVECTOR centre, float size, std::vector<D3DRMVERTEX>& vertices,
                         std::vector<unsigned>& indices) {
    float h = size / 2;
    const float normals[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                 {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    for (const auto& n : normals) {
        // Two axes in the face's plane, v = n x u; the corners in this order
        // turn clockwise seen from outside.
        D3DVECTOR nn{n[0], n[1], n[2]};
        D3DVECTOR u = n[0] != 0 ? D3DVECTOR{0, 1, 0} : D3DVECTOR{1, 0, 0};
        D3DVECTOR v{nn.y * u.z - nn.z * u.y, nn.z * u.x - nn.x * u.z, nn.x * u.y - nn.y * u.x};
        auto base = unsigned(vertices.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            D3DRMVERTEX vx;
            vx.position = {centre.x + h * (nn.x + c[0] * u.x + c[1] * v.x),
                           centre.y + h * (nn.y + c[0] * u.y + c[1] * v.y),
                           centre.z + h * (nn.z + c[0] * u.z + c[1] * v.z)};
            vx.normal = nn;
            vx.tu = (c[0] + 1) / 2;
            vx.tv = (c[1] + 1) / 2;
            vertices.push_back(vx);
        }
        for (unsigned k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + k);
    }
}

// Adds the cube to the mesh as a group of the colour; returns the group.
inline D3DRMGROUPINDEX addCube(IDirect3DRMMesh* mesh, D3DVECTOR centre, float size,
                               D3DCOLOR color = 0xFFFFFFFF) {
    std::vector<D3DRMVERTEX> v;
    std::vector<unsigned> i;
    cubeGeometry(centre, size, v, i);
    D3DRMGROUPINDEX g = 0;
    mesh->AddGroup(unsigned(v.size()), unsigned(i.size() / 3), 3, i.data(), &g);
    mesh->SetVertices(g, 0, unsigned(v.size()), v.data());
    mesh->SetGroupColor(g, color);
    return g;
}

}  // namespace vantrel::d3drm::testdata
