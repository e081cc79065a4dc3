#pragma once

#include <memory>

#include "windows/oru_dialog.h"

class PhotoViewManager;
class VCheckBox;

// The small modeless window whose boxes choose which kinds of items the
// photo windows show. The marking mode forces on, and greys, the boxes of
// what it marks, so that what is being marked is never hidden.
class VisibilityDlg : public OruDialog {
    VANTREL_CLASS(VisibilityDlg)

  public:
    static constexpr int kNumBoxes = 8;

    VisibilityDlg() = default;
    VisibilityDlg(PhotoViewManager* manager, VWindow* parent);
    ~VisibilityDlg() override;

    // Forces the boxes of the main view's mode on, then applies all boxes.
    void SetMode(int uiMode);
    void Apply();
    VCheckBox* GetBox(int id) const;

    // Closing only hides the dialog.
    int close() override;

  private:
    PhotoViewManager* manager = nullptr;
    std::unique_ptr<VCheckBox> boxes[kNumBoxes];
};

VANTREL_CLASS_RECORD(VisibilityDlg);
