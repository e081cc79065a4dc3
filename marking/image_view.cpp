/*
 * Shows a rectangle of an image stretched over a pane and converts between view, image and photo
 * coordinates. Zooming, scrolling, centring and resizing work out a new source rectangle, pass it
 * to the image when that is loaded, and end in Relayout, which recomputes the factors the
 * conversions use. Moving the rectangle does not by itself repaint, except through
 * HorizontalScroll and VerticalScroll. Repaint requests either invalidate the window or grow a
 * pending rectangle that SetHoldUpdates(0) flushes, and PaintImage then draws the source
 * rectangle.
 */
#include "marking/image_view.h"

#include <algorithm>
#include <cmath>

#include "imaging/image.h"
#include "numerics/point_2d_double.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_port.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/progress_monitor.h"
#include "resources/resource_ids.h"
#include "windows/palette.h"
#include "windows/draw_image.h"

VANTREL_DEFINE_CLASS(ImageView, VView)

namespace {

// The application's grey palette, for grey images on palette screens.
Palette& GreyPalette() {
    static Palette grey;
    static int made = grey.SetUp(Palette::kGrey);
    (void)made;
    return grey;
}

}  // namespace

// Both constructors start from these values: zoom 2 to 2 shows image pixels one to one, and
// factors of 1 with origins of 0 keep the conversions finite before the first Relayout.
void ImageView::InitMembers() {
    paintedWithoutPalette = 0;
    paletteOwner = 0;
    paletteDevice = 0;
    photoPerViewY = 1.0;
    photoOriginY = 0.0;
    photoPerViewX = 1.0;
    photoOriginX = 0.0;
    fullHeight = 1;
    fullWidth = 1;
    zoomImage = 2;
    image = nullptr;
    zoomScreen = 2;
    style = 0;
    imagePerViewY = 1.0;
    imagePerViewX = 1.0;
    sourceY = 0.0;
    sourceX = 0.0;
    holdUpdates = 1;
}

ImageView::ImageView() {
    InitMembers();
}

ImageView::ImageView(const VFrame& frame, VWindow* parent, int windowStyle, Image* shown)
    : VView(frame, parent, windowStyle) {
    InitMembers();
    style = windowStyle;
    paletteDevice = Palette::CurrentScreen().paletteDevice ? 1 : 0;
    try {
        if (shown && shown->GetHandle() >= 0) {
            SetImage(shown);
            int cw = 0, ch = 0;
            getClientSize(cw, ch);
            // Without this rectangle zooming, scrolling, resizing and painting return early, so a
            // pane whose image has no handle stays inert until SetSourceRect makes one.
            sourceRect = std::make_unique<VRect>(VRect::fromSize(0, 0, cw, ch));
            if (cw > 0 && ch > 0) shown->SetRect(0, 0, cw, ch);
        }
    } catch (const CFileException&) {
        ShowStringMessage(ids::kUnableToReadImage, shown ? shown->GetFileName().gs() : "");
        throw;
    }
    disable();
}

ImageView::~ImageView() = default;

// Drops the fraction and adds 1 when it exceeds one half: 20.5 gives 20 and 20.6 gives 21. A
// negative value is cut toward zero.
int ImageView::RoundSize(double value) {
    double whole = std::trunc(value);
    return int(whole) + (value - whole > 0.5 ? 1 : 0);
}

void ImageView::ImageSize(int& w, int& h) const {
    w = h = 0;
    if (image) image->GetSize(w, h);
}

void ImageView::SetImage(Image* shown) {
    image = shown;
    if (sourceRect && image && image->IsLoaded() && !sourceRect->isEmpty())
        image->SetRect(sourceRect->left, sourceRect->top, sourceRect->width(),
                       sourceRect->height());
}

void ImageView::ReplaceImage(Image* other) {
    if (other == image) return;
    if (!image) {
        SetImage(other);
        return;
    }
    int handle = image->GetHandle();
    // The old image gives up the handle before the other one takes it, so the two never hold it
    // together. The old image itself is not deleted here.
    image->SetHandle(-1);
    other->SetHandle(handle);
    SetImage(other);
}

