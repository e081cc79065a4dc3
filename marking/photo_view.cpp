/*
 * Shows one photograph in a scrollable view: it loads the image, keeps zoom and scroll bars in
 * step, and turns mouse events into zooming, panning and area selection. The picture is drawn by a
 * child pane, imagePane, which most methods need and check for. The zoom is a ratio n/d of image
 * to view pixels with 2/2 as 1:1, and zoomStep has to follow whenever that ratio changes. A zoom
 * change runs through SetZoom and FitPaneToImage to UpdateScrollRanges and SyncScrollPositions.
 * Mouse presses reach Click through PointerEvent, and moves with the button down reach Drag; both
 * share lastViewPoint, buttonDown and zoomAreaBand.
 */
#include "marking/photo_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "imaging/image.h"
#include "marking/box_lasso.h"
#include "marking/image_graphic_view.h"
#include "model/photograph.h"
#include "platform/mfc/c_exception.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_brush.h"
#include "platform/views/gui/v_mouse_cursor.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/gui/v_timer.h"
#include "platform/win32/resources.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/preferences.h"
#include "services/registered_object.h"
#include "resources/resource_ids.h"

VANTREL_DEFINE_CLASS(PhotoView, VView)

namespace {

constexpr int kPanRedrawDelay = 500;  // milliseconds
constexpr int kVirtualShift = 0x10;
// The largest magnification a zoom can reach.
constexpr double kMaxRatio = 15000.0;

// A key that is not set comes back as -1, which the zoom code reads as "not configured".
double ZoomSetting(const char* key) {
    return Preferences::Global().GetReal(key, -1.0, win32::loadString(ids::kImageSection).c_str());
}

// Step 3, for example, is read from the key ImageZoom3.
double ZoomSettingOfStep(int step) {
    char key[32];
    std::snprintf(key, sizeof key, "ImageZoom%d", step);
    return ZoomSetting(key);
}

// Half rounds towards zero.
int RoundHalfToZero(double v) {
    double r = std::round(v);
    // std::round takes halves away from zero, so an exact half is cut off instead: 2.5 gives 2 and
    // -2.5 gives -2, while 2.6 still gives 3. A pan thus rounds alike in both directions.
    if (std::fabs(v - std::trunc(v)) == 0.5) r = std::trunc(v);
    return int(r);
}

// Half rounds down.
int RoundHalfDown(double v) {
    // A fraction has to exceed one half to count: 2.5 gives 2 and 2.6 gives 3.
    double whole = std::trunc(v);
    return int(whole) + (v - whole > 0.5 ? 1 : 0);
}

// ReferencePoint and ReferenceLinked have no case here because RefreshCursor sends them to
// SetReferenceCursor. A new mode without a case shows the arrow.
const char* CursorOfMode(PhotoViewMode mode) {
    switch (mode) {
        case PhotoViewMode::ZoomIn:
            return "UC_Plus";
        case PhotoViewMode::ZoomOut:
            return "UC_Minus";
        case PhotoViewMode::MarkPoints:
            return "UC_Point";
        case PhotoViewMode::MarkLines:
            return "UC_Line";
        case PhotoViewMode::ReferenceCylinder:
            return "UC_CylRef";
        case PhotoViewMode::Pan:
            return "UC_Pan";
        case PhotoViewMode::None:
            return "UC_None";
        case PhotoViewMode::Measure:
            return "UC_Measure";
        case PhotoViewMode::CreateSurfaces:
            return "UC_Sel";
        case PhotoViewMode::MarkFiducials:
            return "UC_Fiducial";
        case PhotoViewMode::ZoomArea:
            return "UC_ZoomArea";
        case PhotoViewMode::MarkControlPoints:
            return "UC_Control";
        case PhotoViewMode::MarkSurfacePoints:
            return "UC_SURFDRAW";
        case PhotoViewMode::MarkCylinders:
            return "UC_Cyl1";
        default:
            return nullptr;  // the standard arrow
    }
}

bool IsReferencing(PhotoViewMode m) {
    return m == PhotoViewMode::ReferencePoint || m == PhotoViewMode::ReferenceLinked ||
           m == PhotoViewMode::ReferenceCylinder;
}

// The modes whose first press after activation only activates.
bool IsGuarded(PhotoViewMode m) {
    return IsReferencing(m) || m == PhotoViewMode::MarkFiducials ||
           m == PhotoViewMode::MarkControlPoints;
}

}  // namespace

PhotoView::PhotoView() = default;

// Passes an empty pane maker, so LoadImage creates a plain ImageGraphicView.
PhotoView::PhotoView(Photograph* photo, VWindow* parent, int style, int useReduced)
    : PhotoView(photo, parent, style, useReduced, nullptr) {}

