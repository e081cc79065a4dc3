/*
 * Turns the kernel's polygons into device calls and runs whole passes over an object list to draw,
 * pick or measure. A pass goes through renderBackEndDraw, which stores the device and offset in
 * the one shared state and starts the kernel; the kernel then calls back into renderBackEndPolygon
 * for the polygons it finds visible. That function extends the bounds or chooses a marker, a line,
 * an outline or a fill. With no device the drawing calls do nothing, which lets picking and
 * measuring run without output.
 */
#include "planning/render_back_end.h"

#include <algorithm>
#include <vector>

#include "planning/render_device.h"
#include "services/assertion.h"

namespace {

using Colour = std::array<std::uint8_t, 3>;

// Some colours fill two slots, so a search from the front gives the lower one: {255, 0, 0} is in
// slots 7 and 13 and is found at 7.
constexpr std::array<Colour, 16> kPalette = {{
    {0, 0, 0},
    {255, 255, 0},
    {110, 110, 110},
    {110, 110, 110},
    {0, 0, 255},
    {0, 255, 0},
    {0, 255, 255},
    {255, 0, 0},
    {255, 0, 255},
    {255, 255, 0},
    {0, 0, 255},
    {0, 255, 0},
    {0, 255, 255},
    {255, 0, 0},
    {255, 0, 255},
    {255, 255, 255},
}};

struct BackEndState {
    RenderDevice* device = nullptr;
    int dx = 0;
    int dy = 0;
    bool pointsAsSquares = false;
    bool xorDrawing = false;
    bool outlineOnly = false;
    bool measuring = false;
    int outlineColour = 0;
    // Where the next renderBackEndLineTo starts. Kept without dx and dy, because renderBackEndLine
    // adds them.
    RenderDevice::Point pen{0, 0};
    // Makes the next measured point replace the old bounds instead of extending them.
    bool firstPoint = false;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    int highlightColour = 4;
    int colourCount = 255;
    // Grows with the polygon: a fixed buffer would overflow on large ones.
    std::vector<RenderDevice::Point> translated;
};

BackEndState& State() {
    static BackEndState state;
    return state;
}

void ExtendBounds(int count, const std::int32_t* points) {
    BackEndState& s = State();
    for (int i = 0; i < count; ++i) {
        const int x = points[2 * i];
        const int y = points[2 * i + 1];
        if (s.firstPoint) {
            s.minX = s.maxX = x;
            s.minY = s.maxY = y;
            s.firstPoint = false;
        }
        s.minX = std::min(s.minX, x);
        s.maxX = std::max(s.maxX, x);
        s.minY = std::min(s.minY, y);
        s.maxY = std::max(s.maxY, y);
    }
}

// Draws as many lines as there are points: one to each point after the first, then one back to the
// start. Needs at least one point.
void Outline(int count, const std::int32_t* points, std::uint32_t word) {
    BackEndState& s = State();
    s.pen = {points[0], points[1]};
    for (int i = 1; i < count; ++i) renderBackEndLineTo(points[2 * i], points[2 * i + 1], word);
    renderBackEndLineTo(points[0], points[1], word);
}

}  // namespace

void renderBackEndPolygon(int count, const std::int32_t* points, std::uint32_t word) {
    BackEndState& s = State();
    if (count < 1 || points == nullptr) return;
    // Tested before the point and line cases, so that a lone point is measured at its position and
    // not as the marker drawn around it.
    if (s.measuring) {
        ExtendBounds(count, points);
        return;
    }
    if (count == 1) {
        renderBackEndPoint(points[0], points[1], word);
        return;
    }
    if (count == 2) {
        renderBackEndLine(points[0], points[1], points[2], points[3], word);
        return;
    }
    if (s.outlineOnly) {
        Outline(count, points, word);
        return;
    }
    // The outline has to follow the fill, or the fill would paint over part of it.
    renderBackEndFillPolygon(count, points, word);
    if ((word & kRenderColourHighlight) != 0)
        Outline(count, points, static_cast<std::uint32_t>(s.outlineColour));
}

// A marker reaches from 4 below the coordinate to 3 above it: x = 10 gives 6 to 13. The square
// goes straight to the fill, so a highlight bit changes its colour but adds no outline; the cross
// ignores that bit.
void renderBackEndPoint(std::int32_t x, std::int32_t y, std::uint32_t word) {
    if (State().device == nullptr) return;
    if (State().pointsAsSquares) {
        renderBackEndFillQuad(x - 4, y - 4, x + 3, y - 4, x + 3, y + 3, x - 4, y + 3, word);
    } else {
        renderBackEndLine(x + 3, y, x - 4, y, word);
        renderBackEndLine(x, y + 3, x, y - 4, word);
    }
}

void renderBackEndLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                       std::uint32_t word) {
    BackEndState& s = State();
    if (s.device == nullptr) return;
    // Lines use the low four bits alone, whatever the fill kind: 0x20B9 is grey as a fill but slot
    // 9 as a line.
    s.device->Line({x1 + s.dx, y1 + s.dy}, {x2 + s.dx, y2 + s.dy}, kPalette[word & 15]);
}

void renderBackEndLineTo(std::int32_t x, std::int32_t y, std::uint32_t word) {
    BackEndState& s = State();
    if (s.device == nullptr) return;
    renderBackEndLine(s.pen.x, s.pen.y, x, y, word);
    s.pen = {x, y};
}

