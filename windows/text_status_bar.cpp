/*
 * Shows a single text in the status bar, replacing whatever text was set before.
 */
#include "windows/text_status_bar.h"

VANTREL_DEFINE_CLASS(TextStatusBar, StatusContents)

TextStatusBar::TextStatusBar() {
    SetText("");
}

TextStatusBar::TextStatusBar(const char* text) {
    SetText(text);
}

void TextStatusBar::SetText(const char* text) {
    ClearTexts();
    AddText(text, kPosition);
    SetBuilt();
}
