// The photograph's archive record, its old versions, and the photograph's
// links to cameras, marks and images.
#include "model/photograph.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "fitting/cylinder_mark.h"
#include "fitting/cylinder_point.h"
#include "imaging/image.h"
#include "imaging/image_test_support.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "model/fiducial_point.h"
#include "model/fiducial.h"
#include "model/gold_bytes.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_string.h"
#include "platform/win32/message_box.h"
#include "services/change_agent.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Everything a photograph record read creates besides the photograph,
// deleted in an order that keeps every link valid: the photograph (with its
// marks) first, then station, camera and the object points.
struct ReadPhotograph {
    // Reads one record from the bytes and collects what it made. When the read yields no
    // photograph, photo, station and camera stay null, so a test can check photo alone and the
    // destructor's deletes of those three do nothing.
    explicit ReadPhotograph(const std::string& bytes) {
        // The count has to be taken before the read; taken later, the new points could not be told
        // from those that were live already.
        const int points = ObjectPoint::AllInstances()->count();
        VObject* read = ReadRecord(bytes);
        if (read && read->isA(PhotographCls))
            photo = static_cast<Photograph*>(read);
        else
            delete read;
        // The points the record made follow those that were live before.
        int seen = 0;
        for (VObject* p : *ObjectPoint::AllInstances())
            if (seen++ >= points) objectPoints.push_back(p);
        if (photo) {
            // Station and camera are fetched now because the destructor deletes the photograph
            // first and can no longer ask it then.
            station = photo->GetCameraStation();
            camera = photo->GetCamera();
            // A photograph without a camera of its own still leaves one to delete when its station
            // holds one.
            if (!camera && station) camera = station->GetCamera();
        }
    }
    ~ReadPhotograph() {
        delete photo;
        delete station;
        delete camera;
        for (VObject* p : objectPoints) delete p;
    }
    Photograph* photo = nullptr;
    CameraStation* station = nullptr;
    Camera* camera = nullptr;
    std::vector<VObject*> objectPoints;
};

