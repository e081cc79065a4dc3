#pragma once

// The small project the export tests write: two objects (House smooth
// shaded, Shed flat), a material Wood textured from the photographs (faces
// of House over photographs 1 and 2, and a marked line), a plain red
// material (the Shed's face and a cylinder), two lines and seven processed points, in metres in the
// model frame. The photographs are 200 x 100 image files in the scratch
// folder. Test-only.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "features/feature_collection.h"
#include "features/line.h"
#include "features/marked_point.h"
#include "features/material.h"
#include "features/object_name.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "fitting/cylinder_test_support.h"
#include "imaging/image.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "model/project_test_support.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "platform/views/v_ord_collect.h"
#include "services/preferences.h"

namespace exptest {

inline std::string ReadFile(const std::string& path) {
    return project_test::ReadFile(path);
}

// A 24-bit image file of the size, every pixel grey.
inline void WriteImage(const std::string& path, int width, int height) {
    Image image(width, height, 0);
    std::vector<unsigned char> row(static_cast<std::size_t>(width), 128);
    for (int y = 0; y < height; ++y)
        for (int c = 0; c < 3; ++c) image.SetRow(y, c, row.data());
    image.SetFileName(VString(path));
    ASSERT_EQ(image.Save(1, 95), 0) << path;
}

class Fixture {
  public:
    Fixture() {
        // Four facets keep the tessellated cylinder short.
        Preferences::Global().PutInt("CylinderMeshNumFaces", 16, "Export3D");
        for (int i = 1; i <= 2; ++i) {
            const std::string file = scratch.Path("wall" + std::to_string(i) + ".bmp");
            WriteImage(file, 200, 100);
            auto* photo = new Photograph(file.c_str());
            photo->SetImageSize(200, 100);
            project.GetPhotoCollection()->AddPhotograph(photo);
            photos.push_back(photo);
        }
        wood = new Material();
        wood->SetName(VString("Wood"));
        wood->SetColours(Colour(10, 20, 30), Colour(200, 150, 100), Colour(0, 0, 0),
                         Colour(0, 0, 0), 0.5);
        plain = new Material();
        plain->SetName(VString("Plain Red"));
        plain->SetColours(Colour(0, 0, 0), Colour(255, 0, 0), Colour(51, 51, 51), Colour(0, 0, 0),
                          0.2);
        project.GetMaterials()->add(wood);
        project.GetMaterials()->add(plain);
        house = new ObjectName(VString("House"));
        house->SetSmooth(1);
        shed = new ObjectName(VString("Shed"));
        shed->SetSmooth(0);
        project.GetObjectNames()->add(house);
        project.GetObjectNames()->add(shed);

        for (int i = 0; i < 7; ++i) {
            auto* point =
                new ObjectPoint(project.GetObjectPoints(), project.NextPointId(), nullptr);
            project.GetObjectPoints()->add(point);
            points.push_back(point);
        }
        // Marks: points 1, 2, 3, 5, 6, 7 on photograph 1; 2, 3, 4 on 2.
        Mark(0, 0, 20, 20);
        Mark(0, 1, 20, 60);
        Mark(0, 2, 60, 20);
        Mark(1, 1, 30, 30);
        Mark(1, 3, 30, 70);
        Mark(1, 2, 70, 30);
        Mark(0, 4, 120, 20);
        Mark(0, 5, 120, 60);
        Mark(0, 6, 160, 20);
        PlacePoints();

        faces.push_back(Face(0, 1, 2, photos[0], house, wood));
        faces.push_back(Face(1, 3, 2, photos[1], house, wood));
        faces.push_back(Face(4, 5, 6, photos[0], shed, plain));

        lines.push_back(AddLine(0, 4, 0, wood));
        lines.push_back(AddLine(1, 5, 1, nullptr));
        // Wood was a plain colour when the line got it, and textured later.
        wood->SetDiffuseType(Material::PhotoTexture);

        // A cylinder solved from two photographs of a synthetic scene, then
        // given round numbers.
        cylinder = new Cylinder(&project, nullptr);
        project.GetFeatures()->add(cylinder);
        const std::vector<Photograph*> seen = scene.AddPhotos(2);
        scene.Mark(seen[0], cylinder);
        scene.Mark(seen[1], cylinder);
        EXPECT_TRUE(cylinder->IsSolved());
        const Point3DDouble axis[2] = {Point3DDouble(0, 0, 0), Point3DDouble(0, 0, 2)};
        cylinder->SetAxis(axis);
        cylinder->GetRadius() = 0.5;
        cylinder->SetMaterial(plain);
    }

