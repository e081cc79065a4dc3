/*
 * Checks Project against small projects built in memory: id counters, camera, material and name
 * lists, the choice of transform, statistics, the station listing, cylinder updates and what
 * closing frees. The two helpers put points and photographs in place, and the tests then call
 * Project and compare return values, counts or file text. Cameras, points and photographs are made
 * with new and handed to the project, whose end at the close of its scope is itself the subject of
 * the last two tests. Those two also look at static instance lists and registries, and one sends a
 * project through archive bytes and back.
 */
#include "model/project.h"

#include "features/feature_collection.h"
#include "features/geom_point.h"
#include "features/material.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "features/object_name.h"
#include "features/surface_point.h"
#include "features/three_d_shape.h"
#include "features/world_object.h"
#include "fitting/affine.h"
#include "fitting/affine_3_point.h"
#include "fitting/cylinder.h"
#include "fitting/cylinder_mark.h"
#include "fitting/cylinder_test_support.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/fiducial.h"
#include "model/live_registry.h"
#include "model/photograph.h"
#include "model/project_test_support.h"
#include "platform/win32/message_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The id is drawn from the project's own counter, so ids a test has already taken shift it: after
// two direct NextPointId calls the next point made here gets 3. The collection goes to the
// constructor and the point must still be added to it.
ObjectPoint* AddPoint(Project& p, ChangableCollection* collection, bool surface = false) {
    ObjectPoint* point = surface ? new SurfacePoint(collection, p.NextPointId(), nullptr)
                                 : new ObjectPoint(collection, p.NextPointId(), nullptr);
    collection->add(point);
    return point;
}

// Builds a position whose three coordinates are given by value alone.
Point3DRandom At(double x, double y, double z) {
    return Point3DRandom(RandomVariable(x), RandomVariable(y), RandomVariable(z));
}

// The named image does not exist, so these tests depend on no picture file. With a station, the
// link is set from both sides: the station gets the photograph and the photograph gets the
// station. Without one, the photograph is listed and has its camera but is given no station.
Photograph* AddPhoto(Project& p, Camera* camera, bool withStation = true) {
    auto* photo = new Photograph("/no/such/photo.tif");
    p.GetPhotoCollection()->AddPhotograph(photo);
    photo->SetCamera(camera, 0);
    if (withStation) {
        CameraStation* station = p.GetCameraLayout()->NewStation(camera);
        station->SetPhotograph(photo);
        photo->SetCameraStation(station, 0);
    }
    return photo;
}

}  // namespace

// Points and cylinders count separately, both from 1. The two direct point calls use up 1 and 2,
// so the three points below get 3, 4 and 5, and 99 belongs to none.
TEST(Project, IdsCountUpAndPointsAreFoundInCollectionOrder) {
    Project p;
    EXPECT_EQ(p.NextPointId(), 1);
    EXPECT_EQ(p.NextPointId(), 2);
    EXPECT_EQ(p.NextCylinderId(), 1);
    EXPECT_EQ(p.NextCylinderId(), 2);
    ObjectPoint* ordinary = AddPoint(p, p.GetObjectPoints());
    ObjectPoint* epipolar = AddPoint(p, p.GetEpipolarPoints());
    ObjectPoint* surface = AddPoint(p, p.GetSurfacePoints(), true);
    // Zero and negative ids find nothing, and neither does an id that was not handed out.
    EXPECT_EQ(p.FindObjectPoint(0), nullptr);
    EXPECT_EQ(p.FindObjectPoint(-3), nullptr);
    EXPECT_EQ(p.FindObjectPoint(ordinary->GetId()), ordinary);
    EXPECT_EQ(p.FindObjectPoint(surface->GetId()), surface);
    EXPECT_EQ(p.FindObjectPoint(99), nullptr);
    // The caller owns the returned collection, hence the unique_ptr. It joins the three lists in
    // the order ordinary, epipolar, surface.
    std::unique_ptr<VOrdCollect> all(p.AllObjectPoints());
    ASSERT_EQ(all->count(), 3);
    EXPECT_EQ(all->idAt(0), ordinary);
    EXPECT_EQ(all->idAt(1), epipolar);
    EXPECT_EQ(all->idAt(2), surface);
}

