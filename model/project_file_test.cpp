#include "model/project.h"

#include "features/feature_collection.h"
#include "features/feature_test_support.h"
#include "features/geom_point.h"
#include "features/line.h"
#include "features/material.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "features/object_name.h"
#include "features/surface_element.h"
#include "features/surface_point.h"
#include "features/world_object.h"
#include "fitting/affine.h"
#include "fitting/affine_3_point.h"
#include "fitting/cylinder.h"
#include "fitting/cylinder_mark.h"
#include "fitting/cylinder_point.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/consistency_check.h"
#include "model/fiducial.h"
#include "model/photograph.h"
#include "model/restriction_plane.h"
#include "model/project_test_support.h"
#include "platform/win32/message_box.h"
#include "platform/mfc/c_exception.h"
#include "services/version_exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using project_test::Gold;

namespace {

std::unique_ptr<Project> ReadProject(const std::string& bytes) {
    VObject* o = project_test::ReadBytes(bytes);
    if (o && !o->isA(ProjectCls)) {
        delete o;
        return nullptr;
    }
    return std::unique_ptr<Project>(static_cast<Project*>(o));
}

const char* NameOf(VOrdCollect* names, int i) {
    return static_cast<ObjectName*>(names->idAt(i))->GetName().gs();
}

}  // namespace

TEST(ProjectFile, EmptyProjectReadsAndWritesBackByteForByte) {
    const std::string golden = project_test::EmptyProjectFile("A test");
    // What the program writes for a new project is the golden file.
    Project fresh;
    fresh.SetDescription("A test");
    EXPECT_EQ(project_test::WriteBytes(&fresh), golden);

    auto project = ReadProject(golden);
    ASSERT_TRUE(project);
    EXPECT_STREQ(project->GetDescription()->gs(), "A test");
    ASSERT_TRUE(project->GetCameraLayout());
    EXPECT_EQ(project->GetCameraList(), nullptr);
    EXPECT_EQ(project->GetMaterials()->count(), 1);
    EXPECT_STREQ(NameOf(project->GetObjectNames(), 0), "Default");
    EXPECT_EQ(project->GetNextCylinderId(), 1);
    EXPECT_EQ(project->GetNextBackupNumber(), 1);
    EXPECT_DOUBLE_EQ(project->GetApproximateSize(), 1.0);
    EXPECT_EQ(project->GetUnits().GetIndex(), Units::kMetres);
    EXPECT_EQ(project_test::WriteBytes(project.get()), golden);
}

TEST(ProjectFile, EveryTruncationOfTheGoldenFileIsRefusedCleanly) {
    const std::string golden = project_test::EmptyProjectFile("cut");
    for (std::size_t n = 0; n < golden.size(); ++n)
        EXPECT_EQ(ReadProject(golden.substr(0, n)), nullptr) << "cut at " << n;
}

TEST(ProjectFile, ProjectItemsOfVersion24RoundTrip) {
    Project p;
    p.SetDescription("items");
    p.NextPointId();
    p.NextPointId();
    p.NextCylinderId();
    p.NextBackupNumber();
    p.SetControlFrameFlag(1);
    p.SetApproximateSize(12.5);
    Units feet;
    feet.SetUnit(Units::kFeet);
    p.SetUnits(feet);
    auto* red = new Material();
    red->SetName("Red");
    p.GetMaterials()->add(red);
    p.SetCurrentMaterial(red);
    auto* roof = new ObjectName(VString("Roof"));
    p.GetObjectNames()->add(roof);
    p.SetCurrentObjectName(roof);
    auto* camera = new Camera();
    camera->SetName("Cam");
    p.SetDefaultCamera(camera);

    std::string bytes = project_test::WriteBytes(&p);
    auto q = ReadProject(bytes);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->GetLastPointId(), 2);
    EXPECT_EQ(q->GetNextCylinderId(), 2);
    EXPECT_EQ(q->GetNextBackupNumber(), 2);
    EXPECT_EQ(q->GetControlFrameFlag(), 1);
    EXPECT_DOUBLE_EQ(q->GetApproximateSize(), 12.5);
    EXPECT_EQ(q->GetUnits().GetIndex(), Units::kFeet);
    ASSERT_EQ(q->GetMaterials()->count(), 2);
    EXPECT_EQ(q->GetCurrentMaterial(), q->GetMaterials()->idAt(1));
    EXPECT_EQ(q->GetCurrentObjectName(), q->GetObjectNames()->idAt(1));
    ASSERT_TRUE(q->GetCameraList());
    ASSERT_EQ(q->GetCameraList()->count(), 1);
    EXPECT_EQ(q->GetDefaultCamera(), q->GetCameraList()->idAt(0));
    EXPECT_EQ(project_test::WriteBytes(q.get()), bytes);
}

TEST(ProjectFile, WithoutProjectCamerasItem15IsTheNullRecord) {
    const std::string golden = project_test::EmptyProjectFile();
    // Item 15 follows the three ints after the transforms' null records.
    Gold g;
    g.Record("Project");
    project_test::EmptyProjectBody(g);
    EXPECT_EQ(golden, g.Bytes());
    auto project = ReadProject(golden);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->GetCameraList(), nullptr);
}

// Old files: the items each version stored, with the conversions they need.
namespace {

struct OldFile {
    double version;
    std::function<void(Gold&)> body;
    std::function<void(Project&)> check;
};

// Items 3 to 9 as versions before 1.5 store them (no epipolar or surface
// points, the ordinary points as a plain ordered collection).
void OldMembers(Gold& g, double v) {
    g.EmptyLayout();
    g.Record("FeatureCollection");
    g.Double(1.0).Double(1.0).Int(0);
    g.Slots(0);
    if (v >= 1.5)
        g.Changable(0);
    else
        g.OrdCollect(0);
    if (v >= 1.8) {
        g.Changable(0);
        g.Changable(0);
    }
    g.Record("PhotoCollection");
    g.Double(1.1);
    g.Changable(0);
}

void AxesTransform(Gold& g, int type) {
    g.Record("Affine");
    g.Double(1.1).Double(1.0);
    g.Null().Null();
    g.Point3D(0, 0, 0);
    g.Null();
    g.Int(0);
    g.Null().Null().Null();
    // The base class part follows in the same record.
    g.Double(1.0).Int(0).Double(1.0).Int(0);
    g.Point3D(0, 0, 0);
    g.Point3D(0, 0, 0);
    g.Int(0).Null().Int(type);
}

}  // namespace

