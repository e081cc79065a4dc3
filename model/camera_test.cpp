/*
 * Checks how a Camera is stored, converted, edited, undone and linked to the marks of its
 * photographs. Two builders lay out camera records byte by byte, one for the current layout and
 * one for older versions; the tests feed those bytes through ReadCamera and compare the getters,
 * and in one case the rewritten bytes, with what went in. The later tests work on live cameras,
 * with a ChangeAgent for undo and a film camera fixture whose photograph refers to the camera's
 * fiducials. The Registry counts of live objects are shared by the whole program, so the tests
 * take a count first and compare against it afterwards to show that nothing leaked.
 */
#include "model/camera.h"

#include "model/camera_change.h"
#include "model/camera_file.h"
#include "model/fiducial_point.h"
#include "model/fiducial.h"
#include "model/gold_bytes.h"
#include "model/photograph.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/v_archiver.h"
#include "platform/views/v_ord_collect.h"
#include "services/change_agent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The record of a camera as the writer lays it out (version 1.8).
std::string CameraRecord(bool withFiducials, int type) {
    GoldBytes g;
    g.Head("Camera");
    g.Double(1.8);
    g.String("Digital");
    // Lengths are stored in metres and variances in square metres, so 0.05 reads back as 50 when
    // millimetres are asked for.
    g.Random(0.05, 1e-8);
    g.RandomPoint("Point2DRandom", {{0.036, 0.0, 0}, {0.024, 0.0, 0}});
    g.RandomPoint("Point2DRandom", {{0.018, 1e-6, 0}, {0.012, 1e-6, 1}});
    g.Random(1.0, 1e-4);
    // Unlike the lengths, the distortion coefficients are stored in their millimetre form: the
    // first one, 1e-4, reads back unchanged with the millimetre flag set.
    g.RandomPoint("VectorRandom", {{1e-4, 0, 0}, {0, 0, 0}, {2e-5, 0, 0}, {0, 0, 1}});
    if (withFiducials) {
        g.Head("VOrdCollect");
        // The count must match the number of fiducials the loop below writes.
        g.ListHead(2);
        for (auto [n, x, y] : {std::tuple{"Upper", 0.0, 0.0}, std::tuple{"Lower", 0.0, 16.6}}) {
            g.Head("Fiducial");
            g.Double(1.0);
            g.String(n);
            g.DoublePoint("Point2DDouble", {x, y});
            g.Null();
        }
    } else {
        // A camera without fiducials stores a null in place of the list, whereas the list at the
        // end of the record is written with a count of zero when empty.
        g.Null();
    }
    g.Int(1);     // calibrated
    g.Int(type);  // camera type
    g.Int(withFiducials ? 1 : 0);
    g.Int(0);  // film without fiducials
    g.Head("VOrdCollect");
    g.ListHead(0);
    return g.bytes;
}

// Returns null both when no object could be read and when the object is not a Camera; the wrong
// object is deleted here because nobody else holds it. Otherwise the caller owns the camera.
std::unique_ptr<Camera> ReadCamera(const std::string& bytes) {
    VObject* read = ReadRecord(bytes);
    if (read && !read->isA(CameraCls)) {
        delete read;
        return nullptr;
    }
    return std::unique_ptr<Camera>(static_cast<Camera*>(read));
}

// A missing list and an empty list both give an empty result, so a test that must tell them apart
// has to look at GetFiducials itself.
std::vector<std::string> FiducialNames(const Camera& c) {
    std::vector<std::string> names;
    if (c.GetFiducials())
        for (VObject* f : *c.GetFiducials())
            names.push_back(static_cast<Fiducial*>(f)->GetName().str());
    return names;
}

// With mm at 0 the value is in metres, with 1 in millimetres.
double Focal(const Camera& c, int mm = 0) {
    RandomVariable f;
    c.GetFocalLength(f, mm);
    return f.getValue();
}

}  // namespace