TEST(Project, ProjectCamerasKeepTheirInvariants) {
    Project p;
    auto* a = new Camera();
    a->SetName("A");
    auto* b = new Camera();
    b->SetName("B");
    EXPECT_TRUE(Project().CameraNames().empty());
    // Making a camera the default also lists it, so adding it again returns 0 and the count is 2
    // once b has joined.
    EXPECT_EQ(p.SetDefaultCamera(a), 1);
    EXPECT_EQ(p.AddProjectCamera(a), 0);
    EXPECT_EQ(p.AddProjectCamera(nullptr), 0);
    EXPECT_EQ(p.AddProjectCamera(b), 1);
    EXPECT_EQ(p.GetCameras()->count(), 2);

    EXPECT_EQ(p.CameraNames(), (std::vector<std::string>{"A", "B"}));

    // The default camera and a camera in use stay.
    EXPECT_EQ(p.RemoveProjectCamera(a), 0);
    // One station is enough to put b in use, so its removal is refused although it is not the
    // default.
    CameraStation* station = p.GetCameraLayout()->NewStation(b);
    EXPECT_EQ(p.RemoveProjectCamera(b), 0);
    std::unique_ptr<VOrdCollect> users(p.StationsUsingCamera(b));
    ASSERT_TRUE(users);
    EXPECT_EQ(users->idAt(0), station);
    // A camera without stations gives null, not an empty collection, so a caller must test the
    // result before using it.
    EXPECT_EQ(p.StationsUsingCamera(a), nullptr);
    EXPECT_EQ(p.GetCameras()->count(), 2);

    // Replacing the default camera: the replacement is the default, once.
    auto* c = new Camera();
    // The replacement takes the old camera's place at index 0 and its role as default. The project
    // no longer lists a afterwards, which is why the test deletes it.
    EXPECT_EQ(p.ReplaceProjectCamera(a, c), 1);
    EXPECT_EQ(p.GetDefaultCamera(), c);
    EXPECT_EQ(p.GetCameras()->indexOfSame(c), 0);
    EXPECT_EQ(p.GetCameras()->indexOfSame(a), -1);
    delete a;  // the caller's after the replacement
    // Replacing by a camera that is listed already leaves it listed once.
    EXPECT_EQ(p.ReplaceProjectCamera(b, c), 1);
    // The list held c and b; b goes and c is not added a second time, so one is left. The station
    // that used b now uses c, so b can be deleted without leaving the station pointing at it.
    EXPECT_EQ(p.GetCameras()->count(), 1);
    EXPECT_EQ(station->GetCamera(), c);
    delete b;
    EXPECT_EQ(p.ReplaceProjectCamera(nullptr, c), 0);
}

// The count read straight after freeAll is 1, not 0: callers can count on at least one material
// and one object name, the latter called "Default".
TEST(Project, EmptiedListsGetTheirDefaultBack) {
    Project p;
    p.GetMaterials()->freeAll();
    p.GetObjectNames()->freeAll();
    EXPECT_EQ(p.GetMaterials()->count(), 1);
    EXPECT_EQ(p.GetObjectNames()->count(), 1);
    EXPECT_STREQ(static_cast<ObjectName*>(p.GetObjectNames()->idAt(0))->GetName().gs(), "Default");
}

// One ordinary point carries the material and one surface point the name, so both lists have to be
// reached. A null replacement clears the reference.
TEST(Project, MaterialAndNameReplacementReachesPointsAndFeatures) {
    Project p;
    auto* red = new Material();
    p.GetMaterials()->add(red);
    auto* walls = new ObjectName(VString("Walls"));
    p.GetObjectNames()->add(walls);
    ObjectPoint* a = AddPoint(p, p.GetObjectPoints());
    ObjectPoint* b = AddPoint(p, p.GetSurfacePoints(), true);
    a->SetMaterial(red);
    b->SetObjectName(walls);
    p.ReplaceMaterial(red, nullptr);
    EXPECT_EQ(a->GetMaterial(), nullptr);
    VOrdCollect points;
    VOrdCollect features;
    // The users must be collected before the replacement below, because afterwards b no longer
    // names walls. The same call takes a second collection for features.
    p.CollectObjectNameUsers(walls, &points, &features);
    ASSERT_EQ(points.count(), 1);
    EXPECT_EQ(points.idAt(0), b);
    p.ReplaceObjectName(walls, nullptr);
    EXPECT_EQ(b->GetObjectName(), nullptr);
}

