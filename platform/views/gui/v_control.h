#pragma once

#include <functional>
#include <string>

#include "platform/views/gui/v_window.h"

class VDialog;

// The base of controls. A control is either bound to a dialog template
// item by identifier (the item stays the dialog's; the object only drives
// it) or created in code at a frame in a parent window. A control created
// in code as a plain VControl is a custom-painted window with a backing
// image (the base of bitmap buttons and ribbons).
class VControl : public VWindow {
    VANTREL_CLASS(VControl)

  public:
    VControl();
    // Bound to the item of the dialog; a missing item is a failed
    // assertion.
    VControl(int id, VDialog* dialog);
    // A custom-painted control made in code.
    VControl(const VFrame& frame, VWindow* parent, int id = 0);
    ~VControl() override;

    int controlId() const override { return id_; }
    const std::string& statusText() const { return status_; }
    void setStatusText(const std::string& s) { status_ = s; }
    // Text of the control (button caption, static text, edit contents).
    virtual void setText(const std::string& text);
    virtual std::string getText() const;

    // A custom-painted control's background: its brush, else the button
    // face, as around a bitmap smaller than the control.
    int erase() override;

    // Win32 notification codes delivered to notify().
    enum Notification {
        clicked = 0,          // button
        selectionChange = 1,  // list box, combo box
        doubleClick = 2,      // list box, button
        editChange = 0x300,   // edit field
        keyCommand = 0x8000,  // registered key
    };

  protected:
    struct Bound {};
    // For subclasses that make their own native control.
    VControl(NoNative, int id) : VWindow(NoNative{}), id_(id) {}
    // Binds to the dialog's item id; false when there is none.
    bool bindItem(int id, VDialog* dialog);
    // Puts a native control made by a subclass at the frame in the parent.
    void placeNew(void* qwidget, const VFrame& frame, VWindow* parent);

  private:
    int id_ = 0;
    std::string status_;
};

VANTREL_CLASS_RECORD(VControl);