// Writes a station record with the camera's record in the middle of it, where the callback puts
// it. The callback is a plain function pointer, so the lambdas passed here cannot capture; what
// they share with their caller goes through static variables.
void Station(GoldBytes& g, void (*camera)(GoldBytes&)) {
    g.Head("CameraStation");
    g.Double(1.5);
    g.String("");
    g.RandomPoint("Point3DRandom", {{0.1, 0, 0}, {0.2, 0, 0}, {0.3, 0, 0}});
    g.RandomPoint("Point3DRandom", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    g.DoublePoint("Point3DDouble", {0, 0, -1});
    camera(g);
    g.DoublePoint("Point3DDouble", {1, 2, 0});
    g.Int(1);
    g.Int(0);
    g.Double(0.0);
    g.Int(1);
}

// Writes a mark together with its object point in full. The argument photo is the number that Head
// returned for the photograph, so the mark refers back to a record that is still being written.
void MarkedPointRecord(GoldBytes& g, int photo, int type, int id, double x, double y) {
    g.Head("MarkedPoint");
    g.Double(1.3);
    g.Double(1.2);
    g.RandomPoint("Point2DRandom", {{x, 0.25, 0}, {y, 0.25, 0}});
    g.Ref(photo);
    g.Head("ObjectPoint");
    g.Double(1.4);
    g.RandomPoint("Point3DRandom", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    for (int v : {0, 0, 0, 2, id, 0})
        g.Int(v);  // control, transform use, approximation, state, id, processed
    g.Null();
    g.Null();
    g.Null();
    g.Int(type);
}

// Starts a collection of count members. The caller has to write exactly that many records or
// references straight after it, or the fields that follow would be read as members.
void CollectionHead(GoldBytes& g, int count) {
    g.Head("ChangableCollection");
    g.Double(1.0);
    g.ListHead(count);
}

// The current record with a mark of every kind: the station first (its
// camera in full, with the fiducials and their marks), then the marks.
std::string PhotographRecord() {
    GoldBytes g;
    // The returned number is what later references use to point at the photograph instead of
    // writing it again.
    const int photo = g.Head("Photograph");
    g.Double(2.1);
    // Static so that the lambda can set them without a capture; the rest of the record uses
    // fiducialMark and camera afterwards for its references.
    static int fiducial = 0, fiducialMark = 0, camera = 0;
    Station(g, [](GoldBytes& g) {
        camera = g.Head("Camera");
        g.Double(1.8);
        g.String("Film");
        g.Random(0.05);
        g.RandomPoint("Point2DRandom", {{0.036, 0, 0}, {0.024, 0, 0}});
        g.RandomPoint("Point2DRandom", {{0.018, 0, 0}, {0.012, 0, 0}});
        g.Random(1.0, 1e-4);
        g.RandomPoint("VectorRandom", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
        g.Head("VOrdCollect");
        g.ListHead(2);
        // The number is needed a few lines down, where the mark inside this fiducial points back
        // at it: a cycle in the record that the reader must close while the fiducial is still
        // incomplete.
        fiducial = g.Head("Fiducial");
        g.Double(1.0);
        g.String("Upper");
        g.DoublePoint("Point2DDouble", {0.0, 0.0});
        g.Head("VOrdCollect");
        g.ListHead(1);
        fiducialMark = g.Head("FiducialPoint");
        g.Double(1.1);
        g.Double(1.2);
        g.RandomPoint("Point2DRandom", {{100, 1, 0}, {100, 1, 0}});
        // The photograph, by its number: its head was the first one written, so it is object 0,
        // and the lambda cannot capture the local photo.
        g.Ref(0);
        g.Ref(fiducial);
        g.Head("Fiducial");
        g.Double(1.0);
        g.String("Lower");
        g.DoublePoint("Point2DDouble", {0.0, 16.6});
        // The second fiducial has a null in place of its list of marks, so the record covers both
        // forms: a list with one mark, and no list.
        g.Null();
        for (int v : {1, 0, 1, 0}) g.Int(v);  // calibrated, type, fiducials, film
        g.Head("VOrdCollect");
        g.ListHead(1);
        // The camera's list of photographs holds the photograph being written, again by number 0.
        g.Ref(0);
    });
    // The four collections come in a fixed order: marked, epipolar, surface and cylinder marks.
    // The types 0, 1 and 2 written into the first three let the test notice if two of them were
    // swapped.
    CollectionHead(g, 1);
    MarkedPointRecord(g, photo, 0, 1, 1000.5, 800.25);
    CollectionHead(g, 1);
    MarkedPointRecord(g, photo, 1, 2, 1200, 900);
    CollectionHead(g, 1);
    MarkedPointRecord(g, photo, 2, 3, 1300, 950);
    CollectionHead(g, 1);
    // Kept for the point inside the mark, which refers back to it as its owner before the mark is
    // complete.
    const int mark = g.Head("CylinderMark");
    g.Double(1.1);
    g.Int(0x5CB45D48);
    g.Null();  // cylinder
    g.Ref(photo);
    g.Head("CylinderPoint");
    g.Double(1.1);
    g.Int(0x5CB45D49);
    g.Ref(mark);
    g.Double(1.2);
    g.RandomPoint("Point2DRandom", {{400, 0, 0}, {500, 0, 0}});
    g.Ref(photo);
    g.Null();
    g.Null();
    g.Null();
    g.String("/photos/house 3.tif");
    g.Int(1);  // orientation state
    g.Int(3600);
    g.Int(2400);
    CollectionHead(g, 1);
    // The fiducial mark was already written in full inside the camera's fiducial, so the
    // collection holds a reference. Writing it in full again would give a second mark instead of a
    // shared one.
    g.Ref(fiducialMark);
    // Likewise a reference, because the camera came in full with the station.
    g.Ref(camera);
    g.Int(3);  // number
    g.Int(2);  // quality
    g.Double(0.5);
    g.Double(0.25);
    // The bits kSolveFocal and kSolvePrincipalPoint, 2 + 4, without kInverseOn. The setting is
    // kept as stored, although it names things to solve for while the processing is off.
    g.Int(6);  // inverse flags
    g.Int(2);  // use
    return g.bytes;
}

}  // namespace

// Reads the current version, checks each setting and link, then writes the photograph again and
// compares bytes. A change in field order, version number or in what is written as a reference
// fails the last step even when the values read are right.
TEST(PhotographRecord, GoldenBytesReadBackAndRewriteIdentically) {
    const std::string golden = PhotographRecord();
    ReadPhotograph read(golden);
    Photograph* photo = read.photo;
    // An assertion that ends the test, since every later line dereferences the photograph.
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->GetFileName().str(), "/photos/house 3.tif");
    EXPECT_EQ(photo->GetNumber(), 3);
    EXPECT_EQ(photo->GetQuality(), 2);
    EXPECT_EQ(photo->GetInverseFlags(), 6);
    EXPECT_EQ(photo->GetUse(), 2);
    EXPECT_EQ(photo->GetOrientationState(), 1);
    int w = 0, h = 0;
    photo->GetImageSize(w, h);
    EXPECT_EQ(w, 3600);
    EXPECT_EQ(h, 2400);
    Point2DDouble offset;
    photo->GetOffset2D(offset);
    EXPECT_EQ(offset.y(), 0.25);
    // The record has no field for the fiducial transform, so a photograph just read has none that
    // is valid.
    EXPECT_EQ(photo->FiducialTransformValid(), 0);
    // Its file is missing: the image object keeps the stored size.
    ASSERT_TRUE(photo->GetImage());
    // Asked a second time because GetImage may change the size; before that call the check would
    // say nothing about the missing file.
    photo->GetImageSize(w, h);
    EXPECT_EQ(w, 3600);

    // The station, camera and fiducial mark are shared, not copies.
    ASSERT_TRUE(read.station);
    // The station's own fields in the record name no photograph, so this back pointer has to be
    // set while the photograph is read.
    EXPECT_EQ(read.station->GetPhotograph(), photo);
    EXPECT_EQ(read.station->GetCamera(), photo->GetCamera());
    ASSERT_TRUE(photo->GetCamera());
    EXPECT_TRUE(photo->GetCamera()->GetPhotographs()->findSame(photo));
    ASSERT_EQ(photo->FiducialMarkCount(), 1);
    auto* fiducialMark = static_cast<FiducialPoint*>(photo->GetFiducialMarks()->idAt(0));
    EXPECT_EQ(fiducialMark->GetPhotograph(), photo);
    // Compares addresses: the mark must refer to the very fiducial in the camera's list, not to an
    // equal one.
    EXPECT_EQ(fiducialMark->GetFiducial(), photo->GetCamera()->GetFiducials()->idAt(0));
    for (auto [collection, type] :
         {std::pair{photo->GetMarkedPoints(), 0}, std::pair{photo->GetEpipolarMarks(), 1},
          std::pair{photo->GetSurfaceMarks(), 2}}) {
        ASSERT_EQ(collection->count(), 1);
        auto* mark = static_cast<MarkedPoint*>(collection->idAt(0));
        EXPECT_EQ(mark->GetType(), type);
        EXPECT_EQ(mark->GetPhotograph(), photo);
        ASSERT_TRUE(mark->GetObjectPoint());
        // The object point's record does not refer to its mark either. That the point can find its
        // mark on this photograph shows that reading links both directions.
        EXPECT_EQ(mark->GetObjectPoint()->GetMarkOn(photo), mark);
    }
    ASSERT_EQ(photo->GetCylinderMarks()->count(), 1);
    EXPECT_EQ(static_cast<CylinderMark*>(photo->GetCylinderMarks()->idAt(0))->GetPhotograph(),
              photo);

    // Done last, after the image was requested, so it also shows that opening a missing file
    // leaves no trace in what is saved.
    EXPECT_EQ(WriteRecord(photo), golden);
}

// Cuts the record at many lengths and expects no photograph from any of them. The registries must
// then hold as many photographs, cameras and fiducial marks as before, so a failed read has to
// free the objects it had already linked to each other.
TEST(PhotographRecord, EveryTruncationIsRefusedCleanly) {
    const std::string golden = PhotographRecord();
    const int photos = Photograph::Registry().count();
    const int cameras = Camera::Registry().count();
    const int marks = FiducialPoint::Registry().count();
    // The lengths run 0, 7, 14 and so on, below the full size. As 7 and 8 share no factor, the
    // cuts fall at every position within eight consecutive bytes, so also inside numbers and not
    // just between fields.
    for (std::size_t n = 0; n < golden.size(); n += 7) {
        ReadPhotograph read(golden.substr(0, n));
        EXPECT_FALSE(read.photo) << n;
    }
    EXPECT_EQ(Photograph::Registry().count(), photos);
    EXPECT_EQ(Camera::Registry().count(), cameras);
    EXPECT_EQ(FiducialPoint::Registry().count(), marks);
}

namespace {

// An old camera record (1.5, stored type 1: the two insert fiducials) with
// the image size of old photographs.
// The record's contents; the caller wrote its head.
void OldCamera(GoldBytes& g, int width, int height) {
    g.Double(1.5);
    g.String("Old");
    // Photographs before version 1.4 store no size of their own and take this one, which is why
    // the caller can choose it.
    g.Int(width);
    g.Int(height);
    g.Random(0.05);
    g.Random(2e-5);
    g.Random(2e-5);
    g.RandomPoint("Point2DRandom", {{500, 0, 0}, {250, 0, 0}});
    g.RandomPoint("VectorRandom", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    g.Int(1);
    g.Int(1);
    g.Double(0.0);
}

// A photograph record of an older version, with one marked point and, from
// 1.1 to 1.3, two fiducial marks (at y 100 and 400 of a 500 pixel image).
std::string OldPhotographRecord(double v, int cameraWidth = 1000, int cameraHeight = 500) {
    // Builds the record field by field for the given version. The callers pass the same decimal
    // literals that are compared here, so a test at the boundary is exact: 1.4 passes v >= 1.4 and
    // fails v < 1.4.
    GoldBytes g;
    const int photo = g.Head("Photograph");
    g.Double(v);
    // Static for the same reason as in PhotographRecord: the lambda that writes the camera takes
    // no captures. The two sizes are copied in before Station runs it.
    static int legacyW = 0, legacyH = 0, camera = 0;
    legacyW = cameraWidth;
    legacyH = cameraHeight;
    Station(g, [](GoldBytes& g) {
        camera = g.Head("Camera");
        OldCamera(g, legacyW, legacyH);
    });
    CollectionHead(g, 1);
    if (v < 1.3) {
        // Marks of old files stored neither their photograph nor their type.
        g.Head("MarkedPoint");
        g.Double(1.0);
        g.RandomPoint("Point2DRandom", {{300, 0, 0}, {200, 0, 0}});
        g.Head("ObjectPoint");
        g.Double(1.4);
        g.RandomPoint("Point3DRandom", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
        for (int x : {0, 0, 0, 2, 1, 0}) g.Int(x);
        g.Null();
        g.Null();
        g.Null();
    } else {
        MarkedPointRecord(g, photo, 0, 1, 300, 200);
    }
    if (v >= 1.7) {
        CollectionHead(g, 0);
        CollectionHead(g, 0);
    }
    if (v >= 1.8) CollectionHead(g, 0);
    g.String("old.tif");
    g.Int(2);
    if (v >= 1.4) {
        // Chosen to differ from the camera's default of 1000 by 500, so the test can tell which of
        // the two sizes the photograph took.
        g.Int(800);
        g.Int(600);
    }
    // The collection exists in every version after 1.0, but is filled here just for those before
    // 1.4; later records get it empty.
    if (v > 1.0) {
        const bool marks = v < 1.4;
        CollectionHead(g, marks ? 2 : 0);
        if (marks) {
            // With a height of 500 the halves meet at 250, so 100 lies in the upper half and 400
            // in the lower. These old marks name no fiducial, and the half is what links them to
            // one.
            for (double y : {100.0, 400.0}) {
                if (v < 1.3) {
                    // Before 1.3 a fiducial mark was stored as a plain photo point, which the
                    // reader has to turn into a FiducialPoint.
                    g.Head("PhotoPoint");
                    g.Double(1.1);
                    g.RandomPoint("Point2DRandom", {{50, 0, 0}, {y, 0, 0}});
                } else {
                    g.Head("FiducialPoint");
                    g.Double(1.0);
                    g.Double(1.2);
                    g.RandomPoint("Point2DRandom", {{50, 0, 0}, {y, 0, 0}});
                    g.Ref(photo);
                }
            }
        }
        // An extra number in the versions between 1.1 and 1.3, such as 1.2. No test here looks at
        // its value.
        if (v > 1.1 && v < 1.3) g.Int(12345);
    }
    if (v > 1.4) {
        // A reference, as the station wrote this camera in full. Up to 1.4 the record names no
        // camera and the photograph has to take the station's.
        g.Ref(camera);  // the station's
        g.Int(7);
    }
    if (v >= 1.9) g.Int(4);
    if (v >= 2.0) {
        g.Double(0.125);
        g.Double(0.5);
    }
    return g.bytes;
}

}  // namespace

// Reads one record per version and checks both the converted values and the defaults of fields
// that the version did not have yet.
TEST(PhotographRecord, OlderVersionsConvert) {
    struct Case {
        double version;
        int width, height;  // stored, or the camera's for old records
        int fiducialMarks;  // converted and linked by image half
        int number, quality;
        double offsetY;
        bool inCameraList;
    };
    // Each step between versions shows in a column: from 1.4 the size is 800 by 600 from the
    // record instead of 1000 by 500 from the camera, the number 7 appears at 1.5, the quality 4 at
    // 1.9 and the offset at 2.0.
    const Case cases[] = {
        {1.0, 1000, 500, 0, 0, 0, 0.0, true}, {1.2, 1000, 500, 2, 0, 0, 0.0, true},
        {1.3, 1000, 500, 2, 0, 0, 0.0, true}, {1.5, 800, 600, 0, 7, 0, 0.0, true},
        {1.6, 800, 600, 0, 7, 0, 0.0, false}, {1.7, 800, 600, 0, 7, 0, 0.0, false},
        {1.8, 800, 600, 0, 7, 0, 0.0, false}, {1.9, 800, 600, 0, 7, 4, 0.0, false},
        {2.0, 800, 600, 0, 7, 4, 0.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ReadPhotograph read(OldPhotographRecord(c.version));
        Photograph* photo = read.photo;
        ASSERT_TRUE(photo);
        int w = 0, h = 0;
        photo->GetImageSize(w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(photo->GetNumber(), c.number);
        EXPECT_EQ(photo->GetQuality(), c.quality);
        // None of these versions stores the use, so it must keep its initial value, kUseAndAdjust.
        EXPECT_EQ(photo->GetUse(), 1);
        Point2DDouble offset;
        photo->GetOffset2D(offset);
        EXPECT_EQ(offset.y(), c.offsetY);
        // The camera comes from the station in old records, and is the same
        // shared camera in newer ones.
        ASSERT_TRUE(read.station);
        EXPECT_EQ(photo->GetCamera(), read.station->GetCamera());
        // The old camera record lists no photographs. Up to 1.5 reading the photograph enters it
        // in the camera's list; from 1.6 it does not, and the test fixes that difference.
        EXPECT_EQ(photo->GetCamera()->GetPhotographs()->findSame(photo) != nullptr, c.inCameraList);
        auto* mark = static_cast<MarkedPoint*>(photo->GetMarkedPoints()->idAt(0));
        EXPECT_EQ(mark->GetPhotograph(), photo);
        ASSERT_EQ(photo->FiducialMarkCount(), c.fiducialMarks);
        for (int i = 0; i < c.fiducialMarks; ++i) {
            VObject* m = photo->GetFiducialMarks()->idAt(i);
            // Checked before the cast, because the marks of version 1.2 were plain photo points in
            // the record.
            ASSERT_TRUE(m->isA(FiducialPointCls));
            auto* fiducialMark = static_cast<FiducialPoint*>(m);
            EXPECT_EQ(fiducialMark->GetPhotograph(), photo);
            // Mark 0 at y 100 belongs to fiducial 0 and mark 1 at y 400 to fiducial 1, by the half
            // of the image each lies in.
            EXPECT_EQ(fiducialMark->GetFiducial(), photo->GetCamera()->GetFiducials()->idAt(i));
        }
    }
}

// These versions depend on the camera for the size. A camera with width 0 makes the whole read
// fail rather than give a photograph of no width, both without fiducial marks (1.0) and with them
// (1.3).
TEST(PhotographRecord, OldRecordWithoutACameraImageSizeIsAFormatError) {
    const int photos = Photograph::Registry().count();
    for (double v : {1.0, 1.3}) {
        ReadPhotograph read(OldPhotographRecord(v, 0, 500));
        EXPECT_FALSE(read.photo) << v;
    }
    EXPECT_EQ(Photograph::Registry().count(), photos);
}

TEST(PhotographRecord, OldFiducialMarksWithoutAStationAreDropped) {
    // The same 1.2 record with a null station: the marks cannot be linked.
    GoldBytes g;
    g.Head("Photograph");
    g.Double(1.2);
    // The null takes the place of the station and, with it, of the camera, so there are no
    // fiducials that the two marks below could be linked to.
    g.Null();
    CollectionHead(g, 0);
    g.String("old.tif");
    g.Int(2);
    CollectionHead(g, 2);
    for (double y : {100.0, 400.0}) {
        g.Head("PhotoPoint");
        g.Double(1.1);
        g.RandomPoint("Point2DRandom", {{50, 0, 0}, {y, 0, 0}});
    }
    g.Int(0);
    const int marks = FiducialPoint::Registry().count();
    ReadPhotograph read(g.bytes);
    // The read still succeeds; it is the marks that are given up, not the photograph.
    ASSERT_TRUE(read.photo);
    EXPECT_EQ(read.photo->FiducialMarkCount(), 0);
    int w = -1, h = -1;
    read.photo->GetImageSize(w, h);
    // With no camera to ask, the size is 0 and not an error, unlike a camera that has a width of
    // 0. The start value of -1 shows that the 0 was really returned.
    EXPECT_EQ(w, 0);
    // Dropped marks must be deleted as well as left out of the collection; a leaked one would
    // still be on the registry.
    EXPECT_EQ(FiducialPoint::Registry().count(), marks);
}

namespace {

// Two film cameras and a photograph with both fiducials of the first marked.
struct TwoCameras {
    // Numbers the first camera's fiducials, giving keys 1 and 2, and marks both. The second camera
    // gets as many fiducials as asked for, and keys of the test's choice when some are given.
    TwoCameras(int secondFiducials, std::vector<int> secondKeys = {}) {
        for (Camera* c : {&first, &second}) c->SetHasFiducials(1);
        first.AddFiducial(new Fiducial("Upper", 0, 0));
        first.AddFiducial(new Fiducial("Lower", 0, 16.6));
        first.NumberFiducials();
        for (int i = 0; i < secondFiducials; ++i) second.AddFiducial(new Fiducial("F", 0, i));
        // Numbering comes before the keys are set by hand, so that the chosen keys are the ones
        // that stand.
        second.NumberFiducials();
        for (std::size_t i = 0; i < secondKeys.size(); ++i)
            static_cast<Fiducial*>(second.GetFiducials()->idAt(int(i)))->GetKey() = secondKeys[i];
        photo.SetImageSize(1000, 500);
        // Set while the photograph has no fiducial marks, so there is nothing to match and the
        // change cannot be refused.
        photo.SetCamera(&first, 0);
        for (int i = 0; i < 2; ++i)
            photo.AddFiducialMark(Point2DDouble(50, 100 + 300 * i), Fid(first, i));
    }
    ~TwoCameras() { photo.SetCamera(nullptr, 0); }
    static Fiducial* Fid(Camera& c, int i) {
        return static_cast<Fiducial*>(c.GetFiducials()->idAt(i));
    }
    FiducialPoint* Mark(int i) {
        return static_cast<FiducialPoint*>(photo.GetFiducialMarks()->idAt(i));
    }
    // The cameras are declared before the photograph and so are destroyed after it: the marks go
    // while the fiducials they refer to still exist.
    Camera first, second;
    Photograph photo;
};

}  // namespace

// Moves two fiducial marks to another camera and checks that the change is complete or does not
// happen at all: the camera, its list of photographs and both directions between marks and
// fiducials must agree either way.
TEST(PhotographCamera, ACameraThatLacksANeededFiducialIsRefused) {
    struct Case {
        const char* name;
        int secondFiducials;
        std::vector<int> keys;
        int byKey;
        int accepted;
    };
    // The marks need positions 0 and 1, or keys 1 and 2. Keys 2, 1, 3 therefore work, with mark 0
    // going to the second fiducial and mark 1 to the first, while keys 1, 3 lack key 2 although
    // there are enough fiducials.
    const Case cases[] = {
        {"by position, enough fiducials", 2, {}, 0, 1}, {"by position, one fiducial", 1, {}, 0, 0},
        {"by position, no fiducial list", 0, {}, 0, 0}, {"by key, both keys", 3, {2, 1, 3}, 1, 1},
        {"by key, a key missing", 2, {1, 3}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoCameras cams(c.secondFiducials, c.keys);
        EXPECT_EQ(cams.photo.SetCamera(&cams.second, c.byKey), c.accepted);
        Camera& now = c.accepted ? cams.second : cams.first;
        Camera& other = c.accepted ? cams.first : cams.second;
        EXPECT_EQ(cams.photo.GetCamera(), &now);
        EXPECT_TRUE(now.GetPhotographs()->findSame(&cams.photo));
        EXPECT_FALSE(other.GetPhotographs()->findSame(&cams.photo));
        // The same checks serve both outcomes, since now is the camera that must be in force.
        // After a refusal this shows that the first mark was not moved before the second one
        // failed.
        for (int i = 0; i < 2; ++i) {
            Fiducial* f = cams.Mark(i)->GetFiducial();
            ASSERT_TRUE(now.GetFiducials()->findSame(f));
            EXPECT_TRUE(f->GetMarks()->findSame(cams.Mark(i)));
            // The fiducials left behind no longer list the marks.
            if (c.accepted) {
                EXPECT_FALSE(TwoCameras::Fid(cams.first, i)->GetMarks()->findSame(cams.Mark(i)));
            }
        }
        if (c.accepted && c.byKey) {
            // Matching by position would give key 2 here, because the second camera's fiducial at
            // position 0 has that key.
            EXPECT_EQ(cams.Mark(0)->GetFiducial()->GetKey(), 1);
        }
    }
}

TEST(PhotographCamera, MarkOfAnotherCamerasFiducialKeepsItAndWarns) {
    win32::ScopedScriptedMessageBox boxes;
    TwoCameras cams(2);
    Fiducial stranger("Stranger", 5, 5);
    // Mark and fiducial refer to each other, so moving the mark by hand takes three steps: out of
    // the old fiducial's list, the new pointer, and into the new list.
    cams.Mark(1)->GetFiducial()->RemoveMark(cams.Mark(1));
    cams.Mark(1)->SetFiducial(&stranger);
    stranger.AddMark(cams.Mark(1));
    // A fiducial that is not among the old camera's does not count as one the new camera lacks:
    // the change goes ahead, the mark stays with its fiducial and one message is shown.
    EXPECT_EQ(cams.photo.SetCamera(&cams.second, 0), 1);
    EXPECT_EQ(boxes->countString(866), 1);
    EXPECT_EQ(cams.Mark(1)->GetFiducial(), &stranger);
    EXPECT_EQ(cams.Mark(0)->GetFiducial(), TwoCameras::Fid(cams.second, 0));
    // The stranger is a local declared after the photograph's fixture and is destroyed first, so
    // both directions are cut while the two still exist.
    cams.Mark(1)->SetFiducial(nullptr);
    stranger.ClearMarks();
}

// The answer depends on the two cameras passed in, not on the one the photograph has. With
// fiducial marks present, a change from type 0 to 1 or 2 is refused and one to type 4 is allowed,
// as are no new camera, the same camera and no old camera.
TEST(PhotographCamera, CanUseCamera) {
    Camera film0, film1, digital, user;
    film0.SetCameraType(0);
    film1.SetCameraType(1);
    digital.SetCameraType(4);
    user.SetCameraType(2);
    Photograph plain;
    EXPECT_EQ(plain.CanUseCamera(&film1, &film0), 1);  // no fiducial marks
    TwoCameras cams(2);
    EXPECT_EQ(cams.photo.CanUseCamera(nullptr, &film0), 1);
    EXPECT_EQ(cams.photo.CanUseCamera(&film0, &film0), 1);
    EXPECT_EQ(cams.photo.CanUseCamera(&film1, &film0), 0);
    EXPECT_EQ(cams.photo.CanUseCamera(&user, &film0), 0);
    EXPECT_EQ(cams.photo.CanUseCamera(&digital, &film0), 1);
    EXPECT_EQ(cams.photo.CanUseCamera(&film1, nullptr), 1);
}

namespace {

// Marked points of object points on a photograph (the points outlive it).
struct MarkedScene {
    // Places one mark with its own object point at each pixel position. The photograph owns the
    // marks and the scene owns the points; as photo is the last member, it is destroyed first.
    explicit MarkedScene(std::vector<std::pair<double, double>> pixels, int w = 1000, int h = 500) {
        photo.SetImageSize(w, h);
        for (auto [x, y] : pixels) {
            points.push_back(std::make_unique<ObjectPoint>());
            auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(x), RandomVariable(y)),
                                         nullptr, MarkedPoint::NormalMark);
            mark->SetObjectPoint(points.back().get());
            photo.AddMarkedPoint(mark);
        }
    }
    std::vector<std::unique_ptr<ObjectPoint>> points;
    Photograph photo;
};

}  // namespace

// The box around the two marks spans about 500 by 250 pixels, 125000 of the image's 500000, hence
// 25 percent.
TEST(PhotographMarks, ImageCoverage) {
    MarkedScene scene({{100.7, 50}, {599.2, 299.9}});
    EXPECT_EQ(scene.photo.MarkedPointRange(nullptr), 25);
    VOrdCollect onlyFirst;
    // The filter holds object points, not marks: a mark counts when its object point is in the
    // list.
    onlyFirst.add(scene.points[0].get());
    EXPECT_EQ(scene.photo.MarkedPointRange(&onlyFirst), 0);  // 1 x 1 pixel of 500000
    VOrdCollect none;
    ObjectPoint elsewhere;
    none.add(&elsewhere);
    // No mark passes the filter, an empty filter, an unknown size: 0.
    EXPECT_EQ(scene.photo.MarkedPointRange(&none), 0);
    VOrdCollect empty;
    EXPECT_EQ(scene.photo.MarkedPointRange(&empty), 0);
    // With a height of 0 the image has no area to divide by, so the answer has to be 0 before the
    // percentage is worked out.
    scene.photo.SetImageSize(1000, 0);
    EXPECT_EQ(scene.photo.MarkedPointRange(nullptr), 0);
    Photograph unmarked;
    EXPECT_EQ(unmarked.MarkedPointRange(nullptr), 0);
    double distance = 0;
    EXPECT_EQ(unmarked.NearestMarkedPoint(Point2DDouble(1, 1), distance), nullptr);
    // Without marks the distance is set too, to a very large value. A caller that compares
    // distances will then not take the missing mark for the nearest.
    EXPECT_EQ(distance, 1e50);
    // The second mark is about 0.8 pixels away and the first about 558. The search also works with
    // the image height at 0, as it needs no size.
    EXPECT_EQ(scene.photo.NearestMarkedPoint(Point2DDouble(600, 300), distance),
              scene.photo.GetMarkedPoints()->idAt(1));
}

TEST(PhotographMarks, UndoOfAdditionAndRemovalKeepsTheBackPointers) {
    ObjectPoint point;
    ChangeAgent agent;
    Photograph photo;
    photo.SetChangeAgent(&agent);
    auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(1), RandomVariable(2)), nullptr,
                                 MarkedPoint::NormalMark);
    mark->SetObjectPoint(&point);
    // Closes whatever was recorded so far, so that the first Undo below takes back the addition
    // and nothing else.
    agent.Commit();
    photo.AddMarkedPoint(mark);
    EXPECT_EQ(mark->GetPhotograph(), &photo);
    agent.Undo();  // the addition
    EXPECT_EQ(photo.GetMarkedPoints()->count(), 0);
    // The mark is still alive here although the photograph no longer lists it: the change record
    // keeps it so that it can come back.
    EXPECT_EQ(mark->GetPhotograph(), nullptr);
    // An undo can itself be undone, so a second call acts as a redo.
    agent.Undo();  // and back
    EXPECT_EQ(mark->GetPhotograph(), &photo);
    agent.Commit();

    for (ChangableCollection* c : {photo.GetMarkedPoints(), photo.GetEpipolarMarks()}) {
        auto* m = new MarkedPoint(Point2DRandom(RandomVariable(5), RandomVariable(5)), nullptr,
                                  MarkedPoint::NormalMark);
        if (c == photo.GetEpipolarMarks())
            photo.AddEpipolarMark(m);
        else
            photo.AddMarkedPoint(m);
        // Without this commit, addition and removal would be pending together and the Undo would
        // take back both.
        agent.Commit();
        photo.RemovePhotoPoint(m);
        EXPECT_EQ(m->GetPhotograph(), nullptr);
        agent.Undo();
        EXPECT_TRUE(c->findSame(m));
        EXPECT_EQ(m->GetPhotograph(), &photo);
        agent.Commit();
    }
    photo.SetChangeAgent(nullptr);
}

// A photograph that never got a number has 0, which the check rejects. Pass 0 reports it and
// answers 0; pass 2 settles it, by asking for deletion when nothing is marked on the photograph
// and by a message when something is.
TEST(PhotographCheck, PhotographWithoutNumber) {
    VOrdCollect log;
    int deleteMe = 0;
    Photograph unused;
    EXPECT_EQ(unused.CheckIntegrity(nullptr, &log, 0, deleteMe), 0);
    EXPECT_EQ(deleteMe, 0);
    EXPECT_EQ(unused.CheckIntegrity(nullptr, &log, 2, deleteMe), 1);
    // The check does not delete the photograph itself; it sets the flag and leaves that to the
    // caller.
    EXPECT_EQ(deleteMe, 1);
    MarkedScene used({{1, 1}});
    EXPECT_EQ(used.photo.CheckIntegrity(nullptr, &log, 2, deleteMe), 1);
    // The flag was still 1 from the call before, so this shows that the check clears it and does
    // not just set it.
    EXPECT_EQ(deleteMe, 0);
    ASSERT_EQ(log.count(), 3);
    EXPECT_EQ(static_cast<VString*>(log.idAt(0))->str(), "e Photograph has bad id number.");
    EXPECT_EQ(static_cast<VString*>(log.idAt(1))->str(),
              "r Photograph is incorrectly setup and not used. Will be deleted.");
    EXPECT_EQ(static_cast<VString*>(log.idAt(2))->str(),
              "e Photograph is incorrectly setup but in use so cannot be repaired.");
    // The messages are objects of their own that the log merely lists, so the test has to free
    // them.
    log.freeAll();
}

// Photographs learn their sizes from their image files; a file that is
// missing or no image leaves the stored size alone.
TEST(PhotographImage, SizesComeFromTheImageFiles) {
    testsupport::TempFolder dir("photo-image");
    imagetest::WriteColourFile(dir.file("photo.ppm"), 40, 20, 60, 60, 60);
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before a photograph opens the file.
    std::ofstream(dir.file("text.ppm")) << "no image";
    struct Case {
        const char* file;
        int width, height;
        double offsetAfter;
    } cases[] = {{"photo.ppm", 40, 20, 0.0}, {"text.ppm", 7, 5, 1.0}, {"missing.ppm", 7, 5, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Photograph photo(dir.file(c.file).c_str());
        // Stands for the size a project file would have stored; it is set before the image is
        // opened because opening may replace it.
        photo.SetImageSize(7, 5);
        photo.SetOffset2D(Point2DDouble(1, 1));
        // An image object exists even for a missing or unreadable file, so a caller cannot tell
        // from a null check whether the file was good.
        ASSERT_TRUE(photo.GetImage());
        int w = 0, h = 0;
        photo.GetImageSize(w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        // A size that changed drops the texture factors.
        Point2DDouble offset;
        photo.GetOffset2D(offset);
        EXPECT_EQ(offset.x(), c.offsetAfter);
        EXPECT_FALSE(photo.IsPhotoCD());
    }
    // A new path drops the image object; the next request opens that file.
    Photograph photo(dir.file("missing.ppm").c_str());
    photo.SetImageSize(7, 5);
    photo.GetImage();
    // Without dropping the old object, GetImage would go on returning the one made for the missing
    // file, and the size would stay 7 by 5.
    photo.SetFileName(dir.file("photo.ppm").c_str());
    ASSERT_TRUE(photo.GetImage());
    EXPECT_EQ(photo.GetImage()->GetFileName().str(), dir.file("photo.ppm"));
    int w = 0, h = 0;
    photo.GetImageSize(w, h);
    EXPECT_EQ(w, 40);
    Photograph noFile;
    EXPECT_EQ(noFile.GetImage(), nullptr);
}

// The different numbers show that they play no part in equality, and the lower-case h shows that
// case does.
TEST(Photograph, EqualityIsByPath) {
    Photograph a("/p/House.tif"), b("/p/House.tif"), c("/p/house.tif");
    a.SetNumber(1);
    b.SetNumber(2);
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(&c));
}

TEST(PhotographRecord, TruncatedRecordWithoutStationFreesEverythingOnce) {
    // Without a station the fiducial marks (and so the fiducials, in full)
    // come before the camera that owns the fiducials.
    auto* camera = new Camera;
    camera->SetHasFiducials(1);
    camera->AddFiducial(new Fiducial("Upper", 0, 0));
    camera->AddFiducial(new Fiducial("Lower", 0, 16.6));
    auto* photo = new Photograph("/p/a.tif");
    photo->SetImageSize(100, 100);
    // The camera is given to the photograph directly and no station is set, which produces the
    // order of records described above.
    photo->SetCamera(camera, 0);
    photo->AddFiducialMark(Point2DDouble(10, 10),
                           static_cast<Fiducial*>(camera->GetFiducials()->idAt(0)));
    const std::string bytes = WriteRecord(photo);
    // The photograph goes before the camera, because its mark refers to one of the camera's
    // fiducials. The counts below are taken afterwards, so these objects are not in them.
    delete photo;
    delete camera;
    const int cameras = Camera::Registry().count();
    const int fiducials = Fiducial::Registry().count();
    // Goes through every length, not every seventh. Some cuts fall where a fiducial has been read
    // through its mark but its camera has not, so no camera is there yet to free it.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        ReadPhotograph read(bytes.substr(0, n));
        EXPECT_FALSE(read.photo) << n;
    }
    EXPECT_EQ(Camera::Registry().count(), cameras);
    EXPECT_EQ(Fiducial::Registry().count(), fiducials);
    // The full record reads well, so the failures above come from the cut and not from bytes that
    // could never be read.
    ReadPhotograph whole(bytes);
    ASSERT_TRUE(whole.photo);
    EXPECT_EQ(whole.photo->FiducialMarkCount(), 1);
}

namespace {

// An object point that counts how often its marks reset its approximation:
// every mark that drops its ray with resetPoint does it once.
class CountingPoint : public ObjectPoint {
  public:
    void ResetApproximation() override {
        ++resets;
        // The base class still does its work, so counting does not change how the point behaves.
        ObjectPoint::ResetApproximation();
    }
    // This and the next override replace the computed answers with flags, so a test can set up
    // control and referenced points without building a whole project.
    bool IsControl() override { return controlPoint; }
    bool IsReferenced() override { return referenced; }
    int resets = 0;
    bool controlPoint = false, referenced = false;
};

struct CountingScene {
    // Links photograph, camera and station and places the marks at (0, 0), (1, 1) and so on, each
    // with its own counting point.
    explicit CountingScene(int marks = 1) {
        photo.SetImageSize(100, 100);
        photo.SetCamera(&camera, 0);
        photo.SetCameraStation(&station, 0);
        // SetCameraStation covers one direction; the station's pointer back to the photograph is
        // set here, so that edits of the station can reach the marks.
        station.SetPhotograph(&photo);
        for (int i = 0; i < marks; ++i) {
            points.push_back(std::make_unique<CountingPoint>());
            auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(i), RandomVariable(i)),
                                         nullptr, MarkedPoint::NormalMark);
            mark->SetObjectPoint(points.back().get());
            photo.AddMarkedPoint(mark);
        }
    }
    // Takes the links apart while every object still exists. After that the members go in reverse
    // order: photograph, station, camera and, last, the points its marks referred to.
    ~CountingScene() {
        station.SetPhotograph(nullptr);
        photo.SetCameraStation(nullptr, 0);
        photo.SetCamera(nullptr, 0);
    }
    std::vector<std::unique_ptr<CountingPoint>> points;
    Camera camera;
    CameraStation station;
    Photograph photo;
};

}  // namespace

