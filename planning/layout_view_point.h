#pragma once

#include <memory>

#include "planning/polar_view_point.h"

class CenterPointRender;
class LayoutRenderStore;
class RestrictionRender;

// The polar view point of the layout edit views: over the rendered layout
// it draws the restriction planes seen edge-on and the selected station's
// target marker, and turns clicks into selections of station symbols,
// world-object faces, planes and the marker.
class LayoutViewPoint : public PolarViewPoint {
    VANTREL_CLASS(LayoutViewPoint)
  public:
    LayoutViewPoint();
    LayoutViewPoint(RenderStore* store, int width, int height);
    ~LayoutViewPoint() override;

    void ShowRestrictions(int flag);
    void ShowTargetMarker(int flag);

    void SetRenderStore(RenderStore* store) override;
    void Draw(RenderDevice& display) override;
    // A station symbol (toggled), else world-object faces, else a plane (or
    // the marker when planes are not shown).
    int HandleClick(int x, int y, VWindow* window) override;
    // 1 when a station symbol under (x, y) is now highlighted.
    int SelectAt(int x, int y);
    // 1 when faces of an unlocked editable world object lie under the
    // point; with select, their highlights are toggled.
    int PickShapeFaces(int x, int y, VWindow* window, int select);
    // Both do nothing before the marker was first shown.
    int HitTargetMarker(int x, int y, VWindow* window);
    void SelectTargetMarker();

  private:
    LayoutRenderStore* LayoutStore() const;
    // The window's client size, else the viewport's.
    void WindowSize(VWindow* window, int& width, int& height) const;

    std::unique_ptr<RestrictionRender> restrictionDrawer;
    std::unique_ptr<CenterPointRender> markerDrawer;
    int showTargetMarker = 0;
    int showRestrictions = 0;
};

VANTREL_CLASS_RECORD(LayoutViewPoint);
