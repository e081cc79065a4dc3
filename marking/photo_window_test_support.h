#pragma once

// What the tests of photograph windows stand on: a scratch folder whose
// settings file is the program's for the test, grey pictures saved there
// through Image, photographs of them in a project, and one photograph with
// the marks and features a test makes and a display list over them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/feature_collection.h"
#include "features/line.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "imaging/image.h"
#include "marking/display_list.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "platform/testsupport/temp_folder.h"
#include "services/preferences.h"

namespace marktest {

// The folder is named after the test; its settings are installed from
// SetUp to TearDown.
class PhotoWindowTest : public ::testing::Test {
  protected:
    explicit PhotoWindowTest(const std::string& name) : folder(name) {}
    void SetUp() override {
        prefs = std::make_unique<Preferences>(folder.file("settings.ini").c_str());
        previousPrefs = Preferences::Install(prefs.get());
    }
    void TearDown() override { Preferences::Install(previousPrefs); }

    testsupport::TempFolder folder;
    std::unique_ptr<Preferences> prefs;
    Preferences* previousPrefs = nullptr;
};

// The photograph and the features are made in SetUp; the list is the
// test's to make.
class MarkedPhotoTest : public PhotoWindowTest {
  protected:
    using PhotoWindowTest::PhotoWindowTest;
    void SetUp() override {
        PhotoWindowTest::SetUp();
        photo = std::make_unique<Photograph>();
        features = std::make_unique<FeatureCollection>();
    }
    void TearDown() override {
        list.reset();
        photo.reset();
        features.reset();
        PhotoWindowTest::TearDown();
    }

    ObjectPoint* Point(long id) {
        points.push_back(std::make_unique<ObjectPoint>(nullptr, id, nullptr));
        return points.back().get();
    }
    // type: 0 an ordinary mark, 1 an epipolar one, 2 a surface one.
    MarkedPoint* Mark(ObjectPoint* op, double x, double y,
                      MarkedPoint::Type type = MarkedPoint::NormalMark) {
        auto* mark =
            new MarkedPoint(Point2DRandom(RandomVariable(x), RandomVariable(y)), nullptr, type);
        if (type == 1)
            photo->AddEpipolarMark(mark);
        else if (type == 2)
            photo->AddSurfaceMark(mark);
        else
            photo->AddMarkedPoint(mark);
        mark->SetObjectPoint(op);
        return mark;
    }
    Line* NewLine(ObjectPoint* a, ObjectPoint* b, int kind = 0) {
        auto* line = new Line(nullptr, kind);
        line->AddObjectPoint(a);
        line->AddObjectPoint(b);
        features->add(line);
        return line;
    }

    std::vector<std::unique_ptr<ObjectPoint>> points;
    std::unique_ptr<FeatureCollection> features;
    std::unique_ptr<Photograph> photo;
    std::unique_ptr<DisplayList> list;
};

// A w x h 24-bit picture of one grey level, in the format the extension
// names; false when it was not saved.
inline bool SaveGreyPicture(const std::string& path, int w, int h, unsigned char level = 128) {
    Image picture(w, h, 0);
    std::vector<unsigned char> row(3 * static_cast<std::size_t>(w), level);
    for (int y = 0; y < h; ++y) picture.SetRow(y, -1, row.data());
    picture.SetFileName(path.c_str());
    return picture.Save(-1, 95) == 0;
}

// A photograph of the file with that number, added to the project.
inline Photograph* AddPhotograph(Project& project, const std::string& path, int number) {
    auto* photo = new Photograph();
    photo->SetFileName(path.c_str());
    photo->SetNumber(number);
    project.GetPhotoCollection()->AddPhotograph(photo);
    return photo;
}

// Gives the photographs one 50 mm camera of a 36 x 24 mm format and oriented
// stations 2 m apart, 10 m in front of the origin and looking at it, so that
// a point marked on one has an epipolar line across the other.
inline void OrientPhotographs(Project& project, Photograph* const (&photos)[2]) {
    auto* camera = new Camera;
    camera->SetFocalLength(RandomVariable(50.0), 1);
    camera->SetFormatSize(Point2DRandom(RandomVariable(36.0), RandomVariable(24.0)), 1);
    project.SetDefaultCamera(camera);
    for (int i = 0; i < 2; ++i) {
        auto* station = new CameraStation;
        station->SetCamera(camera);
        station->SetPosition(Point3DRandom(RandomVariable(i * 2.0 - 1.0), RandomVariable(-10.0),
                                           RandomVariable(0.0)),
                             0);
        station->SetAngles(
            Point3DRandom(RandomVariable(1.5708), RandomVariable(0.0), RandomVariable(0.0)));
        project.GetCameraLayout()->AddStation(station);
        photos[i]->SetCamera(camera, 0);
        station->SetPhotograph(photos[i]);
        photos[i]->SetCameraStation(station, 1);
        station->SetOriented(1);
    }
}

}  // namespace marktest
