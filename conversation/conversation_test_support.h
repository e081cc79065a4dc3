#pragma once

// The project the conversation tests talk to: millimetres, a scale and
// rotation transform in force (scale 2, a quarter turn about z), a
// processed point 1, a control point 2, a point 3 marked once without a
// position, a solved cylinder and an unsolved one, three photographs of a
// camera with fiducials "Top" and "Left". Test-only.

#include <memory>
#include <string>
#include <vector>

#include "conversation/conversation_host.h"
#include "conversation/conversation_selection.h"
#include "features/feature_collection.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "fitting/affine.h"
#include "fitting/cylinder.h"
#include "fitting/cylinder_test_support.h"
#include "model/camera.h"
#include "model/fiducial.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "model/project_test_support.h"
#include "numerics/matrix_double.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "services/units.h"

namespace convtest {

class Fixture {
  public:
    Fixture() {
        Units mm;
        mm.SetUnit(Units::kMillimetres);
        project.SetUnits(mm);

        auto* axes = new Affine();
        axes->SetType(BasicAffine::kScaleRotate);
        axes->SetScale(2.0);
        // Computed once without defining points, the parameters then stand
        // as given.
        axes->Apply();
        MatrixDouble R(3, 3);
        R.zero();
        R(1, 2) = -1.0;
        R(2, 1) = 1.0;
        R(3, 3) = 1.0;
        axes->SetRotation(&R);
        project.SetAxesTransform(axes);

        camera = new Camera();
        camera->SetHasFiducials(1);
        camera->AddFiducial(new Fiducial("Top", 0.0, 12.0));
        camera->AddFiducial(new Fiducial("Left", -18.0, 0.0));
        project.AddProjectCamera(camera);
        for (int i = 0; i < 3; ++i) {
            auto* photo = new Photograph();
            photo->SetCamera(camera, 0);
            photo->SetImageSize(3000, 2000);
            project.GetPhotoCollection()->AddPhotograph(photo);
            photos.push_back(photo);
        }

        processed = AddPoint();
        processed->SetApproximation(
            Point3DRandom(RandomVariable(1.0), RandomVariable(2.0), RandomVariable(3.0)));
        processed->SetProcessed(1);
        control = AddPoint();
        control->SetApproximation(
            Point3DRandom(RandomVariable(0.5), RandomVariable(0.0), RandomVariable(-1.0)));
        control->SetControl(1, nullptr);
        unplaced = AddPoint();
        auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(100.0), RandomVariable(200.0)),
                                     nullptr, MarkedPoint::NormalMark);
        mark->SetObjectPoint(unplaced);
        photos[0]->AddMarkedPoint(mark);

        solved = new Cylinder(&project, nullptr);
        project.GetFeatures()->add(solved);
        const std::vector<Photograph*> seen = scene.AddPhotos(2);
        scene.Mark(seen[0], solved);
        scene.Mark(seen[1], solved);
        const Point3DDouble axis[2] = {Point3DDouble(0, 0, 0), Point3DDouble(0, 0, 2)};
        solved->SetAxis(axis);
        solved->GetRadius() = 0.5;
        unsolved = new Cylinder(&project, nullptr);
        project.GetFeatures()->add(unsolved);
    }

    ObjectPoint* AddPoint() {
        auto* point = new ObjectPoint(project.GetObjectPoints(), project.NextPointId(), nullptr);
        project.GetObjectPoints()->add(point);
        return point;
    }

    // Takes a point without marks out of the project; without a change
    // agent the collection deletes it.
    void DeletePoint(ObjectPoint* point) { project.GetObjectPoints()->removeSame(point); }

    project_test::Scratch scratch;
    cyltest::Scene scene;
    Project project;
    Camera* camera = nullptr;
    std::vector<Photograph*> photos;
    ObjectPoint* processed = nullptr;
    ObjectPoint* control = nullptr;
    ObjectPoint* unplaced = nullptr;
    Cylinder* solved = nullptr;
    Cylinder* unsolved = nullptr;
};

// A selection of the photo windows, set by the test.
class FakeSelection : public ConversationSelection {
  public:
    std::vector<ObjectPoint*> GetSelectedPoints() override { return points; }
    std::vector<Feature*> GetAllSelectedFeatures() override { return features; }
    std::vector<ObjectPoint*> points;
    std::vector<Feature*> features;
};

// A main view that records what it was asked to do.
class FakeHost : public ConversationHost {
  public:
    bool IsBusy() const override { return busy; }
    bool IsProjectModified() const override { return modified; }
    bool OpenProjectFile(const std::string& path) override {
        opened.push_back(path);
        return openSucceeds;
    }
    bool SaveProjectFile(const std::string& path) override {
        saved.push_back(path);
        return true;
    }
    ConversationSelection* GetSelection() override { return selection; }

    bool busy = false;
    bool modified = false;
    bool openSucceeds = true;
    ConversationSelection* selection = nullptr;
    std::vector<std::string> opened;
    std::vector<std::string> saved;
};

}  // namespace convtest
