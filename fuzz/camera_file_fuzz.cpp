// Reads arbitrary bytes as a camera file the way Cameras Load and the file
// chooser's preview do: the name alone, then the whole camera, which when
// accepted joins a project that is checked, written out and deleted. A
// refused file is a reason, or VersionException for a later version, never a
// crash. With VANTREL_FUZZ_SEEDS=<folder> set, writes seed camera files (one
// plain, one with fiducials) and exits.

#include "model/camera.h"
#include "model/camera_file.h"
#include "model/fiducial.h"
#include "model/project.h"
#include "platform/mfc/c_exception.h"
#include "platform/views/v_archiver.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/message_box.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_file.h"

namespace {

void WriteSeeds(const std::string& folder) {
    Camera plain;
    plain.SetName(VString("Plain"));
    CameraFile::Save(&plain, (folder + "/plain.cam").c_str());
    Camera metric;
    metric.SetName(VString("Metric"));
    metric.SetHasFiducials(1);
    metric.AddFiducial(new Fiducial("1", -100.0, 0.0));
    metric.AddFiducial(new Fiducial("2", 100.0, 0.0));
    metric.AddFiducial(new Fiducial("3", 0.0, 100.0));
    metric.NumberFiducials();
    CameraFile::Save(&metric, (folder + "/fiducials.cam").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::WriteSeedsIfAsked(WriteSeeds);
    static win32::ScopedScriptedMessageBox boxes;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1 << 20)) return 0;
    const std::string& path = fuzzing::WriteInput("fuzz.cam", data, size);
    std::string name;
    try {
        CameraFile::ReadName(path.c_str(), name);
    } catch (const CException&) {
    }
    CameraFile::Result result = CameraFile::kCannotOpen;
    Camera* camera = nullptr;
    try {
        camera = CameraFile::Load(path.c_str(), result);
    } catch (const CException&) {
        return 0;  // a version this program does not read
    }
    if ((camera != nullptr) != (result == CameraFile::kOk)) std::abort();
    if (!camera) return 0;
    Project project;
    if (!project.AddProjectCamera(camera)) {
        camera->Free();
        return 0;
    }
    VOrdCollect report;
    project.CheckIntegrity(&report, 0);
    project.CheckIntegrity(&report, 1);
    report.freeAll();
    VArchiver out("", 1);
    out.setReportErrors(false);
    out.putObject(&project);
    return 0;
}
