#pragma once

#include <memory>
#include <vector>

#include "features/marked_point.h"
#include "marking/display_point.h"
#include "platform/views/gui/v_rect.h"
#include "platform/views/v_object.h"

class CylinderPoint;
class DisplayCylinder;
class DisplayCylinderPoint;
class DisplayFeature;
class DisplayLine;
class DisplayMarkedPoint;
class DisplaySEL;
class Feature;
class FeatureCollection;
class FiducialPoint;
class ImageGraphicView;
class ImageView;
class ObjectPoint;
class Photograph;
class PhotoPoint;
class VFont;
class VOrdCollect;
class VPort;
class Cylinder;

// Which kinds a display list draws and hits.
enum DisplayItemBits {
    kShowPoints = 1,
    kShowLines = 2,
    kShowSurfaces = 4,
    kShowIds = 8,
    kShowTags = 16,
    kShowResiduals = 32,
    kShowCylinders = 64,
    kShowSurfaceDraw = 128,
    kShowFiducials = 256,
    kShowAll = 0x1ff,
};

// Kinds asked for by the hit tests.
enum DisplayHitKinds {
    kHitMarks = 1,
    kHitEpipolarMarks = 2,
    kHitSurfaceMarks = 4,
    kHitFiducials = 8,
    kHitCylinderPoints = 16,
    kHitSurfaces = 32,
    kHitLines = 64,
    kHitSurfaceLines = 128,
    kHitCylinders = 256,
};

// Everything drawn over one photograph in its window: an item for each mark
// and for each feature whose points are all marked on it, drawn in layers
// (surfaces, cylinders, lines, then the point symbols on top), hit tested,
// selected and kept up to date one change at a time.
class DisplayList : public VObject {
    VANTREL_CLASS(DisplayList)

  public:
    DisplayList() = default;
    DisplayList(Photograph* photograph, FeatureCollection* features);
    ~DisplayList() override;
    DisplayList(const DisplayList&) = delete;
    DisplayList& operator=(const DisplayList&) = delete;

    // --- set-up
    void SetConverter(PointConverter converter, ImageView* view);
    void SetView(ImageGraphicView* view);
    // The pane is going: nothing is drawn until SetView names the next.
    void DetachView();
    void SetPhotograph(Photograph* photograph, FeatureCollection* features);
    void Rebuild();
    void SetVisible(int bits, int on);
    void SetVisibleBits(int bits) { visibleBits = bits; }
    int GetVisibleBits() const { return visibleBits; }
    void SetResidualFactor(int factor) { residualFactor = factor; }

    // --- changes
    void AddMark(MarkedPoint* mark);
    void AddFeaturesOfPoint(ObjectPoint* point);
    void AddFeature(Feature* feature);
    void AddFiducial(FiducialPoint* fiducial);
    VRect RemoveMark(MarkedPoint* mark);
    VRect RemoveFeature(Feature* feature);
    VRect RemoveFiducial(FiducialPoint* fiducial);
    VRect MarkChanged(MarkedPoint* mark);
    VRect FeatureChanged(Feature* feature);
    void MovePointItem(PhotoPoint* point);
    void UpdateCylinder(Cylinder* cylinder);
    void ShowPointItem(PhotoPoint* point, int shown);

    // --- drawing
    void Draw();
    void DrawChanged();
    void DrawItem(DisplayPoint* item);
    void DrawFeatureItem(DisplayFeature* item);
    void RedrawItemAndFeatures(DisplayPoint* item);
    void RepaintMarkOfPoint(ObjectPoint* point);
    void UpdatePositions();

    // --- hit testing and selection
    PhotoPoint* HitTestPoints(const Point2DDouble& position, int kinds);
    Feature* HitTestFeatures(const Point2DDouble& position, int kinds);
    DisplayFeature* HitFeatureItem(const Point2DDouble& position, int kinds);
    void ToggleHitPoint(const VObject* object);
    void ToggleHitFeature(const Feature* feature);
    int TogglePointsInRect(const VRect& rect);
    int ToggleFeaturesInRect(const VRect& rect);
    void SelectAllShown();
    void ClearFlagAll(int flags);
    void SetMarkFlag(ObjectPoint* point, int flag);
    void ClearMarkFlag(ObjectPoint* point, int flag);
    void SetFeatureFlag(Feature* feature, int flag);
    void ClearFeatureFlag(Feature* feature, int flag);
    // New collections the caller owns; members are not owned.
    VOrdCollect* GetSelectedObjects() const;
    VOrdCollect* GetSelectedMarkedPoints() const;
    VOrdCollect* GetSelectedMarks(MarkedPoint::Type type) const;
    VOrdCollect* GetSelectedFiducials() const;
    VOrdCollect* GetSelectedFeatures() const;
    int HasSelection() const;
    int HasFeatureOrMarkSelection() const;
    int HasMarkSelection() const;
    VRect BoundsOfFlagged(int flags);
    DisplayMarkedPoint* FindPointItem(const ObjectPoint* point) const;
    DisplayPoint* FindItem(const VObject* object) const;
    DisplayFeature* FindFeatureItem(const Feature* feature) const;
    DisplayPoint* GetHitPointItem() const { return hitPointItem; }
    DisplayFeature* GetHitFeatureItem() const { return hitFeatureItem; }