// Switching processed on does not mark everything: the point in state 2 becomes processed and the
// one in state 0 does not, and the station of the weakly oriented photograph stays unoriented.
// Switching it off clears the solved point and the good station again.
TEST(Project, SetProcessedFollowsPointStatesAndPhotographs) {
    Project p;
    auto* camera = new Camera();
    p.SetDefaultCamera(camera);
    Photograph* good = AddPhoto(p, camera);
    Photograph* weak = AddPhoto(p, camera);
    weak->SetOrientationState(Photograph::kWeaklyOriented);
    ObjectPoint* solved = AddPoint(p, p.GetObjectPoints());
    solved->SetState(2);
    ObjectPoint* unused = AddPoint(p, p.GetObjectPoints());
    unused->SetState(0);
    p.SetProcessed(1, 1);
    EXPECT_TRUE(solved->IsProcessed());
    EXPECT_FALSE(unused->IsProcessed());
    EXPECT_EQ(good->GetCameraStation()->IsOriented(), 1);
    EXPECT_EQ(weak->GetCameraStation()->IsOriented(), 0);
    p.SetProcessed(0, 1);
    EXPECT_EQ(p.IsProcessed(), 0);
    EXPECT_FALSE(solved->IsProcessed());
    EXPECT_EQ(good->GetCameraStation()->IsOriented(), 0);
}

// When there is an axes transform its type decides alone: 0 gives none, 1 and 2 give the axes
// transform, 3 passes on to the three-point one, even if that has type 0. Without an axes
// transform the three-point one must itself have type 3 to be active.
TEST(Project, TheActiveTransformIsDecidedByTheAxesTransformsType) {
    struct Row {
        int axesType;   // -1: no axes transform
        int threeType;  // -1: no three-point transform
        int active;     // 0 none, 1 axes, 3 three-point
    } rows[] = {
        {-1, -1, 0},
        {0, 3, 0},
        {3, 0, 3},
        {2, 3, 1},
        {1, -1, 1},
        {-1, 3, 3},
        {-1, 0, 0},
        // Kinds without their transform (damaged files) give none.
        {3, -1, 0},
        {-1, 2, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.axesType << " " << r.threeType);
        Project p;
        Affine* axes = nullptr;
        // The three-point transform stays the test's own, unlike the axes transform, which is
        // handed to the project and not deleted here.
        std::unique_ptr<Affine3Point> three;
        if (r.axesType >= 0) {
            axes = new Affine();
            axes->SetType(r.axesType);
            p.SetAxesTransform(axes);
        }
        if (r.threeType >= 0) {
            three = std::make_unique<Affine3Point>();
            three->SetType(r.threeType);
            p.SetAffine3PointTransform(three.get());
        }
        // The cast gives the branches the common base type, so the result compares with the base
        // pointer the project returns.
        BasicAffine* expected = r.active == 1   ? static_cast<BasicAffine*>(axes)
                                : r.active == 3 ? three.get()
                                                : nullptr;
        EXPECT_EQ(p.GetActiveTransform(), expected);
        // The unique_ptr is declared after p and so is destroyed first. Without this call p would
        // still hold the freed transform when it closes.
        p.SetAffine3PointTransform(nullptr);
    }
}