// The kind of pane is chosen by a function handed in, because the pane is made while this
// constructor runs, when a virtual call would not yet reach a derived class. Throws when the image
// cannot be read. With a null photograph the view stays without a pane and is not marked ready.
PhotoView::PhotoView(Photograph* photo, VWindow* parent, int style, int useReduced,
                     PaneMaker makePane)
    : VView(VFrame::proportional(0, 0, 1, 1), parent, style), paneMaker(std::move(makePane)) {
    // Static, so the pointer given to setBackground stays valid for as long as any view lives.
    static const VBrush background(VColor(kBackground[0], kBackground[1], kBackground[2]));
    setBackground(&background);
    // Around the photograph there is only the grey of the background.
    setShowsBackgroundOnly();
    setScrollBars(true, true);
    for (bool vertical : {true, false}) {
        setScrollRange(vertical, 0, 0);
        showScrollBar(vertical, false);
    }
    photograph = photo;
    LoadImage(useReduced);
    if (imagePane) {
        // The first paint realises the image's palette.
        imagePane->SetPaletteOwner(1);
        imagePane->RepaintAll();
        imagePane->SetHoldUpdates(0);
        imagePane->SetPaletteOwner(0);
        UpdateScrollRanges();
        enable();
        ready = 1;
    }
}

// Gives back the mouse if this view still holds it, so that the notifier is not left pointing at a
// destroyed window.
PhotoView::~PhotoView() {
    if (VNotifier::instance()->mouseCapture() == this) VNotifier::instance()->releaseCapture();
    delete imagePane;
    imagePane = nullptr;
}

// An unknown user-interface mode gives None. Marking fiducials falls back to Select when the
// camera has none to mark.
PhotoViewMode PhotoView::ModeForUiMode(int uiMode, bool cameraHasFiducials) {
    const UiModeEntry* entry = FindUiMode(uiMode);
    if (!entry) return PhotoViewMode::None;
    if (entry->mode == UiMode::MarkFiducials && !cameraHasFiducials) return PhotoViewMode::Select;
    return entry->photoViewMode;
}

void PhotoView::SetTitle(const char* text) {
    // The title is created on first use. Until then UpdateCaption leaves the parent window's title
    // alone.
    if (!title) title = std::make_unique<VString>();
    *title = text ? text : "";
}

// Takes ownership of the image and deletes the one held before.
void PhotoView::SetReducedImage(Image* image) {
    reducedImage.reset(image);
}

void PhotoView::SetHoldUpdates(int flag) {
    VANTREL_ASSERT(imagePane);
    imagePane->SetHoldUpdates(flag);
}

// --- image loading

void PhotoView::LoadImage(int useReduced) {
    if (!photograph) return;
    Image* full = photograph->GetImage();
    int iw = 0, ih = 0;
    if (full) {
        // An image whose size cannot be read is treated like one of size zero, so both end in the
        // same message and exception below.
        try {
            full->GetSize(iw, ih);
        } catch (const CFileException&) {
            iw = ih = 0;
        }
    }
    if (iw <= 0 || ih <= 0) {
        std::string name = photograph->GetFileName().str();
        ShowStringMessage(ids::kCannotOpen, name.c_str(), "image");
        // Thrown before a pane exists, so the caller sees the failure with imagePane still unset.
        AfxThrowFileException(CFileException::invalidFile, -1, name.c_str());
    }
    int cw = 0, ch = 0;
    getClientSize(cw, ch);
    // Only a starting size, no larger than the image or the client area; ResizeImagePane below
    // fits the pane properly.
    int pw = std::min(iw, cw), ph = std::min(ih, ch);
    if (useReduced) ChooseReducedImage(full, cw, ch);
    Image* shown = useReduced && reducedImage ? reducedImage.get() : full;
    imagePane = paneMaker ? paneMaker(VFrame(0, 0, pw, ph), this, shown)
                          : new ImageGraphicView(VFrame(0, 0, pw, ph), this, 0, shown);
    // The pane is told the size of the full image because the image it shows may be a smaller
    // chip.
    imagePane->SetFullSize(iw, ih);
    ResizeImagePane(0);
}

