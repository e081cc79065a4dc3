#pragma once

#include <vector>

#include "planning/render_device.h"

// Keeps every call of the drawing back-end, for tests.
class RecordingRenderDevice : public RenderDevice {
  public:
    struct Call {
        enum Kind { line, polygon } kind;
        std::vector<Point> points;
        Fill fill;
        Colour colour;
        bool xorOn;
    };

    void SetXor(bool on) override { xorOn = on; }
    void Line(Point from, Point to, Colour colour) override {
        calls.push_back({Call::line, {from, to}, Fill::solid, colour, xorOn});
    }
    void Polygon(const std::vector<Point>& points, Fill fill, Colour colour) override {
        calls.push_back({Call::polygon, points, fill, colour, xorOn});
    }

    std::vector<Call> calls;
    bool xorOn = false;
};
