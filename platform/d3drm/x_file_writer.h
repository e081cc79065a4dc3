#pragma once

#include <string>

#include "platform/d3drm/d3drm_types.h"

class IDirect3DRMMeshBuilder;

// Writes a mesh builder as one Mesh of the text mesh-file form, with the
// parts the options ask for; numbers in the C locale.
class XFileWriter {
  public:
    // Empty when the mesh holds a NaN or an infinity, which the file form
    // cannot say.
    static std::string Text(const IDirect3DRMMeshBuilder& builder, D3DRMSAVEOPTIONS options);
    // Writes through a temporary file beside the target, then renames it,
    // so that a failed save leaves the old file; D3DRMERR_BADVALUE for a
    // mesh Text refuses, D3DRMERR_BADFILE when the file cannot be written.
    static HRESULT Write(const std::string& path, const IDirect3DRMMeshBuilder& builder,
                         D3DRMSAVEOPTIONS options);
};
