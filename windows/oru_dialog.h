#pragma once

#include <memory>

#include "platform/views/gui/v_brush.h"
#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/v_rect.h"

// The base of every dialog of the program: built from a template by name,
// with one look (light grey background under the dialog, its group boxes,
// buttons and static texts, and light grey sunken panels, the shades,
// behind groups of controls) and the geometry operations dialogs use to
// place their own windows.
//
// A subclass runs the whole exchange in its constructor: bind controls,
// fill them, ApplyBackground and SetShades, run modally; its OK handler
// validates and writes, Cancel and the close box stop without writing.
class OruDialog : public VDialog {
    VANTREL_CLASS(OruDialog)

  public:
    static constexpr int kNumShades = 10;

    // A dialog object without a window.
    OruDialog();
    // From the named template as a child of the parent; throws
    // CMemoryException when the window cannot be created.
    OruDialog(const char* templateName, VWindow* parent);
    ~OruDialog() override;

    // The rectangles of items first .. first + count - 1 become the shades.
    void SetShades(int first, int count);
    // The light grey background for the dialog and its controls (edit
    // fields, list boxes and combo boxes keep their own).
    void ApplyBackground();
    // Position and size of an item relative to the dialog, in pixels. The
    // item is hidden afterwards (frame items become shades).
    void GetItemRect(int id, int& x, int& y, int& w, int& h);
    // Puts the window on the item's rectangle, in proportional coordinates
    // of the dialog, so that it stays there when the dialog is resized.
    void PlaceInItem(int id, VWindow* window);
    void CenterOnScreen();
    void CenterOnParent();

    // Draws the shades after the plain erase.
    int erase() override;

    int ShadeCount() const { return numShades_; }
    const VRect* Shade(int i) const {
        return i >= 0 && i < kNumShades ? shades_[i].get() : nullptr;
    }

    // Opens the help topic of a keyword string for this dialog (its Help
    // button); a memory failure shows the low-memory box.
    void ShowHelpKey(int keywordStringId);

  private:
    int numShades_ = 0;
    std::unique_ptr<VRect> shades_[kNumShades];
    std::unique_ptr<VBrush> background_;
};

VANTREL_CLASS_RECORD(OruDialog);
