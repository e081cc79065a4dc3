#pragma once

// Turns a pixel position on a photograph into coordinates of its texture
// image, 0 to 1 across the image, v growing downwards.

#include "numerics/point_2d_double.h"

class TextureMapping {
  public:
    Point2DDouble origin;
    Point2DDouble scale;

    Point2DDouble Map(const Point2DDouble& pixel) const {
        return Point2DDouble((pixel.x() - origin.x()) * scale.x(),
                             (pixel.y() - origin.y()) * scale.y());
    }
};