// Picks a smaller chip of the image when the window is much smaller than the photograph. Leaves
// reducedImage empty when the full image should be shown, and LoadImage then falls back to it.
void PhotoView::ChooseReducedImage(Image* full, int cw, int ch) {
    reducedImage.reset();
    int iw = 0, ih = 0;
    full->GetSize(iw, ih);
    // A reduced image is used only if the client area is under two thirds of the image both ways.
    // A 3000 by 2000 image needs a client area below 2000 by 1333.
    if (!(cw < 2 * iw / 3 && ch < 2 * ih / 3)) return;
    int levels = full->GetChipLevelCount();
    if (levels <= 1) return;
    for (int level = levels; level >= 2; --level) {
        int w = 0, h = 0;
        full->GetChipSize(level, w, h);
        // Takes the first chip, from the highest level down, of which two thirds is smaller than
        // the client area both ways. For a 600 by 400 area, a chip of 800 by 500 passes (533 and
        // 333) and one of 1000 by 700 does not (666).
        if (2 * w / 3 < cw && 2 * h / 3 < ch) {
            reducedImage.reset(full->GetChip(level));
            // A chip that could not be had is skipped and the next level is tried; level 2 is the
            // last resort.
            if (reducedImage) return;
        }
    }
    reducedImage.reset(full->GetChip(2));
}

// Replaces the reduced image by the full one; does nothing if the full one is already shown. If
// loading throws, the view is left without a pane and with ready at 0.
void PhotoView::ReloadFullImage() {
    if (!reducedImage) return;
    ready = 0;
    // The order matters: the rubber band draws on the pane and goes before it, ImagePaneGoing is
    // called while the pane still exists, and the pane goes before the reduced image it shows.
    zoomAreaBand.reset();
    ImagePaneGoing();
    delete imagePane;
    imagePane = nullptr;
    reducedImage.reset();
    LoadImage(0);
    if (imagePane) {
        ImagePaneMade();
        imagePane->SetPaletteOwner(1);
        imagePane->RepaintAll();
        imagePane->SetHoldUpdates(0);
        imagePane->SetPaletteOwner(0);
        ready = 1;
    }
}

// --- zoom

int PhotoView::ZoomStepValue(int step) const {
    // The result is twice the magnification, to match ratios whose resting term is 2. Without a
    // positive ImageZoom0 the result is -1, and StepZoom then changes the ratio by one instead.
    if (ZoomSetting("ImageZoom0") <= 0) return -1;
    double z = step >= 0 ? ZoomSettingOfStep(step) : -1.0;
    if (z < 0) {
        // Beyond the configured steps every step scales by the final
        // factor, from the last configured step on.
        double final = ZoomSetting("ImageZoomFinal");
        if (final <= 1.0 || step < 0) return -1;
        // Finds the last configured step below the one asked for. With steps 0 to 3 configured,
        // step 3 being 4.0, and a final factor of 1.5, step 5 starts at 4.0, is scaled twice to
        // 9.0 and returns 18.
        int last = 0;
        while (last + 1 < step && ZoomSettingOfStep(last + 1) >= 0) ++last;
        z = ZoomSettingOfStep(last);
        for (int i = last; i < step && z <= kMaxRatio; ++i) z *= final;
        z = std::min(z, kMaxRatio);
    }
    return int(z * 2.0);
}

// Finds the first step whose value reaches the given ratio term. With step values 2, 4 and 6, a
// term of 3 gives step 1. The search also stops at a step without a usable value, so with no steps
// configured the result is 0.
int PhotoView::ZoomStepIndex(int term) const {
    for (int i = 0; i < 1000; ++i) {
        int v = ZoomStepValue(i);
        if (v < 1 || term <= v) return i;
    }
    return 1000;
}

void PhotoView::ZoomIn(int x, int y) {
    StepZoom(true, x, y);
}

void PhotoView::ZoomOut(int x, int y) {
    StepZoom(false, x, y);
}

// Moves one step in or out and keeps the image point (x, y) in the middle. zoomStep counts the
// distance from 1:1 in either direction, so zooming in from a reduced view lowers it.
void PhotoView::StepZoom(bool in, int x, int y) {
    if (!imagePane) return;
    int n = 2, d = 2;
    imagePane->GetZoom(n, d);
    // Out is in with the ratio turned over.
    int& grown = in ? n : d;
    int& shrunk = in ? d : n;
    // Below 3 this term is at rest and the other one grows; otherwise this one is taken back
    // first. Without configured steps, zooming in from 4/2 gives 3/2, then 2/2, then 2/3.
    if (grown < 3) {
        ++zoomStep;
        int v = ZoomStepValue(zoomStep);
        shrunk = v < 1 ? shrunk + 1 : v;
    } else {
        --zoomStep;
        int v = ZoomStepValue(zoomStep);
        grown = v < 1 ? grown - 1 : v;
    }
    ApplyZoom(n, d);
    double zw = 0, zh = 0;
    imagePane->ZoomedImageSize(zw, zh);
    int pw = 0, ph = 0;
    imagePane->getClientSize(pw, ph);
    // Centering makes sense only if the zoomed image is larger than the pane, and it needs the new
    // zoom already applied.
    if (zw > pw || zh > ph) imagePane->CenterOn(x, y);
    SyncScrollPositions();
    RepaintPane();
    UpdateCaption();
}

