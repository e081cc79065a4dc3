#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/gui/v_key_table.h"
#include "platform/views/gui/v_window.h"

class VBrush;

namespace vantrel::gui {
struct DialogData;
}

// A dialog window. Built from a dialog template of the resources by name
// (compared case-insensitively), its items placed in dialog units converted
// with the template font's base units; controls are then bound to the items
// by identifier (VButton(id, dialog), ...). Modal dialogs run with
// runModal() and end with stop(); a dialog can also be shown modeless.
class VDialog : public VWindow {
    VANTREL_CLASS(VDialog)

  public:
    // A dialog object without a window.
    VDialog();
    // From the named template as a child of the parent; throws
    // CMemoryException when the template is missing or malformed.
    VDialog(const std::string& templateName, VWindow* parent);
    // An empty dialog made in code, at a pixel frame, with a title.
    VDialog(const VFrame& frame, VWindow* parent, const std::string& title);
    ~VDialog() override;

    const std::string& templateName() const;
    // Template items.
    bool hasItem(int id) const;
    // The native item (the layer's widget), null when there is none.
    void* itemWidget(int id) const;
    // The window object bound to the item, or null.
    VWindow* itemWindow(int id) const;
    // Base units of the template font (pixels per 4 horizontal and per 8
    // vertical dialog units).
    int baseUnitX() const;
    int baseUnitY() const;
    void dialogUnitsToPixels(int& x, int& y) const;

    // Gives the brush to the static texts, buttons and group boxes of the
    // template that no control object is bound to.
    void setUnboundItemsBackground(const VBrush* brush);

    // Runs the dialog modally; returns when it has been stopped.
    void runModal();
    // Ends the dialog's modal loop and hides it.
    void stop();
    bool isModal() const;
    // Shows the dialog without a modal loop; it takes the keyboard
    // interface of the loop while it is the active window.
    void showModeless();

    // The dialog's own key table for its modal loop, created on first use.
    VKeyTable& keys();
    VKeyTable* keyTable() const override { return keys_.get(); }
    bool isDialog() const override { return true; }

    // Close box: a modal dialog stops (as Cancel); a modeless one answers 0
    // and is deleted.
    int close() override;
    // Fills with the background brush, else the dialog colour.
    int erase() override;

    vantrel::gui::DialogData* data() const { return d_.get(); }

  private:
    void buildFromTemplate(const std::string& name, VWindow* parent);
    std::unique_ptr<vantrel::gui::DialogData> d_;
    std::unique_ptr<VKeyTable> keys_;
};

VANTREL_CLASS_RECORD(VDialog);
