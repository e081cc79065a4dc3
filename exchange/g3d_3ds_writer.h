#pragma once

// The 3D Studio writer: surface elements and tessellated cylinders as
// meshes, one or more per object, with one material record per material
// definition, in inches. The file is built in memory and written at the
// end. A mesh holds at most 256 material groups and 65535 vertices and
// faces; an object beyond that continues in further meshes.

#include <memory>
#include <set>
#include <string>

#include "exchange/g3d_file_writer.h"

class StudioFile;

class G3D3DSWriter : public G3DFileWriter {
  public:
    G3D3DSWriter(Project* project, int useTransform, double textureQuality, const std::string& path,
                 int showPoints, int showLines, int showSels, int showCylstess, int showCyllines,
                 int showCylsolid, int showSurfaceDraw, int showTextures, int perspective,
                 int textureFormatCode);
    ~G3D3DSWriter() override;

    // Turns a toolkit result other than success into its exception: a
    // memory exception, a file exception, or message 749 and a
    // not-supported exception.
    static void Check3dsToolkitError(int result, const char* sourceFile, int line);

  protected:
    void ConvertUnits(Point3DDouble& point) override;
    void BeginFile() override;
    // Meshes only: neither points nor lines.
    int CarriedKinds() const override { return 0; }
    void WritePoint(const Point3DDouble&, const std::string&) override {}
    void WriteLineSegment(int, int) override {}
    void BeginLineSet(const std::string&, const PointList&) override {}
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
    // The 8.3 form the format's readers rely on: the model's name cut to
    // leave room for the photograph's number, unique within the export.
    std::string TextureFilePath(int number) override;

  private:
    struct MeshState;
    void StartMesh(ObjectName* objectName, bool continued);
    void PutMesh();
    // Starts a further mesh of the object when `vertices` and `faces` more
    // would not fit into the current one.
    void MakeRoom(int vertices, int faces);
    int AddVertex(const Point3DDouble& p, float u, float v);

    std::set<std::string> textureNames;  // lower case, as 8.3 readers compare
    std::unique_ptr<StudioFile> db3ds;
    std::unique_ptr<MeshState> curmesh3ds;
    ObjectName* currentObject = nullptr;
    std::string currentMaterial;
    int faceCount = 0;
};
