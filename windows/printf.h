#pragma once

#include "platform/views/gui/v_dialog.h"

class VListBox;

// A small text window to which formatted lines are appended, for
// diagnostic output. Closing it only hides it; the next line shows it.
class Printf : public VDialog {
    VANTREL_CLASS(Printf)

  public:
    Printf() = default;
    explicit Printf(VWindow* parent);

    // Appends one formatted line (at most 299 characters), selects it and
    // shows the window.
    void Print(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    int close() override;
    VListBox* List() const {
        return list_;
    }

  private:
    static constexpr int kLineBuffer = 300;
    char line_[kLineBuffer] = {};
    VListBox* list_ = nullptr;
};

VANTREL_CLASS_RECORD(Printf);
