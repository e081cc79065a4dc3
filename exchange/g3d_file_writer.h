#pragma once

// The base of the model-file writers of the Export Model command. It decides
// what is exported and in which order: points, cylinders, line groups by
// material, texture images per photograph, then the faces and tessellated
// cylinders grouped by object name and material. Every coordinate leaves
// the model through the project's active transform and the format's unit.
// Each format implements the format operations and so writes its bytes.
//
// The files of an export are written beside their targets and put in place
// only when Write has succeeded; an exception leaves none behind.

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "exchange/export_file_set.h"
#include "viewer3d/scene_dictionary.h"
#include "exchange/material_set.h"
#include "exchange/point_index.h"
#include "viewer3d/texture_mapping.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_3d_double.h"

class BasicAffine;
class Cylinder;
class Extents;
class Feature;
class Line;
class Material;
class ObjectName;
class ObjectPoint;
class Photograph;
class Point3DRandom;
class Project;
class SurfaceElement;
class TextFileWriter;

using PointList = std::vector<Point3DDouble>;
using MaterialGroups = ObjectDictionary<Material, MaterialSet>;
using ObjectGroups = ObjectDictionary<ObjectName, MaterialGroups>;
using ObjectPoints = ObjectDictionary<ObjectName, PointIndex>;

class G3DFileWriter {
  public:
    G3DFileWriter(Project* project, int useTransform, double textureQuality,
                  const std::string& path, int showPoints, int showLines, int showSels,
                  int showCylstess, int showCyllines, int showCylsolid, int showSurfaceDraw,
                  int showTextures, int perspective, int textureFormatCode);
    G3DFileWriter(const G3DFileWriter&) = delete;
    G3DFileWriter& operator=(const G3DFileWriter&) = delete;
    // Closes what is still open and removes the files of an unfinished export.
    virtual ~G3DFileWriter();

    // The whole export. Failures are exceptions: a file exception of a
    // format or an image, a memory exception, the user's quit.
    void Write();

    // What a format holds besides faces; an entity of a kind it cannot hold
    // is left out.
    enum Kind { kPointKind = 1, kLineKind = 2, kSolidKind = 4 };

    // After Write: true when the model would hold nothing (nothing was put
    // in place then), and the kinds of the entities chosen that the format
    // left out; the files put in place, the model file first; the names of
    // the texture images that could not be written.
    bool IsEmpty() const { return empty; }
    int LeftOutKinds() const { return leftOut; }
    const std::vector<std::string>& WrittenFiles() const { return files.Committed(); }
    const std::vector<std::string>& FailedTextures() const { return failedTextures; }

    // The name of the texture image of photograph `number` beside the model
    // file: the model's name without its last extension, the number and the
    // extension of the format code.
    static std::string TexturePath(const std::string& modelPath, int number, int formatCode);
    static const char* TextureExtension(int formatCode);
    // The image library's save quality of the format code.
    static int TextureSaveOption(int formatCode);
    // "CylinderMeshNumFaces" made a facet count.
    static int FacetsOf(int setting);
    // The file-name part of a path.
    static std::string FileNamePart(const std::string& path);

  protected:
    // The format operations, in the order of their slots.
    virtual void ConvertUnits(Point3DDouble& point);
    virtual void BeginFile() = 0;
    virtual void WritePoint(const Point3DDouble& point, const std::string& materialName) = 0;
    virtual void WriteLineSegment(int first, int second) = 0;
    virtual void BeginLineSet(const std::string& materialName, const PointList& points) = 0;
    virtual void EndLineSet() = 0;
    virtual void WriteFace(SurfaceElement* element, ObjectName* objectName,
                           const Point3DDouble corners[3], int textured,
                           const Point2DDouble textureCoordinates[3], int forward) = 0;
    virtual void WriteCylinder(int asLine, int asTessellation, int asSolid, int n,
                               const PointList& starts, const PointList& ends,
                               const Point3DDouble axis[2], double radius, ObjectName* objectName,
                               const std::string& materialName) = 0;
    virtual void WriteObjects(int count, ObjectGroups& objectGroups,
                              ObjectPoints& objectPoints) = 0;
    // Defines the material under `name`, which the format may change.
    virtual void WriteMaterial(Material* material, std::string& name, const char* textureFileName,
                               int photoNumber) = 0;
    virtual void EndFile() = 0;
    virtual double ScaleShininess(double shininess) = 0;
    // Whether WriteFace reads the corners' positions; a writer that refers
    // to vertices written before needs none found again.
    virtual bool WritesCornerPositions() const { return true; }
    // The kinds the format holds.
    virtual int CarriedKinds() const { return kPointKind | kLineKind; }
    // Where the texture image of photograph `number` goes (TexturePath).
    virtual std::string TextureFilePath(int number);

