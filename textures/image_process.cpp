/*
 * Tries contrast and brightness on a private copy of the image in a photograph window. Moving a
 * bar only marks a change; Apply then builds a new copy from the untouched source and puts it in
 * the pane. OK applies what is pending and gives the copy away, while Cancel and closing put the
 * source back. The source is borrowed and the copy is owned here until OK releases it, so the pane
 * has to be switched to another image before a copy is destroyed.
 */
#include "textures/image_process.h"

#include "imaging/image.h"
#include "marking/image_graphic_view.h"
#include "marking/photo_view.h"
#include "model/photograph.h"
#include "platform/mfc/c_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_scroll_bar.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/progress.h"
#include "services/user_terminated_exception.h"

VANTREL_DEFINE_CLASS(ImageProcess, OruDialog)

ImageProcess::ImageProcess() = default;

ImageProcess::ImageProcess(VWindow* parent, PhotoView* view)
    : OruDialog("IMAGEPROCESS", parent), photoView(view) {
    VANTREL_ASSERT(photoView && photoView->GetImagePane());
    imageView = photoView->GetImagePane();
    source = imageView->GetImage();
    contrast = std::make_unique<VScrollBar>(300, this);
    brightness = std::make_unique<VScrollBar>(301, this);
    for (VScrollBar* bar : {contrast.get(), brightness.get()}) {
        // With the stretch (128 + c) / (128 - c), a limit of 127 keeps the divisor at 1 or more;
        // the steepest factor is 255 / 1.
        bar->setRange(-kLimit, kLimit);
        bar->setLineStep(1);
        bar->setPageStep(20);
        bar->setPosition(0);
        bar->uponChange(this, &ImageProcess::BarMoved);
    }
    ok = std::make_unique<VButton>(103, this);
    cancel = std::make_unique<VButton>(104, this);
    reload = std::make_unique<VButton>(101, this);
    preview = std::make_unique<VButton>(102, this);
    help = std::make_unique<VButton>(105, this);
    ok->uponClick(this, &ImageProcess::OkPressed);
    cancel->uponClick(this, &ImageProcess::CancelPressed);
    reload->uponClick(this, &ImageProcess::ReloadPressed);
    preview->uponClick(this, &ImageProcess::PreviewPressed);
    help->uponClick(this, &ImageProcess::HelpPressed);
    setHelpContext(ids::kHelpEnhance);
    ApplyBackground();
    // Must stay last: the call returns only when the dialog ends, so the controls, their handlers
    // and the background have to be ready before it.
    runModal();
}

// After OK the copy has been released and after Cancel it has been reset, so this acts only when
// the dialog goes with a copy still in hand, as when Apply fails during OK.
ImageProcess::~ImageProcess() {
    // The window never keeps showing a copy that goes with the dialog.
    if (copy && imageView && imageView->GetImage() == copy.get()) imageView->SetImage(source);
}

void ImageProcess::Repaint() {
    imageView->RepaintAll();
    photoView->invalidate();
}

// True also when there was nothing to do, so that OK can go on with a copy made by an earlier
// preview or by a reload.
bool ImageProcess::Apply() {
    if (!changed || !source) return true;
    try {
        Progress task(ids::kEnhanceTask, 1, 4);
        const int c = contrast->position(), b = brightness->position();
        // Each try starts from the source, never from the last copy, which
        // the window shows until the new one is ready.
        auto fresh = std::make_unique<Image>(*source);
        task.Step(1);
        // The brightness comes first in this call.
        fresh->AdjustContrastBrightness(b, c);
        task.Step(2);
        task.Step(3);
        imageView->SetImage(fresh.get());
        // This assignment destroys the previous copy, so it must follow SetImage; the other way
        // round the pane would point at a deleted image.
        copy = std::move(fresh);
        Repaint();
        task.Step(4);
        // Cleared only after success, so that a failed attempt is made again at the next press.
        changed = 0;
        applied = 1;
        return true;
    } catch (const CMemoryException&) {
        ShowLowMemory();
    } catch (const CException&) {
    }
    return false;
}

void ImageProcess::OkPressed() {
    stop();
    // No copy means that nothing was previewed or reloaded, and the photograph keeps the image it
    // has.
    if (!Apply() || !copy || !source) return;
    Photograph* photo = photoView->GetPhotograph();
    Image* full = photo ? photo->GetImage() : nullptr;
    int w = 0, h = 0, fw = -1, fh = -1;
    copy->GetSize(w, h);
    if (full) full->GetSize(fw, fh);
    // Equal sizes mean that the pane was showing the full image, so the photograph takes the copy;
    // otherwise the copy is a reduced one and goes to the window.
    if (full && w == fw && h == fh)
        photo->SetImage(copy.release());
    else
        photoView->SetReducedImage(copy.release());
    // The old image may have been replaced by now, so the pointer is dropped; Apply and
    // ReloadPressed do nothing once it is null.
    source = nullptr;
}

void ImageProcess::CancelPressed() {
    stop();
    if (!copy) return;
    try {
        Progress task(ids::kRestoreTask, 1, 2);
        if (imageView->GetImage() != source) imageView->SetImage(source);
        task.Step(1);
        Repaint();
        task.Step(2);
    } catch (const CException&) {
        // Reached when a progress step or the repaint throws. The source has to be back in the
        // pane on this path too, because the copy is destroyed right after.
        if (imageView->GetImage() != source) imageView->SetImage(source);
    }
    copy.reset();
}

int ImageProcess::close() {
    // Closing counts as Cancel. After OK the copy is already gone, so the handed-over image stays
    // in place.
    CancelPressed();
    return 1;
}

void ImageProcess::ReloadPressed() {
    if (!source) return;
    try {
        Progress task(ids::kReloadTask, 1, 2);
        // Reloading works on the copy, so the source stays intact for Cancel.
        if (!copy) copy = std::make_unique<Image>(*source);
        try {
            copy->Reload();
        } catch (const UserTerminatedException&) {
            // The view shows what was decoded before the quit.
            imageView->SetImage(copy.get());
            Repaint();
            // Passing the exception on skips the reset below, so the bars and the change mark stay
            // as they were after a reload that was cut short.
            throw;
        }
        imageView->SetImage(copy.get());
        task.Step(1);
        Repaint();
        task.Step(2);
        contrast->setPosition(0);
        brightness->setPosition(0);
        // Comes after the bars are moved, because a change notice sent by setPosition would set
        // the mark again through BarMoved.
        changed = 0;
    } catch (const CMemoryException&) {
        ShowLowMemory();
    } catch (const CException&) {
    }
}

void ImageProcess::HelpPressed() {
    ShowHelpKey(ids::kHelpEnhance);
}