// Version 2.0 named points and features with the strings of its name list;
// reading gives them the names made from those strings. A string outside the
// list leaves the default name. Later versions store name records only.
TEST(ProjectFile, Version20NamedPointsAndFeaturesGetTheirNames) {
    for (double version : {2.0, 2.1}) {
        SCOPED_TRACE(version);
        Gold g;
        g.Record("Project");
        g.Double(version);
        g.String("");
        g.EmptyLayout();
        g.Record("FeatureCollection");
        g.Double(1.0).Double(1.0).Int(1);
        g.Slots(1);
        g.Record("Line");
        g.Double(1.1).Double(1.1).Int(2).Int(2);
        g.OrdCollect(2);
        int points[2], roof = -1;
        for (int i = 0; i < 2; ++i) {
            points[i] = g.Record("ObjectPoint");
            g.Double(1.4);
            g.RandomPoint3D(i, 0, 0);
            g.Int(0).Int(0).Int(1).Int(2).Int(i + 1).Int(0);
            g.Null().Null();
            if (i == 0)
                roof = g.String("Roof");
            else
                g.String("Loose");  // in no list
        }
        g.Null();
        const int walls = g.String("Walls");
        g.Int(0);
        g.Changable(2);
        g.Ref(points[0]).Ref(points[1]);
        g.Changable(0);
        g.Changable(0);
        g.Record("PhotoCollection");
        g.Double(1.1);
        g.Changable(0);
        g.Record("Units");
        g.Double(1.0).Int(1);
        g.Null().Null();
        g.Int(0).Int(2).Int(0);
        g.Null();
        g.Int(0).Int(1);
        g.OrdCollect(1);
        g.DefaultMaterial();
        if (version == 2.0) {
            g.OrdCollect(2);
            g.Ref(walls).Ref(roof);
        } else {
            g.OrdCollect(1);
            g.Name("Walls", 0);
        }
        g.Null();
        g.Null();
        auto project = ReadProject(g.Bytes());
        if (version != 2.0) {
            EXPECT_FALSE(project);
            continue;
        }
        ASSERT_TRUE(project);
        VOrdCollect* names = project->GetObjectNames();
        ASSERT_EQ(names->count(), 2);
        auto* line = static_cast<Feature*>(project->GetFeatures()->idAt(0));
        EXPECT_EQ(line->GetObjectName(), names->idAt(0));
        EXPECT_STREQ(NameOf(names, 0), "Walls");
        ObjectPoint* named = line->GetObjectPoint(0);
        EXPECT_EQ(named->GetObjectName(), names->idAt(1));
        EXPECT_STREQ(NameOf(names, 1), "Roof");
        EXPECT_EQ(line->GetObjectPoint(1)->GetObjectName(), nullptr);
        // Written back as the current version, the names are records.
        auto again = ReadProject(project_test::WriteBytes(project.get()));
        ASSERT_TRUE(again);
        auto* lineAgain = static_cast<Feature*>(again->GetFeatures()->idAt(0));
        EXPECT_EQ(lineAgain->GetObjectName(), again->GetObjectNames()->idAt(0));
        EXPECT_EQ(lineAgain->GetObjectPoint(0)->GetObjectName(), again->GetObjectNames()->idAt(1));
    }
}

TEST(ProjectFile, OldVersionsConvertOnReading) {
    const OldFile files[] = {
        {1.0,
         [](Gold& g) {
             OldMembers(g, 1.0);
             g.String("stored after the photographs");
             g.Record("Units");
             g.Double(1.0).Int(3);
             g.Null();  // the one transform
             g.Int(1);  // processed
         },
         [](Project& p) {
             EXPECT_STREQ(p.GetDescription()->gs(), "stored after the photographs");
             EXPECT_EQ(p.GetUnits().GetIndex(), Units::kMillimetres);
             EXPECT_EQ(p.IsProcessed(), 1);
             EXPECT_EQ(p.GetLastPointId(), 0);
             EXPECT_EQ(p.GetControlFrameFlag(), 0);
             EXPECT_EQ(p.GetNextCylinderId(), 1);
             EXPECT_EQ(p.GetNextBackupNumber(), 1);
             EXPECT_EQ(p.GetMaterials()->count(), 1);
             EXPECT_EQ(p.GetObjectNames()->count(), 1);
             EXPECT_EQ(p.GetCurrentMaterial(), nullptr);
             EXPECT_DOUBLE_EQ(p.GetApproximateSize(), 1.0);
         }},
        {1.2,
         [](Gold& g) {
             g.String("one transform");
             OldMembers(g, 1.2);
             g.Record("Units");
             g.Double(1.0).Int(1);
             AxesTransform(g, 0);
             g.Int(0).Int(7);  // processed, last point id
         },
         [](Project& p) {
             ASSERT_TRUE(p.GetAxesTransform());
             // No origin or axis point: scale only.
             EXPECT_EQ(p.GetAxesTransform()->GetType(), BasicAffine::kScaleOnly);
             EXPECT_EQ(p.GetAffine3PointTransform(), nullptr);
             EXPECT_EQ(p.GetLastPointId(), 7);
         }},
        {1.5,
         [](Gold& g) {
             g.String("");
             OldMembers(g, 1.5);
             g.Record("Units");
             g.Double(1.0).Int(1);
             g.Null().Null();
             g.Int(0).Int(0).Int(5);  // processed, last id, reserved
         },
         [](Project& p) {
             EXPECT_EQ(p.GetReservedFlag(), 5);
             // Without photographs the old camera list stays absent.
             EXPECT_EQ(p.GetCameraList(), nullptr);
         }},
        {2.0,
         [](Gold& g) {
             g.String("");
             OldMembers(g, 2.0);
             g.Record("Units");
             g.Double(1.0).Int(1);
             g.Null().Null();
             g.Int(0).Int(0).Int(0);
             g.Null();         // cameras
             g.Int(1).Int(4);  // control frame, next cylinder
             g.OrdCollect(1);
             g.DefaultMaterial();
             g.OrdCollect(2);  // 2.0 kept the names as strings
             g.String("Walls");
             int roof = g.String("Roof");
             g.Null();
             g.Ref(roof);
         },
         [](Project& p) {
             ASSERT_EQ(p.GetObjectNames()->count(), 2);
             EXPECT_TRUE(p.GetObjectNames()->idAt(0)->isA(ObjectNameCls));
             EXPECT_STREQ(NameOf(p.GetObjectNames(), 0), "Walls");
             EXPECT_STREQ(NameOf(p.GetObjectNames(), 1), "Roof");
             EXPECT_EQ(p.GetCurrentObjectName(), p.GetObjectNames()->idAt(1));
             EXPECT_EQ(p.GetControlFrameFlag(), 1);
             EXPECT_EQ(p.GetNextCylinderId(), 4);
             EXPECT_DOUBLE_EQ(p.GetApproximateSize(), 1.0);
         }},
    };
    for (const OldFile& f : files) {
        SCOPED_TRACE(f.version);
        Gold g;
        g.Record("Project");
        g.Double(f.version);
        f.body(g);
        auto project = ReadProject(g.Bytes());
        ASSERT_TRUE(project);
        f.check(*project);
        // Written back as the current version, it reads the same.
        auto again = ReadProject(project_test::WriteBytes(project.get()));
        ASSERT_TRUE(again);
        f.check(*again);
    }
}

TEST(ProjectFile, Version22StoresTheApproximateSizeAsAnInt) {
    struct Row {
        int stored;
        double size;
    } rows[] = {{0, 0.1}, {3, 3.0}};
    for (const Row& r : rows) {
        Gold g;
        g.Record("Project");
        g.Double(2.2);
        g.String("");
        OldMembers(g, 2.2);
        g.Record("Units");
        g.Double(1.0).Int(1);
        g.Null().Null();
        g.Int(0).Int(0).Int(0);
        g.Null();
        g.Int(0).Int(1);
        g.OrdCollect(1);
        g.DefaultMaterial();
        g.OrdCollect(1);
        g.Name("Default", 0);
        g.Null().Null();
        g.Int(r.stored);
        auto project = ReadProject(g.Bytes());
        ASSERT_TRUE(project);
        EXPECT_DOUBLE_EQ(project->GetApproximateSize(), r.size);
    }
}

