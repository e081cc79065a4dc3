#pragma once

// A small project for the scene tests: five processed points (the model is
// 2 long along x), a line of kind 0 between points 0 and 1, a face over
// points 0, 1, 2 (no photograph has marks of it), a red material on point 3 and an
// oriented station at (1, 1, 5) with its photograph. Test-only.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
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

    project_test::Scratch scratch;
    Project project;
    std::vector<ObjectPoint*> points;
    Material* red = nullptr;
    Line* line = nullptr;
    SurfaceElement* face = nullptr;
    Photograph* photo = nullptr;
    CameraStation* station = nullptr;
};

// What a shell command prints on its standard output.
inline std::string Run(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// A photograph of width x height whose red is x and green y (modulo 256),
// seeing the fixture's face with its corners at the marks; the face takes
// a material textured from it.
inline void TextureTheFace(Fixture& fx, const std::string& file, int width, int height,
                           const double (&marks)[3][2]) {
    Image image(width, height, 0);
    std::vector<unsigned char> blue(static_cast<std::size_t>(width), 50), green(blue), red(blue);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            red[static_cast<std::size_t>(x)] = static_cast<unsigned char>(x % 256);
            green[static_cast<std::size_t>(x)] = static_cast<unsigned char>(y % 256);
        }
        image.SetRow(y, 0, blue.data());
        image.SetRow(y, 1, green.data());
        image.SetRow(y, 2, red.data());
    }
    image.SetFileName(VString(file.c_str()));
    ASSERT_EQ(image.Save(1, 95), 0);
    fx.photo->SetFileName(file.c_str());
    fx.photo->SetImageSize(width, height);
    for (int i = 0; i < 3; ++i) {
        auto* mark =
            new MarkedPoint(Point2DRandom(RandomVariable(marks[i][0]), RandomVariable(marks[i][1])),
                            nullptr, MarkedPoint::NormalMark);
        fx.photo->AddMarkedPoint(mark);
        mark->SetObjectPoint(fx.points[static_cast<std::size_t>(i)]);
    }
    // A changed mark makes a point compute its own position: place them
    // again, corner 2 off the plane z = 0 so that it shows the z flip.
    const double at[3][3] = {{0, 0, 0}, {2, 0, 0}, {0, 1, 1}};
    for (int i = 0; i < 3; ++i) {
        fx.points[static_cast<std::size_t>(i)]->SetApproximation(At(at[i][0], at[i][1], at[i][2]));
        fx.points[static_cast<std::size_t>(i)]->SetProcessed(1);
    }
    auto* textured = new Material();
    textured->SetName(VString("Wall"));
    textured->SetDiffuseType(Material::PhotoTexture);
    textured->SetPhotograph(fx.photo);
    fx.project.GetMaterials()->add(textured);
    fx.face->SetMaterial(textured);
}

// The vertices of a visual's only group.
inline const D3DRMVertexList& Vertices(IDirect3DRMVisual* visual) {
    return visual->RenderGroups().at(0).vertices;
}

}  // namespace scenetest