// The box comes from the control point at (5, 5, 5) and the surface point at (2, 3, 4), so points
// of both lists count towards it.
TEST(Project, ExtentsHoldOnlyPointsWithAPosition) {
    Project p;
    ObjectPoint* control = AddPoint(p, p.GetObjectPoints());
    control->SetControl(1, nullptr);
    control->SetApproximation(At(5, 5, 5));
    AddPoint(p, p.GetObjectPoints());  // no approximation
    ObjectPoint* surface = AddPoint(p, p.GetSurfacePoints(), true);
    surface->SetApproximation(At(2, 3, 4));
    Extents e = p.ComputeExtents(nullptr);
    Point3DDouble lo, hi;
    ASSERT_EQ(e.GetExtents(&lo, &hi), 1);
    // The point without a position does not pull the box to the origin.
    EXPECT_DOUBLE_EQ(lo.x(), 2);
    EXPECT_DOUBLE_EQ(lo.y(), 3);
    EXPECT_DOUBLE_EQ(lo.z(), 4);
    EXPECT_DOUBLE_EQ(hi.x(), 5);
    // Both start at -1 so that a value left unwritten shows. Two points have an approximation but
    // the second count is 1, so it is not simply the number of points with a position.
    int processedCount = -1, approximated = -1;
    p.CountSolvedPoints(processedCount, approximated);
    EXPECT_EQ(processedCount, 0);
    EXPECT_EQ(approximated, 1);
    EXPECT_EQ(p.HasFlaggedPoints(), 1);
}

// Without stations the largest coordinate is 0, and a new station raises it to 1 before anything
// has placed it.
TEST(Project, StationCoordinatesAndStatisticsOfAnEmptyProject) {
    Project p;
    EXPECT_EQ(p.MaxStationCoordinate(), 0.0);
    p.GetCameraLayout()->NewStation(nullptr);  // at (1, 1, 1)
    EXPECT_EQ(p.MaxStationCoordinate(), 1.0);
    int min = -1, max = -1, average = -1;
    p.PointsPerPhotoStatistics(min, max, average);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 0);
    EXPECT_EQ(average, 0);
    // The variables hold 0 from the call before, so -1 proves that this one writes them. Without
    // photographs the two calls report differently: 0 for points, -1 for fiducials.
    p.FiducialStatistics(min, max, average);
    EXPECT_EQ(min, -1);
    EXPECT_EQ(max, -1);
    EXPECT_EQ(average, -1);
}

TEST(Project, FiducialStatisticsRoundAndMarkThinPhotographs) {
    struct Row {
        int first, second;
        int min, max, average;
        int secondState;
    } rows[] = {{4, 1, 25, 100, 62, 0}, {4, 3, 75, 100, 87, 2}};
    for (const Row& r : rows) {
        Project p;
        auto* camera = new Camera();
        camera->SetHasFiducials(1);
        const double corners[4][2] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
        for (const auto& c : corners) camera->AddFiducial(new Fiducial("f", c[0], c[1]));
        p.SetDefaultCamera(camera);
        Photograph* photos[2] = {AddPhoto(p, camera, false), AddPhoto(p, camera, false)};
        int marks[2] = {r.first, r.second};
        // Mark m belongs to fiducial m, so no fiducial is marked twice on a photograph, and with
        // at most 4 marks the index stays within the camera's list.
        for (int i = 0; i < 2; ++i)
            for (int m = 0; m < marks[i]; ++m)
                photos[i]->AddFiducialMark(Point2DDouble(10.0 * m, 5.0 * m),
                                           static_cast<Fiducial*>(camera->GetFiducials()->idAt(m)));
        int min = 0, max = 0, average = 0;
        p.FiducialStatistics(min, max, average);
        EXPECT_EQ(min, r.min);
        EXPECT_EQ(max, r.max);
        EXPECT_EQ(average, r.average);
        EXPECT_EQ(photos[1]->GetOrientationState(), r.secondState);
    }
}

