#pragma once

#include "planning/render_device.h"

class VPort;

// Draws the back-end's calls into an open drawing port (a window or a
// bitmap): lines one pixel wide, polygons filled without an outline.
class PortRenderDevice : public RenderDevice {
  public:
    explicit PortRenderDevice(VPort& port) : port(port) {}

    void SetXor(bool on) override;
    void Line(Point from, Point to, Colour colour) override;
    void Polygon(const std::vector<Point>& points, Fill fill, Colour colour) override;

  private:
    VPort& port;
};
