#pragma once

#include <array>
#include <cstdint>
#include <vector>

// What the drawing back-end draws into: a window or bitmap port, or a
// recording of the calls in tests. Colours are red, green, blue.
class RenderDevice {
  public:
    using Colour = std::array<std::uint8_t, 3>;
    struct Point {
        int x;
        int y;
        bool operator==(const Point&) const = default;
    };
    enum class Fill { solid, crossHatched };

    virtual ~RenderDevice() = default;
    // XOR drawing against what is there, else plain copy.
    virtual void SetXor(bool on) = 0;
    virtual void Line(Point from, Point to, Colour colour) = 0;
    // Filled without an outline.
    virtual void Polygon(const std::vector<Point>& points, Fill fill, Colour colour) = 0;
    // The overlays of a view: a polyline with a pen of that width, always
    // copied onto what is there.
    virtual void Polyline(const std::vector<Point>& points, Colour colour, int width) = 0;
    // The size of the window or bitmap drawn into.
    virtual void GetSize(int& width, int& height) const = 0;
};
