/*
 * Looks up overlay colours in the settings, or in the innermost live ReadColoursOnce of the
 * thread. The snapshots form a stack through outer_, so they must end in reverse order of their
 * making.
 */
#include "marking/display_colours.h"

#include "services/colours.h"
#include "services/preferences.h"

namespace {
thread_local const ReadColoursOnce* readOnce = nullptr;

VColor Read(const char* key, int fallback) {
    return ColourFromIndex(Preferences::Global().GetInt(key, fallback, "Colors"));
}
}  // namespace

ReadColoursOnce::ReadColoursOnce()
    : normal(NormalColour()),
      selection(SelectionColour()),
      reference(ReferenceColour()),
      scale(ScaleColour()),
      outer_(readOnce) {
    // Set only after the four members are read, or the colour functions would return this object's
    // own unset values.
    readOnce = this;
}

ReadColoursOnce::~ReadColoursOnce() {
    readOnce = outer_;
}

VColor NormalColour() {
    return readOnce ? readOnce->normal : Read("NormalColor", 15);
}
VColor SelectionColour() {
    return readOnce ? readOnce->selection : Read("SelectionColor", 7);
}
VColor ReferenceColour() {
    return readOnce ? readOnce->reference : Read("ReferenceColor", 1);
}
VColor ScaleColour() {
    return readOnce ? readOnce->scale : Read("ScaleColor", 5);
}