// Raises both terms to at least 1, so that no later division by n or d meets zero. Does not touch
// zoomStep; callers set it.
void PhotoView::ApplyZoom(int n, int d) {
    n = std::max(n, 1);
    d = std::max(d, 1);
    int cw = 0, ch = 0;
    getClientSize(cw, ch);
    imagePane->SetZoom(n, d, cw, ch);
    FitPaneToImage();
}

void PhotoView::FitPaneToImage() {
    if (!imagePane) return;
    int cw = 0, ch = 0;
    getClientSize(cw, ch);
    imagePane->FitToImage(std::max(cw, 1), std::max(ch, 1));
    UpdateScrollRanges();
}

// Finds the largest ratio at which the whole image fits into w by h, starting from 1:1 each time.
// The configured steps play no part in the search; zoomStep is derived from the result afterwards,
// so that the next StepZoom continues from there.
void PhotoView::FitZoom(int w, int h) {
    if (!imagePane || !imagePane->GetImage()) return;
    w = std::max(w, 1);
    h = std::max(h, 1);
    int iw = 0, ih = 0;
    imagePane->GetImage()->GetSize(iw, ih);
    int n = 2, d = 2;
    zoomStep = 0;
    auto zoomedW = [&] { return int(double(iw) * d / n); };
    auto zoomedH = [&] { return int(double(ih) * d / n); };
    // Makes the image one notch smaller: n grows while d rests at 2, otherwise d is taken back.
    auto outwards = [&] { d < 3 ? ++n : --d; };
    // A 1000 by 500 image in a 400 by 400 area goes out to 5/2 and shows at 400 by 200. A 100 by
    // 100 image in a 260 by 300 area goes in to 2/6 (300, too wide) and one notch back to 2/5,
    // showing at 250.
    if (zoomedW() > w || zoomedH() > h) {
        while (zoomedW() > w || zoomedH() > h) outwards();
    } else {
        while (zoomedW() < w && zoomedH() < h && d < int(2 * kMaxRatio)) n < 3 ? ++d : --n;
        outwards();
    }
    // The term that is not resting at 2 tells how far the zoom is from 1:1.
    zoomStep = ZoomStepIndex(d == 2 ? n : d);
    imagePane->SetZoom(n, d, w, h);
    FitPaneToImage();
}

void PhotoView::ResizeImagePane(int repaint) {
    if (!imagePane) return;
    // The room of the bars that vanish once the image fits counts.
    int cw = 0, ch = 0;
    getClientSize(cw, ch);
    if (hMax > 1 && isScrollBarShown(false)) ch += scrollBarExtent(false);
    if (vMax > 1 && isScrollBarShown(true)) cw += scrollBarExtent(true);
    FitZoom(cw, ch);
    // Construction passes 0 here, as the constructor and ReloadFullImage repaint the pane
    // themselves.
    if (repaint) {
        invalidate();
        RepaintPane();
    }
    UpdateCaption();
}

// Zooms so that the rectangle, given in pane pixels, fills the pane as far as its shape allows.
// One under two pixels either way is ignored, so a mere click does not zoom.
void PhotoView::ZoomToRectangle(const VRect& rect) {
    if (!imagePane || rect.width() < 2 || rect.height() < 2) return;
    int n = 2, d = 2;
    imagePane->GetZoom(n, d);
    int savedStep = zoomStep;
    int cx = 0, cy = 0;
    imagePane->GetCenter(cx, cy);
    try {
        double areaW = double(rect.width()) * n / d;
        double areaH = double(rect.height()) * n / d;
        Point2DDouble corner(0, 0);
        // The corner must be converted before the zoom changes, because ViewToImage works with the
        // current ratio.
        imagePane->ViewToImage(Point2DDouble(rect.left, rect.top), corner);
        int pw = 0, ph = 0;
        imagePane->getClientSize(pw, ph);
        // The smaller ratio keeps the whole rectangle visible. A 100 by 50 rectangle at 4/2 covers
        // 200 by 100 image pixels; in a 600 by 400 pane the ratios are 3 and 4, so 3 is used and
        // the new zoom is 2/6.
        double ratio = std::min(pw / areaW, ph / areaH);
        int nn = 2, nd = 2;
        if (ratio < 1.5) {
            nn = std::max(1, RoundHalfDown(2.0 / ratio));
        } else {
            ratio = std::min(ratio, kMaxRatio);
            nd = RoundHalfDown(2.0 * ratio);
        }
        zoomStep = ZoomStepIndex(nd == 2 ? nn : nd);
        ApplyZoom(nn, nd);
        imagePane->ScrollTo(int(corner.x()), int(corner.y()));
        SyncScrollPositions();
        invalidate();
        RepaintPane();
        UpdateCaption();
    } catch (...) {
        // Puts back the old step, ratio and center; the exception ends here and the caller is not
        // told.
        zoomStep = savedStep;
        ApplyZoom(n, d);
        imagePane->CenterOn(cx, cy);
        RepaintPane();
    }
}

