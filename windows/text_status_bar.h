#pragma once

#include "windows/status_contents.h"

// Status-bar contents of one fixed text, 13 pixels from the left.
class TextStatusBar : public StatusContents {
    VANTREL_CLASS(TextStatusBar)

  public:
    static constexpr int kPosition = 13;

    TextStatusBar();
    explicit TextStatusBar(const char* text);
    void SetText(const char* text);
};

VANTREL_CLASS_RECORD(TextStatusBar);
