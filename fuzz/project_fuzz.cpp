// Opens a project file from arbitrary bytes the way the program does: reads
// the root record, and for a project runs the consistency check and both
// repair attempts, takes a deep copy, writes it back and deletes everything.
// With VANTREL_FUZZ_SEEDS=<folder> set, writes seed projects (an empty one
// and one with photographs, stations, marks and points) and exits.

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/mfc/c_exception.h"
#include "platform/views/v_archiver.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/message_box.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/fuzz_file.h"

namespace {

void WriteSeed(const std::string& folder, const std::string& name, const Project& project) {
    VArchiver a("", 1);
    a.putObject(&project);
    const VStream& bytes = a.stream();
    if (std::FILE* f = std::fopen((folder + "/" + name + ".zvr").c_str(), "wb")) {
        std::fwrite(bytes.bytes(), 1, static_cast<std::size_t>(bytes.length()), f);
        std::fclose(f);
    }
}

void WriteSeeds(const std::string& folder) {
    Project empty;
    WriteSeed(folder, "empty", empty);
    Project p;
    auto* camera = new Camera();
    p.SetDefaultCamera(camera);
    Photograph* photos[2];
    for (auto*& photo : photos) {
        photo = new Photograph("/photos/p.tif");
        p.GetPhotoCollection()->AddPhotograph(photo);
        photo->SetCamera(camera, 0);
        CameraStation* station = p.GetCameraLayout()->NewStation(camera);
        station->SetPhotograph(photo);
        photo->SetCameraStation(station, 0);
    }
    for (int i = 0; i < 3; ++i) {
        auto* point = new ObjectPoint(p.GetObjectPoints(), p.NextPointId(), nullptr);
        p.GetObjectPoints()->add(point);
        for (Photograph* photo : photos) {
            auto* mark = new MarkedPoint(Point2DRandom(), nullptr, MarkedPoint::NormalMark);
            photo->AddMarkedPoint(mark);
            mark->SetObjectPoint(point);
        }
    }
    WriteSeed(folder, "photographs", p);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::WriteSeedsIfAsked(WriteSeeds);
    static win32::ScopedScriptedMessageBox boxes;
    // A file may name a window class, whose teardown needs the GUI: the
    // offscreen platform stands in for a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1 << 20)) return 0;
    VArchiver in("", 1);
    in.setReportErrors(false);
    in.setTopClass(&ProjectCls);
    in.write(data, static_cast<int>(size));
    in.rewind();
    std::unique_ptr<VObject> root;
    try {
        root.reset(in.getObject());
    } catch (const CException&) {
        return 0;  // a version this program does not read
    }
    if (!root || !root->isA(ProjectCls)) return 0;
    auto* project = static_cast<Project*>(root.get());
    VOrdCollect report;
    project->CheckIntegrity(&report, 0);
    project->CheckIntegrity(&report, 1);
    project->CheckIntegrity(&report, 1);
    report.freeAll();
    VArchiver out("", 1);
    out.setReportErrors(false);
    out.putObject(project);
    return 0;
}
