#pragma once

// A corrected copy of one photograph, of its own size, for texturing faces
// linearly: each pixel in (or near) the image triangle of a face textured
// from this photograph is carried linearly onto the 3D face and replaced by
// the photograph's pixel where that 3D point is seen. Pixels outside every
// face are grey 128.

#include "textures/texture_extract.h"

#include <vector>

class Project;

class PerspectiveCorrect : public TextureExtract {
    VANTREL_CLASS(PerspectiveCorrect)
  public:
    // For the class record only.
    PerspectiveCorrect();
    PerspectiveCorrect(Project* project, Photograph* photo, VOrdCollect* features, int interpolate);
    ~PerspectiveCorrect() override;

    // Pixel of the corrected image in, pixel of the photograph out.
    int MapToPhoto(float& x, float& y) override;
    int SetUpFrame() override;
    void MapRow(int row, float* xs, float* ys, unsigned char* mapped) override {
        MapRowByPixel(row, xs, ys, mapped);
    }

  private:
    struct FaceMap {
        double minY, maxY, minX, maxX;  // image bounds, widened by the border
        double ua, va;                  // first corner in the image
        double du1, dv1, du2, dv2;      // image edges to the second and third corner
        double det;
        int level;           // the second corner level with the first
        double image[3][2];  // the corners in the image
        double origin[3];    // first corner in 3D
        double edge1[3], edge2[3];
    };

    // False when a corner has no image position or 3D position, or the
    // image triangle is degenerate.
    bool MakeFaceMap(VObject* face, FaceMap& map);
    bool Contains(const FaceMap& map, double x, double y) const;
    bool Near(const FaceMap& map, double x, double y) const;

    Project* project = nullptr;
    int lastFaceMap = 0;
    int faceMapCount = 0;
    std::vector<FaceMap> faceMaps;
};

VANTREL_CLASS_RECORD(PerspectiveCorrect);