TEST(ProjectFile, Version25IsRefusedBeforeAnythingElseIsRead) {
    Gold g;
    g.Record("Project");
    g.Double(2.5);
    try {
        std::unique_ptr<VObject> o(project_test::ReadBytes(g.Bytes()));
        FAIL() << "read a version 2.5 file";
    } catch (const VersionException& e) {
        EXPECT_FLOAT_EQ(e.GetFileVersion(), 2.5f);
        EXPECT_FLOAT_EQ(e.GetCurrentVersion(), 2.4f);
        EXPECT_EQ(e.GetClassName(), "Project");
    }
}

TEST(ProjectFile, DamagedMembersAreRefusedNotMisused) {
    // Records of the wrong kind where the project expects its own members.
    struct Row {
        const char* what;
        std::function<void(Gold&)> patch;
    } rows[] = {
        {"a string as the camera layout",
         [](Gold& g) {
             g.Double(2.4);
             g.String("");
             g.String("not a layout");
         }},
        {"a back-reference to the project as the layout",
         [](Gold& g) {
             g.Double(2.4);
             g.String("");
             g.Ref(0);
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Gold g;
        g.Record("Project");
        r.patch(g);
        std::string bytes = g.Bytes() + project_test::EmptyProjectFile().substr(g.Bytes().size());
        EXPECT_EQ(ReadProject(bytes), nullptr);
    }
}

TEST(ProjectFile, DescriptionPreviewReadsOnlyTheHead) {
    project_test::Scratch scratch;
    struct Row {
        const char* what;
        std::string bytes;
        const char* expected;
    } rows[] = {
        {"current project", project_test::EmptyProjectFile("Bridge survey"), "Bridge survey"},
        {"version 1.0 has none there",
         [] {
             Gold g;
             g.Record("Project");
             g.Double(1.0);
             g.EmptyLayout();
             return g.Bytes();
         }(),
         ""},
        {"a camera file",
         [] {
             Gold g;
             g.Record("Camera");
             g.Double(1.8);
             return g.Bytes();
         }(),
         ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string path = scratch.Path("preview.zvr");
        project_test::WriteFile(path, r.bytes);
        Project preview;
        VArchiver archive(path.c_str(), 0);
        ASSERT_TRUE(archive.open(VArchiver::kRead));
        EXPECT_STREQ(preview.ReadDescriptionPreview(archive)->gs(), r.expected);
    }
}

TEST(ProjectFile, DeepCopyIsIndependentAndLeavesNoFile) {
    project_test::Scratch scratch;
    std::string tmp = scratch.Path("tmp");
    std::filesystem::create_directory(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    Project p;
    p.SetDescription("copied");
    p.SetDefaultCamera(new Camera());
    std::unique_ptr<Project> copy(p.DeepCopy());
    unsetenv("TMPDIR");
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->GetDescription()->gs(), "copied");
    EXPECT_NE(copy->GetDefaultCamera(), p.GetDefaultCamera());
    EXPECT_EQ(copy->GetChangeAgent(), nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

namespace {

// A project with every kind of record the file holds, built through the
// model's own operations.
std::unique_ptr<Project> RichProject(bool fiducialMark = true) {
    auto p = std::make_unique<Project>();
    p->SetDescription("Every record");
    auto* film = new Camera();
    film->SetName("Film");
    film->SetHasFiducials(1);
    film->AddFiducial(new Fiducial("top", 0, 10));
    film->AddFiducial(new Fiducial("left", -10, 0));
    film->NumberFiducials();
    p->SetDefaultCamera(film);
    auto* digital = new Camera();
    digital->SetName("Digital");
    p->AddProjectCamera(digital);

    Photograph* photos[2];
    for (int i = 0; i < 2; ++i) {
        auto* photo = new Photograph(i == 0 ? "/photos/one.tif" : "/photos/two.tif");
        photo->SetImageSize(3000, 2000);
        p->GetPhotoCollection()->AddPhotograph(photo);
        Camera* camera = i == 0 ? film : digital;
        photo->SetCamera(camera, 0);
        CameraStation* station = p->GetCameraLayout()->NewStation(camera);
        station->SetPhotograph(photo);
        photo->SetCameraStation(station, 0);
        photos[i] = photo;
    }
    if (fiducialMark)
        photos[0]->AddFiducialMark(Point2DDouble(100, 200),
                                   static_cast<Fiducial*>(film->GetFiducials()->idAt(0)));
    p->GetCameraLayout()->NewStation(digital);  // planned, without a photograph

    VOrdCollect corners;
    for (int i = 0; i < 3; ++i) {
        auto* point = new ObjectPoint(p->GetObjectPoints(), p->NextPointId(), nullptr);
        p->GetObjectPoints()->add(point);
        point->SetApproximation(
            Point3DRandom(RandomVariable(i), RandomVariable(1.0), RandomVariable(2.0)));
        for (Photograph* photo : photos) {
            auto* mark =
                new MarkedPoint(Point2DRandom(RandomVariable(10.0 * i), RandomVariable(20.0)),
                                nullptr, MarkedPoint::NormalMark);
            photo->AddMarkedPoint(mark);
            mark->SetObjectPoint(point);
        }
        corners.add(point);
    }
    static_cast<ObjectPoint*>(corners.idAt(0))->SetControl(1, nullptr);
    auto* epipolar = new ObjectPoint(p->GetEpipolarPoints(), p->NextPointId(), nullptr);
    p->GetEpipolarPoints()->add(epipolar);
    auto* epipolarMark = new MarkedPoint(Point2DRandom(), nullptr, MarkedPoint::EpipolarMark);
    photos[1]->AddEpipolarMark(epipolarMark);
    epipolarMark->SetObjectPoint(epipolar);

    auto* line = new Line(nullptr, 0);
    line->AddObjectPoint(static_cast<ObjectPoint*>(corners.idAt(0)));
    line->AddObjectPoint(static_cast<ObjectPoint*>(corners.idAt(1)));
    p->GetFeatures()->add(line);
    p->GetFeatures()->add(new SurfaceElement(&corners, photos[0]));
    auto* cylinder = new Cylinder(p.get(), nullptr);
    p->GetFeatures()->add(cylinder);
    auto* cylinderMark = new CylinderMark();
    photos[1]->AddCylinderMark(cylinderMark);
    cylinderMark->SetCylinder(cylinder);
    for (int where = 0; where < 4; ++where)
        cylinderMark->SetPoint(
            where, new CylinderPoint(
                       Point2DRandom(RandomVariable(5.0 * where), RandomVariable(9.0)), nullptr));

    auto* axes = new Affine();
    axes->SetType(BasicAffine::kScaleOnly);
    axes->SetScale(2.0);
    p->SetAxesTransform(axes);
    auto* three = new Affine3Point();
    p->SetAffine3PointTransform(three);

    auto* red = new Material();
    red->SetName("Red");
    p->GetMaterials()->add(red);
    p->SetCurrentMaterial(red);
    auto* roof = new ObjectName(VString("Roof"));
    p->GetObjectNames()->add(roof);
    line->SetMaterial(red);
    line->SetObjectName(roof);
    auto* world = new WorldObject();
    world->GetPosition() = Point3DDouble(1, 2, 3);
    p->GetCameraLayout()->SetWorldObject(world);
    p->GetCameraLayout()->AddRestrictionPlane(new RestrictionPlane(
        Point3DDouble(0, 0, 0), Point3DDouble(0, 0, 1), nullptr, p->GetCameraLayout()));
    p->SetApproximateSize(7.5);
    return p;
}

}  // namespace

TEST(ProjectFile, ARichProjectReadsBackAndWritesTheSameBytes) {
    auto p = RichProject();
    const std::string first = project_test::WriteBytes(p.get());
    auto q = ReadProject(first);
    ASSERT_TRUE(q);
    EXPECT_EQ(project_test::WriteBytes(q.get()), first);
    EXPECT_EQ(q->GetPhotoCollection()->GetPhotographs()->count(), 2);
    EXPECT_EQ(q->GetCameraLayout()->GetStations()->count(), 3);
    EXPECT_EQ(q->GetObjectPoints()->count(), 3);
    EXPECT_EQ(q->GetEpipolarPoints()->count(), 1);
    EXPECT_EQ(q->GetFeatures()->count(), 3);
    EXPECT_EQ(q->GetCameraList()->count(), 2);
    ASSERT_TRUE(q->GetAxesTransform());
    ASSERT_TRUE(q->GetAffine3PointTransform());
    EXPECT_EQ(q->GetCurrentMaterial(), q->GetMaterials()->idAt(1));
    ASSERT_TRUE(q->GetCameraLayout()->GetWorldObject());
    for (VObject* point : *q->GetObjectPoints())
        EXPECT_EQ(static_cast<ObjectPoint*>(point)->GetOwnerCollection(), q->GetObjectPoints());
    // The copy is a project of its own: no object is shared with the original.
    std::unique_ptr<Project> copy(p->DeepCopy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(project_test::WriteBytes(copy.get()), first);
    EXPECT_NE(copy->GetPhotoCollection()->GetPhotographs()->idAt(0),
              p->GetPhotoCollection()->GetPhotographs()->idAt(0));
}

TEST(ProjectFile, ALastPointIdBelowTheIdsInUseIsRaisedOnReading) {
    auto p = RichProject();
    long highest = 0;
    for (VOrdCollect* points : {static_cast<VOrdCollect*>(p->GetObjectPoints()),
                                static_cast<VOrdCollect*>(p->GetEpipolarPoints())})
        for (VObject* point : *points)
            highest = std::max(highest, static_cast<ObjectPoint*>(point)->GetId());
    ASSERT_GT(highest, 0);
    p->SetLastPointId(0);
    auto q = ReadProject(project_test::WriteBytes(p.get()));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->GetLastPointId(), highest);
    EXPECT_EQ(q->NextPointId(), highest + 1);
}

TEST(ProjectFile, ARichProjectPassesItsOwnConsistencyCheck) {
    auto p = RichProject();
    VOrdCollect report;
    EXPECT_EQ(p->CheckIntegrity(&report, 0), 1);
    for (VObject* line : report) ADD_FAILURE() << static_cast<VString*>(line)->gs();
    report.freeAll();
    auto q = ReadProject(project_test::WriteBytes(p.get()));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->CheckIntegrity(&report, 0), 1);
    for (VObject* line : report) ADD_FAILURE() << static_cast<VString*>(line)->gs();
    report.freeAll();
}

TEST(ProjectFile, Version15RebuildsTheCameraListFromTheStations) {
    // A project written now, cut back to what version 1.5 stored: no
    // epipolar or surface points (items 6 and 7) and nothing after item 14.
    Project p;
    auto* camera = new Camera();
    camera->SetName("Cam");
    p.GetCameraLayout()->SetCamera(new Camera());
    for (int i = 0; i < 2; ++i) {
        auto* photo = new Photograph("/photos/old.tif");
        p.GetPhotoCollection()->AddPhotograph(photo);
        photo->SetCamera(camera, 0);
        CameraStation* station = p.GetCameraLayout()->NewStation(camera);
        station->SetPhotograph(photo);
        photo->SetCameraStation(station, 0);
    }
    std::string bytes = project_test::WriteBytes(&p);
    Gold version;
    version.Double(1.5);
    const std::string head = "BcProject\r\no";
    bytes.replace(head.size(), 8, version.Bytes());
    // Items 6 and 7: two empty changeable collections of 30 bytes each,
    // right before the photographs' record.
    std::size_t photographs = bytes.find("BcPhotoCollection\r\no");
    ASSERT_NE(photographs, std::string::npos);
    bytes.erase(photographs - 60, 60);
    // Item 9 (units, 12 bytes of contents), items 10 and 11 ("0" each),
    // items 12 to 14 (three ints); the rest goes.
    const std::string units = "BcUnits\r\no";
    std::size_t end = bytes.find(units) + units.size() + 12 + 2 + 12;
    bytes.erase(end);

    auto q = ReadProject(bytes);
    ASSERT_TRUE(q);
    VOrdCollect* cameras = q->GetCameraList();
    ASSERT_TRUE(cameras);
    ASSERT_EQ(cameras->count(), 2);
    EXPECT_EQ(cameras->idAt(0), q->GetDefaultCamera());
    // Each photograph with a station numbers its camera's name again.
    EXPECT_STREQ(static_cast<Camera*>(cameras->idAt(1))->GetName().gs(), "2:Cam");
    EXPECT_EQ(q->GetEpipolarPoints()->count(), 0);
    EXPECT_EQ(q->GetNextBackupNumber(), 1);
}

namespace {

// The inputs of the project-file fuzz target: its seeds and what it once
// failed on.
std::vector<std::filesystem::path> FuzzInputs() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(VANTREL_MODEL_TESTDATA))
        if (entry.path().filename().string().rfind("fuzz-", 0) == 0) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Opens the bytes as the program does. A damaged file is refused or reads
// as a project that, checked and repaired, saves a file that opens again;
// either way every object the read made is freed once the project goes.
void OpenCheckAndClose(const std::string& bytes) {
    const project_test::LiveCounts before;
    {
        std::unique_ptr<Project> p;
        try {
            p = ReadProject(bytes);
        } catch (const CException&) {
            // A version out of range, refused before anything is made.
        }
        if (p) {
            VOrdCollect report;
            if (!p->CheckIntegrity(&report, 0)) {
                p->CheckIntegrity(&report, 1);
                p->CheckIntegrity(&report, 1);
            }
            report.freeAll();
            // What the repairs leave saves as a file that opens again.
            EXPECT_TRUE(ReadProject(project_test::WriteBytes(p.get())));
        }
    }
    EXPECT_EQ(project_test::LiveCounts(), before);
}

}  // namespace

// Inputs the fuzz target of project files once failed on, and its seeds.
// fuzz-photo-collection-discard: a photograph collection record standing
// alone, read after its photographs. fuzz-surface-point-discard: a facet and
// a surface point that do not name each other. fuzz-cylinder-owner-discard:
// a cylinder losing its last mark in the discard. fuzz-owned-list-back-
// reference: a camera taking as its own fiducial list a reference back to a
// list read earlier. fuzz-cylinder-stray-mark-discard: a cylinder listing a
// mark that names another cylinder. fuzz-deleted-during-read: a shape
// deleting a list it had read, whose member was not its own.
// fuzz-null-restriction-plane: a null in the list of restriction planes.
// fuzz-point-feature-discard: a feature whose list of points owns its
// members. fuzz-stale-point-count: the object points' count below the
// points its list holds. fuzz-old-photographs-stale-count: an old
// photograph collection whose count runs past its slots.
// fuzz-mark-of-unknown-kind: a mark whose kind is none this program knows.
TEST(ProjectFile, FuzzFindingsStayFixed) {
    win32::ScopedScriptedMessageBox boxes;
    const std::vector<std::filesystem::path> files = FuzzInputs();
    EXPECT_GE(files.size(), 8u);
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        OpenCheckAndClose(project_test::ReadFile(file));
    }
}

// Every cut of every fuzz input, and every byte set to values a count, a
// class number or a length could not hold: the test labelled `slow`
// (model/project_file_sweep) sets VANTREL_SLOW_TESTS.
TEST(ProjectFileSweep, EveryCutAndSpoiledByteIsRefusedOrSavesAgain) {
    if (!std::getenv("VANTREL_SLOW_TESTS")) GTEST_SKIP() << "slow: model/project_file_sweep";
    win32::ScopedScriptedMessageBox boxes;
    for (const auto& file : FuzzInputs()) {
        SCOPED_TRACE(file.filename().string());
        const std::string good = project_test::ReadFile(file);
        for (std::size_t n = 0; n < good.size(); n += 7) {
            SCOPED_TRACE(n);
            OpenCheckAndClose(good.substr(0, n));
        }
        for (std::size_t i = 0; i < good.size(); ++i)
            for (char c : {'\xFF', '\x7F', '\x00', 'O'}) {
                if (good[i] == c) continue;
                SCOPED_TRACE(testing::Message() << i << " " << int(c));
                std::string bytes = good;
                bytes[i] = c;
                OpenCheckAndClose(bytes);
            }
        if (HasFailure()) return;
    }
}

TEST(ProjectFile, Version10PointsAreNumberedInCollectionOrder) {
    Gold g;
    g.Record("Project");
    g.Double(1.0);
    g.EmptyLayout();
    g.Record("FeatureCollection");
    g.Double(1.0).Double(1.0).Int(0);
    g.Slots(0);
    // The points in a plain ordered collection, as version 1.0 points:
    // position, a dropped int, control, transform uses, approximation, state.
    g.OrdCollect(3);
    for (int i = 0; i < 3; ++i) {
        g.Record("ObjectPoint");
        g.Double(1.0);
        g.RandomPoint3D(i, 2.0 * i, 0.5);
        g.Int(0).Int(0).Int(0).Int(1).Int(2);
    }
    g.Record("PhotoCollection");
    g.Double(1.1);
    g.Changable(0);
    g.String("points of 1.0");
    g.Record("Units");
    g.Double(1.0).Int(1);
    g.Null();
    g.Int(0);
    auto p = ReadProject(g.Bytes());
    ASSERT_TRUE(p);
    ChangableCollection* points = p->GetObjectPoints();
    ASSERT_EQ(points->count(), 3);
    for (int i = 0; i < 3; ++i) {
        auto* point = static_cast<ObjectPoint*>(points->idAt(i));
        EXPECT_EQ(point->GetId(), i + 1);
        EXPECT_EQ(point->GetOwnerCollection(), points);
        Point3DRandom position;
        point->GetPosition(position);
        EXPECT_DOUBLE_EQ(position.y().Value(), 2.0 * i);
    }
    EXPECT_EQ(p->GetLastPointId(), 3);
    EXPECT_EQ(p->GetEpipolarPoints()->count(), 0);
    EXPECT_EQ(p->GetSurfacePoints()->count(), 0);
    EXPECT_STREQ(p->GetDescription()->gs(), "points of 1.0");
}

// A rich project written out by hand in the order the writer reaches each
// record: the layout first, so the film camera's fiducial mark brings in its
// photograph in full, and the photograph its marks and their points; the
// features, point lists, photographs, cameras, materials and names that come
// after refer back to them.
namespace {

using feature_test::Golden;

Golden& ChangableHead(Golden& g, int count) {
    return g.Head("ChangableCollection").D(1.0).I(count).Head("VObjArray").I(count);
}

Golden& Point2D(Golden& g, double x, double y) {
    return g.Head("Point2DDouble").D(1.0).D(1.0).D(1.0).I(1).I(2).D(x).D(y);
}

struct RichNumbers {
    int film = -1, digital = -1, station = -1, photo = -1, fiducialMark = -1;
    int control = -1, plain = -1, epipolar = -1, red = -1, roof = -1, cylinder = -1;
    int surfacePoint = -1, facet = -1, corner = -1, target = -1;
    // Off: the facet's list leaves out the surface point that names it.
    bool facetListsItsPoint = true;
};

// A camera up to its fiducials; `fiducials` writes them (or the null record).
void CameraHead(Golden& g, const char* name, double focal) {
    g.Head("Camera").D(1.8).String(name).Random(focal, 1e-8, 0);
    g.Point2R(0.036, 0.024).Point2R(0.018, 0.012, 1e-6).Random(1.0, 1e-4, 0);
    g.Head("VectorRandom").D(1.0).D(1.0).I(1).I(4);
    for (double k : {1e-4, 0.0, 2e-5, 0.0}) g.Random(k, 0.0, 0);
}

void MarkHead(Golden& g, RichNumbers& n, double x, double y) {
    g.Head("MarkedPoint").D(1.3).D(1.2).Point2R(x, y, 0.25).Ref(n.photo);
}

// The photograph, reached first through its fiducial mark.
void RichPhotograph(Golden& g, RichNumbers& n) {
    n.photo = g.NextObject();
    g.Head("Photograph").D(2.1).Ref(n.station);
    // Ordinary marks: the control point with its control point, material and
    // object name, then a plain point and the corner of the facet below.
    ChangableHead(g, 3);
    MarkHead(g, n, 1000.5, 800.25);
    n.control = g.NextObject();
    g.Head("ObjectPoint").D(1.4).Point3R(1.5, -2.0, 3.25, 0.01);
    g.I(1).I(0).I(1).I(2).I(1).I(0);  // control, transform use, approximation, state, id, processed
    n.target = g.NextObject();
    g.Head("GeomPoint").D(1.2).D(1.0).I(4).List(1).Point3D(1.5, -2.0, 3.25).String("T1").D(0.0);
    n.red = g.NextObject();
    g.Head("Material").D(1.1).String("Red").I(0).Null();
    g.Colour(200, 0, 0).Colour(255, 255, 255).Colour(0, 0, 0).Colour(0, 0, 0).D(0.5);
    n.roof = g.NextObject();
    g.Head("ObjectName").D(1.0).String("Roof").I(1);
    g.I(0);  // mark type
    MarkHead(g, n, 1200, 900);
    n.plain = g.NextObject();
    g.Head("ObjectPoint").D(1.4).Point3R(4, 5, 6);
    g.I(0).I(0).I(1).I(2).I(2).I(1).Null().Null().Null();
    g.I(0);
    MarkHead(g, n, 1500, 600);
    n.corner = g.NextObject();
    g.Head("ObjectPoint").D(1.4).Point3R(7, 8, 9);
    g.I(0).I(0).I(1).I(2).I(4).I(0).Null().Null().Null();
    g.I(0);
    // An epipolar mark and its point.
    ChangableHead(g, 1);
    MarkHead(g, n, 1300, 950);
    n.epipolar = g.NextObject();
    g.Head("ObjectPoint").D(1.4).Point3R(0, 0, 0);
    g.I(0).I(0).I(0).I(0).I(3).I(0).Null().Null().Null();
    g.I(1);
    // A surface mark; its surface point brings in the facet it lies on, a
    // triangle on both ordinary points and a third corner.
    ChangableHead(g, 1);
    MarkHead(g, n, 1400, 700);
    n.surfacePoint = g.NextObject();
    g.Head("SurfacePoint").D(1.0).D(1.4).Point3R(2, 3, 4);
    g.I(0).I(0).I(1).I(2).I(5).I(0).Null().Null().Null().I(1);  // ..., placed
    n.facet = g.NextObject();
    g.Head("SurfaceElement").D(1.2).I(0x5CB45D60).D(1.1).I(3).I(3).List(3);
    g.Ref(n.control).Ref(n.plain).Ref(n.corner);
    if (n.facetListsItsPoint)
        g.Null().Null().List(1).Ref(n.surfacePoint);
    else
        g.Null().Null().List(0);
    g.I(2);
    // A cylinder mark with two edge points; the mark brings in its cylinder.
    ChangableHead(g, 1);
    const int mark = g.NextObject();
    g.Head("CylinderMark").D(1.1).I(0x5CB45D48);
    n.cylinder = g.NextObject();
    g.Head("Cylinder").D(1.3).I(0x5CB45D47).D(1.1).I(0).I(0).List(0).Null().Null();
    g.List(1).Ref(mark).Point3D(1, 2, 3).Point3D(4, 5, 6).D(0.5).I(1).I(1);  // radius, id, solved
    g.Ref(n.photo);
    for (double x : {400.0, 600.0}) {
        g.Head("CylinderPoint").D(1.1).I(0x5CB45D49).Ref(mark);
        g.D(1.2).Point2R(x, 500, 0.25).Ref(n.photo);
    }
    g.Null().Null();
    g.String("/photos/house 3.tif");
    g.I(1).I(3600).I(2400);  // orientation state, image size
    ChangableHead(g, 1).Ref(n.fiducialMark);
    g.Ref(n.film);
    g.I(3).I(2).D(0.5).D(0.25).I(6).I(2);  // number, quality, offset, inverse flags, use
}

void RichStation(Golden& g, RichNumbers& n) {
    n.station = g.NextObject();
    g.Head("CameraStation").D(1.5).String("North");
    g.Point3R(0.1, 0.2, 0.3).Point3R(1, 2, 3).Point3D(0, 0, -1);
    n.film = g.NextObject();
    CameraHead(g, "Film", 0.05);
    g.List(2);
    const int upper = g.NextObject();
    g.Head("Fiducial").D(1.0).String("Upper");
    Point2D(g, 0.0, 0.0);
    g.List(1);
    n.fiducialMark = g.NextObject();
    g.Head("FiducialPoint").D(1.1).D(1.2).Point2R(100, 100, 1.0);
    RichPhotograph(g, n);
    g.Ref(upper);
    g.Head("Fiducial").D(1.0).String("Lower");
    Point2D(g, 0.0, 16.6).Null();
    g.I(1).I(0).I(1).I(0);  // calibrated, type, fiducials, film without fiducials
    g.List(1).Ref(n.photo);
    g.Point3D(1, 2, 0).I(1).I(0).D(0.0).I(1);
}

std::string RichProjectFile(bool facetListsItsPoint = true) {
    Golden g;
    RichNumbers n;
    n.facetListsItsPoint = facetListsItsPoint;
    g.Head("Project").D(2.4).String("Every record");
    // The layout: its default camera, one station, the world object.
    g.Head("CameraLayout").D(1.4).String("Around the house");
    n.digital = g.NextObject();
    CameraHead(g, "Digital", 0.035);
    g.Null().I(1).I(0).I(0).I(0).List(0);
    ChangableHead(g, 1);
    RichStation(g, n);
    // The world object's shape owns the control point's reference point and
    // its vertex (the point's vertex list and then the vertex follow it).
    g.Head("WorldObject").D(1.1).Point3D(1, 2, 3);
    g.Head("ThreeDShape").D(1.1).I(1).I(0).List(1).Ref(n.target + 3).List(0);
    g.String("targets.txt").I(1).Null().List(1).Ref(n.target);
    g.Point3D(0, 0, 0.5).I(1);
    ChangableHead(g, 1);  // a restriction plane: a point and its normal
    g.Head("RestrictionPlane").D(1.0).Point3D(0, 0, -5).Point3D(0, 0, 1);
    // Features: a line through the two ordinary points.
    g.Head("FeatureCollection").D(1.0).D(1.0).I(3).Head("VObjArray").I(3);
    g.Head("Line").D(1.1).D(1.1).I(2).I(2).List(2).Ref(n.control).Ref(n.plain);
    g.Ref(n.red).Ref(n.roof).I(0);
    g.Ref(n.cylinder).Ref(n.facet);
    ChangableHead(g, 3).Ref(n.control).Ref(n.plain).Ref(n.corner);
    ChangableHead(g, 1).Ref(n.epipolar);
    ChangableHead(g, 1).Ref(n.surfacePoint);
    g.Head("PhotoCollection").D(1.1);
    ChangableHead(g, 1).Ref(n.photo);
    g.Head("Units").D(1.0).I(2);
    // The axes transform (scale only, from a distance and the y-z axes) and
    // the three-point transform.
    g.Head("Affine").D(1.1).D(7.5).Null().Null().Point3D(0, 0, 0).Null().I(1).Null().Null().Null();
    g.D(1.0).I(1).D(3.0).I(0).Point3D(0, 0, 0).Point3D(0, 0, 0).I(0).Null().I(1);
    g.Head("Affine3Point").D(1.0).Null().Null().Null();
    g.Point3D(1, 2, 3).Point3D(4, 5, 6).Point3D(7, 8, 9);
    g.D(1.0).I(0).D(1.0).I(0).Point3D(0, 0, 0).Point3D(0, 0, 0).I(0).Null().I(3);
    g.I(1).I(5).I(0);  // processed, last point id, reserved
    g.Head("VOrdCollect", true).I(2).Head("VObjArray").I(2).Ref(n.digital).Ref(n.film);
    g.I(1).I(2);  // control frame, next cylinder id
    g.List(2).Head("Material").D(1.1).String("White").I(0).Null();
    g.Colour(0, 0, 0).Colour(255, 255, 255).Colour(0, 0, 0).Colour(0, 0, 0).D(0.0);
    g.Ref(n.red);
    g.List(2).Head("ObjectName").D(1.0).String("Default").I(0).Ref(n.roof);
    g.Ref(n.red).Ref(n.roof);
    g.D(7.5).I(3);
    return g.bytes();
}

}  // namespace

TEST(ProjectFile, ARichGoldenProjectReadsAndWritesBackByteForByte) {
    const std::string golden = RichProjectFile();
    auto p = ReadProject(golden);
    ASSERT_TRUE(p);
    EXPECT_STREQ(p->GetDescription()->gs(), "Every record");
    CameraLayout* layout = p->GetCameraLayout();
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->GetStations()->count(), 1);
    ASSERT_TRUE(layout->GetWorldObject());
    ASSERT_EQ(layout->GetRestrictionPlanes()->count(), 1);
    auto* station = static_cast<CameraStation*>(layout->GetStations()->idAt(0));
    auto* photo = static_cast<Photograph*>(p->GetPhotoCollection()->GetPhotographs()->idAt(0));
    EXPECT_EQ(station->GetPhotograph(), photo);
    EXPECT_EQ(photo->GetCameraStation(), station);
    EXPECT_EQ(photo->GetCamera(), station->GetCamera());
    EXPECT_STREQ(photo->GetCamera()->GetName().gs(), "Film");
    ASSERT_EQ(photo->GetCamera()->GetFiducials()->count(), 2);
    ASSERT_EQ(photo->FiducialMarkCount(), 1);
    EXPECT_EQ(photo->GetMarkedPoints()->count(), 3);
    EXPECT_EQ(photo->GetEpipolarMarks()->count(), 1);
    ASSERT_EQ(p->GetCameraList()->count(), 2);
    EXPECT_EQ(p->GetCameraList()->idAt(1), photo->GetCamera());

    ASSERT_EQ(p->GetObjectPoints()->count(), 3);
    auto* control = static_cast<ObjectPoint*>(p->GetObjectPoints()->idAt(0));
    ASSERT_TRUE(control->IsControl());
    ASSERT_TRUE(control->GetControlPoint());
    EXPECT_STREQ(control->GetControlPoint()->GetName().gs(), "T1");
    EXPECT_TRUE(layout->GetWorldObject()->GetShape());
    EXPECT_EQ(control->GetMaterial(), p->GetMaterials()->idAt(1));
    EXPECT_EQ(control->GetObjectName(), p->GetObjectNames()->idAt(1));
    EXPECT_EQ(control->GetMarkOn(photo), photo->GetMarkedPoints()->idAt(0));
    EXPECT_EQ(control->GetOwnerCollection(), p->GetObjectPoints());
    auto* line = static_cast<Feature*>(p->GetFeatures()->idAt(0));
    EXPECT_EQ(line->GetObjectPoint(0), control);
    EXPECT_EQ(p->GetEpipolarPoints()->count(), 1);
    ASSERT_EQ(photo->GetCylinderMarks()->count(), 1);
    auto* cylinderMark = static_cast<CylinderMark*>(photo->GetCylinderMarks()->idAt(0));
    EXPECT_EQ(cylinderMark->GetCylinder(), p->GetFeatures()->idAt(1));
    EXPECT_EQ(cylinderMark->GetPhotograph(), photo);
    ASSERT_TRUE(p->GetAxesTransform());
    EXPECT_EQ(p->GetAxesTransform()->GetType(), BasicAffine::kScaleOnly);
    ASSERT_TRUE(p->GetAffine3PointTransform());
    EXPECT_EQ(p->GetAffine3PointTransform()->GetType(), 3);
    EXPECT_EQ(p->GetNextCylinderId(), 2);
    ASSERT_EQ(photo->GetSurfaceMarks()->count(), 1);
    ASSERT_EQ(p->GetSurfacePoints()->count(), 1);
    auto* onFacet = static_cast<SurfacePoint*>(p->GetSurfacePoints()->idAt(0));
    EXPECT_EQ(static_cast<MarkedPoint*>(photo->GetSurfaceMarks()->idAt(0))->GetObjectPoint(),
              onFacet);
    EXPECT_EQ(onFacet->GetSurfaceElement(), p->GetFeatures()->idAt(2));
    EXPECT_EQ(onFacet->GetOwnerCollection(), p->GetSurfacePoints());
    EXPECT_EQ(p->GetCurrentMaterial(), p->GetMaterials()->idAt(1));
    EXPECT_EQ(p->GetCurrentObjectName(), p->GetObjectNames()->idAt(1));
    EXPECT_EQ(p->GetUnits().GetIndex(), Units::kCentimetres);
    EXPECT_EQ(p->GetLastPointId(), 5);
    EXPECT_DOUBLE_EQ(p->GetApproximateSize(), 7.5);
    EXPECT_EQ(p->GetNextBackupNumber(), 3);

    const std::string again = project_test::WriteBytes(p.get());
    const auto diverge = std::mismatch(golden.begin(), golden.end(), again.begin(), again.end());
    EXPECT_EQ(again, golden) << "first difference at byte " << (diverge.first - golden.begin());
}

// The consistency check that an open and a save run finds nothing to ask,
// and the checked project writes the same bytes again.
TEST(ProjectFile, ARichGoldenProjectPassesTheCheckAndWritesByteForByte) {
    project_test::Scratch scratch;
    win32::ScopedScriptedMessageBox boxes;
    const std::string golden = RichProjectFile();
    auto p = ReadProject(golden);
    ASSERT_TRUE(p);
    ConsistencyCheck check(nullptr, p.get());
    ASSERT_EQ(check.CheckAndRepair(), 1);
    for (const auto& shown : boxes->shown())
        ADD_FAILURE() << shown.request.stringId << ": " << shown.request.text << scratch.Log();
    EXPECT_EQ(project_test::WriteBytes(p.get()), golden);
}

// A surface point that names a facet whose list leaves it out: the two are
// made to agree on reading, so closing the project (facets go first) never
// reaches the deleted facet from the point. The sanitizer build finds it.
TEST(ProjectFile, ASurfacePointItsFacetDoesNotListReadsAsOneWithoutAFacet) {
    auto p = ReadProject(RichProjectFile(false));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->GetSurfacePoints()->count(), 1);
    auto* point = static_cast<SurfacePoint*>(p->GetSurfacePoints()->idAt(0));
    EXPECT_EQ(point->GetSurfaceElement(), nullptr);
}

