#pragma once

#include <memory>

#include "marking/image_graphic_view.h"

class CameraStation;
class CameraStnViewPoint;
class RenderStore;

// The image pane of the manual orientation's photograph: after the image
// it draws the layout's wireframe as the photograph's camera station sees
// it, in the image's own zoomed and scrolled pixels.
class ImageWireframeView : public ImageGraphicView {
    VANTREL_CLASS(ImageWireframeView)

  public:
    ImageWireframeView();
    ImageWireframeView(const VFrame& frame, VWindow* parent, int style, Image* image);
    ~ImageWireframeView() override;

    void SetRenderStore(RenderStore* store);
    void SetStation(CameraStation* newStation);
    void UpdateViewPoint();
    void SetWireframeVisible(int flag) { wireframeVisible = flag; }
    void SetHoldImage(int flag) { holdImage = flag; }
    void SetFitToWindow(int flag) { fitToWindow = flag; }
    // Erases or draws the wireframe in exclusive-or over the image.
    void DrawWireframe();
    void GetDrawingOrigin(int& x, int& y) const {
        x = originX;
        y = originY;
    }
    int IsImageDirty() const { return imageDirty; }
    CameraStnViewPoint* GetViewPoint() const { return renderViewPoint.get(); }

    int paint() override;
    int resized(int w, int h) override;
    void ScrollTo(int x, int y) override;
    void VerticalScroll(int position, int range) override;
    void HorizontalScroll(int position, int range) override;

  private:
    void SetViewport();
    void SetCamera();
    void Render(int xorMode);

    int holdImage = 0;
    int fitToWindow = 0;
    int originY = 0, originX = 0;
    CameraStation* station = nullptr;
    int wireframeVisible = 1;
    int imageDirty = 0;
    std::unique_ptr<CameraStnViewPoint> renderViewPoint;
    RenderStore* renderStore = nullptr;
};

VANTREL_CLASS_RECORD(ImageWireframeView);
