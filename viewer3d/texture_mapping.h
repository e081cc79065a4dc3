#pragma once

// Turns a pixel position on a photograph into coordinates of its texture
// image, 0 to 1 across the image, v growing downwards. The exports' texture
// images are crops of the photographs around the faces they texture.

#include <algorithm>
#include <cmath>

#include "numerics/extents.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_3d_double.h"

class TextureMapping {
  public:
    Point2DDouble origin;
    Point2DDouble scale;

    Point2DDouble Map(const Point2DDouble& pixel) const {
        return Point2DDouble((pixel.x() - origin.x()) * scale.x(),
                             (pixel.y() - origin.y()) * scale.y());
    }

    // A rectangle of the photograph scaled by the texture quality.
    struct Crop {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // The part of a photograph that its textured faces need: the box of
    // their corners (photograph pixels) scaled by quality and rounded,
    // widened by border pixels and held to the scaled image of width by
    // height. False when none of it lies on the image.
    static bool CropOf(const Extents& corners, double quality, double border, int width, int height,
                       Crop& out) {
        Point3DDouble topLeft, bottomRight;
        if (!corners.GetExtents(&topLeft, &bottomRight)) return false;
        auto round = [quality](double v) { return std::floor(v * quality + 0.5); };
        double tlx = round(topLeft.x()), tly = round(topLeft.y());
        double brx = round(bottomRight.x()), bry = round(bottomRight.y());
        tlx = tlx >= border ? tlx - border : 0;
        tly = tly >= border ? tly - border : 0;
        brx = width > brx + border ? brx + border : width - 1;
        bry = height > bry + border ? bry + border : height - 1;
        // Projections beyond the image leave the box on it, or empty.
        tlx = std::max(0.0, tlx);
        tly = std::max(0.0, tly);
        brx = std::min(brx, width - 1.0);
        bry = std::min(bry, height - 1.0);
        if (!(brx - tlx + 1 >= 1 && bry - tly + 1 >= 1)) return false;
        out.x = static_cast<int>(tlx);
        out.y = static_cast<int>(tly);
        out.width = static_cast<int>(brx - tlx + 1);
        out.height = static_cast<int>(bry - tly + 1);
        return true;
    }

    // The mapping of a crop written at the top left of a texture image of
    // textureWidth by textureHeight pixels.
    static TextureMapping OfCrop(const Crop& crop, double quality, int textureWidth,
                                 int textureHeight) {
        TextureMapping m;
        m.origin = Point2DDouble(crop.x / quality, crop.y / quality);
        m.scale = Point2DDouble(quality / textureWidth, quality / textureHeight);
        return m;
    }
};