// A cylinder that lists a mark naming another cylinder (a damaged file) reads
// without it: the mark leaves only the list of the cylinder it names, and
// would stay behind on the other after it is gone.
TEST(ProjectFile, ACylinderListingAnotherCylindersMarkReadsWithoutIt) {
    auto p = std::make_unique<Project>();
    p->SetDefaultCamera(new Camera());
    auto* photo = new Photograph("/photos/one.tif");
    p->GetPhotoCollection()->AddPhotograph(photo);
    Cylinder* cylinders[2];
    for (Cylinder*& c : cylinders) {
        c = new Cylinder(p.get(), nullptr);
        p->GetFeatures()->add(c);
    }
    auto* mark = new CylinderMark();
    photo->AddCylinderMark(mark);
    mark->SetCylinder(cylinders[0]);
    cylinders[1]->AddMark(mark);  // the mark still names the first
    auto q = ReadProject(project_test::WriteBytes(p.get()));
    cylinders[1]->GetMarks()->removeSame(mark);
    ASSERT_TRUE(q);
    ASSERT_EQ(q->GetFeatures()->count(), 2);
    auto* first = static_cast<Cylinder*>(q->GetFeatures()->idAt(0));
    auto* second = static_cast<Cylinder*>(q->GetFeatures()->idAt(1));
    ASSERT_EQ(first->GetMarks()->count(), 1);
    EXPECT_EQ(static_cast<CylinderMark*>(first->GetMarks()->idAt(0))->GetCylinder(), first);
    EXPECT_EQ(second->GetMarks()->count(), 0);
}

