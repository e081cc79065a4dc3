#pragma once

// A small project for the table tests: photographs without image files and
// processed points at given positions, marked on given photographs, in
// metres in the model frame. Test-only.

#include <memory>
#include <string>
#include <vector>

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "platform/views/v_ord_collect.h"
#include "services/change_agent.h"

namespace tabletest {

struct PointFixture {
    double x, y, z;
    std::vector<int> photos;  // indexes into the project's photographs
};

class Fixture {
  public:
    explicit Fixture(int photoCount = 2) {
        for (int i = 0; i < photoCount; ++i) {
            auto* photo = new Photograph(("photo" + std::to_string(i + 1) + ".bmp").c_str());
            photo->SetImageSize(200, 100);
            project.GetPhotoCollection()->AddPhotograph(photo);
            photos.push_back(photo);
        }
    }

    ObjectPoint* Add(const PointFixture& wanted, bool processed = true) {
        auto* point = new ObjectPoint(project.GetObjectPoints(), project.NextPointId(), &agent);
        project.GetObjectPoints()->add(point);
        for (int photo : wanted.photos) {
            auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(10), RandomVariable(10)),
                                         nullptr, MarkedPoint::NormalMark);
            photos[static_cast<std::size_t>(photo)]->AddMarkedPoint(mark);
            mark->SetObjectPoint(point);
        }
        if (processed) {
            Point3DRandom at(RandomVariable(wanted.x), RandomVariable(wanted.y),
                             RandomVariable(wanted.z));
            at.x().variance() = 0.01;
            at.y().variance() = 0.02;
            at.z().variance() = 0.03;
            point->SetApproximation(at);
            point->SetProcessed(1);
        }
        points.push_back(point);
        return point;
    }

    Project project;
    // Goes first: its pending records name the project's points.
    ChangeAgent agent;
    std::vector<Photograph*> photos;
    std::vector<ObjectPoint*> points;
};

}  // namespace tabletest
