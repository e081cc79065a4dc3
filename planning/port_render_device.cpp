/*
 * Translates the renderer's lines, polygons and polylines into pen, brush and raster settings on a
 * port the caller has opened. The drawing calls set what they need and put the null pen or brush
 * back afterwards, so one shape's settings do not leak into the next.
 */
#include "planning/port_render_device.h"

#include "planning/render_view_point.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/gui/v_window.h"

namespace {

VColor ToColor(const RenderDevice::Colour& c) {
    return VColor(c[0], c[1], c[2]);
}

std::vector<VPixel> ToPixels(const std::vector<RenderDevice::Point>& points) {
    std::vector<VPixel> pixels;
    pixels.reserve(points.size());
    for (const RenderDevice::Point& p : points) pixels.push_back(VPixel{p.x, p.y});
    return pixels;
}

}  // namespace

// The mode stays on the port for later lines and polygons; Polyline overrides it while it draws.
void PortRenderDevice::SetXor(bool on) {
    port.setRop(on ? VPort::xorPen : VPort::copy);
}

void PortRenderDevice::Line(Point from, Point to, Colour colour) {
    port.setPen(VPen(ToColor(colour)));
    port.line(from.x, from.y, to.x, to.y);
    port.setPen(VPen::null());
}

void PortRenderDevice::Polygon(const std::vector<Point>& points, Fill fill, Colour colour) {
    const std::vector<VPixel> pixels = ToPixels(points);
    // With a null pen the polygon gets no outline, only the brush's fill.
    port.setPen(VPen::null());
    port.setBrush(VBrush(ToColor(colour),
                         fill == Fill::crossHatched ? VBrush::diagonalCross : VBrush::solid));
    port.polygon(pixels);
    port.setBrush(VBrush::null());
}

void PortRenderDevice::Polyline(const std::vector<Point>& points, Colour colour, int penWidth) {
    const std::vector<VPixel> pixels = ToPixels(points);
    // Polylines are drawn in copy mode even while xor is on, so the caller's mode is saved here
    // and restored at the end.
    const VPort::Rop saved = port.rop();
    port.setRop(VPort::copy);
    port.setPen(VPen(ToColor(colour), penWidth));
    port.polyline(pixels);
    port.setPen(VPen::null());
    port.setRop(saved);
}

void PortRenderDevice::GetSize(int& w, int& h) const {
    w = width;
    h = height;
}

bool PortRenderDevice::DrawInWindow(VWindow& window, RenderViewPoint& viewPoint) {
    VPort port(&window);
    if (!port.open()) return false;
    int w = 0, h = 0;
    window.getClientSize(w, h);
    // The device only refers to the port, which is declared earlier and so outlives it.
    PortRenderDevice device(port, w, h);
    viewPoint.Draw(device);
    return true;
}