TEST(CameraRecord, GoldenBytesReadBackAndRewriteIdentically) {
    for (bool withFiducials : {false, true}) {
        SCOPED_TRACE(withFiducials);
        const std::string golden = CameraRecord(withFiducials, withFiducials ? 0 : 4);
        std::unique_ptr<Camera> camera = ReadCamera(golden);
        ASSERT_TRUE(camera);
        EXPECT_EQ(camera->GetName().str(), "Digital");
        EXPECT_DOUBLE_EQ(Focal(*camera, 1), 50.0);
        Point2DRandom pp;
        camera->GetPrincipalPoint(pp, 1);
        EXPECT_DOUBLE_EQ(pp.x().getValue(), 18.0);
        // The stored 1e-6 square metres is multiplied by 1000 squared, which gives 1 square
        // millimetre.
        EXPECT_DOUBLE_EQ(pp.y().variance(), 1.0);
        EXPECT_EQ(pp.y().fixed(), 1);
        VectorRandom k(4);
        camera->GetLensDistortion(k, 1);
        EXPECT_EQ(k(1).getValue(), 1e-4);
        EXPECT_EQ(k(4).fixed(), 1);
        EXPECT_EQ(camera->IsCalibrated(), 1);
        EXPECT_EQ(camera->HasFiducials(), withFiducials ? 1 : 0);
        const std::vector<std::string> names =
            withFiducials ? std::vector<std::string>{"Upper", "Lower"} : std::vector<std::string>{};
        EXPECT_EQ(FiducialNames(*camera), names);
        if (withFiducials) {
            // A fiducial read from a file has key 0 until its camera numbers them.
            auto* lower = static_cast<Fiducial*>(camera->GetFiducials()->idAt(1));
            EXPECT_EQ(lower->GetKey(), 0);
            EXPECT_DOUBLE_EQ(lower->Position().y(), 16.6);
            camera->NumberFiducials();
            // Numbering starts at 1, so the second fiducial gets key 2.
            EXPECT_EQ(lower->GetKey(), 2);
        }
        // The fiducials have been numbered by now, so equal bytes also show that their keys do not
        // enter the record.
        EXPECT_EQ(WriteRecord(camera.get()), golden);
    }
}

// Cuts the record at each length from 0 to one byte short of complete. The two counts must end
// where they began, which shows that objects built before the data ran out were freed again.
TEST(CameraRecord, EveryTruncationIsRefusedCleanly) {
    const std::string golden = CameraRecord(true, 0);
    const int cameras = Camera::Registry().count();
    const int fiducials = Fiducial::Registry().count();
    for (std::size_t n = 0; n < golden.size(); ++n) {
        std::unique_ptr<Camera> camera = ReadCamera(golden.substr(0, n));
        EXPECT_FALSE(camera) << n;
    }
    EXPECT_EQ(Camera::Registry().count(), cameras);
    EXPECT_EQ(Fiducial::Registry().count(), fiducials);
}

TEST(CameraRecord, TypeOutsideTheTemplatesIsAFormatError) {
    for (int type : {-1, 8, 1000}) EXPECT_FALSE(ReadCamera(CameraRecord(false, type))) << type;
    // Type 7 is the highest accepted value, next to the refused 8.
    EXPECT_TRUE(ReadCamera(CameraRecord(false, 7)));
}