    // Services of the base.
    // The name the material is defined under (defined now when new).
    std::string MaterialName(Material* material, std::string* textureFileName, int* alreadyDefined,
                             Photograph* hint);
    std::string MaterialName(Material* material, Photograph* hint = nullptr) {
        return MaterialName(material, nullptr, nullptr, hint);
    }
    void ExportFace(SurfaceElement* element, Photograph* photo, int textured);
    // The forms of a cylinder to write now. Centre lines and full
    // cylinders are written by the cylinder pass, tessellations by the
    // object groups, so each form is written once.
    enum CylinderForm { kCentreLine = 1, kTessellation = 2, kSolid = 4 };
    void ExportCylinder(Cylinder* cylinder, int forms = kTessellation);
    // The position of an object point in the user frame and the format's
    // unit; false when it has none or it cannot be converted.
    bool ExportPosition(ObjectPoint* point, Point3DDouble& out);
    // An entity of the kind goes into the model, or is left out.
    void Carry(int kind);
    // Adds to the kinds left out those of the project's entities that the
    // format cannot hold.
    void NoteWhatCannotBeHeld();
    // The texture coordinates (u, v) of the point's pixel position on the
    // photograph; false without a mapping or a position.
    bool TextureCoordinates(ObjectPoint* point, Photograph* photo, Point2DDouble& out);
    const TextureMapping* MappingOf(const Photograph* photo) const;
    // The photograph that shows the face best (none when none shows it),
    // found once per face and export.
    Photograph* BestPhotoOf(Feature* face);
    // The textured faces of the photograph's group can all be mapped.
    bool CanTexture(Feature* feature, Photograph* photo);
    // A text file of the export at the target path; the first opened is
    // the model file.
    TextFileWriter& OpenTextFile(const std::string& target);
    // The temporary path a binary model file is written to; it is put in
    // place of the target when the export succeeds.
    std::string CreateOutputFile(const std::string& target) { return files.Create(target); }

    Project* project;
    int useTransform;
    double textureQuality;
    std::string path;
    int showPoints;
    int showLines;
    int showSels;
    int showCylstess;
    int showCyllines;
    int showCylsolid;
    int showSurfaceDraw;
    int showTextures;
    int perspective;
    int textureFormatCode;

    BasicAffine* affine = nullptr;
    int cylinderFacets = 25;
    int objUniqueIndex = 1;
    int matUniqueIndex = 1;
    int vertexCount = 1;
    int texVertexCount = 1;
    int smoothGroup = 1;
    int objBaseVertex = 0;
    const PointIndex* curOps = nullptr;
    int shareVertices = 0;
    TextFileWriter* mainFile = nullptr;

  private:
    bool IsUsable(Feature* feature);
    void ExportPoint(ObjectPoint* point);
    void ExportLineGroup(const std::string& name, const std::vector<Line*>& lines);
    std::string ExtractTexture(Photograph* photo, const Extents& extents, double quality);
    void WriteSteps();

    ExportFileSet files;
    std::vector<std::unique_ptr<TextFileWriter>> openFiles;
    std::unordered_map<const Material*, std::string> plainMaterials;
    std::map<std::pair<const Material*, const Photograph*>, std::string> texturedMaterials;
    std::unordered_map<const Photograph*, std::string> textures;
    std::unordered_map<const Photograph*, TextureMapping> pixelToTexturesNormalizedSpace;
    std::unordered_map<const Feature*, Photograph*> bestPhotos;
    // Positions are read into one object: a point of random variables
    // costs an allocation.
    std::unique_ptr<Point3DRandom> scratch;
    std::vector<std::string> failedTextures;
    bool empty = false;
    bool carried = false;  // something went into the model
    int leftOut = 0;       // kinds the format could not hold
};