TEST(Project, StationListingMatchesItsColumns) {
    project_test::Scratch scratch;
    Project p;
    p.SetDescription("Listing fixture");
    auto* camera = new Camera();
    p.SetDefaultCamera(camera);
    RandomVariable focal(50.0);
    camera->SetFocalLength(focal, 1);
    camera->SetFormatSize(Point2DRandom(RandomVariable(36.0), RandomVariable(24.0)), 1);
    Photograph* first = AddPhoto(p, camera);
    first->GetCameraStation()->SetPositionAndTarget(At(1.5, -2.25, 3), Point3DDouble(0, 0, 0));
    // This station is not placed, so its row shows the default position (1, 1, 1) and the target
    // at the origin.
    AddPhoto(p, camera);
    CameraStation* planned = p.GetCameraLayout()->NewStation(camera);
    planned->SetPositionAndTarget(At(10, 0, 0), Point3DDouble(0, 0, 0));
    planned->SetTwist(30.0);  // listed as a roll of -30

    std::string path = scratch.Path("stations.txt");
    ASSERT_EQ(p.WriteStationListing(path.c_str()), 1);
    // Photograph 1, photograph 2, then the third station, which has none:
    // 100 plus its place. A 50 mm lens on a 36 by 24 mm format is 50 mm in
    // 35 mm terms too.
    EXPECT_EQ(project_test::ReadFile(path),
              "Camera Stations for: Listing fixture\r\n"
              "Position and Target units: m, Twist units: degrees, Focal Lengths and Imaging "
              "Area units: mm\r\n"
              "\r\n"
              "  # |----Position (X, Y, Z)---|  |----Target (X, Y, Z)-----|  |-Roll--| "
              "|-35mm-f|  |Real-f| |-ImageW| |-ImageH|\r\n"
              "  1    1.500   -2.250    3.000      0.000    0.000    0.000      0.000    50.000  "
              "  50.000    36.000    24.000\r\n"
              "  2    1.000    1.000    1.000      0.000    0.000    0.000      0.000    50.000  "
              "  50.000    36.000    24.000\r\n"
              "103   10.000    0.000    0.000      0.000    0.000    0.000    -30.000    50.000  "
              "  50.000    36.000    24.000\r\n");

    // With a transform in force the stations are converted, and still
    // numbered by their photographs.
    ObjectPoint* ends[2] = {AddPoint(p, p.GetObjectPoints()), AddPoint(p, p.GetObjectPoints())};
    // The two points lie 1 apart and the scale definition says 2, so coordinates double: 1.5,
    // -2.25, 3 become 3, -4.5, 6.
    ends[0]->SetApproximation(At(0, 0, 0));
    ends[1]->SetApproximation(At(1, 0, 0));
    auto* axes = new Affine();
    axes->SetType(BasicAffine::kScaleOnly);
    axes->SetScaleDefinition(2.0, ends[0], ends[1]);
    p.SetAxesTransform(axes);
    ASSERT_EQ(p.WriteStationListing(path.c_str()), 1);
    const std::string scaled = project_test::ReadFile(path);
    // The leading line break ties the match to the start of a row, so the number column is checked
    // together with the position.
    EXPECT_NE(scaled.find("\r\n  1    3.000   -4.500    6.000"), std::string::npos) << scaled;
    EXPECT_NE(scaled.find("\r\n  2    2.000    2.000    2.000"), std::string::npos) << scaled;
    EXPECT_NE(scaled.find("\r\n103   20.000    0.000    0.000"), std::string::npos) << scaled;
}

// Failure returns 0 and keeps what was at the path: the earlier text is written first and must
// come back unchanged.
TEST(Project, AStationListingThatCannotBeCompletedLeavesNoFile) {
    project_test::Scratch scratch;
    Project p;
    p.GetCameraLayout()->NewStation(nullptr);
    // A transform in force that cannot convert anything: a scale point
    // without coordinates.
    auto* bare = new ObjectPoint(p.GetObjectPoints(), p.NextPointId(), nullptr);
    p.GetObjectPoints()->add(bare);
    auto* axes = new Affine();
    axes->SetType(BasicAffine::kScaleRotate);
    axes->SetScaleDefinition(2.0, bare, bare);
    p.SetAxesTransform(axes);
    std::string path = scratch.Path("stations.txt");
    project_test::WriteFile(path, "previous listing");
    EXPECT_EQ(p.WriteStationListing(path.c_str()), 0);
    EXPECT_EQ(project_test::ReadFile(path), "previous listing");
}