// Negative origins become 0, but the right and bottom limits are left to callers such as ScrollTo.
// A rectangle without width or height is kept here but not passed to the image.
void ImageView::SetSourceRect(int x, int y, int w, int h) {
    x = std::max(0, x);
    y = std::max(0, y);
    if (!sourceRect) sourceRect = std::make_unique<VRect>();
    *sourceRect = VRect::fromSize(x, y, w, h);
    if (image && image->IsLoaded() && w > 0 && h > 0) image->SetRect(x, y, w, h);
    Relayout();
}

void ImageView::SetSourceSize(int w, int h) {
    int x = sourceRect ? sourceRect->left : 0;
    int y = sourceRect ? sourceRect->top : 0;
    SetSourceRect(x, y, w, h);
}

void ImageView::GetOrigin(int& x, int& y) const {
    x = sourceRect ? sourceRect->left : 0;
    y = sourceRect ? sourceRect->top : 0;
}

void ImageView::GetCenter(int& x, int& y) const {
    x = sourceRect ? sourceRect->left + sourceRect->width() / 2 : 0;
    y = sourceRect ? sourceRect->top + sourceRect->height() / 2 : 0;
}

void ImageView::SetFullSize(int w, int h) {
    fullWidth = w;
    fullHeight = h;
    Relayout();
}

// At zoom 5 to 2 a client width of 41 needs 102.5 image pixels, rounded to 102 and then cut to 100
// when the image is that wide.
void ImageView::SourceSizeFor(int clientW, int clientH, int& w, int& h) const {
    int iw = 0, ih = 0;
    ImageSize(iw, ih);
    w = std::min(RoundSize(double(clientW) * zoomImage / zoomScreen), iw);
    h = std::min(RoundSize(double(clientH) * zoomImage / zoomScreen), ih);
}

void ImageView::SetZoom(int zi, int zs, int availableWidth, int availableHeight) {
    if (!image || !sourceRect || zi <= 0 || zs <= 0) return;
    zoomImage = zi;
    zoomScreen = zs;
    int cw = 0, ch = 0, iw = 0, ih = 0;
    getClientSize(cw, ch);
    ImageSize(iw, ih);
    int w = 0, h = 0;
    SourceSizeFor(cw, ch, w, h);
    // The pane is about to grow into the room offered: take the whole image
    // in that direction, the pane's resize cuts it to what shows.
    if (availableWidth > cw) w = iw;
    if (availableHeight > ch) h = ih;
    // A larger source size may push the old origin past the edge. SourceSizeFor keeps w and h
    // within the image, so these limits are never negative.
    int x = std::min(sourceRect->left, iw - w);
    int y = std::min(sourceRect->top, ih - h);
    SetSourceRect(x, y, w, h);
}

void ImageView::ZoomedImageSize(double& w, double& h) const {
    if (!image) return;
    int iw = 0, ih = 0;
    ImageSize(iw, ih);
    w = double(iw) * zoomScreen / zoomImage;
    h = double(ih) * zoomScreen / zoomImage;
}

// A 100 by 80 image at zoom 2 to 4 measures 200 by 160, so a request for 300 by 100 becomes 200 by
// 100. Without an image the zoomed size stays 0 and the request is used unchanged.
void ImageView::FitToImage(int w, int h) {
    double zw = 0, zh = 0;
    ZoomedImageSize(zw, zh);
    int rw = RoundSize(zw), rh = RoundSize(zh);
    if (rw > 0 && w > rw) w = rw;
    if (rh > 0 && h > rh) h = rh;
    int cw = 0, ch = 0;
    getClientSize(cw, ch);
    if (cw != w || ch != h) resize(w, h);
}

int ImageView::resized(int w, int h) {
    if (!sourceRect) return 0;
    int iw = 0, ih = 0;
    ImageSize(iw, ih);
    int nw = 0, nh = 0;
    SourceSizeFor(w, h, nw, nh);
    int x = sourceRect->left, y = sourceRect->top;
    if (x + nw > iw) x = iw - nw;
    if (y + nh > ih) y = ih - nh;
    SetSourceRect(x, y, nw, nh);
    return 1;
}

void ImageView::ScrollTo(int x, int y) {
    if (!sourceRect) return;
    int iw = 0, ih = 0;
    ImageSize(iw, ih);
    int w = sourceRect->width(), h = sourceRect->height();
    if (x + w > iw) x = iw - w;
    if (y + h > ih) y = ih - h;
    SetSourceRect(x, y, w, h);
}

