#pragma once

// Wavefront OBJ with its MTL material library beside it. Vertices are
// numbered from 1 in writing order; the model's z axis becomes the y axis
// of the file (x, z, -y).

#include <string>

#include "exchange/export_names.h"
#include "exchange/g3d_file_writer.h"

class G3DOBJWriter : public G3DFileWriter {
  public:
    G3DOBJWriter(Project* project, int useTransform, double textureQuality, const std::string& path,
                 int showPoints, int showLines, int showSels, int showCylstess, int showCyllines,
                 int showCylsolid, int showSurfaceDraw, int showTextures, int perspective,
                 int textureFormatCode);

    // The material library of a model file: its name without the last
    // extension, and ".mtl".
    static std::string MaterialLibraryPath(const std::string& modelPath);

  protected:
    void BeginFile() override;
    void WritePoint(const Point3DDouble& point, const std::string& materialName) override;
    void WriteLineSegment(int first, int second) override;
    void BeginLineSet(const std::string& materialName, const PointList& points) override;
    void EndLineSet() override {}
    void WriteFace(SurfaceElement* element, ObjectName* objectName, const Point3DDouble corners[3],
                   int textured, const Point2DDouble textureCoordinates[3], int forward) override;
    void WriteCylinder(int asLine, int asTessellation, int asSolid, int n, const PointList& starts,
                       const PointList& ends, const Point3DDouble axis[2], double radius,
                       ObjectName* objectName, const std::string& materialName) override;
    void WriteObjects(int count, ObjectGroups& objectGroups, ObjectPoints& objectPoints) override;
    void WriteMaterial(Material* material, std::string& name, const char* textureFileName,
                       int photoNumber) override;
    void EndFile() override;
    double ScaleShininess(double shininess) override;
    // An object's faces refer to its vertices, which were all placed.
    bool WritesCornerPositions() const override { return !(shareVertices && curOps); }

  private:
    void Vertex(const Point3DDouble& p);
    void AppendVertex(const Point3DDouble& p);
    void WriteFeature(Feature* feature, Photograph* photo, int textured);

    std::string materialLibraryPath;
    TextFileWriter* matFile = nullptr;
    int useMap = 0;
    int smoothStep = 0;
    ExportNames materialNames{ExportNames::kObj};
    ExportNames objectNames{ExportNames::kObj};
    std::string lineText;
};