// 0 suspends every cylinder's refits, 1 resumes them at once; fits that fail
// during one resume are reported by a single message.
TEST(Project, UpdateCylindersSuspendsAndResumesWithOneReport) {
    // Declared first, so the scripted box outlives the scene and the project and still takes
    // messages raised while they close.
    win32::ScopedScriptedMessageBox boxes;
    cyltest::Scene scene;
    const std::vector<Photograph*> photos = scene.AddPhotos(2);
    Project p;
    std::vector<CylinderMark*> marks;
    for (int i = 0; i < 2; ++i) {
        auto* c = new Cylinder;
        c->SetOwner(p.GetFeatures());
        p.GetFeatures()->add(c);
        // Marked on both photographs, the cylinder is solved. This has to happen before the image
        // size is taken away below.
        for (Photograph* photo : photos) marks.push_back(scene.Mark(photo, c));
        ASSERT_TRUE(c->IsSolved());
    }
    // Without an image size no point converts: every later fit fails.
    for (Photograph* photo : photos) photo->SetImageSize(0, 0);

    p.UpdateCylinders(0);
    // A changed mark would normally refit its cylinder. While suspended nothing is tried, so no
    // message appears and the old solutions stay.
    for (CylinderMark* m : marks) m->PointsChanged();
    EXPECT_EQ(boxes->countString(887), 0) << "suspended cylinders do not refit";
    for (VObject* f : *p.GetFeatures()) EXPECT_TRUE(static_cast<Cylinder*>(f)->IsSolved());

    // Resuming catches up on the refits put off above. Both fail and both cylinders lose their
    // solved state.
    p.UpdateCylinders(1);
    EXPECT_EQ(boxes->countString(887), 1) << "two failed fits, one message";
    for (VObject* f : *p.GetFeatures()) EXPECT_FALSE(static_cast<Cylinder*>(f)->IsSolved());
}

TEST(Project, ClosingDeletesEveryPointAndMark) {
    // The instance lists are shared by the whole process, so the test compares with the counts at
    // its start, not with zero.
    const int livePoints = ObjectPoint::AllInstances()->count();
    const int liveMarks = MarkedPoint::AllInstances()->count();
    {
        Project p;
        auto* camera = new Camera();
        p.SetDefaultCamera(camera);
        std::vector<Photograph*> photos;
        for (int i = 0; i < 3; ++i) photos.push_back(AddPhoto(p, camera));
        // Takes the adding method as a member pointer, so one helper serves ordinary, epipolar and
        // surface marks. The mark joins its photograph before it is given its point.
        auto mark = [](Photograph* photo, ObjectPoint* point,
                       void (Photograph::*add)(MarkedPoint*)) {
            auto* m = new MarkedPoint(Point2DRandom(RandomVariable(1), RandomVariable(2)), nullptr,
                                      MarkedPoint::NormalMark);
            (photo->*add)(m);
            m->SetObjectPoint(point);
        };
        // Points whose last mark is on the first, a middle and the last
        // photograph, one on none, and the other lists' points.
        for (int first = 0; first < 3; ++first) {
            ObjectPoint* point = AddPoint(p, p.GetObjectPoints());
            for (int i = first; i < 3; ++i) mark(photos[i], point, &Photograph::AddMarkedPoint);
        }
        AddPoint(p, p.GetObjectPoints());
        ObjectPoint* epipolar = AddPoint(p, p.GetEpipolarPoints());
        mark(photos[1], epipolar, &Photograph::AddEpipolarMark);
        mark(photos[2], epipolar, &Photograph::AddEpipolarMark);
        mark(photos[0], AddPoint(p, p.GetSurfacePoints(), true), &Photograph::AddSurfaceMark);
        // Six points: three with marks, one without, one epipolar and one surface. Nine marks: 3 +
        // 2 + 1 on the ordinary points, 2 epipolar and 1 surface.
        ASSERT_EQ(ObjectPoint::AllInstances()->count(), livePoints + 6);
        ASSERT_EQ(MarkedPoint::AllInstances()->count(), liveMarks + 9);
    }
    EXPECT_EQ(ObjectPoint::AllInstances()->count(), livePoints);
    EXPECT_EQ(MarkedPoint::AllInstances()->count(), liveMarks);
}

