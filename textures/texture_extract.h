#pragma once

// Resamples the part of one photograph that shows a set of faces into a new
// image: an ortho-image of the faces seen straight onto the plane of three
// frame points, or (face mode) the texture of a single face. Each output
// pixel is taken back to a 3D point on a face and projected into the
// photograph with its oriented camera (collinearity, focal length, lens
// distortion); the photograph's pixel there, or a bilinear blend, is copied.
// Pixels that fall on no face or outside the photograph are grey 128.
//
//   TextureExtract te(photo, &features, &framePoints, 0.0, 800, 1, 0);
//   if (te.Extract()) texture = static_cast<Image*>(te.GetResult());

#include "numerics/point_2d_double.h"
#include "numerics/transform.h"

#include <memory>
#include <vector>

class Affine3Point;
class Image;
class ObjectPoint;
class Photograph;
class VOrdCollect;

class TextureExtract : public Transform {
    VANTREL_CLASS(TextureExtract)
  public:
    static constexpr unsigned char kMissGrey = 128;

    // For the class record only.
    TextureExtract();
    // The features are reduced to the usable surface elements by Extract.
    TextureExtract(Photograph* photo, VOrdCollect* features, VOrdCollect* framePoints,
                   double rotationDegrees, int outWidth, int interpolate, int faceMode);
    TextureExtract(const TextureExtract&) = delete;
    TextureExtract& operator=(const TextureExtract&) = delete;
    ~TextureExtract() override;

    // 1 with the texture as the result (the caller takes it over), 0 on failure.
    int Extract();
    // The height the texture of Extract would have, found without the
    // photograph's image; 0 when there would be none.
    int PlannedHeight();
    // In face mode also the texture coordinates of the face's vertices.
    void GetInfo(int& width, int& height, int& facesUsed, int& surfaceCount, int pointIds[3],
                 Point2DDouble texCoords[3]);

    // Output pixel (x column, y row from the top) in, photograph pixel out;
    // 0 when no face covers it.
    virtual int MapToPhoto(float& x, float& y);
    virtual int SetUpFrame();
    // MapToPhoto for every pixel of an output row: the photograph pixels and
    // whether a face covers each.
    virtual void MapRow(int row, float* xs, float* ys, unsigned char* mapped);

  protected:
    // MapRow through the virtual MapToPhoto, for classes that map otherwise.
    void MapRowByPixel(int row, float* xs, float* ys, unsigned char* mapped);

    struct Face {
        double v[3][3];  // vertices in frame coordinates
        double n[3];     // unit normal
        double d;        // n . v[0]
    };

    // Object point (frame or object coordinates) to photograph pixels through
    // the station, camera and distortion taken by TakeStation.
    int ProjectToPhoto(double X, double Y, double Z, float& x, float& y);
    // Station position and rotation, through frameTransform when it is set.
    int TakeStation();
    static int InsideTriangle(double x, double y, const double (*v)[2]);
    // The edges a horizontal line at y crosses, and the least and greatest
    // x of the crossings.
    static int RowCrossings(double y, const double (*v)[2], double& lo, double& hi);
    static int NearTriangle(double x, double y, const double (*v)[2], double radius);

    int lastFace = 0;
    int faceMode = 0;
    std::unique_ptr<Affine3Point> frameTransform;
    long framePointIds[3] = {0, 0, 0};
    int surfaceCount = 0;
    double centreY = 0.0, centreX = 0.0;
    double rotationMatrix[4] = {1.0, 0.0, 0.0, 1.0};
    double stepX = 0.0, stepY = 0.0;
    Point2DDouble maxCorner{0.0, 0.0}, minCorner{0.0, 0.0};
    double border = 5.0;
    int interpolate = 0;
    int outHeight = 0, outWidth = 0;
    double rotationDegrees = 0.0;
    std::vector<Face> faces;
    // Per face, on the output row being mapped: the x span it covers, the
    // columns [begin, end) of that span, and d - ny Y for its height.
    struct Span {
        double lo, hi, zRow;
        bool level;
        int begin, end;
    };
    std::vector<Span> spans;
    // Columns [begin, end) of the row on one face (-1: none).
    struct Run {
        int begin, end, face;
    };
    std::vector<Run> runs;
    int faceCount = 0;
    VOrdCollect* framePoints = nullptr;
    VOrdCollect* features = nullptr;
    double stationRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double focalLength = 0.0;
    double k1 = 0.0, k2 = 0.0, p1 = 0.0, p2 = 0.0;
    Photograph* photograph = nullptr;
    double stationZ = 0.0, stationY = 0.0, stationX = 0.0;
    // Photo millimetres to image pixels: x = a px + b py + c, y = d px + e py + f.
    double photoToImage[6] = {1, 0, 0, 0, 1, 0};
    int photoToImageValid = 0;

  private:
    // The focal length, lens distortion and photo-to-image conversion, from
    // the collinearity numerators g, h and denominator k to photograph
    // pixels; false in the camera's plane.
    struct LensModel {
        double focalLength, k1, k2, p1, p2, toImage[6];
        bool ToPixels(double g, double h, double k, float& x, float& y) const;
        // ToPixels of (g, h, k) = at + slope X at X = x0 + c dx for the
        // columns c in [begin, end).
        void ToPixelsAlong(const double at[3], const double slope[3], double x0, double dx,
                           int begin, int end, float* xs, float* ys, unsigned char* seen) const;
    };
    LensModel Lens() const;
    int SetUpFaceFrame();
    // The usable faces and the frame of the texture, its size among them.
    int Prepare();
    // Face records of the kept surface elements, with the bounds of their
    // vertices; the number built.
    int BuildFaces(double& minX, double& minY, double& maxX, double& maxY);
    int FindFace(double x, double y);
    // The photograph pixel of a point given relative to the station; false
    // when it lies in the camera's plane or the photograph has no pixel
    // conversion (x and y are then left as they are or meaningless).
    int ProjectDifference(double DX, double DY, double DZ, float& x, float& y) const;
    int MapPoint(float& x, float& y);
    void RotateAboutCentre(double& x, double& y) const;
    int Resample(Image* source, Image* target);
    // The frame transform on the three points; 0 when it cannot be computed.
    int MakeFrame(ObjectPoint* a, ObjectPoint* b, ObjectPoint* c);
};

VANTREL_CLASS_RECORD(TextureExtract);
