#pragma once

#include "platform/views/v_object.h"

class LayoutRenderStore;
class LayoutViewPoint;
class RenderDevice;

// Draws the target marker of the layout render store over a layout view
// and tells whether a click hits it.
class CenterPointRender : public VObject {
    VANTREL_CLASS(CenterPointRender)
  public:
    CenterPointRender() = default;
    CenterPointRender(LayoutRenderStore* store, LayoutViewPoint* viewPoint)
        : viewPoint(viewPoint), renderStore(store) {}

    void SetRenderStore(LayoutRenderStore* store) { renderStore = store; }
    void Draw(RenderDevice& window) const;
    // 1 (and the marker selected) when (x, y) is less than 5 pixels from
    // the cross along both axes.
    int HitTest(int x, int y, int width, int height) const;
    void Select() const;

  private:
    LayoutViewPoint* viewPoint = nullptr;
    LayoutRenderStore* renderStore = nullptr;
};

VANTREL_CLASS_RECORD(CenterPointRender);
