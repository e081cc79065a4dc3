#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3drm/d3drm_types.h"
#include "platform/views/v_object.h"
#include "viewer3d/scene_dictionary.h"
#include "viewer3d/scene_feature_assoc.h"
#include "viewer3d/scene_point_assoc.h"
#include "viewer3d/texture_mapping.h"

class BasicAffine;
class CameraStation;
class Colour;
class Extents;
class Feature;
class IDirect3DRM;
class IDirect3DRMFrame;
class IDirect3DRMMesh;
class IDirect3DRMMeshBuilder;
class Material;
class ObjectPoint;
class Point3DDouble;
class Project;

// Turns the project into a retained 3D scene and keeps that scene in step
// with it: one cube per object point, one visual per line, surface element
// and cylinder, one symbol per camera station, the materials of the
// project's materials. The project viewer and the DirectX export each own
// one.
class XSceneMaker : public VObject {
  public:
    static constexpr const char* kSection = "ProjectViewer(3D_Viewer)";
    static constexpr const char* kExportSection = "Export3D";
    static constexpr const char* kPointSizeKey = "PointSizePercent(0.01-100.0)";
    static constexpr const char* kLineSizeKey = "LineSizePercent(0.01-100.0)";
    static constexpr const char* kStationSizeKey = "StationSizePercent(0.01-150.0)";
    static constexpr const char* kPointNormalKey = "PointMeshNormalType(average/faceted)";
    static constexpr const char* kSymbolFile = "camera.x";

    XSceneMaker();
    explicit XSceneMaker(Project* project);
    XSceneMaker(const XSceneMaker&) = delete;
    XSceneMaker& operator=(const XSceneMaker&) = delete;
    ~XSceneMaker() override;

    void Init();
    void ReadSizeSettings();
    // A symbol size in scene units: 0 point, 1 line, 2 camera station.
    double GetSize(int kind) const;
    static double ShininessPower(double shininess);

    // The whole project into the empty frame. Running out of memory leaves
    // a viewer's scene as far as it got; an export's build fails.
    void BuildScene(IDirect3DRMFrame* scene);
    // Builds the export's scene and writes it as a text DirectX mesh file
    // with normals, texture coordinates, materials and texture names.
    // Failures throw; the caller writes to a temporary file.
    void SaveDirectX(const std::string& path);
    void AddPoint(ObjectPoint* op, IDirect3DRMFrame* frame);
    void AddStation(CameraStation* station, IDirect3DRMFrame* frame);
    void AddFeature(Feature* feat, IDirect3DRMFrame* frame);
    // Detaches the point's features first, then takes the point out.
    void RemovePoint(ObjectPoint* op, IDirect3DRMFrame* frame);
    void RemoveFeature(Feature* feat, IDirect3DRMFrame* frame);
    // Takes the station's symbol out; the station is used as a key only.
    void RemoveStation(CameraStation* station, IDirect3DRMFrame* frame);
    // Recomputes the point's smooth normal over its smooth surface elements
    // (leaving out the one given) and rebuilds the others when it changed.
    void UpdatePointNormal(ScenePointAssoc* opa, IDirect3DRMFrame* frame, Feature* except);

    // The viewer's texture image of the photograph (the whole photograph,
    // power-of-two sides within "MaxTexture(KB)"), made beside it or in the
    // temporary folder unless a sound one is there, and the photograph's
    // pixel-to-texture factors set. made (when given) says whether a new
    // image was written. Failures throw.
    std::string GetTexturePath(Photograph* photo, int* made);
    static std::string TextureFileOf(const Photograph* photo);
    // Where the texture goes when the photograph's folder takes no file.
    static std::string TempTextureFileOf(const Photograph* photo);
    // The export's texture image of the photograph: the crop of the
    // photograph scaled by quality around the corners given (photograph
    // pixels), at the top left of a power-of-two binary PPM beside the
    // export, and its mapping stored. Empty when no part of it lies on the
    // image. Failures throw.
    // writtenTo (when given) receives the file written, which exportFileFor
    // may have chosen.
    std::string WriteExportTexture(Photograph* photo, const std::string& exportPath,
                                   const Extents& extents, double quality,
                                   std::string* writtenTo = nullptr);
    // The name of an export's texture image: the model file's whole stem
    // and the photograph's number, so that two exports into one folder
    // keep their own.
    static std::string ExportTexturePath(const std::string& modelPath, int number,
                                         const std::string& extension);

