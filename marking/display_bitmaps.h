#pragma once

#include <map>
#include <memory>

#include "platform/views/gui/v_bit_map.h"
#include "platform/views/v_color.h"
#include "platform/views/v_object.h"

class VPort;

// The 8 x 8 overlay symbols of marks, one coloured copy per standard colour
// and one mask per shape, made once from one-bit templates.
class DisplayBitmaps : public VObject {
    VANTREL_CLASS(DisplayBitmaps)

  public:
    enum Shape { point, control, fiducial, epipolar, cylinder, surface, shapeCount };

    DisplayBitmaps() = default;
    ~DisplayBitmaps() override;

    // The program's one set, read by the display items.
    static DisplayBitmaps& Global();

    void LoadSymbols();
    bool IsLoaded() const { return loaded; }
    // The symbol in a colour: the standard colours are made at load time,
    // any other colour when first asked for.
    const VBitMap& Symbol(Shape shape, const VColor& colour);
    const VBitMap& Mask(Shape shape) const { return sets[shape].mask; }
    // Mask with AND, then the coloured symbol with OR, top-left at (x, y).
    void Draw(VPort& port, Shape shape, const VColor& colour, int x, int y);

  private:
    struct SymbolSet {
        VBitMap template_;
        VBitMap mask;
        std::map<std::uint32_t, VBitMap> symbols;
    };
    static VBitMap Coloured(const VBitMap& tmpl, const VColor& colour);

    SymbolSet sets[shapeCount];
    bool loaded = false;
};

VANTREL_CLASS_RECORD(DisplayBitmaps);
