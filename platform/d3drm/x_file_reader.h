#pragma once

#include <string>

#include "platform/d3drm/d3drm_types.h"

class IDirect3DRMMeshBuilder;

// Reads the text form of mesh files: every Mesh, at the top or inside
// Frames (placed by their FrameTransformMatrix), with its normals, texture
// coordinates and materials (inline or named). Counts are checked against
// what the file still holds, so a damaged file is refused, never followed.
class XFileReader {
  public:
    // Adds the file's meshes to the builder; D3DRMERR_FILENOTFOUND,
    // D3DRMERR_BADFILE (damaged, binary or compressed) or D3DRM_OK. On a
    // failure the builder is left as it was.
    static HRESULT Read(const std::string& path, IDirect3DRMMeshBuilder* builder);
    static HRESULT ReadText(const std::string& text, const std::string& folder,
                            IDirect3DRMMeshBuilder* builder);
};