namespace {

// An old camera record: pixel counts and pixel sizes instead of a format,
// the principal point in pixels.
std::string OldCameraRecord(double version, int storedType) {
    GoldBytes g;
    g.Head("Camera");
    g.Double(version);
    // The name moved within the record: after 1.3 it follows the version number, before 1.4 it
    // follows the principal point. A version strictly between the two, such as 1.35, would meet
    // both conditions and write the name twice, so callers must not pass one.
    if (version > 1.3) g.String("Old");
    g.Int(1000);  // image width
    g.Int(500);   // image height
    g.Random(0.05);
    g.Random(2e-5);  // pixel width (m)
    g.Random(4e-5);  // pixel height (m)
    g.RandomPoint("Point2DRandom", {{500.0, 4.0, 0}, {250.0, 1.0, 0}});
    if (version < 1.4) g.String("Old");
    g.RandomPoint("VectorRandom", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    // Version 1.0 has neither the flag nor the type; the conversion test expects such a camera to
    // come out calibrated and with type 4.
    if (version >= 1.1) {
        g.Int(0);  // calibrated
        g.Int(storedType);
    }
    // Version 1.3 has its own tail and must be tested before the wider condition below, which it
    // also meets. The exact comparison works because the callers pass the same literal. The
    // conversion test reads none of these values back.
    if (version == 1.3) {
        g.Double(7.0);
        g.Double(8.0);
        g.DoublePoint("Point2DDouble", {1.0, 2.0});
    } else if (version >= 1.2) {
        g.Double(9.0);
    }
    return g.bytes;
}

}  // namespace

TEST(CameraRecord, OldRecordsConvert) {
    // One old record and its expected conversion: storedType is the number in the file, type the
    // one the camera reports after reading.
    struct Case {
        double version;
        int storedType;
        int type;
        std::vector<std::string> fiducials;
        int calibrated;
    };
    const std::vector<std::string> two = {"Upper", "Lower"};
    const std::vector<std::string> four = {"UpperLeft", "LowerLeft", "UpperRight", "LowerRight"};
    // The meaning of a stored type depends on the version. Stored type 2 becomes type 0 with two
    // fiducials in version 1.3, but type 1 with four in version 1.5. The stored 9 in version 1.5
    // falls back to type 0 without fiducials, and in version 1.55 the stored 5 is kept as it is.
    const Case cases[] = {
        {1.0, 0, 4, {}, 1},  {1.1, 0, 4, {}, 0}, {1.2, 1, 1, four, 0}, {1.3, 2, 0, two, 0},
        {1.4, 3, 0, {}, 0},  {1.5, 0, 4, {}, 0}, {1.5, 1, 0, two, 0},  {1.5, 2, 1, four, 0},
        {1.5, 3, 6, two, 0}, {1.5, 9, 0, {}, 0}, {1.55, 5, 5, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " type " << c.storedType);
        std::unique_ptr<Camera> camera = ReadCamera(OldCameraRecord(c.version, c.storedType));
        ASSERT_TRUE(camera);
        EXPECT_EQ(camera->GetCameraType(), c.type);
        EXPECT_EQ(FiducialNames(*camera), c.fiducials);
        EXPECT_EQ(camera->HasFiducials(), c.fiducials.empty() ? 0 : 1);
        EXPECT_EQ(camera->IsCalibrated(), c.calibrated);
        EXPECT_EQ(camera->GetName().str(), "Old");
        // The format is pixel size times pixel count; the principal point
        // and its variance are scaled to metres.
        Point2DRandom format, pp;
        camera->GetFormatSize(format, 1);
        camera->GetPrincipalPoint(pp, 1);
        // Both sides come to 20 mm: 1000 pixels of 2e-5 m across and 500 pixels of 4e-5 m down.
        EXPECT_DOUBLE_EQ(format.x().getValue(), 20.0);
        EXPECT_DOUBLE_EQ(format.y().getValue(), 20.0);
        // 500 pixels times 0.02 mm gives 10 mm, and 250 pixels times 0.04 mm gives 10 mm as well.
        EXPECT_DOUBLE_EQ(pp.x().getValue(), 10.0);
        EXPECT_DOUBLE_EQ(pp.y().getValue(), 10.0);
        // A variance scales with the square of the pixel size: 4 square pixels times 0.02 mm
        // squared, which is 4e-4.
        EXPECT_NEAR(pp.x().variance(), 4.0 * 4e-4, 1e-15);
        RandomVariable aspect;
        camera->GetPixelAspect(aspect);
        // The aspect is pixel width over pixel height, 2e-5 / 4e-5.
        EXPECT_DOUBLE_EQ(aspect.getValue(), 0.5);
        int w = 0, h = 0;
        camera->GetLegacyImageSize(w, h);
        EXPECT_EQ(w, 1000);
        EXPECT_EQ(h, 500);
        if (c.fiducials.size() == 2) {
            auto* lower = static_cast<Fiducial*>(camera->GetFiducials()->idAt(1));
            EXPECT_DOUBLE_EQ(lower->Position().y(), 16.6);
        }
    }
}

TEST(Camera, UnitsAndDistortionForms) {
    // A new camera starts with a 50 mm focal length, a 35 by 24 mm format and the principal point
    // at half the format.
    Camera camera;
    Point2DRandom format, pp;
    camera.GetFormatSize(format, 1);
    camera.GetPrincipalPoint(pp, 0);
    EXPECT_DOUBLE_EQ(Focal(camera, 1), 50.0);
    EXPECT_DOUBLE_EQ(Focal(camera, 0), 0.05);
    EXPECT_DOUBLE_EQ(format.x().getValue(), 35.0);
    EXPECT_DOUBLE_EQ(format.y().getValue(), 24.0);
    EXPECT_DOUBLE_EQ(pp.x().getValue(), 0.0175);
    EXPECT_DOUBLE_EQ(pp.y().getValue(), 0.012);

    // Set in millimetres and read in metres: the value is divided by 1000 and the variance by 1000
    // squared, so 4 becomes 4e-6. The fixed flag passes through unchanged.
    camera.SetFocalLength(RandomVariable(35.0, 4.0, 1), 1);
    RandomVariable f;
    camera.GetFocalLength(f, 0);
    EXPECT_DOUBLE_EQ(f.getValue(), 0.035);
    EXPECT_DOUBLE_EQ(f.variance(), 4e-6);
    EXPECT_EQ(f.fixed(), 1);

    VectorRandom metre(4);
    // Each coefficient has its own scale: from metres to millimetres the four shrink by 1e6, 1e12,
    // 1e3 and 1e3. These inputs therefore all become 1, and their variances, set to the squares of
    // the values, become 1 too.
    const double values[4] = {1e6, 1e12, 1e3, 1e3};
    for (int i = 1; i <= 4; ++i)
        metre(i) = RandomVariable(values[i - 1], values[i - 1] * values[i - 1]);
    camera.SetLensDistortion(metre, 0);
    VectorRandom mm(4);
    camera.GetLensDistortion(mm, 1);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_DOUBLE_EQ(mm(i).getValue(), 1.0);
        EXPECT_DOUBLE_EQ(mm(i).variance(), 1.0);
    }