namespace {

// A cylinder marked on two oriented photographs, four points on each mark.
std::unique_ptr<Project> CylinderOnTwoPhotographs() {
    auto p = std::make_unique<Project>();
    auto* camera = new Camera();
    p->SetDefaultCamera(camera);
    auto* cylinder = new Cylinder(p.get(), nullptr);
    p->GetFeatures()->add(cylinder);
    const double x[2] = {6.0, -2.0};
    for (double at : x) {
        auto* photo = new Photograph("/photos/cylinder.tif");
        p->GetPhotoCollection()->AddPhotograph(photo);
        photo->SetCamera(camera, 0);
        photo->SetImageSize(3500, 2400);
        CameraStation* station = p->GetCameraLayout()->NewStation(camera);
        station->SetPositionAndTarget(
            Point3DRandom(RandomVariable(at), RandomVariable(5.0), RandomVariable(1.0)),
            Point3DDouble(0, 0, 0));
        station->SetOriented(1);
        station->SetPhotograph(photo);
        photo->SetCameraStation(station, 0);
        auto* mark = new CylinderMark();
        photo->AddCylinderMark(mark);
        mark->SetCylinder(cylinder);
        for (int slot = 0; slot < 4; ++slot)
            mark->SetPoint(
                slot, new CylinderPoint(Point2DRandom(RandomVariable(slot >= 2 ? 1400.0 : 1000.0),
                                                      RandomVariable(800.0 + 600.0 * (slot % 2))),
                                        nullptr));
    }
    return p;
}

}  // namespace

