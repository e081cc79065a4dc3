/*
 * Makes and draws small two-part symbols: a mask that clears the background and a coloured bitmap
 * laid over it. LoadSymbols fills one set per shape and is run by the first Symbol call if it has
 * not run earlier. Draw goes through Symbol, which also adds colours outside the standard ones to
 * the same map.
 */
#include "marking/display_bitmaps.h"

#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_port.h"

VANTREL_DEFINE_CLASS(DisplayBitmaps, VObject)

namespace {
// Rows follow the order of the Shape enum, as LoadSymbols indexes them by shape; the first name is
// the template, the second the mask.
const char* const kNames[DisplayBitmaps::shapeCount][2] = {
    {"UB_SymPnt", "UB_SymPntMsk"}, {"UB_SymCtl", "UB_SymCtlMsk"}, {"UB_SymFid", "UB_SymFidMsk"},
    {"UB_SymEpi", "UB_SymEpiMsk"}, {"UB_SymCyl", "UB_SymCylMsk"}, {"UB_SymSur", "UB_SymSurMsk"},
};
}  // namespace

DisplayBitmaps::~DisplayBitmaps() = default;

DisplayBitmaps& DisplayBitmaps::Global() {
    static DisplayBitmaps bitmaps;
    return bitmaps;
}

// Pixels that are black in the template stay black, which changes nothing when Draw merges the
// symbol with OR.
VBitMap DisplayBitmaps::Coloured(const VBitMap& tmpl, const VColor& colour) {
    VBitMap bitmap(8, 8, VColor(0, 0, 0));
    for (int y = 0; y < 8 && y < tmpl.height(); ++y)
        for (int x = 0; x < 8 && x < tmpl.width(); ++x)
            if (!(tmpl.pixel(x, y) == VColor(0, 0, 0))) bitmap.setPixel(x, y, colour);
    return bitmap;
}

void DisplayBitmaps::LoadSymbols() {
    VNotifier::instance()->beginWait();
    for (int s = 0; s < shapeCount; ++s) {
        SymbolSet& set = sets[s];
        set.mask = VBitMap(kNames[s][1]);
        set.template_ = VBitMap(kNames[s][0]);
        set.symbols.clear();
        for (int i = 0; i <= kColorWhite; ++i) {
            VColor c = VColor::standard(i);
            set.symbols[c.rgb()] = Coloured(set.template_, c);
        }
    }
    loaded = true;
    VNotifier::instance()->endWait();
}

const VBitMap& DisplayBitmaps::Symbol(Shape shape, const VColor& colour) {
    if (!loaded) LoadSymbols();
    SymbolSet& set = sets[shape];
    auto found = set.symbols.find(colour.rgb());
    if (found != set.symbols.end()) return found->second;
    // [Colors] 2 (grey 127) is no standard colour; make it rather than fail.
    return set.symbols[colour.rgb()] = Coloured(set.template_, colour);
}

void DisplayBitmaps::Draw(VPort& port, Shape shape, const VColor& colour, int x, int y) {
    // Symbol comes first because it may load the sets, the mask below included.
    const VBitMap& symbol = Symbol(shape, colour);
    port.drawBitmap(sets[shape].mask, x, y, VPort::maskPen);
    port.drawBitmap(symbol, x, y, VPort::mergePen);
}
