#include "model/consistency_check.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "features/surface_point.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "model/project_test_support.h"
#include "model/project.h"
#include "platform/views/v_string.h"
#include "platform/win32/message_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

using win32::ScopedScriptedMessageBox;

namespace {

// Whether a time as the log writes it ("Sun Dec 27 08:14:22 2026") starts at
// `at`: letters, digits and separators in their places.
bool TimeAt(const std::string& text, std::size_t at) {
    static const char kShape[] = "aaa aaa dd dd:dd:dd dddd";
    const std::size_t length = sizeof kShape - 1;
    if (text.size() - at < length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[at + i]);
        const bool fits = kShape[i] == 'a'   ? std::isalnum(c) != 0
                          : kShape[i] == 'd' ? std::isdigit(c) != 0
                                             : c == static_cast<unsigned char>(kShape[i]);
        if (!fits) return false;
    }
    return true;
}

// The log with each block's time replaced by "<time>".
std::string LogWithoutTimes(const project_test::Scratch& scratch) {
    const std::string log = scratch.Log();
    std::string out;
    for (std::size_t at = 0; at < log.size();) {
        if (TimeAt(log, at)) {
            out += "<time>";
            at += 24;
        } else {
            out += log[at++];
        }
    }
    return out;
}

// A sound project: a camera list with the default camera.
std::unique_ptr<Project> SoundProject(const char* description) {
    auto p = std::make_unique<Project>();
    p->SetDescription(description);
    p->SetDefaultCamera(new Camera());
    return p;
}

// A photograph of the project with a station, both on `camera`.
Photograph* AddStationedPhoto(Project& p, const char* file, Camera* camera) {
    auto* photo = new Photograph(file);
    p.GetPhotoCollection()->AddPhotograph(photo);
    photo->SetCamera(camera, 0);
    CameraStation* station = p.GetCameraLayout()->NewStation(camera);
    station->SetPhotograph(photo);
    photo->SetCameraStation(station, 0);
    return photo;
}

// A stale count: the collection counts a slot that a walk never reaches.
void AddStaleSlot(VOrdCollect& collection) {
    collection.VOrdCollect::add(nullptr);
}

}  // namespace

TEST(ConsistencyCheck, ASoundProjectShowsNothingAndWritesNothing) {
    project_test::Scratch scratch;
    ScopedScriptedMessageBox boxes;
    auto p = SoundProject("sound");
    ConsistencyCheck check(nullptr, p.get());
    EXPECT_EQ(check.CheckAndRepair(), 1);
    EXPECT_TRUE(boxes->shown().empty());
    EXPECT_FALSE(std::filesystem::exists(scratch.Dir() / "checklog.txt"));
}

TEST(ConsistencyCheck, AStaleCountIsRepairedInTwoLoggedAttempts) {
    project_test::Scratch scratch;
    ScopedScriptedMessageBox boxes;
    boxes->answerString(708, win32::IDYES);
    auto p = SoundProject("stale");
    AddStaleSlot(*p->GetObjectPoints());
    ConsistencyCheck check(nullptr, p.get());
    EXPECT_EQ(check.CheckAndRepair(), 1);

    ASSERT_EQ(boxes->shown().size(), 2u);
    const std::string log = ConsistencyCheck::LogPath();
    EXPECT_EQ(boxes->shown()[0].request.stringId, 708);
    EXPECT_EQ(boxes->shown()[0].request.caption, "Check and Repair");
    EXPECT_EQ(boxes->shown()[0].request.text.rfind("1 problem(s) have been found.\nSee " + log, 0),
              0u);
    EXPECT_LE(boxes->shown()[0].request.text.size(), 199u);
    EXPECT_EQ(boxes->shown()[1].request.stringId, 709);
    EXPECT_EQ(boxes->shown()[1].request.text.rfind("1 repairs have been made.", 0), 0u);
    EXPECT_EQ(p->GetObjectPoints()->count(), 0);

    EXPECT_EQ(LogWithoutTimes(scratch),
              "\r\n\r\n>> <time>\r\n>> Checking consistency of <stale>\r\n"
              "e 3D Point Collection has 0 points but reports 1\r\n"
              "Check was not completely successful.\r\n"
              "\r\n>> <time>\r\n>> Attempting repair #1 of <stale>\r\n"
              "r 3D Point Collection has been reset to 0 points.\r\n"
              "Repair was successful.\r\n"
              "\r\n>> <time>\r\n>> Attempting repair #2 of <stale>\r\n"
              "Repair was successful.\r\n");
}