    // The positions, given after the marks: a changed mark makes a point
    // compute its own.
    void PlacePoints() {
        const double at[7][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                 {2, 0, 1}, {3, 0, 1}, {2, 1, 1}};
        for (std::size_t i = 0; i < points.size(); ++i) {
            points[i]->SetApproximation(Point3DRandom(
                RandomVariable(at[i][0]), RandomVariable(at[i][1]), RandomVariable(at[i][2])));
            points[i]->SetProcessed(1);
        }
    }

    std::string Path(const std::string& name) const { return scratch.Path(name); }

    void Mark(int photo, int point, double x, double y) {
        auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(x), RandomVariable(y)), nullptr,
                                     MarkedPoint::NormalMark);
        photos[static_cast<std::size_t>(photo)]->AddMarkedPoint(mark);
        mark->SetObjectPoint(points[static_cast<std::size_t>(point)]);
    }

    SurfaceElement* Face(int a, int b, int c, Photograph* photo, ObjectName* name,
                         Material* material) {
        VOrdCollect corners;
        for (int i : {a, b, c}) corners.add(points[static_cast<std::size_t>(i)]);
        auto* face = new SurfaceElement(&corners, photo);
        face->SetObjectName(name);
        face->SetMaterial(material);
        project.GetFeatures()->add(face);
        return face;
    }

    Line* AddLine(int a, int b, int kind, Material* material) {
        auto* line = new Line(nullptr, kind);
        line->AddObjectPoint(points[static_cast<std::size_t>(a)]);
        line->AddObjectPoint(points[static_cast<std::size_t>(b)]);
        line->SetMaterial(material);
        project.GetFeatures()->add(line);
        return line;
    }

    project_test::Scratch scratch;
    cyltest::Scene scene;
    Project project;
    std::vector<Photograph*> photos;
    std::vector<ObjectPoint*> points;
    std::vector<SurfaceElement*> faces;
    std::vector<Line*> lines;
    Material* wood = nullptr;
    Material* plain = nullptr;
    ObjectName* house = nullptr;
    ObjectName* shed = nullptr;
    Cylinder* cylinder = nullptr;
};

}  // namespace exptest

namespace exptest {

// The options of one export (the command's defaults: everything on).
struct ExportOptions {
    int points = 1, lines = 1, faces = 1, tessellated = 1, centreLines = 1, solid = 0;
    int surfaceDraw = 1, textures = 1, perspective = 0, formatCode = 13;
    double quality = 1.0;
};

// Runs one export of the fixture with a writer class to the path.
template <class Writer, class... Extra>
std::unique_ptr<Writer> Export(Fixture& fx, const std::string& path, const ExportOptions& o = {},
                               Extra... extra) {
    auto writer = std::make_unique<Writer>(
        &fx.project, 1, o.quality, path, o.points, o.lines, o.faces, o.tessellated, o.centreLines,
        o.solid, o.surfaceDraw, o.textures, o.perspective, o.formatCode, extra...);
    writer->Write();
    return writer;
}

// The text of a golden file of the test data.
inline std::string Golden(const std::string& name) {
    return ReadFile(std::string(VANTREL_EXCHANGE_TESTDATA) + "/" + name);
}

// The standard output of a command.
inline std::string Run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

}  // namespace exptest
