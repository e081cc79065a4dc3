#pragma once

// A VRML 1.0 ASCII world in metres, the user frame's axes kept. Property
// nodes stay in force until the next one, so every line set, cylinder and
// material group stands in a Separator of its own that sets its material
// (and texture): nothing leaks into the nodes after it. A material is
// defined where it is first used and referred to by name afterwards.

#include <map>
#include <string>

#include "exchange/export_names.h"
#include "exchange/g3d_file_writer.h"

class G3DVrmlWriter : public G3DFileWriter {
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

  private:
    // Puts the material in force in the open Separator: its definition
    // when it has not been written yet, else a reference (and its texture).
    void UseMaterial(const std::string& name, const char* comment = "");
    void WriteGroup(const FeatureList& features, Material* material, Photograph* photo);

    ExportNames names{ExportNames::kVrml};
    // Definitions made and not yet written, by name.
    std::map<std::string, std::string> pendingDefinitions;
    // The texture image of each textured material, by name.
    std::map<std::string, std::string> textureOf;
};
