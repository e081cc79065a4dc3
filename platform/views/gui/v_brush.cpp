/*
 * Gives each brush its own copy of the pattern bitmap, so changing or destroying one brush leaves
 * the other intact; a brush without a pattern copies as null.
 */
#include "platform/views/gui/v_brush.h"

#include "platform/views/gui/v_bit_map.h"

VBrush::VBrush(const VBitMap& pattern)
    : style_(Style::pattern), pattern_(std::make_unique<VBitMap>(pattern)) {}
VBrush::~VBrush() = default;
VBrush::VBrush(const VBrush& o)
    : color_(o.color_),
      style_(o.style_),
      pattern_(o.pattern_ ? std::make_unique<VBitMap>(*o.pattern_) : nullptr) {}
VBrush& VBrush::operator=(const VBrush& o) {
    if (this != &o) {
        color_ = o.color_;
        style_ = o.style_;
        pattern_ = o.pattern_ ? std::make_unique<VBitMap>(*o.pattern_) : nullptr;
    }
    return *this;
}
