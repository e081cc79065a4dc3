#pragma once

// A pixel rectangle: left and top inclusive, right and bottom exclusive.
struct VRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    VRect() = default;
    VRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    static VRect fromSize(int x, int y, int w, int h) { return VRect(x, y, x + w, y + h); }

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const VRect&) const = default;
};

// The library's name for it.
using VRectangle = VRect;

// A point in pixels.
struct VPixel {
    int x = 0;
    int y = 0;
};
