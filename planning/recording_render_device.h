/*
 * Appends a record for each line, polygon and polyline, in the order drawn, so that a test can
 * check the output of the back-end without a window.
 */
#pragma once

#include <vector>

#include "planning/render_device.h"

// Keeps every call of the drawing back-end, for tests.
class RecordingRenderDevice : public RenderDevice {
  public:
    struct Call {
        enum Kind { line, polygon, polyline } kind;
        std::vector<Point> points;
        Fill fill;
        Colour colour;
        // Copied from the device at the time of the call, so a later SetXor leaves earlier records
        // as they are.
        bool xorOn;
        int width = 1;
    };

    RecordingRenderDevice() = default;
    RecordingRenderDevice(int width, int height) : width(width), height(height) {}

    void SetXor(bool on) override { xorOn = on; }
    void Line(Point from, Point to, Colour colour) override {
        calls.push_back({Call::line, {from, to}, Fill::solid, colour, xorOn});
    }
    void Polygon(const std::vector<Point>& points, Fill fill, Colour colour) override {
        calls.push_back({Call::polygon, points, fill, colour, xorOn});
    }
    void Polyline(const std::vector<Point>& points, Colour colour, int penWidth) override {
        // Overlays are plain copies, so false is recorded whatever SetXor last said.
        calls.push_back({Call::polyline, points, Fill::solid, colour, false, penWidth});
    }
    void GetSize(int& w, int& h) const override {
        w = width;
        h = height;
    }

    // Grows until a test clears it.
    std::vector<Call> calls;
    bool xorOn = false;
    int width = 800;
    int height = 600;
};