// Damaged after the first photograph's record: the discard frees the
// half-read second photograph, its marks and the cylinder without refitting
// the cylinder over objects it has freed already.
TEST(ProjectFile, ADamagedFileWithACylinderMarkedOnTwoPhotographsIsFreedOnce) {
    const std::string good = project_test::WriteBytes(CylinderOnTwoPhotographs().get());
    ASSERT_TRUE(ReadProject(good));
    const std::string head = "BcPhotograph\r\no";
    const std::size_t first = good.find(head);
    ASSERT_NE(first, std::string::npos);
    // The second photograph's record begins with the class by number.
    const std::size_t second = good.find("BC", first + head.size());
    ASSERT_NE(second, std::string::npos);
    win32::ScopedScriptedMessageBox boxes;
    const project_test::LiveCounts before;
    for (std::size_t cut = first + head.size(); cut < good.size(); cut += 5) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(ReadProject(good.substr(0, cut)), nullptr);
        EXPECT_EQ(project_test::LiveCounts(), before);
        std::string spoiled = good;
        spoiled[cut] = '\xFF';
        try {
            if (auto p = ReadProject(spoiled)) {
                VOrdCollect report;
                p->CheckIntegrity(&report, 0);
                report.freeAll();
            }
        } catch (const CException&) {
        }
        EXPECT_EQ(project_test::LiveCounts(), before);
    }
}

