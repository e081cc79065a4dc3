#pragma once

#include <functional>
#include <memory>
#include <string>

#include "numerics/point_2d_double.h"
#include "platform/views/gui/v_view.h"
#include "windows/ui_mode.h"

class BoxLasso;
class Image;
class ImageGraphicView;
class Photograph;
class RegisteredObject;
class VMouseCursor;
class VTimer;
class VString;

// The window that shows one photograph: its image pane, the mode with its
// cursor, zoom steps, zoom to fit and to a dragged area, panning, the two
// scroll bars, the caption with the zoom ratio, and the choice of a reduced
// copy from the chip cache for a window much smaller than the photograph.
// It makes no marks: the marking windows derive from it and take over the
// virtual operations that the mouse reaches.
//
// Zoom is the pane's fraction n/d, image pixels per view pixel (2/2 is 1:1,
// 2/4 shows each pixel twice as large); every zoom keeps one term at 2.
class PhotoView : public VView {
    VANTREL_CLASS(PhotoView)

  public:
    // The window's own grey around a pane smaller than the window.
    static constexpr int kBackground[3] = {110, 110, 110};

    PhotoView();
    // Opens the photograph's image; a photograph without a readable image
    // is reported (string 404) and a file exception thrown.
    PhotoView(Photograph* photograph, VWindow* parent, int style, int useReduced);
    // Makes the image pane of a photo view (the subclasses' own kind).
    using PaneMaker =
        std::function<ImageGraphicView*(const VFrame& frame, VWindow* parent, Image* image)>;
    // The same with an image pane of the maker's kind.
    PhotoView(Photograph* photograph, VWindow* parent, int style, int useReduced,
              PaneMaker makePane);
    ~PhotoView() override;

    // The photo-window mode of the main view's mode (the camera's fiducials
    // decide for Mark Fiducials).
    static PhotoViewMode ModeForUiMode(int uiMode, bool cameraHasFiducials);

    Photograph* GetPhotograph() const { return photograph; }
    PhotoViewMode GetMode() const { return mode; }
    ImageGraphicView* GetImagePane() const { return imagePane; }
    int IsReady() const { return ready; }
    Image* GetReducedImage() const { return reducedImage.get(); }
    int GetZoomStep() const { return zoomStep; }
    void SetTitle(const char* text);
    std::string GetCaption() const { return caption; }
    void SetSelectionListener(std::function<void(int state, int flag)> listener) {
        selectionListener = std::move(listener);
    }
    void SetStatusListener(std::function<void(void* contents, int show)> listener) {
        statusListener = std::move(listener);
    }
    void SetReducedImage(Image* image);
    // Tells the selection listener that this window's selection stands.
    void ReportSelection() { NotifySelection(1, 0); }
    void SetHoldUpdates(int flag);
    void ResizeImagePane(int repaint);
    void ReloadFullImage();
    void RealisePalette();
    bool IsInsideImage(int screenX, int screenY);
    void CaptureMouse();
    void ReleaseMouse();
    void SetActivationGuard(int flag);
    int GetActivationGuard() const { return activationGuard; }

    // --- zoom
    void ZoomIn(int x, int y);
    void ZoomOut(int x, int y);
    void FitZoom(int width, int height);
    // Ignored for a rectangle narrower or lower than 2 view pixels.
    void ZoomToRectangle(const VRect& rect);
    // The zoom term of a configured step; -1 when no steps are configured.
    int ZoomStepValue(int step) const;
    int ZoomStepIndex(int term) const;
    void UpdateCaption();
    void UpdateScrollRanges();
    void SyncScrollPositions();

    // --- operations the marking windows take over
    virtual void SetAutoActivate(int flag) {}
    virtual void SetReferenceCursor();
    virtual void FinishPanRedraw();
    virtual void CancelAction();
    virtual void Drag(int x, int y, int pressed);
    virtual void SetPointerInImage(int inside);
    virtual void PointerEvent(int x, int y, int pressed);
    // The left button came up over the scroll bars or the margin beside
    // the image: what the press began ends where the pointer last was
    // inside the image.
    virtual void ReleasedOutsideImage();
    virtual void Click(const Point2DDouble& viewPoint, const Point2DDouble& photoPoint,
                       const Point2DDouble& imagePoint);
    virtual void LoadImage(int useReduced);
    // Around a change of the image pane (the full image taking a reduced
    // copy's place): what draws over the pane leaves the old one and
    // joins the new one.
    virtual void ImagePaneGoing() {}
    virtual void ImagePaneMade() {}
    virtual int HasSelection() { return 0; }
    virtual int Deactivate();
    virtual void ClearSelection() {}
    virtual void SelectAll() {}
    virtual void DeleteSelection();
    virtual int Activate();
    virtual void ObjectChanged(void* object, void* change) {}
    virtual void SetMode(PhotoViewMode newMode);