TEST(ConsistencyCheck, NoContinuesUnrepairedAndCancelStops) {
    struct Row {
        int answer;
        int result;
    } rows[] = {{win32::IDNO, 1}, {win32::IDCANCEL, 0}};
    for (const Row& r : rows) {
        project_test::Scratch scratch;
        ScopedScriptedMessageBox boxes;
        boxes->answerString(708, r.answer);
        auto p = SoundProject("left");
        AddStaleSlot(*p->GetObjectPoints());
        ConsistencyCheck check(nullptr, p.get());
        EXPECT_EQ(check.CheckAndRepair(), r.result);
        EXPECT_EQ(boxes->shown().size(), 1u);
        EXPECT_EQ(p->GetObjectPoints()->count(), 1);
        EXPECT_EQ(LogWithoutTimes(scratch),
                  "\r\n\r\n>> <time>\r\n>> Checking consistency of <left>\r\n"
                  "e 3D Point Collection has 0 points but reports 1\r\n"
                  "Check was not completely successful.\r\n");
    }
}

TEST(ConsistencyCheck, AMissingLayoutCannotBeRepaired) {
    project_test::Scratch scratch;
    ScopedScriptedMessageBox boxes;
    boxes->answerString(708, win32::IDYES);
    auto p = SoundProject("no layout");
    p->SetCameraLayout(nullptr);
    ConsistencyCheck check(nullptr, p.get());
    EXPECT_EQ(check.CheckAndRepair(), 1);
    ASSERT_EQ(boxes->shown().size(), 2u);
    EXPECT_EQ(boxes->shown()[1].request.stringId, 711);
    // Every repair pass reports the missing layout again.
    EXPECT_EQ(boxes->shown()[1].request.text.rfind(
                  "0 repairs have been made but 4 errors still remain.", 0),
              0u);
    EXPECT_NE(scratch.Log().find("e Camera Layout is missing - unable to repair\r\n"),
              std::string::npos);
}

TEST(ConsistencyCheck, AMissingCameraListIsRebuiltFromTheProjectsCameras) {
    project_test::Scratch scratch;
    ScopedScriptedMessageBox boxes;
    boxes->answerString(708, win32::IDYES);
    Project p;
    p.SetDescription("cameras");
    auto* camera = new Camera();
    p.GetCameraLayout()->SetCamera(camera);
    // A camera of another project alive at the same time is not taken.
    Project other;
    other.SetDefaultCamera(new Camera());
    ASSERT_EQ(p.GetCameraList(), nullptr);
    ConsistencyCheck check(nullptr, &p);
    EXPECT_EQ(check.CheckAndRepair(), 1);
    const std::string log = scratch.Log();
    EXPECT_NE(log.find("e Project Camera Collection is missing.\r\n"), std::string::npos);
    EXPECT_NE(log.find("r Project Camera Collection has been rebuilt with 1 cameras.\r\n"),
              std::string::npos);
    ASSERT_TRUE(p.GetCameraList());
    ASSERT_EQ(p.GetCameraList()->count(), 1);
    EXPECT_EQ(p.GetCameraList()->idAt(0), camera);
    EXPECT_EQ(boxes->shown().back().request.stringId, 709);
}

namespace {

// A project of two photographs, each with a station of the default camera.
std::unique_ptr<Project> TwoPhotoProject(const char* description) {
    auto p = SoundProject(description);
    for (const char* file : {"/no/such/a.tif", "/no/such/b.tif"})
        AddStationedPhoto(*p, file, p->GetDefaultCamera());
    return p;
}

}  // namespace