// One stale count in the object points' collection, above or below its
// slots: the file reads with both points in the collection, the check
// reports the count (913) and its repair resets it (914); a count below
// the points saves back as it was read. Cut short anywhere after that count,
// the file is refused and everything its read made is freed once.
TEST(ProjectFile, AStaleObjectPointCountReadsForTheCheckToRepair) {
    Project p;
    for (int i = 0; i < 2; ++i)
        p.GetObjectPoints()->add(new ObjectPoint(p.GetObjectPoints(), p.NextPointId(), nullptr));
    const std::string good = project_test::WriteBytes(&p);
    // The object points' record: the version, the count 2 and the slots.
    Gold stored;
    stored.Double(1.0).Int(2);
    const std::size_t at = good.find(stored.Bytes() + "BC");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(good.find(stored.Bytes() + "BC", at + 1), std::string::npos);
    for (int count : {0, 1, 3, 4}) {
        SCOPED_TRACE(count);
        Gold stale;
        stale.Double(1.0).Int(count);
        std::string bytes = good;
        bytes.replace(at, stale.Bytes().size(), stale.Bytes());
        const project_test::LiveCounts before;
        {
            auto q = ReadProject(bytes);
            ASSERT_TRUE(q);
            ChangableCollection* points = q->GetObjectPoints();
            // Null members up to a count above the points.
            EXPECT_EQ(points->count(), std::max(count, 2));
            EXPECT_EQ(points->reportedCount(), count);
            for (VObject* o : *points) {
                if (o) {
                    EXPECT_EQ(static_cast<ObjectPoint*>(o)->GetOwnerCollection(), points);
                }
            }
            if (count < 2) {
                EXPECT_EQ(project_test::WriteBytes(q.get()), bytes);
            }
            VOrdCollect report;
            EXPECT_EQ(q->CheckIntegrity(&report, 0), 0);
            ASSERT_GE(report.count(), 1);
            EXPECT_EQ(std::string(static_cast<VString*>(report.idAt(0))->gs()),
                      "e 3D Point Collection has 2 points but reports " + std::to_string(count));
            report.freeAll();
            q->CheckIntegrity(&report, 1);
            ASSERT_GE(report.count(), 1);
            EXPECT_EQ(std::string(static_cast<VString*>(report.idAt(0))->gs()),
                      "r 3D Point Collection has been reset to 2 points.");
            report.freeAll();
            // The repair also deletes the points, which have no marks.
            EXPECT_EQ(points->reportedCount(), points->count());
            EXPECT_EQ(q->CheckIntegrity(&report, 0), 1);
            report.freeAll();
        }
        EXPECT_EQ(project_test::LiveCounts(), before);
        for (std::size_t cut = at; cut < bytes.size(); cut += 3) {
            SCOPED_TRACE(cut);
            EXPECT_EQ(ReadProject(bytes.substr(0, cut)), nullptr);
            EXPECT_EQ(project_test::LiveCounts(), before);
        }
    }
}