// --- caption and scroll bars

void PhotoView::UpdateCaption() {
    if (!imagePane || !title) return;
    VANTREL_ASSERT(photograph);
    int n = 2, d = 2;
    imagePane->GetZoom(n, d);
    int number = photograph->GetNumber();
    char text[512];
    // The terms are halved for display, and an odd one keeps one decimal. With the title "Photo"
    // and number 3, a zoom of 2/5 reads "Photo: 3 (2.5:1)" and 5/2 reads "Photo: 3 (1:2.5)".
    if (d % 2)
        std::snprintf(text, sizeof text, "%s: %d (%.1f:%d)", title->gs(), number, d / 2.0, n / 2);
    else if (n % 2)
        std::snprintf(text, sizeof text, "%s: %d (%d:%.1f)", title->gs(), number, d / 2, n / 2.0);
    else
        std::snprintf(text, sizeof text, "%s: %d (%d:%d)", title->gs(), number, d / 2, n / 2);
    caption = text;
    if (reducedImage) caption += win32::loadString(ids::kLowRes);
    if (VWindow* parent = getParent()) parent->setTitle(caption);
}

void PhotoView::UpdateScrollRanges() {
    // Showing or hiding a bar can resize the client area and lead back here through resized and
    // FitPaneToImage; settingRanges cuts that short.
    if (!imagePane || settingRanges) return;
    settingRanges = 1;
    double zw = 0, zh = 0;
    imagePane->ZoomedImageSize(zw, zh);
    int cw = 0, ch = 0;
    getClientSize(cw, ch);
    // A bar shows only while there is something to scroll; each bar shown
    // takes room from the other direction.
    const int barW = scrollBarExtent(true), barH = scrollBarExtent(false);
    // The client size as it would be with no bars at all, so the decision does not depend on which
    // bars happen to be shown now.
    const int fullW = cw + (isScrollBarShown(true) ? barW : 0);
    const int fullH = ch + (isScrollBarShown(false) ? barH : 0);
    bool needH = zw > fullW, needV = zh > fullH;
    // A bar in one direction can make the other necessary. With 500 by 400 of room, 16-pixel bars
    // and an image of 490 by 450, the vertical bar leaves 484 across, so the horizontal one is
    // needed too.
    for (int pass = 0; pass < 2; ++pass) {
        if (needV && !needH) needH = zw > fullW - barW;
        if (needH && !needV) needV = zh > fullH - barH;
    }
    bool changed = needH != isScrollBarShown(false) || needV != isScrollBarShown(true);
    showScrollBar(false, needH);
    showScrollBar(true, needV);
    getClientSize(cw, ch);
    if (changed) imagePane->FitToImage(std::max(cw, 1), std::max(ch, 1));
    for (bool vertical : {false, true}) {
        double z = vertical ? zh : zw;
        double w = std::max(vertical ? ch : cw, 1);
        int& max = vertical ? vMax : hMax;
        int previous = max;
        if (!(vertical ? needV : needH)) {
            setScrollRange(vertical, 0, 0);
            setScrollSteps(vertical, 5, 5);
            // A maximum of 0 marks the direction as not scrollable; panning, Scrolled and
            // SyncScrollPositions test for it.
            max = 0;
        } else {
            // The range grows with the share of the image that is hidden from view. An image
            // zoomed to 1000 pixels in a client of 500 gets positions 1 to 80 and a page of 40.
            max = int(40.0 * z / w);
            setScrollRange(vertical, 1, max);
            setScrollSteps(vertical, 5, int(20.0 * z / std::max(z - w, 1.0)));
            if (previous < 2) setScrollPos(vertical, 0);
        }
    }
    settingRanges = 0;
    SyncScrollPositions();
}

// Sets the bars from the part of the image now shown, so it has to follow every change of zoom or
// origin. For a 1000-pixel image showing 500 from pixel 250 with 80 positions, the bar goes to 1 +
// 39.5 rounded up, or 41.
void PhotoView::SyncScrollPositions() {
    if (!imagePane || !imagePane->GetImage() || !imagePane->GetSourceRect()) return;
    int iw = 0, ih = 0;
    imagePane->GetImage()->GetSize(iw, ih);
    const VRect& source = *imagePane->GetSourceRect();
    for (bool vertical : {false, true}) {
        int max = vertical ? vMax : hMax;
        if (max <= 1) continue;
        int spare = vertical ? ih - source.height() : iw - source.width();
        int origin = vertical ? source.top : source.left;
        int pos = spare > 0 ? 1 + int(std::lround(double(origin) * (max - 1) / spare)) : 1;
        setScrollPos(vertical, pos);
    }
}