    camera.SetStandardDeviations(-0.5, 0.1, 0.1, 0, 0, 0.01, 0, 0, 0, 0);
    camera.GetFocalLength(f, 0);
    // The deviation is given in millimetres: 0.5 mm is 5e-4 m, and its square is 2.5e-7. The minus
    // sign leaves no trace in the variance.
    EXPECT_DOUBLE_EQ(f.variance(), 2.5e-7);
    EXPECT_EQ(f.fixed(), 1);
}

TEST(Camera, PrefixName) {
    // Digits followed by a colon at the start count as an old prefix and are replaced, even if
    // nothing follows them. Other text before a colon belongs to the name and stays.
    const std::pair<const char*, const char*> cases[] = {{"Digital", "5:Digital"},
                                                         {"3:Digital", "5:Digital"},
                                                         {"abcd:x", "5:abcd:x"},
                                                         {"12:", "5:"}};
    for (auto [before, after] : cases) {
        Camera camera;
        camera.SetName(before);
        camera.PrefixName(5);
        EXPECT_EQ(camera.GetName().str(), after) << before;
    }
}

TEST(Camera, SetHasFiducialsZeroDeletesThem) {
    Camera camera;
    camera.AddFiducialFromString(573);
    camera.AddFiducialFromString(574);
    camera.SetHasFiducials(1);
    ASSERT_EQ(FiducialNames(camera).size(), 2u);
    // Counted after both fiducials exist, so their deletion must lower it by exactly two.
    const int live = Fiducial::Registry().count();
    camera.SetHasFiducials(0);
    EXPECT_EQ(camera.GetFiducials(), nullptr);
    EXPECT_EQ(Fiducial::Registry().count(), live - 2);
}