// Must run after the source rectangle, client size or full size changes, as the factors derive
// from them. With a full width of 1000, an image 100 wide and 41 source pixels over 41 view
// pixels, one view pixel is 1 image pixel and 10 photo units; a left edge of 10 lies at photo 100.
void ImageView::Relayout() {
    if (!sourceRect) return;
    int vw = 0, vh = 0, iw = 0, ih = 0;
    getClientSize(vw, vh);
    ImageSize(iw, ih);
    // A pane not yet sized, or an image without size, keeps finite factors.
    vw = std::max(vw, 1);
    vh = std::max(vh, 1);
    iw = std::max(iw, 1);
    ih = std::max(ih, 1);
    sourceX = sourceRect->left;
    sourceY = sourceRect->top;
    imagePerViewX = double(sourceRect->width()) / vw;
    imagePerViewY = double(sourceRect->height()) / vh;
    photoOriginX = double(fullWidth) * sourceRect->left / iw;
    photoOriginY = double(fullHeight) * sourceRect->top / ih;
    photoPerViewX = double(fullWidth) * imagePerViewX / iw;
    photoPerViewY = double(fullHeight) * imagePerViewY / ih;
}

// The right and bottom limits are applied first, so the left and top ones win when the rectangle
// is larger than the image. In an image 80 high, a rectangle 30 high centred on 79 moves its
// centre to 65 and starts at 50.
void ImageView::CenterOn(int x, int y) {
    if (!sourceRect) return;
    int iw = 0, ih = 0;
    ImageSize(iw, ih);
    int w = sourceRect->width(), h = sourceRect->height();
    int hw = w / 2, hh = h / 2;
    if (x + hw > iw) x = iw - hw;
    if (x - hw < 0) x = hw;
    if (y + hh > ih) y = ih - hh;
    if (y - hh < 0) y = hh;
    *sourceRect = VRect::fromSize(x - hw, y - hh, w, h);
    if (image && image->IsLoaded() && w > 0 && h > 0) image->SetRect(x - hw, y - hh, w, h);
    Relayout();
}

void ImageView::HorizontalScroll(int position, int range) {
    if (!image || !sourceRect || range <= 0) return;
    int iw = 0, ih = 0;
    ImageSize(iw, ih);
    // The scroll range maps onto the image pixels that do not fit: position 5 of 10 with 50 of 100
    // pixels shown gives 25. The product is formed in long long so that a large image and position
    // do not overflow an int.
    int x = int((long long)(iw - sourceRect->width()) * position / range);
    if (x == sourceRect->left) return;
    SetSourceRect(x, sourceRect->top, sourceRect->width(), sourceRect->height());
    RepaintAll();
}

void ImageView::VerticalScroll(int position, int range) {
    if (!image || !sourceRect || range <= 0) return;
    int iw = 0, ih = 0;
    ImageSize(iw, ih);
    int y = int((long long)(ih - sourceRect->height()) * position / range);
    if (y == sourceRect->top) return;
    SetSourceRect(sourceRect->left, y, sourceRect->width(), sourceRect->height());
    RepaintAll();
}

void ImageView::ViewToImage(const Point2DDouble& view, Point2DDouble& out) const {
    out.x() = view.x() * imagePerViewX + sourceX;
    out.y() = view.y() * imagePerViewY + sourceY;
}

void ImageView::ViewToPhoto(const Point2DDouble& view, Point2DDouble& out) const {
    out.x() = view.x() * photoPerViewX + photoOriginX;
    out.y() = view.y() * photoPerViewY + photoOriginY;
}

// Inverts ViewToPhoto in place; it divides by the factors, so the full size and the source
// rectangle must not be zero.
void ImageView::PhotoToView(Point2DDouble& p) const {
    p.x() = (p.x() - photoOriginX) / photoPerViewX;
    p.y() = (p.y() - photoOriginY) / photoPerViewY;
}