    // The file of the station symbol: the working folder's, else the one
    // installed with the program; empty when there is none.
    static std::string SymbolFile();

    // The affine of the project, or null when it has none or it is not valid.
    void RefreshAffine();

    IDirect3DRM* lpD3DRM = nullptr;
    Project* project = nullptr;
    int useAffine = 0;
    BasicAffine* affine = nullptr;
    int export_ = 1;
    double textureQuality = 1.0;
    std::string exportPath;
    int showPoints = 1;
    int showLines = 1;
    int showSurfaces = 0;
    int showCylinders = 0;
    int cylindersAsLines = 0;
    int showCurves = 0;
    int showStations = 0;
    int showTextures = 0;
    double modelSize = 5.0;
    ObjectDictionary<ObjectPoint, ScenePointAssoc> points;
    D3DFrameDictionary cameras;
    ObjectDictionary<Feature, SceneFeatureAssoc> features;
    D3DMaterialDictionary materials;
    D3DTextureDictionary textures;
    ObjectDictionary<Photograph, TextureMapping> pixelToTexturesNormalizedSpace;
    // Where the export writes a texture image: given its path, the file to
    // write it to (the exporter's temporary one), empty to write none;
    // unset, the path itself.
    std::function<std::string(const std::string& target)> exportFileFor;
    double sizeScale = 1.0;
    double pointSizeDivisor = 200.0;
    double lineSizeDivisor = 200.0;
    double stationSizeDivisor = 10.0;
    // A viewer's own point and line sizes (percent) in place of the
    // settings; 0 takes the settings.
    double ownPointPercent = 0.0;
    double ownLinePercent = 0.0;

  private:
    // The photo-textured faces of a build by photograph, then by material.
    using PhotoGroups =
        ObjectDictionary<Photograph, ObjectDictionary<Material, std::vector<Feature*>>>;
    void Build(IDirect3DRMFrame* scene);
    // Writes and loads the export's texture of each photograph of the
    // groups, before any face is added.
    void LoadExportTextures(const PhotoGroups& groups);
    static bool AverageNormalsSetting();
    // The model position in scene coordinates; false (with one warning per
    // build) when the transform cannot convert it.
    bool ToScene(Point3DDouble& p);
    IDirect3DRMMaterial* MaterialFor(Material* mat, double shininess, const Colour& specular,
                                     const Colour& emissive);
    void ApplyMaterial(IDirect3DRMMesh* mesh, long group, Material* mat, Feature* feat);
    // Deletes the visual from the frame and releases it; nothing remains.
    static void DropVisual(IDirect3DRMMesh*& mesh, IDirect3DRMFrame* frame);
    long BuildTube(Feature* feat, SceneFeatureAssoc* fa, IDirect3DRMFrame* frame, bool& built);
    long BuildFace(Feature* feat, SceneFeatureAssoc* fa, IDirect3DRMFrame* frame, bool& built);
    void UpdateAssociations(Feature* feat, SceneFeatureAssoc* fa, IDirect3DRMFrame* frame);
    static bool IsSmooth(Feature* feat);

    int warnedAffine = 0;
    int warnedSymbol = 0;
    int inNormalUpdate = 0;
    int building = 0;
    bool buildAverageNormals = false;
    double buildShininessFactor = 500.0;
    int buildLineSides = 6;
    int buildCylinderSides = 20;
    IDirect3DRMMeshBuilder* buildSymbol = nullptr;
    // The colour and material the build gave the last cube, by the model's
    // material.
    struct CubeLook {
        Material* mat = nullptr;
        D3DCOLOR colour = 0;
        IDirect3DRMMaterial* material = nullptr;
    } buildCubeLook;
    // The cubes of the last scene that nothing but their records held: a
    // build fills them again instead of freeing them and making new ones.
    // Whatever a build leaves over is released when it ends.
    std::vector<IDirect3DRMMesh*> spareCubes;
    std::size_t nextSpare = 0;
    void KeepSpareCubes();
    IDirect3DRMMesh* TakeSpareCube(unsigned vertexCount);
    void ReleaseSpareCubes();
};
