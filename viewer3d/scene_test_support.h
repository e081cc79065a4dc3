#pragma once

// A small project for the scene tests: five processed points (the model is
// 2 long along x), a line of kind 0 between points 0 and 1, a face over
// points 0, 1, 2 (no photograph has marks of it), a red material on point 3 and an
// oriented station at (1, 1, 5) with its photograph. Test-only.

#include <vector>

#include "features/feature_collection.h"
#include "features/object_name.h"
#include "features/line.h"
#include "features/marked_point.h"
#include "imaging/image.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_2d_random.h"
#include "features/material.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "model/project_test_support.h"
#include "numerics/point_3d_random.h"
#include "platform/d3drm/i_direct3drm.h"
#include "platform/d3drm/i_direct3drm_frame.h"
#include "platform/d3drm/i_direct3drm_mesh.h"
#include "platform/views/v_ord_collect.h"

namespace scenetest {

inline Point3DRandom At(double x, double y, double z) {
    return Point3DRandom(RandomVariable(x), RandomVariable(y), RandomVariable(z));
}

class Fixture {
  public:
    Fixture() {
        const double at[5][3] = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 1}, {2, 1, 2}};
        for (const auto& p : at) AddPoint(p[0], p[1], p[2]);
        red = new Material();
        red->SetName(VString("Red"));
        red->SetColours(Colour(0, 0, 0), Colour(255, 0, 0), Colour(51, 51, 51), Colour(0, 0, 0),
                        0.2);
        project.GetMaterials()->add(red);
        points[3]->SetMaterial(red);
        line = new Line(nullptr, 0);
        line->AddObjectPoint(points[0]);
        line->AddObjectPoint(points[1]);
        project.GetFeatures()->add(line);
        photo = new Photograph(scratch.Path("station.bmp").c_str());
        photo->SetImageSize(1000, 700);
        project.GetPhotoCollection()->AddPhotograph(photo);
        VOrdCollect corners;
        for (int i : {0, 1, 2}) corners.add(points[static_cast<std::size_t>(i)]);
        face = new SurfaceElement(&corners, photo);
        project.GetFeatures()->add(face);

        if (!project.GetCameraLayout()) project.SetCameraLayout(new CameraLayout());
        station = new CameraStation();
        station->SetPositionAndTarget(At(1, 1, 5), Point3DDouble(1, 1, 0));
        station->SetPhotograph(photo);
        station->SetOriented(1);
        project.GetCameraLayout()->AddStation(station);
    }

    ObjectPoint* AddPoint(double x, double y, double z) {
        auto* point = new ObjectPoint(project.GetObjectPoints(), project.NextPointId(), nullptr);
        project.GetObjectPoints()->add(point);
        point->SetApproximation(At(x, y, z));
        point->SetProcessed(1);
        points.push_back(point);
        return point;
    }

    prjtest::Scratch scratch;
    Project project;
    std::vector<ObjectPoint*> points;
    Material* red = nullptr;
    Line* line = nullptr;
    SurfaceElement* face = nullptr;
    Photograph* photo = nullptr;
    CameraStation* station = nullptr;
};

// The vertices of a visual's only group.
inline const std::vector<D3DRMVERTEX>& Vertices(IDirect3DRMVisual* visual) {
    return visual->RenderGroups().at(0).vertices;
}

}  // namespace scenetest
