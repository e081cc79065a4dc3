#pragma once

// The photo-coloured VRML 1.0 export: every face is written with a texture
// cut from the first photograph of a user-given order that sees it, or with
// a colour measured on that photograph; lines and points come with them.
// Positions are in metres in the frame of the active scale/rotation. The
// file and its textures are written beside their targets and put in place
// only when the file is complete, so a quit or failed export leaves none.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "numerics/point_3d_double.h"
#include "platform/views/v_object.h"

class ExportFileSet;
class ExportVRML;
class ObjectPoint;
class Photograph;
class Project;
class SurfaceElement;
class TextFileWriter;
class TexturedFacePhoto;
class VOrdCollect;

class VRMLFileWriter : public VObject {
    VANTREL_CLASS(VRMLFileWriter)
  public:
    // The choices of the options dialog.
    struct Options {
        int exportPoints = 0, exportLines = 0, exportFaces = 1, vertexOrder = 1;
        double textureQuality = 0.5;
        std::string photoOrderText;
        int selectedFacesMode = 2, otherFacesMode = 2;
    };

    // No project: for the class record.
    VRMLFileWriter();
    // selected: the features selected in the photograph windows, or null.
    VRMLFileWriter(Project& project, const std::string& path, ExportVRML& dialog,
                   VOrdCollect* selected);
    VRMLFileWriter(Project& project, const std::string& path, const Options& options,
                   VOrdCollect* selected);
    ~VRMLFileWriter() override;

    // 1 when the whole file was written; 0 when the points cannot be placed
    // (no file is made) or when the faces or lines asked for gave none (the
    // file is written all the same). A file that cannot be made throws a
    // file exception; every exception leaves no file.
    int Write();

    // The texture file name of the k-th face (from 1): the first four
    // characters of the file's name, upper-cased, and k in four digits.
    std::string TextureFileName(int k);

    static void RgbToHls(double r, double g, double b, double& h, double& l, double& s);
    static void HlsToRgb(double h, double l, double s, double& r, double& g, double& b);

  private:
    struct PointRecord {
        long index;
        Point3DDouble position;
    };

    bool PreparePointPositions();
    void PrintLine(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    void WriteHeader();
    void WriteCoordinates();
    int WriteFaces();
    int WriteLines();
    void ReadPhotoOrder();
    std::unique_ptr<TexturedFacePhoto> MakeFacePhoto(SurfaceElement* face);
    int WriteFace(TexturedFacePhoto& record, double average, int k);
    int WriteTexturedFace(TexturedFacePhoto& record, int k, double size);
    int WriteColouredFace(TexturedFacePhoto& record, int k);
    void WriteFaceIndexes(SurfaceElement* face, int withTexture);
    // False when the face's image triangle holds no pixel.
    bool SampleFaceColour(TexturedFacePhoto& record, int average, double& r, double& g, double& b);
    const PointRecord* RecordOf(ObjectPoint* point) const;

    Project* project = nullptr;
    std::string path;
    Options options;
    VOrdCollect* selectedFeatures = nullptr;
    std::unique_ptr<std::vector<Photograph*>> photoOrder;
    std::unique_ptr<std::string> textureBaseName;
    std::unordered_map<ObjectPoint*, PointRecord> pointRecords;
    TextFileWriter* file = nullptr;
    ExportFileSet* files = nullptr;
    int indent = 0;
    std::unique_ptr<int[]> histogramCounts;
    std::unique_ptr<float[]> histogramLightness;
    int histogramMax = 0;
    int histogramPeak = 0;
};

VANTREL_CLASS_RECORD(VRMLFileWriter);