int PhotoView::Scrolled(bool vertical) {
    if (imagePane) {
        int max = vertical ? vMax : hMax;
        int pos = getScrollPos(vertical);
        if (max > 1) {
            if (vertical)
                imagePane->VerticalScroll(pos - 1, max - 1);
            else
                imagePane->HorizontalScroll(pos - 1, max - 1);
        }
    }
    // Using a scroll bar counts as the first action after activation, so the next press in the
    // image works normally.
    SetActivationGuard(0);
    return 1;
}

// --- cursor

void PhotoView::ShowCursor(const char* resourceName) {
    if (resourceName) {
        // The view keeps the cursor object, since setCursor is given only a pointer to it.
        cursor = std::make_unique<VMouseCursor>(std::string(resourceName));
        if (!cursor->isCustom()) ShowLowMemory();
    } else {
        cursor = std::make_unique<VMouseCursor>(VNotifier::arrow);
    }
    setCursor(cursor.get());
}

void PhotoView::ShowStandardCursor(int kind) {
    cursor = std::make_unique<VMouseCursor>(kind);
    setCursor(cursor.get());
}

void PhotoView::RefreshCursor() {
    // While the guard is up in a guarded mode, the arrow shows that the next press will not yet
    // mark anything.
    if (activationGuard && IsGuarded(mode)) {
        ShowCursor(nullptr);
    } else if (mode == PhotoViewMode::ReferencePoint || mode == PhotoViewMode::ReferenceLinked) {
        SetReferenceCursor();
    } else {
        ShowCursor(CursorOfMode(mode));
    }
}

void PhotoView::SetReferenceCursor() {
    ShowCursor("UC_PointRef");
}

void PhotoView::SetMode(PhotoViewMode newMode) {
    mode = newMode;
    RefreshCursor();
}

void PhotoView::SetActivationGuard(int flag) {
    activationGuard = flag;
    RefreshCursor();
}

// Outside the image the arrow is shown whatever the mode.
void PhotoView::SetPointerInImage(int inside) {
    if (inside)
        RefreshCursor();
    else
        ShowCursor(nullptr);
}

// --- activation and capture

int PhotoView::Activate() {
    if (imagePane) {
        imagePane->SetPaletteOwner(1);
        imagePane->RealizeOwnPalette();
    }
    // The guard stays up until the first press or scroll after this activation.
    SetActivationGuard(1);
    return 1;
}

int PhotoView::Deactivate() {
    if (imagePane) imagePane->SetPaletteOwner(0);
    recapturePending = 0;
    ReleaseMouse();
    return 0;
}

void PhotoView::DeleteSelection() {
    if (selectionListener) selectionListener(0, 1);
}

// Makes the pane palette owner for this one call and then restores what it was, so an inactive
// view can realise its palette without staying owner.
void PhotoView::RealisePalette() {
    if (!imagePane) return;
    int owner = imagePane->IsPaletteOwner();
    imagePane->SetPaletteOwner(1);
    imagePane->RealizeOwnPalette();
    imagePane->SetPaletteOwner(owner);
}

void PhotoView::CaptureMouse() {
    VNotifier* n = VNotifier::instance();
    // With Shift held and the left button up there is no press to follow, so the mouse is left
    // free.
    if (n->isKeyDown(kVirtualShift) && !n->isLeftButtonDown()) return;
    n->captureMouse(this);
    mouseCaptured = 1;
}

void PhotoView::ReleaseMouse() {
    VNotifier* n = VNotifier::instance();
    // Another window may have taken the capture meanwhile; it is released only if it is still this
    // view's, but the flag is cleared either way.
    if (n->mouseCapture() == this) n->releaseCapture();
    mouseCaptured = 0;
}

// Takes screen coordinates. A point that another window covers does not count as inside, even
// where the image lies beneath it.
bool PhotoView::IsInsideImage(int sx, int sy) {
    if (!imagePane) return false;
    VWindow* under = VNotifier::instance()->windowFromPoint(sx, sy);
    if (under && under != imagePane && under != this) return false;
    return imagePane->ContainsScreenPoint(sx, sy) != nullptr;
}

// --- mouse routing

int PhotoView::mouseDown(int x, int y) {
    int sx = x, sy = y;
    mapToScreen(sx, sy);
    // The press is passed on before the guard comes down, so the code handling it can still tell
    // that it is the first one after activation.
    if (IsInsideImage(sx, sy)) PointerEvent(x, y, 1);
    SetActivationGuard(0);
    return 1;
}