    // --- window events
    int mouseDown(int x, int y) override;
    int mouseUp(int x, int y) override;
    int mouseMove(int x, int y, int buttonDown) override;
    int mouseEnter(int buttonDown) override;
    int mouseExit(int buttonDown) override;
    int rightMouseDown(int x, int y) override;
    int paint() override;
    int erase() override { return 1; }
    int resized(int w, int h) override;
    int lineUp() override { return Scrolled(true); }
    int lineDown() override { return Scrolled(true); }
    int pageUp() override { return Scrolled(true); }
    int pageDown() override { return Scrolled(true); }
    int thumbPosition(int) override { return Scrolled(true); }
    int thumbTracking(int) override { return Scrolled(true); }
    int lineLeft() override { return Scrolled(false); }
    int lineRight() override { return Scrolled(false); }
    int pageLeft() override { return Scrolled(false); }
    int pageRight() override { return Scrolled(false); }
    int thumbPositionH(int) override { return Scrolled(false); }
    int thumbTrackingH(int) override { return Scrolled(false); }

  protected:
    void ChooseReducedImage(Image* full, int clientW, int clientH);
    void ShowCursor(const char* resourceName);
    // One of VNotifier's cursor kinds.
    void ShowStandardCursor(int kind);
    void RefreshCursor();
    // The pane takes the client size, no larger than the zoomed image.
    void FitPaneToImage();
    void ApplyZoom(int n, int d);
    // One zoom step in or out, centred on (x, y) when the photograph is larger
    // than the pane.
    void StepZoom(bool in, int x, int y);
    void PanStep(const Point2DDouble& view);
    void FinishZoomArea();
    int Scrolled(bool vertical);
    void RepaintPane();
    int IsButtonDown() const { return buttonDown; }
    int IsMouseCaptured() const { return mouseCaptured; }
    const Point2DDouble& GetLastViewPoint() const { return lastViewPoint; }
    void SetHitItem(int flag) { hitItem = flag; }
    int GetHitItem() const { return hitItem; }
    void NotifySelection(int state, int flag) {
        if (selectionListener) selectionListener(state, flag);
    }
    void NotifyStatus(void* contents, int show) {
        if (statusListener) statusListener(contents, show);
    }
    bool HasStatusListener() const { return bool(statusListener); }
    // The photograph of a new project (the same image) after a swap.
    void ReplacePhotograph(Photograph* photo) { photograph = photo; }
    void SetLastPoints(const Point2DDouble& view, const Point2DDouble& photo) {
        lastViewPoint = view;
        lastPhotoPoint = photo;
    }

  private:
    void InitMembers();

    std::unique_ptr<VString> title;
    int zoomStep = 0;
    int pointerOutside = 0;
    double panRemainderY = 0, panRemainderX = 0;
    int activationGuard = 0;
    int buttonDown = 0;
    std::function<void(int, int)> selectionListener;
    Photograph* photograph = nullptr;
    std::unique_ptr<BoxLasso> zoomAreaBand;
    std::function<void(void*, int)> statusListener;
    std::unique_ptr<VTimer> panTimer;
    PhotoViewMode mode = PhotoViewMode::None;
    Point2DDouble lastViewPoint{0, 0};
    Point2DDouble lastPhotoPoint{0, 0};
    int hitItem = 0;
    int recapturePending = 0;
    int mouseCaptured = 0;
    std::unique_ptr<RegisteredObject> observer;
    ImageGraphicView* imagePane = nullptr;  // owned as a child window
    PaneMaker paneMaker;
    int ready = 0;
    std::unique_ptr<VMouseCursor> cursor;
    std::unique_ptr<Image> reducedImage;
    // The scroll bars' maxima as last set.
    int hMax = 0, vMax = 0;
    int settingRanges = 0;
    std::string caption;
};

VANTREL_CLASS_RECORD(PhotoView);
