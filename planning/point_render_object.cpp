/*
 * Builds a one-vertex render object and recolours it as its state bits change. Both constructors
 * read the colour settings once, so a later change of preferences does not reach an existing
 * object. SetState and ClearState edit the bit mask and then recolour polygon 0, the one
 * BuildPoint adds.
 */
#include "planning/point_render_object.h"

#include "numerics/point_3d_double.h"
#include "services/preferences.h"

VANTREL_DEFINE_UNSTORED_CLASS(PointRenderObject, RenderObject)

PointRenderObject::PointRenderObject() {
    ReadColours();
}

PointRenderObject::PointRenderObject(double scale) : RenderObject(scale) {
    ReadColours();
}

void PointRenderObject::ReadColours() {
    const Preferences& settings = Preferences::Global();
    wireFramePointColour = settings.GetInt("WireFramePoint", 5, "Colors");
    referenceColour = settings.GetInt("ReferenceColor", 1, "Colors");
    scaleColour = settings.GetInt("ScaleColor", 5, "Colors");
    normalControlColour = settings.GetInt("NormalControlColor", 0, "Colors");
    selectionColour = settings.GetInt("SelectionColor", 7, "Colors");
}

void PointRenderObject::BuildPoint(const Point3DDouble& point) {
    Create(1, 1);
    std::int32_t x, y, z;
    ToKernel(point, scale, x, y, z);
    AddVertex(x, y, z);
    AddPoint(0, static_cast<std::uint32_t>(wireFramePointColour));
    Finish();
}

void PointRenderObject::SetState(int bits) {
    state |= bits;
    ShowState();
}

void PointRenderObject::ClearState(int bits) {
    state &= ~bits;
    ShowState();
}

// The order of the tests is the precedence: reference, then scale, then selected. State 7 (1 + 2 +
// 4) shows scaleColour; clearing bit 4 leaves 3 and brings selectionColour back.
void PointRenderObject::ShowState() {
    int colour = normalControlColour;
    if ((state & kReferencePoint) != 0)
        colour = referenceColour;
    else if ((state & kScalePoint) != 0)
        colour = scaleColour;
    else if ((state & kSelected) != 0)
        colour = selectionColour;
    SetPolygonColour(0, static_cast<std::uint32_t>(colour));
}