// Undo of camera edits, as scripts of one action each.
TEST(CameraUndo, EditsOfOneActionKeepTheFirstSnapshot) {
    const int cameras = Camera::Registry().count();
    {
        ChangeAgent agent;
        Camera camera;
        camera.SetChangeAgent(&agent);
        // Three edits without a commit between them form one action, so only the state before the
        // first, 50 mm, is kept.
        for (double mm : {35.0, 28.0, 24.0}) camera.SetFocalLength(RandomVariable(mm), 1);
        ASSERT_EQ(agent.PendingCount(), 1);
        EXPECT_EQ(Camera::Registry().count(), cameras + 2);  // the camera and one copy

        agent.Undo();
        EXPECT_DOUBLE_EQ(Focal(camera, 1), 50.0);
        // The inverse is pending: a second undo redoes the action.
        ASSERT_EQ(agent.PendingCount(), 1);
        EXPECT_EQ(Camera::Registry().count(), cameras + 2);
        agent.Undo();
        // The redo returns to the last of the three edits, not to the first.
        EXPECT_DOUBLE_EQ(Focal(camera, 1), 24.0);

        // Releasing frees the copy.
        agent.Commit();
        EXPECT_EQ(Camera::Registry().count(), cameras + 1);

        // A format edit and a principal-point edit of one action, then undo
        // and commit: every copy is freed once.
        camera.SetFormatSize(Point2DRandom(RandomVariable(36.0), RandomVariable(24.0)), 1);
        camera.SetPrincipalPoint(Point2DRandom(RandomVariable(18.0), RandomVariable(12.0)), 1);
        agent.Undo();
        Point2DRandom format;
        camera.GetFormatSize(format, 1);
        EXPECT_DOUBLE_EQ(format.x().getValue(), 35.0);
        agent.Commit();
        EXPECT_EQ(Camera::Registry().count(), cameras + 1);
        camera.SetChangeAgent(nullptr);
    }
    EXPECT_EQ(Camera::Registry().count(), cameras);
}

namespace {

// A film camera with two fiducials and a photograph that marked both.
struct MarkedFilmCamera {
    // The marks lie at pixel x 100 and 1100 and belong to fiducials at 0 and 10, so 1000 pixels
    // span 10 units of the fiducial frame.
    MarkedFilmCamera() {
        camera.SetHasFiducials(1);
        camera.SetCameraType(0);
        camera.AddFiducial(new Fiducial("Upper", 0.0, 0.0));
        camera.AddFiducial(new Fiducial("Lower", 10.0, 0.0));
        camera.NumberFiducials();
        photo.SetImageSize(1200, 800);
        photo.SetCamera(&camera, 0);
        for (int i = 0; i < 2; ++i)
            photo.AddFiducialMark(Point2DDouble(100.0 + 1000.0 * i, 100.0), Fid(i));
    }
    // Detaches the photograph while both members still exist. The members then go in reverse order
    // of declaration, the photograph before the camera.
    ~MarkedFilmCamera() { photo.SetCamera(nullptr, 0); }
    Fiducial* Fid(int i) { return static_cast<Fiducial*>(camera.GetFiducials()->idAt(i)); }
    FiducialPoint* Mark(int i) {
        return static_cast<FiducialPoint*>(photo.GetFiducialMarks()->idAt(i));
    }
    // Every mark points at a live fiducial of the camera that lists it.
    void ExpectSoundLinks() {
        for (VObject* m : *photo.GetFiducialMarks()) {
            auto* mark = static_cast<FiducialPoint*>(m);
            Fiducial* f = mark->GetFiducial();
            // A detached mark has no fiducial and is allowed.
            if (!f) continue;
            // This must come before the calls on f, since a deleted fiducial may not be
            // dereferenced. A failed ASSERT leaves only this function; the calling test carries
            // on.
            ASSERT_TRUE(Fiducial::Registry().findSame(f));
            EXPECT_TRUE(camera.GetFiducials()->findSame(f));
            ASSERT_TRUE(f->GetMarks());
            EXPECT_TRUE(f->GetMarks()->findSame(mark));
        }
    }
    Camera camera;
    Photograph photo;
};

}  // namespace