// Which edits make the photograph's marks drop their rays.
TEST(PhotographMarks, EditsThatInvalidateTheRays) {
    struct Case {
        const char* name;
        void (*edit)(CountingScene&);
        int resets;
    };
    // The counts show where a notice is sent. Use 1 to 2 keeps the photograph in use and sends
    // none; going to 0 and back sends two. Setting a station not oriented sends one even if it was
    // so already, while setting it oriented twice sends one in total. Lens distortion sends none,
    // and assigning the same station again still sends one.
    const Case cases[] = {
        {"use 1 to 2", [](CountingScene& s) { s.photo.SetUse(Photograph::kUseWithoutAdjusting); },
         0},
        {"use 1 to 0 to 1",
         [](CountingScene& s) {
             s.photo.SetUse(Photograph::kNotUsed);
             s.photo.SetUse(Photograph::kUseAndAdjust);
         },
         2},
        {"oriented 0 on 0", [](CountingScene& s) { s.station.SetOriented(0); }, 1},
        {"oriented 1 twice",
         [](CountingScene& s) {
             s.station.SetOriented(1);
             s.station.SetOriented(1);
         },
         1},
        {"station moved",
         [](CountingScene& s) {
             s.station.SetPosition(
                 Point3DRandom(RandomVariable(1), RandomVariable(2), RandomVariable(3)), 0);
         },
         1},
        {"station turned",
         [](CountingScene& s) {
             s.station.SetAngles(
                 Point3DRandom(RandomVariable(1), RandomVariable(0), RandomVariable(0)));
         },
         1},
        {"focal length", [](CountingScene& s) { s.camera.SetFocalLength(RandomVariable(80), 1); },
         1},
        {"lens distortion",
         [](CountingScene& s) { s.camera.SetLensDistortion(VectorRandom(4), 1); }, 0},
        {"station assigned", [](CountingScene& s) { s.photo.SetCameraStation(&s.station, 1); }, 1},
        {"fiducial mark added",
         [](CountingScene& s) { s.photo.AddFiducialMark(Point2DDouble(1, 1), nullptr); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingScene scene;
        // Building the scene may already have reset the point, so counting starts from 0 just
        // before the edit.
        scene.points[0]->resets = 0;
        c.edit(scene);
        EXPECT_EQ(scene.points[0]->resets, c.resets);
    }
}

TEST(PhotographMarks, OrientationReadiness) {
    struct Case {
        int referenced, control, inverseFlags;
        bool film;
        int fiducialMarks;
        int ready;
    };
    // The cases sit on both sides of each limit: 6 referenced points are enough and 5 are not, 4
    // control points are enough and 3 are not. When focal length and principal point are to be
    // solved, 6 control points are needed, and 6 referenced ones no longer suffice. A camera with
    // fiducials needs 2 fiducial marks as well.
    const Case cases[] = {
        {6, 0, 0, false, 0, 1},     {5, 3, 0, false, 0, 0},     {0, 4, 0, false, 0, 1},
        {6, 5, 2 | 4, false, 0, 0}, {0, 6, 2 | 4, false, 0, 1}, {6, 0, 0, true, 1, 0},
        {6, 0, 0, true, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.referenced << " " << c.control << " " << c.inverseFlags
                                        << " " << c.fiducialMarks);
        // The larger number is enough because the flags overlap: with 5 referenced and 3 control
        // points, the first 3 of the 5 points are both.
        CountingScene scene(std::max(c.referenced, c.control));
        for (int i = 0; i < c.referenced; ++i) scene.points[i]->referenced = true;
        for (int i = 0; i < c.control; ++i) scene.points[i]->controlPoint = true;
        scene.photo.SetInverseFlags(c.inverseFlags);
        if (c.film) {
            scene.camera.SetHasFiducials(1);
            for (int i = 0; i < c.fiducialMarks; ++i)
                scene.photo.AddFiducialMark(Point2DDouble(i, i), nullptr);
        }
        int referenced = 0, control = 0, fiducialMarks = 0, ready = 0;
        scene.photo.CountMarkedPoints(referenced, control, fiducialMarks, ready);
        EXPECT_EQ(referenced, c.referenced);
        EXPECT_EQ(control, c.control);
        // A camera without fiducials gives -1, which keeps it apart from one that has fiducials of
        // which none is marked yet.
        EXPECT_EQ(fiducialMarks, c.film ? c.fiducialMarks : -1);
        EXPECT_EQ(ready, c.ready);
    }
}

TEST(PhotographUndo, StationAssignmentsNeverMerge) {
    ChangeAgent agent;
    CameraStation a, b;
    {
        Photograph photo;
        photo.SetChangeAgent(&agent);
        photo.SetCameraStation(&a, 0);
        photo.SetCameraStation(&b, 0);
        // Two separate records, from no station to a and from a to b. Merged, they would be one.
        EXPECT_EQ(agent.PendingCount(), 2);
        agent.Undo();
        // One Undo takes back everything since the last commit, newest first: b to a, then a to
        // none.
        EXPECT_EQ(photo.GetCameraStation(), nullptr);
        agent.Undo();
        EXPECT_EQ(photo.GetCameraStation(), &b);
        agent.Commit();
        // The station is let go and that change committed before the agent is detached, so no
        // record pointing at the photograph is pending when it is destroyed.
        photo.SetCameraStation(nullptr, 0);
        agent.Commit();
        photo.SetChangeAgent(nullptr);
    }
}

TEST(PhotographCheck, BackPointersOfStationCameraAndMarks) {
    CountingScene scene;
    // A valid number keeps the check for bad numbers out of the log and appears in the messages
    // expected below.
    scene.photo.SetNumber(4);
    CameraStation other;
    // From here three back pointers are broken, one each from station, camera and mark, while the
    // photograph's own pointers stay intact. Those are what the repair works from.
    scene.station.SetPhotograph(nullptr);
    scene.camera.RemovePhotograph(&scene.photo);
    auto* mark = static_cast<MarkedPoint*>(scene.photo.GetMarkedPoints()->idAt(0));
    mark->SetPhotograph(nullptr);
    VOrdCollect log;
    int deleteMe = 0;
    EXPECT_EQ(scene.photo.CheckIntegrity(nullptr, &log, 0, deleteMe), 0);
    // The passes run in order, and the expected lines show which repair comes first: marks, then
    // the camera's list, then the station.
    for (int pass = 1; pass <= 4; ++pass) scene.photo.CheckIntegrity(nullptr, &log, pass, deleteMe);
    EXPECT_EQ(scene.station.GetPhotograph(), &scene.photo);
    EXPECT_TRUE(scene.camera.GetPhotographs()->findSame(&scene.photo));
    EXPECT_EQ(mark->GetPhotograph(), &scene.photo);
    // The final check adds nothing to the log, so the five lines below are two reports from the
    // first pass 0 and three repairs.
    EXPECT_EQ(scene.photo.CheckIntegrity(nullptr, &log, 0, deleteMe), 1);
    std::vector<std::string> lines;
    for (VObject* l : log) lines.push_back(static_cast<VString*>(l)->str());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "e Photograph 4 points to CameraStation with bad back pointer.",
                         "e Photograph 4 has Camera with bad back pointer.",
                         "r Marked Point is now pointed to by correct photograph.",
                         "r Photograph 4 has Camera with correct back pointer.",
                         "r CameraStation back pointer to Photograph 4 has been repaired.",
                     }));
    log.freeAll();

    // The station's own check: its photograph must point back and share its camera.
    Camera second;
    scene.station.SetCamera(&second);
    // The photograph's own station is still the scene's, so this second station points at a
    // photograph that does not point back.
    other.SetPhotograph(&scene.photo);
    EXPECT_EQ(other.CheckIntegrity(nullptr, &log, 0), 0);
    EXPECT_EQ(scene.station.CheckIntegrity(nullptr, &log, 0), 0);
    EXPECT_EQ(scene.station.CheckIntegrity(nullptr, &log, 4), 1);
    // The photograph's camera wins and the station gives up its own. The station thus no longer
    // refers to second, which is destroyed before the scene.
    EXPECT_EQ(scene.station.GetCamera(), &scene.camera);
    EXPECT_EQ(scene.station.CheckIntegrity(nullptr, &log, 0), 1);
    ASSERT_EQ(log.count(), 4);
    EXPECT_EQ(static_cast<VString*>(log.idAt(0))->str(),
              "e Camera Station has a photograph with incorrect back pointer.");
    EXPECT_EQ(static_cast<VString*>(log.idAt(3))->str(),
              "r Camera Station and associated photograph now share the same camera.");
    log.freeAll();
    other.SetPhotograph(nullptr);
}