// Acts for a palette owner on a palette device. The port is closed before the repaint, whose paint
// opens its own. An earlier paint made without owning the palette is repeated even when Select
// leaves realized at 0.
void ImageView::RealizeOwnPalette() {
    if (!paletteOwner || !paletteDevice || !image || !image->GetPalette()) return;
    int realized = 0;
    VPort port(this);
    if (port.open()) {
        if (image->IsGrey()) GreyPalette().Select(realized, &port);
        port.close();
    }
    if (realized || paintedWithoutPalette) RepaintAll();
}

void ImageView::SetHoldUpdates(int hold) {
    holdUpdates = hold;
    if (hold || !pendingRect) return;
    // Taken out before updateNow, so that the paint it causes starts with nothing pending. The
    // flag is already cleared by then, as ImageGraphicView::paint would otherwise gather the area
    // again.
    std::unique_ptr<VRect> pending = std::move(pendingRect);
    invalidateRect(*pending);
    updateNow();
}

int ImageView::IsCropped() const {
    if (!image || !sourceRect) return 1;
    int iw = 0, ih = 0;
    ImageSize(iw, ih);
    return sourceRect->left == 0 && sourceRect->top == 0 && sourceRect->width() >= iw &&
                   sourceRect->height() >= ih
               ? 0
               : 1;
}

ImageView* ImageView::ContainsScreenPoint(int screenX, int screenY) {
    int x = screenX, y = screenY;
    mapFromScreen(x, y);
    int cw = 0, ch = 0;
    getClientSize(cw, ch);
    return x >= 0 && y >= 0 && x < cw && y < ch ? this : nullptr;
}

void ImageView::RepaintAll() {
    int cw = 0, ch = 0;
    getClientSize(cw, ch);
    if (holdUpdates) {
        pendingRect = std::make_unique<VRect>(VRect::fromSize(0, 0, cw, ch));
        return;
    }
    invalidate();
    updateNow();
}

void ImageView::RepaintRect(const VRect& rect, int now) {
    // An empty rectangle must not stretch the pending one.
    if (rect.width() == 0 || rect.height() == 0) return;
    if (!holdUpdates) {
        invalidateRect(rect);
        if (now) updateNow();
        return;
    }
    if (!pendingRect) {
        pendingRect = std::make_unique<VRect>(rect);
        return;
    }
    // Gathers into one bounding box: 0 to 10 and 20 to 30 become 0 to 30, gap included.
    pendingRect->left = std::min(pendingRect->left, rect.left);
    pendingRect->top = std::min(pendingRect->top, rect.top);
    pendingRect->right = std::max(pendingRect->right, rect.right);
    pendingRect->bottom = std::max(pendingRect->bottom, rect.bottom);
}

void ImageView::PaintImage() {
    if (!image || !sourceRect) return;
    if (!VNotifier::instance()->paintRect()) return;
    // A first paint may decode the photograph with progress steps; those
    // must not dispatch other messages in the middle of a paint.
    ProgressMonitor& monitor = ProgressMonitor::Global();
    monitor.SetPumpMessages(0);
    try {
        if (image->GetHandle() >= 0) {
            int tx = sourceRect->left, ty = sourceRect->top;
            VANTREL_ASSERT(tx >= 0 && ty >= 0);
            if (sourceRect->width() > 0 && sourceRect->height() > 0)
                image->SetRect(tx, ty, sourceRect->width(), sourceRect->height());
            VPort port(this);
            if (port.open()) {
                if (paletteDevice) {
                    int realized = 0;
                    if (image->IsGrey()) {
                        GreyPalette().Select(realized, &port);
                    } else if (image->GetPalette()) {
                        // Remembered so that RealizeOwnPalette repaints once this pane owns the
                        // palette.
                        paintedWithoutPalette = paletteOwner ? 0 : 1;
                    }
                }
                int cw = 0, ch = 0;
                getClientSize(cw, ch);
                DrawImage(*image, port, 0, 0, cw, ch);
                port.close();
            }
        }
    } catch (...) {
        // A picture that cannot be drawn leaves the pane as it was.
    }
    // Reached after a failed draw too, as the catch swallows the exception; otherwise message
    // pumping would stay off for the shared monitor.
    monitor.SetPumpMessages(1);
}

int ImageView::paint() {
    PaintImage();
    return 1;
}

int ImageView::close() {
    hide();
    return 1;
}