TEST(ConsistencyCheck, ARepairNeverTakesInAnotherLiveProject) {
    project_test::Scratch scratch;
    ScopedScriptedMessageBox boxes;
    boxes->answerString(708, win32::IDYES);
    auto first = TwoPhotoProject("first");
    std::unique_ptr<Project> copy(first->DeepCopy());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->GetPhotoCollection()->GetPhotographs()->count(), 2);

    // The first project loses track of one photograph and one station.
    ChangableCollection* photos = first->GetPhotoCollection()->GetPhotographs();
    VObject* lost = photos->idAt(1);
    photos->RemoveSilently(lost);
    ChangableCollection* stations = first->GetCameraLayout()->GetStations();
    stations->RemoveSilently(stations->idAt(1));
    // The check itself sees only counts: a stale one starts the repair.
    AddStaleSlot(*first->GetObjectPoints());

    ConsistencyCheck check(nullptr, first.get());
    EXPECT_EQ(check.CheckAndRepair(), 1);
    ASSERT_EQ(photos->count(), 2);
    EXPECT_EQ(photos->idAt(1), lost);
    EXPECT_EQ(stations->count(), 2);
    // The copy kept its own and gave nothing away.
    EXPECT_EQ(copy->GetPhotoCollection()->GetPhotographs()->count(), 2);
    for (VObject* p : *copy->GetPhotoCollection()->GetPhotographs())
        EXPECT_LT(photos->indexOfSame(p), 0);
    EXPECT_EQ(copy->GetCameraLayout()->GetStations()->count(), 2);
    EXPECT_EQ(first->GetCameraList()->count(), 1);

    // And a repair of the copy leaves the first alone.
    AddStaleSlot(*copy->GetObjectPoints());
    ConsistencyCheck copyCheck(nullptr, copy.get());
    EXPECT_EQ(copyCheck.CheckAndRepair(), 1);
    EXPECT_EQ(photos->count(), 2);
    EXPECT_EQ(copy->GetPhotoCollection()->GetPhotographs()->count(), 2);
}

TEST(ConsistencyCheck, ARebuildOfTheOrdinaryPointsLeavesSurfacePointsOut) {
    project_test::Scratch scratch;
    ScopedScriptedMessageBox boxes;
    boxes->answerString(708, win32::IDYES);
    auto p = SoundProject("points");
    auto* ordinary = new ObjectPoint(p->GetObjectPoints(), p->NextPointId(), nullptr);
    p->GetObjectPoints()->add(ordinary);
    auto* surface = new SurfacePoint(p->GetSurfacePoints(), p->NextPointId(), nullptr);
    p->GetSurfacePoints()->add(surface);
    // Both are marked on a photograph, so both belong to the project.
    auto* photo = new Photograph("/no/such/c.tif");
    p->GetPhotoCollection()->AddPhotograph(photo);
    auto* mark = new MarkedPoint(Point2DRandom(), nullptr, MarkedPoint::NormalMark);
    photo->AddMarkedPoint(mark);
    mark->SetObjectPoint(ordinary);
    auto* surfaceMark = new MarkedPoint(Point2DRandom(), nullptr, MarkedPoint::SurfaceMark);
    photo->AddSurfaceMark(surfaceMark);
    surfaceMark->SetObjectPoint(surface);
    // The ordinary point is lost from its collection: the rebuild finds it.
    p->GetObjectPoints()->RemoveSilently(ordinary);
    AddStaleSlot(*p->GetObjectPoints());
    ConsistencyCheck check(nullptr, p.get());
    EXPECT_EQ(check.CheckAndRepair(), 1);
    ASSERT_EQ(p->GetObjectPoints()->count(), 1);
    EXPECT_EQ(p->GetObjectPoints()->idAt(0), ordinary);
    EXPECT_EQ(p->GetSurfacePoints()->count(), 1);
    EXPECT_NE(scratch.Log().find("r 3D Point Collection has been rebuilt with 1 points."),
              std::string::npos);
}

// The check answers for each mark whether its own photograph lists it: being
// listed by another photograph of the project does not count.
TEST(ConsistencyCheck, AMarkCountsAsListedOnlyByItsOwnPhotograph) {
    auto p = SoundProject("marks");
    Photograph* photos[2];
    for (Photograph*& photo : photos)
        photo = AddStationedPhoto(*p, "/photos/a.tif", p->GetDefaultCamera());
    auto* point = new ObjectPoint(p->GetObjectPoints(), p->NextPointId(), nullptr);
    p->GetObjectPoints()->add(point);
    MarkedPoint* marks[4];
    for (int i = 0; i < 4; ++i) {
        marks[i] = new MarkedPoint(Point2DRandom(), nullptr, MarkedPoint::NormalMark);
        photos[i == 3 ? 1 : 0]->AddMarkedPoint(marks[i]);
        marks[i]->SetObjectPoint(point);
    }
    // marks[1] is listed by the other photograph only, marks[2] by none.
    photos[0]->GetMarkedPoints()->RemoveSilently(marks[1]);
    photos[0]->GetMarkedPoints()->RemoveSilently(marks[2]);
    photos[1]->GetMarkedPoints()->VOrdCollect::add(marks[1]);

    VOrdCollect report;
    EXPECT_EQ(p->CheckIntegrity(&report, 0), 0);
    int unlisted = 0;
    for (VObject* line : report)
        if (std::string(static_cast<VString*>(line)->gs())
                .find("not pointed to by its photograph") != std::string::npos)
            ++unlisted;
    EXPECT_EQ(unlisted, 2);
    report.freeAll();

    photos[1]->GetMarkedPoints()->RemoveSilently(marks[1]);
    photos[0]->GetMarkedPoints()->VOrdCollect::add(marks[1]);
    photos[0]->GetMarkedPoints()->VOrdCollect::add(marks[2]);
    VOrdCollect sound;
    EXPECT_EQ(p->CheckIntegrity(&sound, 0), 1);
    EXPECT_EQ(sound.count(), 0);
}

