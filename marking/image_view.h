#pragma once

#include <memory>

#include "platform/views/gui/v_rect.h"
#include "platform/views/gui/v_view.h"

class Image;
class Point2DDouble;

// The pane that shows one image: a rectangle of it, the source rectangle,
// stretched over the whole client area, which gives zoom and scrolling. It
// converts between three spaces: view pixels of the pane, image pixels of
// the image shown (perhaps a reduced copy) and photo units, which measure
// the whole photograph as full width x full height whatever copy is shown.
//
// Repaints can be held back: while held, requests gather into one pending
// rectangle, repainted once when the hold ends. A new pane starts held.
// The pane takes no input: its window is disabled so that the mouse goes to
// the window around it.
class ImageView : public VView {
    VANTREL_CLASS(ImageView)

  public:
    ImageView();
    // Decodes the image when it can; a file that cannot be read is reported
    // (string 503) and its exception passed on.
    ImageView(const VFrame& frame, VWindow* parent, int style, Image* image);
    ~ImageView() override;

    void SetImage(Image* image);
    // Moves the decoded pixels of the image shown over to the other image,
    // which is then shown.
    void ReplaceImage(Image* image);
    Image* GetImage() const { return image; }
    void SetSourceRect(int x, int y, int width, int height);
    void SetSourceSize(int width, int height);
    // The source rectangle; null until the image could be decoded.
    const VRect* GetSourceRect() const { return sourceRect.get(); }
    void GetOrigin(int& x, int& y) const;
    void GetCenter(int& x, int& y) const;
    void SetFullSize(int width, int height);
    void GetZoom(int& image, int& screen) const {
        image = zoomImage;
        screen = zoomScreen;
    }
    // zoomImage image pixels show on zoomScreen view pixels; the available
    // size is the room the pane may grow into.
    void SetZoom(int image, int screen, int availableWidth, int availableHeight);
    void ZoomedImageSize(double& width, double& height) const;
    // Shrinks the requested size to the zoomed image and sizes the pane.
    void FitToImage(int width, int height);

    virtual void ScrollTo(int x, int y);
    virtual void Relayout();
    virtual void CenterOn(int x, int y);
    virtual void VerticalScroll(int position, int range);
    virtual void HorizontalScroll(int position, int range);

    void ViewToImage(const Point2DDouble& view, Point2DDouble& image) const;
    void ViewToPhoto(const Point2DDouble& view, Point2DDouble& photo) const;
    void PhotoToView(Point2DDouble& point) const;

    void SetPaletteOwner(int owner) { paletteOwner = owner; }
    int IsPaletteOwner() const { return paletteOwner; }
    void RealizeOwnPalette();
    void SetHoldUpdates(int hold);
    int IsHoldingUpdates() const { return holdUpdates; }
    const VRect* GetPendingRect() const { return pendingRect.get(); }
    int IsCropped() const;
    ImageView* ContainsScreenPoint(int screenX, int screenY);

    // Repaint requests, gathered while updates are held.
    void RepaintAll();
    void RepaintRect(const VRect& rect, int now);

    int paint() override;
    int erase() override { return 1; }
    int resized(int w, int h) override;
    int close() override;

  protected:
    // Rounds a size: the fraction above one half rounds up, one half down.
    static int RoundSize(double value);
    void ImageSize(int& width, int& height) const;
    void SourceSizeFor(int clientW, int clientH, int& width, int& height) const;
    void PaintImage();

  private:
    void InitMembers();

    int paintedWithoutPalette;
    int paletteOwner;
    int paletteDevice;
    double photoPerViewY;
    double photoOriginY;
    double photoPerViewX;
    double photoOriginX;
    int fullHeight;
    int fullWidth;
    int zoomImage;
    Image* image;
    std::unique_ptr<VRect> sourceRect;
    int zoomScreen;
    int style;
    double imagePerViewY;
    double imagePerViewX;
    double sourceY;
    double sourceX;
    int holdUpdates;
    std::unique_ptr<VRect> pendingRect;
};

VANTREL_CLASS_RECORD(ImageView);