// The rich fuzz seed with its object points' count cut from 3 to 1: the two
// points behind the count are the collection's, marked on both photographs,
// and stay through the repair that mends the count.
TEST(ProjectFile, PointsBehindAStaleCountStayThroughItsRepair) {
    const std::string bytes = project_test::ReadFile(std::filesystem::path(VANTREL_MODEL_TESTDATA) /
                                                     "fuzz-stale-point-count.zvr");
    const project_test::LiveCounts before;
    {
        auto q = ReadProject(bytes);
        ASSERT_TRUE(q);
        ChangableCollection* points = q->GetObjectPoints();
        EXPECT_EQ(points->count(), 3);
        EXPECT_EQ(points->reportedCount(), 1);
        VOrdCollect report;
        EXPECT_EQ(q->CheckIntegrity(&report, 0), 0);
        std::vector<std::string> lines;
        for (VObject* l : report) lines.emplace_back(static_cast<VString*>(l)->gs());
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "e 3D Point Collection has 3 points but reports 1"),
                  lines.end());
        report.freeAll();
        q->CheckIntegrity(&report, 1);
        report.freeAll();
        EXPECT_EQ(points->count(), 3);
        EXPECT_EQ(points->reportedCount(), 3);
        for (VObject* o : *points) EXPECT_EQ(static_cast<ObjectPoint*>(o)->GetMarks()->count(), 2);
    }
    EXPECT_EQ(project_test::LiveCounts(), before);
}
