#include "viewer3d/scene_point_assoc.h"

#include <new>

#include "platform/d3drm/i_direct3drm_mesh.h"

namespace {

// The memory of the records of this thread that were deleted, for the next
// ones; handed back when the thread ends.
struct FreeRecords {
    std::vector<void*> blocks;
    FreeRecords() = default;
    FreeRecords(const FreeRecords&) = delete;
    FreeRecords& operator=(const FreeRecords&) = delete;
    ~FreeRecords() {
        for (void* p : blocks) ::operator delete(p);
    }
};
thread_local FreeRecords freeRecords;

}  // namespace

void* ScenePointAssoc::operator new(std::size_t size) {
    if (size == sizeof(ScenePointAssoc) && !freeRecords.blocks.empty()) {
        void* p = freeRecords.blocks.back();
        freeRecords.blocks.pop_back();
        return p;
    }
    return ::operator new(size);
}

void ScenePointAssoc::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (size == sizeof(ScenePointAssoc)) {
        try {
            freeRecords.blocks.push_back(p);
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    ::operator delete(p);
}

ScenePointAssoc::~ScenePointAssoc() {
    ReleaseAndClear(d3drmObj);
}