void renderBackEndFillPolygon(int count, const std::int32_t* points, std::uint32_t word) {
    BackEndState& s = State();
    if (s.device == nullptr || count < 1) return;
    // For 0x20B9 the kind is 2 and the value 0xB9, which gives {185, 185, 185}. A highlight bit
    // puts 15 in place of the value, whether that is then read as a slot or as a grey level.
    const std::uint32_t kind = (word >> 12) & 3;
    const std::uint32_t value = (word & kRenderColourHighlight) != 0 ? 15 : (word & 0xFF);
    Colour colour = kPalette[value & 15];
    RenderDevice::Fill fill = RenderDevice::Fill::solid;
    if (kind == 2) {
        const auto grey = static_cast<std::uint8_t>(value);
        colour = {grey, grey, grey};
    } else if (kind == 3) {
        fill = RenderDevice::Fill::crossHatched;
    }
    // The vector is reused by the next fill, so a device that wants to keep the points has to copy
    // them.
    s.translated.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        s.translated[static_cast<std::size_t>(i)] = {points[2 * i] + s.dx,
                                                     points[2 * i + 1] + s.dy};
    s.device->Polygon(s.translated, fill, colour);
}

void renderBackEndFillQuad(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                           std::int32_t x3, std::int32_t y3, std::int32_t x4, std::int32_t y4,
                           std::uint32_t word) {
    const std::int32_t points[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    renderBackEndFillPolygon(4, points, word);
}

void renderBackEndBegin() {
    BackEndState& s = State();
    // The XOR switch reaches the device here, at the start of a render; changing it later waits
    // for the next one.
    if (s.device != nullptr) s.device->SetXor(s.xorDrawing);
}

void renderBackEndEnd() {}

// The device and offset stay set after the render, so direct calls such as renderBackEndLine go on
// using them. The device therefore has to live until another pass replaces it.
void renderBackEndDraw(RenderKernelView* view, RenderKernelObjectList* list, RenderDevice* device,
                       int dx, int dy) {
    BackEndState& s = State();
    renderKernelSetView(view);
    s.dx = dx;
    s.dy = dy;
    s.device = device;
    renderKernelRender(list);
}

// Arms the pick, then runs a render without a device to carry it out. On a miss it returns null
// and leaves both outputs untouched.
RenderKernelObject* renderBackEndPick(int* polygon, int* second, int x, int y,
                                      RenderKernelView* view, RenderKernelObjectList* list) {
    renderKernelSetPickPoint(x, y);
    renderBackEndDraw(view, list, nullptr, 0, 0);
    const RenderKernelPolygon* record = renderKernelGetPickedPolygon();
    if (record == nullptr || record->object == nullptr) return nullptr;
    RenderKernelObject* object = record->object;
    // The picked record lies inside the object's own polygon vector, so the pointer difference is
    // its index.
    if (polygon != nullptr) *polygon = static_cast<int>(record - object->polygons.data());
    if (second != nullptr) *second = 0;
    return object;
}

// Runs a render that only collects bounds, in pixels without any offset. If nothing is visible, no
// point replaces the old bounds and the previous result is returned again.
void renderBackEndMeasure(RenderKernelView* view, RenderKernelObjectList* list, int* width,
                          int* height, int* centreX, int* centreY) {
    BackEndState& s = State();
    s.firstPoint = true;
    s.measuring = true;
    renderBackEndDraw(view, list, nullptr, 0, 0);
    // Must be reset, or later draws would go on extending the bounds instead of reaching the
    // device.
    s.measuring = false;
    *width = s.maxX - s.minX;
    *height = s.maxY - s.minY;
    *centreX = (s.maxX + s.minX) / 2;
    *centreY = (s.maxY + s.minY) / 2;
}

void renderBackEndSetVertex(RenderKernelObject* object, int index, std::int32_t x, std::int32_t y,
                            std::int32_t z) {
    if (object == nullptr || index < 0 || index >= static_cast<int>(object->vertices.size()))
        return;
    object->vertices[static_cast<std::size_t>(index)] = {x, y, z};
}

// A colour that is not in the palette leaves the highlight slot unchanged.
void renderBackEndSetHighlightColour(const std::array<std::uint8_t, 3>& colour) {
    const auto it = std::find(kPalette.begin(), kPalette.end(), colour);
    if (it != kPalette.end()) State().highlightColour = static_cast<int>(it - kPalette.begin());
}

const std::array<std::uint8_t, 3>& renderBackEndPaletteColour(int slot) {
    VANTREL_ASSERT(slot >= 0 && slot < 16);
    return kPalette[static_cast<std::size_t>(slot)];
}

void renderBackEndSetPointsAsSquares(bool on) {
    State().pointsAsSquares = on;
}

void renderBackEndSetXorDrawing(bool on) {
    State().xorDrawing = on;
}

bool renderBackEndXorDrawing() {
    return State().xorDrawing;
}

void renderBackEndSetOutlineOnly(bool on) {
    State().outlineOnly = on;
}

int renderBackEndHighlightColour() {
    return State().highlightColour;
}

void renderBackEndSetColourCount(int count) {
    State().colourCount = count;
}

int renderBackEndColourCount() {
    return State().colourCount;
}
