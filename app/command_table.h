#pragma once

#include "windows/ui_mode.h"

// The constant tables that bind the main view's commands to the menu, the
// button ribbon and the accelerator keys.

namespace cmd {

// The command numbers of the menu UM_STANDARD in menu order, depth first
// (a sub-menu's items where the sub-menu stands), 0 for a separator, ended
// by -1. 195 and 197 are the placeholders of the two dynamic sub-menus.
extern const int kMenuCommands[];

// Top-level menus and the identifiers of their help texts.
constexpr int kNumPopups = 8;
extern const int kPopupHelp[kNumPopups];

// The button ribbon, left to right: cmd::RibbonButtonIndex.
constexpr int kNumButtons = 23;
constexpr int kRibbonHeight = 26;
struct RibbonButton {
    int command;
    const char* bitmaps[3];  // out, in, disabled
    int gap;
    int width;
};
extern const RibbonButton kRibbon[kNumButtons];
// The latching radio group of the ribbon, the buttons of the UI modes:
// indexes ended by -1, the table ended by a second -1.
extern const int* const kRibbonGroups;
// Where the photo list starts: the end of the last button.
constexpr int kPhotoListX = 596;

// The accelerator keys. Keys 0 to 8 are always installed; the others
// stand for the command of kKeyCommands.
constexpr int kNumKeys = 23;
constexpr int kNumFixedKeys = 9;
// The switched keys, by the command they stand for.
enum KeyIndex : int {
    kKeySelectItems = kNumFixedKeys,
    kKeyMarkPoints,
    kKeyMarkLines,
    kKeyCreateSurfaces,
    kKeyMarkFiducials,
    kKeyMarkControlPoints,
    kKeyMeasure,
    kKeyZoomIn,
    kKeyZoomOut,
    kKeyZoomToArea,
    kKeyPan,
    kKeyReferenceMode,
    kKeyDelete,
    kKeyZoomToFit,
};
static_assert(kKeyZoomToFit == kNumKeys - 1);
extern const int kKeyCodes[kNumKeys + 1];
// The command a key stands for; 0 for the fixed keys.
extern const int kKeyCommands[kNumKeys];

// The ribbon button of a UI mode number; -1 for none.
int ModeButton(int mode);

// First identifiers of the dynamic menu items.
constexpr int kFirstRecentId = 5000;
constexpr int kFirstWindowId = 5100;

}  // namespace cmd