TEST(CameraFiducials, UndoOfACameraChangeKeepsTheMarksFiducials) {
    MarkedFilmCamera film;
    ChangeAgent agent;
    film.camera.SetChangeAgent(&agent);
    film.camera.SetFocalLength(RandomVariable(80.0), 1);
    agent.Undo();
    film.ExpectSoundLinks();
    // The same objects must remain, not equal copies, because the marks hold pointers to them.
    EXPECT_EQ(film.Mark(0)->GetFiducial(), film.Fid(0));
    EXPECT_EQ(film.Mark(1)->GetFiducial(), film.Fid(1));
    // The marks still work: the photograph's transformation is made from them.
    Point2DRandom p{RandomVariable(600.0), RandomVariable(100.0)};
    EXPECT_EQ(film.photo.ImageToFiducialFrame(p), 1);
    // Pixel 600 lies halfway between the marks at 100 and 1100, hence 5 between the fiducials at 0
    // and 10. The point is converted in place.
    EXPECT_NEAR(p.x().getValue(), 5.0, 1e-12);
    agent.Commit();
    // The agent was declared after the film camera and is destroyed first, so the camera must let
    // go of it here.
    film.camera.SetChangeAgent(nullptr);
}

TEST(CameraFiducials, CopyFromALiveCameraTakesValuesIntoTheExistingFiducials) {
    MarkedFilmCamera film;
    Camera edited;
    edited.CopyFrom(film.camera);
    static_cast<Fiducial*>(edited.GetFiducials()->idAt(1))->SetPosition(Point2DDouble(20.0, 0.0));
    edited.SetName("Edited");

    Fiducial* kept = film.Fid(1);
    // The transformation has to be valid before the copy; otherwise finding it invalid afterwards
    // would prove nothing.
    ASSERT_EQ(film.photo.MakeFiducialTransform(), 1);
    film.camera.CopyFrom(edited);
    EXPECT_EQ(film.camera.GetName().str(), "Edited");
    EXPECT_EQ(film.Fid(1), kept);
    EXPECT_DOUBLE_EQ(kept->Position().x(), 20.0);
    // The photograph recomputes its transformation from the new position.
    EXPECT_EQ(film.photo.FiducialTransformValid(), 0);
    film.ExpectSoundLinks();
    // The copy's fiducials carry none of the live marks.
    EXPECT_EQ(static_cast<Fiducial*>(edited.GetFiducials()->idAt(0))->GetMarks(), nullptr);

    // A copy with one fiducial fewer: the mark of the dropped one is
    // detached, never left pointing at a deleted fiducial.
    Camera fewer;
    fewer.CopyFrom(film.camera);
    // Taking the fiducial out of the list does not delete it, so the test does that itself.
    delete static_cast<Fiducial*>(fewer.GetFiducials()->removeAt(1));
    film.camera.CopyFrom(fewer);
    EXPECT_EQ(film.camera.GetFiducials()->count(), 1);
    EXPECT_EQ(film.Mark(1)->GetFiducial(), nullptr);
    film.ExpectSoundLinks();
}