// The shape owns the reference points it holds; one that a control point
// names and no shape holds (a damaged or hand-made file) is the project's,
// freed once however many points name it, its vertex with it, and never a
// point or vertex of the shape. The sanitizer build finds a leak or a
// second free.
TEST(Project, ClosingFreesReferencePointsThatNoShapeHoldsOnce) {
    for (bool withShape : {true, false}) {
        SCOPED_TRACE(withShape ? "with a shape" : "without a world object");
        std::string bytes;
        {
            Project p;
            // Stays null without a shape, so the second point is then a control point that names
            // no reference point.
            GeomPoint* held = nullptr;
            if (withShape) {
                auto* world = new WorldObject();
                world->SetShape(new ThreeDShape("targets.txt"));
                held = new GeomPoint(new Point3DDouble(1, 2, 3));
                world->GetShape()->AddPoint(held);
                p.GetCameraLayout()->SetWorldObject(world);
            }
            auto* stray = new GeomPoint(new Point3DDouble(4, 5, 6));
            stray->SetName("stray");
            // The same stray is named from the ordinary and the epipolar list, so freeing it once
            // per point would free it twice.
            AddPoint(p, p.GetObjectPoints())->SetControl(1, stray);
            AddPoint(p, p.GetObjectPoints())->SetControl(1, held);
            AddPoint(p, p.GetEpipolarPoints())->SetControl(1, stray);
            AddPoint(p, p.GetObjectPoints())
                ->SetControl(1, new GeomPoint(new Point3DDouble(7, 8, 9)));
            // The bytes are taken while the project is open and outlive it. Its close at the end
            // of this block is the first check, and that of the copy read back is the second.
            bytes = project_test::WriteBytes(&p);
        }
        std::unique_ptr<VObject> read(project_test::ReadBytes(bytes));
        ASSERT_TRUE(read && read->isA(ProjectCls));
        auto* p = static_cast<Project*>(read.get());
        auto control = [](ChangableCollection* points, int i) {
            return static_cast<ObjectPoint*>(points->idAt(i))->GetControlPoint();
        };
        // Index 0 is the first point added above, so list order must survive the archive.
        GeomPoint* stray = control(p->GetObjectPoints(), 0);
        ASSERT_NE(stray, nullptr);
        EXPECT_STREQ(stray->GetName().gs(), "stray");
        EXPECT_EQ(control(p->GetEpipolarPoints(), 0), stray) << "one point, named twice";
        WorldObject* world = p->GetCameraLayout()->GetWorldObject();
        ThreeDShape* shape = world ? world->GetShape() : nullptr;
        EXPECT_EQ(shape != nullptr, withShape);
        if (shape) {
            // After reading, the second point's reference must be the very object the new shape
            // holds, not a copy beside it.
            EXPECT_TRUE(shape->HoldsPoint(control(p->GetObjectPoints(), 1)));
        }
        EXPECT_FALSE(shape && shape->HoldsPoint(stray));
    }
    // A control point still naming a point of a shape that went with its
    // world object: the point is gone already and is not freed again.
    Project p;
    auto* world = new WorldObject();
    world->SetShape(new ThreeDShape("old.txt"));
    auto* gone = new GeomPoint(new Point3DDouble(1, 2, 3));
    world->GetShape()->AddPoint(gone);
    p.GetCameraLayout()->SetWorldObject(world);
    AddPoint(p, p.GetObjectPoints())->SetControl(1, gone);
    // Replacing the world object frees the old one with its shape and point. The object point
    // still names the freed address when p closes, so closing must not follow it blindly.
    p.GetCameraLayout()->SetWorldObject(new WorldObject());
    EXPECT_FALSE(GeomPoint::Registry().findSame(gone));
}