int PhotoView::mouseUp(int x, int y) {
    int sx = x, sy = y;
    mapToScreen(sx, sy);
    if (IsInsideImage(sx, sy))
        PointerEvent(x, y, 0);
    else
        ReleasedOutsideImage();
    return 1;
}

void PhotoView::ReleasedOutsideImage() {
    // A release outside still ends what the press began.
    buttonDown = 0;
    if (zoomAreaBand) FinishZoomArea();
    if (mouseCaptured) ReleaseMouse();
}

int PhotoView::mouseMove(int x, int y, int down) {
    if (!imagePane) return 1;
    VNotifier* n = VNotifier::instance();
    // Shift alone is enough to treat a move as a drag, without any button down.
    if (down || buttonDown || n->isKeyDown(kVirtualShift)) {
        Drag(x, y, 1);
        return 1;
    }
    int sx = x, sy = y;
    mapToScreen(sx, sy);
    bool inside = IsInsideImage(sx, sy);
    if (!inside) {
        // The cursor is changed only when the pointer crosses the image's edge, not on every move.
        if (!pointerOutside) {
            SetPointerInImage(0);
            pointerOutside = 1;
        }
    } else if (pointerOutside) {
        SetPointerInImage(1);
        pointerOutside = 0;
    } else {
        // A move without a button is handled like a release, which clears a button state or rubber
        // band left over from a release this view did not see.
        PointerEvent(x, y, 0);
    }
    return 1;
}

int PhotoView::mouseEnter(int) {
    int sx = 0, sy = 0;
    VNotifier::instance()->getCursorPos(sx, sy);
    if (IsInsideImage(sx, sy)) SetPointerInImage(1);
    return 1;
}

int PhotoView::mouseExit(int) {
    SetPointerInImage(0);
    return 1;
}

int PhotoView::rightMouseDown(int, int) {
    CancelAction();
    return 1;
}

void PhotoView::CancelAction() {
    // In the zoom modes a right press fits the whole photograph into the view again.
    if (mode == PhotoViewMode::ZoomIn || mode == PhotoViewMode::ZoomOut ||
        mode == PhotoViewMode::ZoomArea)
        ResizeImagePane(1);
}

void PhotoView::PointerEvent(int x, int y, int pressed) {
    if (!imagePane) return;
    try {
        // The same spot in three systems: p in view pixels, q in photo coordinates and r in image
        // pixels.
        Point2DDouble p(x, y), q(0, 0), r(0, 0);
        imagePane->ViewToPhoto(p, q);
        imagePane->ViewToImage(p, r);
        if (!pressed) {
            buttonDown = 0;
            // Only these modes give the mouse back on release here; in other modes the capture
            // stays as it is.
            if ((mode == PhotoViewMode::Pan || mode == PhotoViewMode::Select ||
                 mode == PhotoViewMode::ZoomArea) &&
                mouseCaptured)
                ReleaseMouse();
            if (zoomAreaBand) FinishZoomArea();
            return;
        }
        buttonDown = 1;
        int sx = x, sy = y;
        mapToScreen(sx, sy);
        if (!IsInsideImage(sx, sy)) return;
        // Click runs before the last points are updated, so during it they still hold the previous
        // position.
        Click(p, q, r);
        lastPhotoPoint = q;
        lastViewPoint = p;
    } catch (const CMemoryException&) {
        // The capture is released first, so that a failed press does not leave the mouse tied to
        // this view while the message shows.
        ReleaseMouse();
        ShowLowMemory();
    }
}

void PhotoView::Click(const Point2DDouble&, const Point2DDouble&, const Point2DDouble& r) {
    switch (mode) {
        case PhotoViewMode::ZoomIn:
            ZoomIn(int(r.x()), int(r.y()));
            break;
        case PhotoViewMode::ZoomOut:
            ZoomOut(int(r.x()), int(r.y()));
            break;
        case PhotoViewMode::Pan:
        case PhotoViewMode::ZoomArea:
            // Panning and area zooming only begin here; Drag does the work, and the capture keeps
            // moves coming when the pointer leaves the window.
            if (!mouseCaptured) CaptureMouse();
            break;
        default:
            break;
    }
}

void PhotoView::Drag(int x, int y, int) {
    if (!imagePane) return;
    int sx = x, sy = y;
    mapToScreen(sx, sy);
    if (!IsInsideImage(sx, sy)) return;
    // The pane lies at the view's top left: view pixels are the pane's.
    Point2DDouble p(x, y), q(0, 0);
    imagePane->ViewToPhoto(p, q);
    if (buttonDown && mode == PhotoViewMode::ZoomArea) {
        // The first move after the press creates the band from the pressed point, which
        // PointerEvent left in lastViewPoint; later moves only shift its free corner.
        if (!zoomAreaBand)
            zoomAreaBand = std::make_unique<BoxLasso>(imagePane, lastViewPoint, p);
        else
            zoomAreaBand->MoveCorner(p);
    } else if (buttonDown && mode == PhotoViewMode::Pan) {
        PanStep(p);
    }
    // Updated last, because both the band and PanStep measure from the previous position.
    lastPhotoPoint = q;
    lastViewPoint = p;
}

