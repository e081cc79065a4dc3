/*
 * Formats each call into one member buffer and appends the result to a list box, which keeps the
 * earlier lines.
 */
#include "windows/printf.h"

#include <cstdarg>
#include <cstdio>

#include "platform/views/gui/v_list_box.h"

VANTREL_DEFINE_CLASS(Printf, VDialog)

Printf::Printf(VWindow* parent) : VDialog(VFrame(20, 20, 300, 100), parent, "Printf") {
    list_ = new VListBox(VFrame::proportional(0.021127, 0.032609, 0.957747, 0.945652), this);
    show();
}

void Printf::Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(line_, kLineBuffer, format, args);
    va_end(args);
    // A default-constructed window has no list, so its line is dropped.
    if (!list_) return;
    list_->add(line_);
    list_->select(list_->count() - 1);
    show();
}

int Printf::close() {
    hide();
    return 1;
}
