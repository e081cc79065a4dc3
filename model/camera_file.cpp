/*
 * Stores a single camera in a file of its own and reads it back. Save strips the marks from a
 * copy, writes that copy to a temporary file, has Load read it again, and commits it over the
 * target only if each step succeeded. Load accepts a camera only without photographs and marks; an
 * object it refuses is deleted before null is returned with the reason in result.
 */
#include "model/camera_file.h"

#include "model/camera.h"
#include "model/fiducial.h"
#include "model/photograph.h"
#include "model/safe_save.h"
#include "platform/views/v_archiver.h"
#include "platform/views/v_ord_collect.h"

#include <algorithm>
#include <vector>

namespace {

// One fiducial with a non-empty mark collection is enough. Null fiducials and missing collections
// count as no marks.
bool HasMarks(const Camera& camera) {
    if (VOrdCollect* fids = camera.GetFiducials())
        for (VObject* o : *fids)
            if (auto* f = static_cast<Fiducial*>(o); f && f->GetMarks() && f->GetMarks()->count())
                return true;
    return false;
}

// A camera read with photographs brings them along as new objects: they go
// before the camera, which they point at. A damaged file may name one
// photograph several times; each is deleted once.
void FreeWithPhotographs(Camera* camera) {
    if (VOrdCollect* photos = camera->GetPhotographs()) {
        // The pointers are copied out so that they can be sorted and thinned without touching the
        // camera's own collection: {A, B, A} becomes {A, A, B} and then {A, B}.
        std::vector<VObject*> stray(photos->begin(), photos->end());
        std::sort(stray.begin(), stray.end());
        stray.erase(std::unique(stray.begin(), stray.end()), stray.end());
        for (VObject* o : stray) delete static_cast<Photograph*>(o);
    }
    if (VOrdCollect* fids = camera->GetFiducials())
        for (VObject* o : *fids)
            if (o) static_cast<Fiducial*>(o)->ClearMarks();
    camera->Free();
}

// The written file must read back as one camera without marks.
bool ReadsBackAsCamera(const std::string& path) {
    CameraFile::Result result;
    Camera* camera = nullptr;
    try {
        camera = CameraFile::Load(path.c_str(), result);
    } catch (...) {
        // An exception from Load, VersionException included, counts as a failed check, so Save
        // answers kWriteFailed instead of passing it on.
        return false;
    }
    if (!camera) return false;
    camera->Free();
    return true;
}

}  // namespace

CameraFile::Result CameraFile::Save(Camera* camera, const char* path) {
    if (!camera || !path || !*path) return kCannotOpen;
    SafeSave save(path);
    if (!save.Create()) return kCannotOpen;
    // The file carries no photographs: a copy whose fiducials have no marks.
    Camera copy;
    copy.CopyFrom(*camera);
    if (VOrdCollect* fids = copy.GetFiducials())
        for (VObject* o : *fids)
            if (o) static_cast<Fiducial*>(o)->ClearMarks();
    bool written = false;
    {
        // The archive has a block of its own so that it is gone before the file is synced and
        // opened again for reading.
        VArchiver archive(save.TempPath().c_str(), 0);
        archive.setReportErrors(false);
        if (!archive.open(VArchiver::kCreate)) return kCannotOpen;
        archive.putObject(&copy);
        archive.close();
        written = archive.ok() && !SafeSave::Fails(SafeSave::kWrite);
    }
    if (!written || !save.Sync()) return kWriteFailed;
    if (SafeSave::Fails(SafeSave::kReadBack) || !ReadsBackAsCamera(save.TempPath()))
        return kWriteFailed;
    if (!save.Commit()) return kWriteFailed;
    return kOk;
}

Camera* CameraFile::Load(const char* path, Result& result) {
    // result runs ahead of the work: kCannotOpen until the archive has been read, kNotACamera
    // until the class is known, then kHasPhotos or kOk.
    result = kCannotOpen;
    if (!path || !*path) return nullptr;
    VArchiver archive(path, 0);
    archive.setReportErrors(false);
    archive.setText(true);
    if (!archive.open(VArchiver::kRead)) return nullptr;
    VObject* object = archive.getObject();
    archive.close();
    result = kNotACamera;
    if (!object) return nullptr;
    // The class must be tested before the static_cast below, which checks nothing itself.
    if (!object->isA(CameraCls)) {
        delete object;
        return nullptr;
    }
    auto* camera = static_cast<Camera*>(object);
    if ((camera->GetPhotographs() && camera->GetPhotographs()->count()) || HasMarks(*camera)) {
        FreeWithPhotographs(camera);
        result = kHasPhotos;
        return nullptr;
    }
    result = kOk;
    return camera;
}

bool CameraFile::ReadName(const char* path, std::string& name) {
    if (!path || !*path) return false;
    VArchiver archive(path, 0);
    archive.setReportErrors(false);
    archive.setText(true);
    if (!archive.open(VArchiver::kRead)) return false;
    Camera probe;
    const VString& read = probe.ReadNameFromArchive(archive);
    archive.close();
    if (read.empty()) return false;
    // name is assigned only on success, so the caller's earlier text stays after a failure.
    name = read.str();
    return true;
}
