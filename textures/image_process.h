#pragma once

// The Image Enhancement dialog: contrast and brightness of the image that
// one photograph window shows, tried on a copy. OK hands the copy to the
// photograph (a full image) or to the window (a reduced copy); Cancel shows
// the source again; Reload decodes the image afresh. Runs modally from its
// constructor.

#include <memory>

#include "windows/oru_dialog.h"

class Image;
class ImageView;
class PhotoView;
class VButton;
class VScrollBar;

class ImageProcess : public OruDialog {
    VANTREL_CLASS(ImageProcess)
  public:
    static constexpr int kLimit = 127;

    // No window: for the class record.
    ImageProcess();
    ImageProcess(VWindow* parent, PhotoView* photoView);
    ~ImageProcess() override;

    int close() override;

  private:
    // False when the enhancement failed.
    bool Apply();
    void OkPressed();
    void CancelPressed();
    void ReloadPressed();
    void PreviewPressed() { Apply(); }
    void HelpPressed();
    void BarMoved() { changed = 1; }
    void Repaint();

    PhotoView* photoView = nullptr;
    ImageView* imageView = nullptr;
    Image* source = nullptr;
    std::unique_ptr<Image> copy;
    std::unique_ptr<VScrollBar> contrast, brightness;
    std::unique_ptr<VButton> ok, cancel, reload, preview, help;
    int changed = 0;
    int applied = 0;
};

VANTREL_CLASS_RECORD(ImageProcess);
