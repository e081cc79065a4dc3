#pragma once

// A VRML 2.0 (UTF-8) world in metres, the user frame's axes kept: line sets
// and cylinders, then one Transform node per object with one Shape per
// material and photograph, each with its own coordinate list. Every
// appearance is defined once and used by name.

#include "exchange/export_names.h"
#include "exchange/g3d_file_writer.h"

class G3DVrml2Writer : public G3DFileWriter {
  public:
    using G3DFileWriter::G3DFileWriter;

  protected:
    void ConvertUnits(Point3DDouble&) override {}
    void BeginFile() override;
    // Lines and solid cylinders, no points.
    int CarriedKinds() const override { return kLineKind | kSolidKind; }
    void WritePoint(const Point3DDouble&, const std::string&) override {}
    void WriteLineSegment(int first, int second) override;
    void BeginLineSet(const std::string& materialName, const PointList& points) override;
    void EndLineSet() override;
    void WriteFace(SurfaceElement*, ObjectName*, const Point3DDouble[3], int,
                   const Point2DDouble[3], int) override {}
    void WriteCylinder(int asLine, int asTessellation, int asSolid, int n, const PointList& starts,
                       const PointList& ends, const Point3DDouble axis[2], double radius,
                       ObjectName* objectName, const std::string& materialName) override;
    void WriteObjects(int count, ObjectGroups& objectGroups, ObjectPoints& objectPoints) override;
    void WriteMaterial(Material* material, std::string& name, const char* textureFileName,
                       int photoNumber) override;
    void EndFile() override;
    double ScaleShininess(double shininess) override;

  private:
    // One line at the depth: `indent` tabs, the text, the line end.
    void WriteLine(int depth, const std::string& text);
    void WriteFaceSet(const FeatureList& features, Material* material, int smooth,
                      Photograph* photo);
    void WriteFaceCoords(const FeatureList& features, int depth);
    void WriteTexCoords(const FeatureList& features, Photograph* photo, int depth);
    void WriteCylinderShape(const FeatureList& features, Material* material);

    int indent = 0;
    PointIndex faceSetPoints;
    ExportNames names{ExportNames::kVrml};
};