TEST(CameraFiducials, RepairAdoptsOnlyReferencedFiducialsThatNobodyOwns) {
    MarkedFilmCamera film;
    // A fiducial the dialog took out of the camera while a mark refers to
    // it, and another camera (a template) that owns fiducials of its own.
    Fiducial* removed = film.Fid(1);
    film.camera.RemoveFiducial(removed);
    Camera other;
    other.AddFiducialFromString(576);
    other.AddFiducialFromString(577);
    // No camera owns this fiducial and no mark refers to it, so the repair must leave it alone.
    Fiducial* stray = new Fiducial("Stray", 1.0, 1.0);

    VOrdCollect log;
    // With 0 the check only reports: it returns 0 for the broken link and logs one message, in
    // which the camera name is empty because the fixture sets none.
    EXPECT_EQ(film.camera.CheckFiducialMarks(&log, 0), 0);
    ASSERT_EQ(log.count(), 1);
    EXPECT_EQ(static_cast<VString*>(log.idAt(0))->str(),
              "e Camera <> should have Fiducial <Lower> but does not.");
    log.freeAll();

    // With 3 it repairs: the removed fiducial returns to the end of the list, and the result is 1.
    // The check that follows also returns 1, now without repairing anything.
    EXPECT_EQ(film.camera.CheckFiducialMarks(&log, 3), 1);
    EXPECT_EQ(FiducialNames(film.camera), (std::vector<std::string>{"Upper", "Lower"}));
    EXPECT_EQ(FiducialNames(other), (std::vector<std::string>{"UpperLeft", "LowerLeft"}));
    EXPECT_FALSE(film.camera.GetFiducials()->findSame(stray));
    EXPECT_EQ(film.camera.CheckFiducialMarks(&log, 0), 1);
    log.freeAll();
    // Still owned by the test, unlike the removed fiducial, which the camera has taken back.
    delete stray;
}

TEST(CameraFile, PreviewReadsTheNameOfACameraFile) {
    struct Case {
        std::string bytes;
        const char* name;
    };
    // A version 1.3 record must give an empty name, even with a string right after the version
    // number.
    GoldBytes old;
    old.Head("Camera");
    old.Double(1.3);
    old.String("Too old");
    GoldBytes other;
    // A bare string that spells the class name is not an object header, so no name may come from
    // it.
    other.String("Camera");
    const Case cases[] = {
        {CameraRecord(false, 4), "Digital"},
        {old.bytes, ""},
        {other.bytes, ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        VArchiver archive("", 1);
        archive.write(c.bytes.data(), int(c.bytes.size()));
        // Writing leaves the position at the end, so the archive is wound back before the name is
        // read.
        archive.rewind();
        Camera preview;
        EXPECT_EQ(preview.ReadNameFromArchive(archive).str(), c.name);
    }
}

TEST(CameraFile, AFileNamingOnePhotographTwiceIsRefusedAndFreesItOnce) {
    testsupport::TempFolder dir;
    const std::string path = dir.file("twice.cam");
    const auto photosBefore = Photograph::Registry().count();
    {
        Camera camera;
        auto* photo = new Photograph();
        camera.AddPhotograph(photo);
        camera.GetPhotographs()->add(photo);  // only a damaged file does this
        VArchiver archive(path.c_str(), 0);
        ASSERT_TRUE(archive.open(VArchiver::kCreate));
        archive.putObject(&camera);
        archive.close();
        // The list holds the same photograph twice, so it is emptied before the camera goes and
        // the photograph is deleted once by hand.
        camera.GetPhotographs()->removeAll();
        delete photo;
    }
    CameraFile::Result result;
    EXPECT_EQ(CameraFile::Load(path.c_str(), result), nullptr);
    EXPECT_EQ(result, CameraFile::kHasPhotos);
    // The writing camera and its photograph are gone by now, so a difference here could only come
    // from what Load created.
    EXPECT_EQ(Photograph::Registry().count(), photosBefore);
}
