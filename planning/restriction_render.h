#pragma once

#include "platform/views/v_object.h"

class LayoutRenderStore;
class LayoutViewPoint;
class RenderDevice;

// Draws the layout's restriction planes over a layout view and finds the
// one under a click.
class RestrictionRender : public VObject {
    VANTREL_CLASS(RestrictionRender)
  public:
    RestrictionRender() = default;
    RestrictionRender(LayoutRenderStore* store, LayoutViewPoint* viewPoint)
        : viewPoint(viewPoint), renderStore(store) {}

    void SetRenderStore(LayoutRenderStore* store) { renderStore = store; }
    void Draw(RenderDevice& window) const;
    // The first plane hit has its selection inverted: 1, else 0.
    int HitTest(int x, int y, int width, int height) const;

  private:
    LayoutViewPoint* viewPoint = nullptr;
    LayoutRenderStore* renderStore = nullptr;
};

VANTREL_CLASS_RECORD(RestrictionRender);
