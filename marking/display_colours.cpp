#include "marking/display_colours.h"

#include "services/colours.h"
#include "services/preferences.h"

namespace {
VColor Read(const char* key, int fallback) {
    return ColourFromIndex(Preferences::Global().GetInt(key, fallback, "Colors"));
}
}  // namespace

VColor NormalColour() {
    return Read("NormalColor", 15);
}
VColor SelectionColour() {
    return Read("SelectionColor", 7);
}
VColor ReferenceColour() {
    return Read("ReferenceColor", 1);
}
VColor ScaleColour() {
    return Read("ScaleColor", 5);
}
