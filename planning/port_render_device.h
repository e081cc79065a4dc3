#pragma once

#include "planning/render_device.h"

class RenderViewPoint;
class VPort;
class VWindow;

// Draws the back-end's calls into an open drawing port (a window or a
// bitmap): lines one pixel wide, polygons filled without an outline.
class PortRenderDevice : public RenderDevice {
  public:
    // The size is that of the window or bitmap the port draws into.
    PortRenderDevice(VPort& port, int width, int height)
        : port(port), width(width), height(height) {}

    void SetXor(bool on) override;
    void Line(Point from, Point to, Colour colour) override;
    void Polygon(const std::vector<Point>& points, Fill fill, Colour colour) override;
    void Polyline(const std::vector<Point>& points, Colour colour, int penWidth) override;
    void GetSize(int& w, int& h) const override;

    // Draws a view point over the whole client area of a window through a
    // port of its own; false when no port can be opened on it.
    static bool DrawInWindow(VWindow& window, RenderViewPoint& viewPoint);

  private:
    VPort& port;
    int width;
    int height;
};