    // --- rubber lines
    void StartRubberLine(const VObject* object);
    void MoveRubberLines(const Point2DDouble& position);
    void EndRubberLines();
    // Once more in XOR, around the pane's paint.
    void XorRubberLines();
    int RubberCount() const { return int(rubberItems.size()); }

    // For cylinder items taking their edge points.
    DisplayCylinderPoint* MakeCylinderPointItem(CylinderPoint* point);

    const std::vector<DisplayPoint*>& PointItems() const { return pointItems; }
    const std::vector<DisplayLine*>& LineItems() const { return lineItems; }
    const std::vector<DisplaySEL*>& SurfaceItems() const { return surfaceItems; }
    const std::vector<DisplayCylinder*>& CylinderItems() const { return cylinderItems; }
    const std::vector<DisplayPoint*>& SelectedPoints() const { return selectedPoints; }
    int SelectedFeatureCount() const {
        return int(selectedLines.size() + selectedSurfaces.size() + selectedCylinders.size());
    }

  private:
    // The selected marks, of one kind only when it is given.
    VOrdCollect* SelectedMarks(const MarkedPoint::Type* only) const;
    bool IsShown(const DisplayPoint* item) const;
    bool IsFeatureShown(const DisplayFeature* item) const;
    // Draws the lines that go over everything by inverting pixels once more
    // (the rubber lines and the pane's epipolar line): around an item drawn
    // outside a paint, so that the item lies under them as a whole paint
    // draws it, and drawing them again to take them off leaves it whole.
    void XorOverlays();
    // Draws a feature item just added, and the marks it joins over it.
    void DrawNewFeatureItem(DisplayFeature* item);
    bool OpenPort();
    void ClosePort();
    void Place(DisplayPoint* item);
    DisplayFeature* MakeFeatureItem(Feature* feature);
    void AppendFeatureItem(DisplayFeature* item);
    void Forget(DisplayPoint* item);
    void Forget(DisplayFeature* item);
    std::vector<DisplayFeature*> FeaturesUsing(const DisplayPoint* item) const;
    VRect BoundsOf(DisplayPoint* item);
    void DeleteFeatureItems();
    void DeletePointItems();
    void DrawPointItem(VPort& port, DisplayPoint* item);
    void DrawFeatures(bool dirtyOnly);
    void DrawPoints(bool dirtyOnly);
    void RepaintNow(const VRect& rect);
    void RedrawPoint(DisplayPoint* item);
    void RedrawFeature(DisplayFeature* item);

    int residualFactor = 1;
    std::unique_ptr<VFont> idFont;
    std::unique_ptr<VPort> port;
    std::vector<DisplayCylinder*> selectedCylinders;
    std::vector<DisplaySEL*> selectedSurfaces;
    std::vector<DisplayLine*> selectedLines;
    std::vector<DisplayPoint*> selectedPoints;
    std::vector<DisplayPoint*> rubberItems;
    int visibleBits = kShowAll;
    DisplayFeature* hitFeatureItem = nullptr;
    ImageGraphicView* view = nullptr;
    DisplayPoint* hitPointItem = nullptr;
    ImageView* converterView = nullptr;
    FeatureCollection* features = nullptr;
    Photograph* photograph = nullptr;
    PointConverter converter = nullptr;
    // The owning lists; their order is drawing order and hit priority.
    std::vector<DisplaySEL*> surfaceItems;
    std::vector<DisplayPoint*> pointItems;
    std::vector<DisplayLine*> lineItems;
    std::vector<DisplayCylinder*> cylinderItems;
};

VANTREL_CLASS_RECORD(DisplayList);
