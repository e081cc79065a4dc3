#pragma once

// RAW coordinate text: one record per line, the coordinates of a point, a
// line segment or a face in fixed-point fields, in the user frame's axes.
// No header, materials, textures, cylinders or object structure.

#include "exchange/g3d_file_writer.h"

class G3DRAWWriter : public G3DFileWriter {
  public:
    // decimalPlaces is held within 0 to 20.
    G3DRAWWriter(Project* project, int useTransform, double textureQuality, const std::string& path,
                 int showPoints, int showLines, int showSels, int showCylstess, int showCyllines,
                 int showCylsolid, int showSurfaceDraw, int showTextures, int perspective,
                 int textureFormatCode, int decimalPlaces);

  protected:
    void BeginFile() override;
    void WritePoint(const Point3DDouble& point, const std::string& materialName) override;
    void WriteLineSegment(int first, int second) override;
    void BeginLineSet(const std::string& materialName, const PointList& points) override;
    void EndLineSet() override { lineCoords = nullptr; }
    void WriteFace(SurfaceElement* element, ObjectName* objectName, const Point3DDouble corners[3],
                   int textured, const Point2DDouble textureCoordinates[3], int forward) override;
    void WriteCylinder(int, int, int, int, const PointList&, const PointList&,
                       const Point3DDouble[2], double, ObjectName*, const std::string&) override {}
    void WriteObjects(int count, ObjectGroups& objectGroups, ObjectPoints& objectPoints) override;
    void WriteMaterial(Material*, std::string&, const char*, int) override {}
    void EndFile() override { mainFile = nullptr; }
    double ScaleShininess(double) override { return 0.0; }

  private:
    void WriteCoordinates(const Point3DDouble& p);

    int decimalPlaces;
    const PointList* lineCoords = nullptr;
};
