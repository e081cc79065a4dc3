// Reads arbitrary text as a text mesh file: a mesh or none, never a crash.
// A mesh that was read is written again, and what the writer writes must
// read back with as many positions and faces.

#include "platform/d3drm/i_direct3drm.h"
#include "platform/d3drm/i_direct3drm_mesh_builder.h"
#include "platform/d3drm/x_file_reader.h"
#include "platform/d3drm/x_file_writer.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static IDirect3DRM* rm = [] {
        IDirect3DRM* made = nullptr;
        Direct3DRMCreate(&made);
        return made;
    }();
    IDirect3DRMMeshBuilder* read = nullptr;
    rm->CreateMeshBuilder(&read);
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (XFileReader::ReadText(text, ".", read) == D3DRM_OK) {
        const std::string again = XFileWriter::Text(*read, D3DRMXOFSAVE_ALL);
        IDirect3DRMMeshBuilder* back = nullptr;
        rm->CreateMeshBuilder(&back);
        // Faces of fewer than three corners are not a mesh file's; the
        // reader makes none.
        if (!again.empty() && XFileReader::ReadText(again, ".", back) != D3DRM_OK) std::abort();
        if (!again.empty() && (back->Positions().size() != read->Positions().size() ||
                               back->Faces().size() != read->Faces().size()))
            std::abort();
        back->Release();
    }
    read->Release();
    return 0;
}
