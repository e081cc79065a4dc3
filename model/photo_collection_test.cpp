/*
 * Checks the collection's numbering, its filters, the reading of an old record and the choice of a
 * photograph for a face. The face tests write small files into a scratch folder, because the
 * choice considers a photograph only if its image file exists; the content need not be a real
 * image. Qualities and mark positions are set so that a wrong order of preference would pick a
 * different photograph.
 */
#include "model/photo_collection.h"

#include "features/material.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "model/project_test_support.h"
#include "model/project.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A null list gives an empty vector, so no list and an empty list look the same here; the filter
// test therefore checks for null separately.
std::vector<int> Numbers(const VOrdCollect* list) {
    std::vector<int> out;
    if (list)
        for (VObject* p : *list) out.push_back(static_cast<Photograph*>(p)->GetNumber());
    return out;
}

}  // namespace

// Follows the numbers through removals: 1, 2, 3 lose 2 and gain 4, then lose 4 and get 4 again.
TEST(PhotoCollection, NumbersAreTheHighestPlusOne) {
    PhotoCollection photos;
    Photograph* p[3];
    for (auto& photo : p) {
        photo = new Photograph("/x.tif");
        photos.AddPhotograph(photo);
    }
    EXPECT_EQ(Numbers(photos.GetPhotographs()), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(photos.RemovePhotograph(p[1]), p[1]);
    EXPECT_EQ(photos.RemovePhotograph(p[1]), nullptr);
    photos.AddPhotograph(new Photograph("/y.tif"));
    EXPECT_EQ(Numbers(photos.GetPhotographs()), (std::vector<int>{1, 3, 4}));
    // Removing the highest number frees it for the next photograph.
    photos.RemovePhotograph(photos.FindByNumber(4));
    photos.AddPhotograph(new Photograph("/z.tif"));
    EXPECT_EQ(Numbers(photos.GetPhotographs()), (std::vector<int>{1, 3, 4}));
    // The number now leads to the new photograph, not to the one removed before it.
    EXPECT_STREQ(photos.FindByNumber(4)->GetFileName().gs(), "/z.tif");
    EXPECT_EQ(photos.FindByNumber(2), nullptr);
    EXPECT_EQ(photos.FindByImageFile("/x.tif"), p[0]);
    EXPECT_EQ(photos.FindByImageFile("/X.tif"), nullptr);
}

// The numbers follow the order of the setups: the third, with a station, state 0 and use 2, is
// photograph 3 and must show up under filters 0, 1 and 4.
TEST(PhotoCollection, FiltersSelectInCollectionOrderOrAnswerNull) {
    PhotoCollection photos;
    CameraStation stations[2];
    struct Setup {
        bool station;
        int state;
        int use;
    } setups[] = {{true, 2, 1}, {false, 1, 0}, {true, 0, 2}, {false, 2, 0}};
    int s = 0;
    for (const Setup& setup : setups) {
        auto* photo = new Photograph("/p.tif");
        photos.AddPhotograph(photo);
        if (setup.station) photo->SetCameraStation(&stations[s++], 0);
        photo->SetOrientationState(static_cast<Photograph::OrientationState>(setup.state));
        photo->SetUse(static_cast<Photograph::Use>(setup.use));
    }
    struct Row {
        int filter;
        std::vector<int> numbers;
    } rows[] = {{0, {1, 2, 3, 4}}, {1, {1, 3}}, {2, {1, 4}}, {3, {1, 2, 4}}, {4, {1, 3}}, {7, {}}};
    for (const Row& r : rows) {
        std::unique_ptr<VOrdCollect> list(photos.SelectPhotographs(r.filter));
        EXPECT_EQ(Numbers(list.get()), r.numbers) << r.filter;
        if (r.numbers.empty()) {
            EXPECT_EQ(list, nullptr);
        }
    }
    EXPECT_EQ(photos.CountWithStation(0), 2);
    // Photographs 1 and 3 have a station, but only 1 of them is in state 2.
    EXPECT_EQ(photos.CountWithStation(1), 1);
    EXPECT_EQ(photos.HasStationPhoto(), 1);
    // Local objects are destroyed in reverse order, the stations before the photographs, so the
    // links are cut while both still exist.
    for (VObject* p : *photos.GetPhotographs())
        static_cast<Photograph*>(p)->SetCameraStation(nullptr, 0);
}

// Makes a version 1.0 record out of a current one by overwriting the version in its bytes, then
// expects the read to renumber the photographs.
TEST(PhotoCollection, AVersion10RecordIsNumberedInCollectionOrder) {
    PhotoCollection photos;
    for (int i = 0; i < 3; ++i) photos.AddPhotograph(new Photograph("/p.tif"));
    // Removing 1 makes the stored numbers differ from the positions; otherwise a read that kept
    // the stored numbers would pass too.
    photos.RemovePhotograph(photos.FindByNumber(1));
    photos.AddPhotograph(new Photograph("/p.tif"));  // numbers 2, 3, 4
    std::string bytes = project_test::WriteBytes(&photos);
    // The collection's version follows its record head.
    const std::string head = "BcPhotoCollection\r\no";
    // The version is reached by its offset, so the head must match exactly before any bytes are
    // replaced.
    ASSERT_EQ(bytes.rfind(head, 0), 0u);
    project_test::Gold version;
    version.Double(1.0);
    // A double takes 8 bytes; the rest of the record stays as it was written.
    bytes.replace(head.size(), 8, version.Bytes());
    std::unique_ptr<VObject> read(project_test::ReadBytes(bytes));
    ASSERT_TRUE(read && read->isA(PhotoCollectionCls));
    auto* old = static_cast<PhotoCollection*>(read.get());
    EXPECT_EQ(Numbers(old->GetPhotographs()), (std::vector<int>{1, 2, 3}));
}

// The material's photograph must win over one of quality 9, although no quality is set for it.
TEST(PhotoCollection, BestPhotoForAFaceTakesItsMaterialsPhotographFirst) {
    project_test::Scratch scratch;
    std::string exists = scratch.Path("a.tif");
    project_test::WriteFile(exists, "image");
    Project p;
    PhotoCollection* photos = p.GetPhotoCollection();
    auto* own = new Photograph(exists.c_str());
    auto* better = new Photograph(exists.c_str());
    better->SetQuality(9);
    photos->AddPhotograph(own);
    photos->AddPhotograph(better);
    VOrdCollect corners;
    for (int i = 0; i < 3; ++i) {
        auto* point = new ObjectPoint(p.GetObjectPoints(), p.NextPointId(), nullptr);
        p.GetObjectPoints()->add(point);
        corners.add(point);
    }
    SurfaceElement face(&corners, own);
    Material material;
    material.SetDiffuseType(Material::PhotoTexture);
    material.SetPhotograph(own);
    face.SetMaterial(&material);
    EXPECT_EQ(photos->BestPhotoForFace(&face), own);
    // The material is declared after the face and is destroyed before it, so the face lets go of
    // it first. The next lookup also has to manage without a material.
    face.SetMaterial(nullptr);

    // Without any image file on disk there is nothing to take.
    Project none;
    none.GetPhotoCollection()->AddPhotograph(new Photograph(scratch.Path("missing.tif").c_str()));
    EXPECT_EQ(none.GetPhotoCollection()->BestPhotoForFace(&face), nullptr);
}

// Five photographs compete. Quality 1 loses to 5, the two of quality 5 tie, and both of quality 9
// are ruled out, one for seeing the face from behind and one for having no file.
TEST(PhotoCollection, BestPhotoForAFaceIsTheBestFacingPhotographThatMarksIt) {
    project_test::Scratch scratch;
    Project p;
    VOrdCollect corners;
    for (int i = 0; i < 3; ++i) {
        auto* point = new ObjectPoint(p.GetObjectPoints(), p.NextPointId(), nullptr);
        p.GetObjectPoints()->add(point);
        corners.add(point);
    }
    // Marks of the three corners; a photograph that sees the face from
    // behind has them the other way round.
    auto addPhoto = [&](const char* name, int quality, bool facing, bool onDisk) {
        std::string path = scratch.Path(name);
        if (onDisk) project_test::WriteFile(path, "image");
        auto* photo = new Photograph(path.c_str());
        photo->SetQuality(quality);
        p.GetPhotoCollection()->AddPhotograph(photo);
        // Exchanging the second and third positions reverses the direction in which the corners
        // run round the triangle, which makes the photograph see the back of the face.
        const double at[3][2] = {{0, 0},
                                 {facing ? 0.0 : 10.0, facing ? 10.0 : 0.0},
                                 {facing ? 10.0 : 0.0, facing ? 0.0 : 10.0}};
        for (int i = 0; i < 3; ++i) {
            auto* mark =
                new MarkedPoint(Point2DRandom(RandomVariable(at[i][0]), RandomVariable(at[i][1])),
                                nullptr, MarkedPoint::NormalMark);
            photo->AddMarkedPoint(mark);
            mark->SetObjectPoint(static_cast<ObjectPoint*>(corners.idAt(i)));
        }
        return photo;
    };
    addPhoto("low.tif", 1, true, true);
    Photograph* best = addPhoto("best.tif", 5, true, true);
    addPhoto("tie.tif", 5, true, true);
    addPhoto("behind.tif", 9, false, true);
    addPhoto("missing.tif", 9, true, false);
    SurfaceElement face(&corners, best);
    // The highest quality among those that mark and face it; the first of a tie.
    EXPECT_EQ(p.GetPhotoCollection()->BestPhotoForFace(&face), best);
}

namespace {

// No photograph marks and faces the face: the best of those that face it by
// projection (every one that cannot project a corner does), of the highest
// quality, then with the most marked corners, then the first.
TEST(PhotoCollection, WithoutAMarkingPhotographTheFacingOneWithMostMarksIsBest) {
    project_test::Scratch scratch;
    Project p;
    std::vector<ObjectPoint*> corners;
    VOrdCollect list;
    for (int i = 0; i < 3; ++i) {
        auto* point = new ObjectPoint(p.GetObjectPoints(), p.NextPointId(), nullptr);
        p.GetObjectPoints()->add(point);
        corners.push_back(point);
        list.add(point);
    }
    // The corners of `marked` marked (twice where listed twice); all three
    // marked the wrong way round is a photograph behind the face.
    auto addPhoto = [&](const char* name, int quality, std::vector<int> marked) {
        const std::string path = scratch.Path(name);
        project_test::WriteFile(path, "image");
        auto* photo = new Photograph(path.c_str());
        photo->SetQuality(quality);
        p.GetPhotoCollection()->AddPhotograph(photo);
        const double at[3][2] = {{0, 0}, {10, 0}, {0, 10}};
        for (int i : marked) {
            auto* mark =
                new MarkedPoint(Point2DRandom(RandomVariable(at[i][0]), RandomVariable(at[i][1])),
                                nullptr, MarkedPoint::NormalMark);
            photo->AddMarkedPoint(mark);
            mark->SetObjectPoint(corners[static_cast<std::size_t>(i)]);
        }
        return photo;
    };
    // It has the highest quality of the whole test, so it would win if the direction of the face
    // were not respected.
    Photograph* behind = addPhoto("behind.tif", 9, {0, 1, 2});
    SurfaceElement face(&list, behind);
    // Made to face the photograph: turned away from it.
    face.SwapCorners();
    PhotoCollection* photos = p.GetPhotoCollection();
    // Both entry points must agree: no best photograph, and none that would do.
    EXPECT_EQ(photos->BestPhotoForFace(&face), nullptr);
    EXPECT_FALSE(photos->HasPhotoForFace(&face));

    addPhoto("low.tif", 1, {0, 1});
    addPhoto("one.tif", 5, {0, 0});  // one corner, marked twice
    Photograph* two = addPhoto("two.tif", 5, {0, 1});
    addPhoto("tie.tif", 5, {1, 2});
    addPhoto("none.tif", 5, {});
    photos->DropExistingPhotos();
    // Quality decides first, which drops low.tif despite its two corners. Among those of quality
    // 5, two.tif has 2 marked corners against 1 and 0, and tie.tif also has 2 but comes later.
    EXPECT_EQ(photos->BestPhotoForFace(&face), two);
    EXPECT_TRUE(photos->HasPhotoForFace(&face));
}

}  // namespace