// A repair that deletes most of the marks alive makes their registry close
// up its holes in the middle of a pass: the rest of the pass walks the
// project again and finds it sound.
TEST(ConsistencyCheck, ARepairThatDeletesMostMarksLeavesASoundProject) {
    project_test::Scratch scratch;
    auto p = SoundProject("many marks");
    Photograph* photo = AddStationedPhoto(*p, "/photos/a.tif", p->GetDefaultCamera());
    const int before = MarkedPoint::AllInstances()->count();
    std::vector<MarkedPoint*> kept;
    for (int i = 0; i < 300; ++i) {
        auto* point = new ObjectPoint(p->GetObjectPoints(), p->NextPointId(), nullptr);
        p->GetObjectPoints()->add(point);
        // Nine marks in ten have no photograph: the repair deletes them.
        auto* mark = new MarkedPoint(Point2DRandom(), nullptr, MarkedPoint::NormalMark);
        if (i % 10 == 0) {
            photo->AddMarkedPoint(mark);
            kept.push_back(mark);
        }
        mark->SetObjectPoint(point);
    }
    VOrdCollect report;
    p->CheckIntegrity(&report, 1);
    report.freeAll();
    EXPECT_EQ(MarkedPoint::AllInstances()->count(), before + static_cast<int>(kept.size()));
    ASSERT_EQ(photo->GetMarkedPoints()->count(), static_cast<int>(kept.size()));
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(photo->GetMarkedPoints()->idAt(static_cast<int>(i)), kept[i]);
    VOrdCollect sound;
    EXPECT_EQ(p->CheckIntegrity(&sound, 0), 1);
    EXPECT_EQ(sound.count(), 0);
    sound.freeAll();
}

// The read-only pass takes from its walk which marks their points list and
// which points list another point's mark: both faults are still reported,
// once each, as the marks' and points' own checks would.
TEST(ConsistencyCheck, APointListingAnotherPointsMarkIsReportedFromTheWalk) {
    auto p = SoundProject("points and marks");
    auto* photo = new Photograph("/photos/a.tif");
    p->GetPhotoCollection()->AddPhotograph(photo);
    ObjectPoint* points[2];
    MarkedPoint* marks[2];
    for (int i = 0; i < 2; ++i) {
        points[i] = new ObjectPoint(p->GetObjectPoints(), p->NextPointId(), nullptr);
        p->GetObjectPoints()->add(points[i]);
        marks[i] = new MarkedPoint(Point2DRandom(), nullptr, MarkedPoint::NormalMark);
        photo->AddMarkedPoint(marks[i]);
        marks[i]->SetObjectPoint(points[i]);
    }
    VOrdCollect sound;
    EXPECT_EQ(p->CheckIntegrity(&sound, 0), 1);
    EXPECT_EQ(sound.count(), 0);
    // The second point's mark moves to the first point's list only.
    points[1]->GetMarks()->removeSame(marks[1]);
    points[0]->GetMarks()->VOrdCollect::add(marks[1]);
    VOrdCollect report;
    EXPECT_EQ(p->CheckIntegrity(&report, 0), 0);
    std::vector<std::string> lines;
    for (VObject* line : report) lines.emplace_back(static_cast<VString*>(line)->gs());
    const std::string stray = "e 3D Point " + std::to_string(points[0]->GetId()) +
                              " has a Marked Point with incorrect back pointer.";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), stray), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         std::string("e Marked Point is not pointed to by its 3D Point.")),
              1);
    report.freeAll();
    // Back as it was, so that closing the project frees each mark once.
    points[0]->GetMarks()->removeSame(marks[1]);
    points[1]->GetMarks()->VOrdCollect::add(marks[1]);
}
