#pragma once

// The model as an ASCII DXF file, in 3D or projected onto one coordinate
// plane: points, point ids, lines, 3D faces or one polyface mesh, and
// cylinders as centre lines, facets or polyface meshes. Layers are the
// group/layer names, colours the materials' nearest DXF colour indexes.
// Every position goes through the active coordinate transform and into the
// project's unit. The file is written beside its target and put in place
// only when the whole model was written.

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "exchange/export_names.h"
#include "numerics/point_3d_double.h"
#include "platform/views/v_object.h"

class BasicAffine;
class Cylinder;
class Export3D;
class Line;
class ObjectName;
class ObjectPoint;
class Project;
class SurfaceElement;
class TextFileWriter;
class VObject;

class DXFFileWriter : public VObject {
    VANTREL_CLASS(DXFFileWriter)
  public:
    // The choices of the Export Options dialog the writer uses.
    struct Options {
        int exportPoints = 0, exportLines = 0, exportFaces = 0, exportPointIds = 0;
        int exportSurfaceDraw = 0, exportCylinders = 0, cylinderCentreLines = 0;
        int cylinderFaces = 0, faceEdgesVisible = 1, vertexOrder = 0, polygonMesh = 0;
        int decimalPlaces = 6;
        int plane2D = -1;  // -1 for 3D, else the plane X=0, Y=0 or Z=0
    };

    // No project: for the class record.
    DXFFileWriter();
    DXFFileWriter(Project& project, const std::string& path, Export3D& dialog);
    DXFFileWriter(Project& project, const std::string& path, const Options& options);
    ~DXFFileWriter() override;

    // 1 when the file was written; 0 when the model cannot be exported, and
    // then no file is left. A file that cannot be made throws a file
    // exception; every exception leaves no file.
    int Write();

    // The DXF colour index of a point or feature (255 without a colour).
    int ColourIndex(VObject* item);

  private:
    using Position = Point3DDouble;

    bool PreparePointPositions(bool withExtents, double& textHeight);
    void WriteHeader();
    void WriteLayerTable();
    int WritePoint(ObjectPoint* point);
    int WritePointId(ObjectPoint* point, double textHeight);
    int WriteLine(Line* line);
    int WriteFace(SurfaceElement* face);
    int WriteCylinder(Cylinder* cylinder);
    int WriteCylinderMesh(const std::string& layer, const std::vector<Position>& starts,
                          const std::vector<Position>& ends, const Position axis[2]);
    int WritePolyfaceMesh();
    void WritePointCoordinates(ObjectPoint* point, int index);
    void WriteCoordinates(const Position& position, int index);
    void WriteEntityStart(const char* entity, const std::string& layer, int colour);
    bool HasPosition(ObjectPoint* point) const;
    ObjectName* LayerOf(ObjectName* name);
    const std::string& LayerName(ObjectName* name);

    std::string path;
    Project* project = nullptr;
    Options options;
    std::unordered_map<ObjectPoint*, Position> pointPosns;
    std::unordered_map<ObjectName*, std::string> layerNames;
    ExportNames layerRule{ExportNames::kDxf};
    BasicAffine* transform = nullptr;
    TextFileWriter* file = nullptr;
};

VANTREL_CLASS_RECORD(DXFFileWriter);