void PhotoView::FinishZoomArea() {
    // Moved out first, so zoomAreaBand is already empty while the zoom changes and a second
    // release cannot finish it again. Callers check that a band exists.
    std::unique_ptr<BoxLasso> band = std::move(zoomAreaBand);
    band->Draw();
    ZoomToRectangle(band->GetRectangle());
}

// Shifts the image by the pointer's movement since the last call. The pixels on screen are
// scrolled at once, and a full repaint follows when the timer fires.
void PhotoView::PanStep(const Point2DDouble& view) {
    if (int(view.x()) == int(lastViewPoint.x()) && int(view.y()) == int(lastViewPoint.y())) return;
    if (hMax <= 1 && vMax <= 1) return;
    int n = 2, d = 2;
    imagePane->GetZoom(n, d);
    double perView = double(n) / d;
    // The image follows the hand, so the center moves the opposite way. At 4/2 one view pixel is
    // two image pixels, and a drag of 3 to the right moves the center 6 to the left.
    int ix = RoundHalfToZero(-(view.x() - lastViewPoint.x()) * perView);
    int iy = RoundHalfToZero(-(view.y() - lastViewPoint.y()) * perView);
    if (ix == 0 && iy == 0) return;
    int ox = 0, oy = 0, cx = 0, cy = 0;
    imagePane->GetOrigin(ox, oy);
    imagePane->GetCenter(cx, cy);
    imagePane->CenterOn(cx + ix, cy + iy);
    int nx = 0, ny = 0;
    imagePane->GetOrigin(nx, ny);
    // Uses how far the origin really moved, not how far it was asked to, so the scrolled pixels
    // match the pane's new position.
    panRemainderX += (nx - ox) / perView;
    panRemainderY += (ny - oy) / perView;
    int scrollX = hMax >= 2 ? RoundHalfToZero(panRemainderX) : 0;
    int scrollY = vMax >= 2 ? RoundHalfToZero(panRemainderY) : 0;
    // Held updates keep the pane from repainting in full at each step; FinishPanRedraw lifts the
    // hold.
    imagePane->SetHoldUpdates(1);
    imagePane->scrollPixels(-scrollX, -scrollY);
    SyncScrollPositions();
    if (!panTimer) panTimer = std::make_unique<VTimer>(this, &PhotoView::FinishPanRedraw);
    bool started = panTimer->start(kPanRedrawDelay, false);
    panRemainderX = panRemainderY = 0;
    // Without a running timer nothing would lift the hold, so the repaint is done immediately.
    if (!started) FinishPanRedraw();
}

void PhotoView::FinishPanRedraw() {
    if (panTimer) panTimer->stop();
    // The pane can be replaced or missing by the time the timer fires.
    if (!imagePane) return;
    imagePane->SetHoldUpdates(0);
    imagePane->RepaintAll();
}

void PhotoView::RepaintPane() {
    if (imagePane) imagePane->RepaintAll();
}

// --- painting and size

int PhotoView::paint() {
    VPort port(this);
    if (!port.open()) return 1;
    int cw = 0, ch = 0;
    getClientSize(cw, ch);
    VColor grey(kBackground[0], kBackground[1], kBackground[2]);
    if (!imagePane) {
        port.fillRect(VRect(0, 0, cw, ch), grey);
    } else {
        int px = 0, py = 0, pw = 0, ph = 0;
        imagePane->getRel(px, py, pw, ph);
        // Fills only what the pane leaves free, without overlap. With a 500 by 400 client and a
        // 300 by 200 pane, the lower strip spans the full width and the right one stops at 200.
        if (ph < ch) port.fillRect(VRect(0, ph, cw, ch), grey);
        if (pw < cw) port.fillRect(VRect(pw, 0, cw, std::min(ph, ch)), grey);
    }
    port.close();
    return 1;
}

int PhotoView::resized(int, int) {
    if (!imagePane) return 0;
    // Resizing keeps the zoom; only the pane's size and the scroll ranges follow the new client
    // area.
    FitPaneToImage();
    invalidate();
    // Painted with the rest of the resize, not at once: a paint in the
    // middle of it kept the part of the client that a shrinking window left
    // from being painted again, and the old window stayed on the screen.
    int pw = 0, ph = 0;
    imagePane->getClientSize(pw, ph);
    imagePane->RepaintRect(VRect::fromSize(0, 0, pw, ph), 0);
    return 1;
}
