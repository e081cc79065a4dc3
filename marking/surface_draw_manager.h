#pragma once

#include <vector>

#include "marking/surface_draw_hooks.h"
#include "numerics/point_2d_double.h"
#include "platform/views/gui/v_rect.h"
#include "platform/views/v_object.h"

class DisplayList;
class DisplaySEL;
class Point2DRandom;
class SurfaceElement;
class SurfacePoint;
class VOrdCollect;

// Decides, in the active photo window, on which surface element each
// surface point lies: the facet under its mark. A current facet keeps a
// sequence of marks on one facet; each point's placed flag says whether its
// mark lies inside its facet, and points are placed again when marks move
// or facets are added.
class SurfaceDrawManager : public VObject, public SurfaceDrawHooks {
    VANTREL_CLASS(SurfaceDrawManager)

  public:
    SurfaceDrawManager() = default;

    void SetPhotoView(PhotoView* view) override;
    void ClearCurrentFacet() override { SetCurrentFacet(nullptr); }
    void SetCurrentFacet(DisplaySEL* facet);
    int MarkFirstSurfacePoint(MarkedPoint* mark) override;
    void MarkMoved(MarkedPoint* mark) override;
    void SelectFacetOfMark(MarkedPoint* mark) override;
    void FacetAdded(Feature* feature) override;

    // +1, -1 or 0: on which side of p0->p1 the point p2 lies, with the
    // collinear cases decided by direction and length.
    static int Orientation(const Point2DDouble& p0, const Point2DDouble& p1,
                           const Point2DDouble& p2);
    int InsideCurrentFacet(const Point2DDouble& p);

  private:
    void ToViewPosition(const Point2DRandom& position, Point2DDouble& out) const;
    Point2DDouble ViewPositionOf(MarkedPoint* mark) const;
    DisplaySEL* FacetUnder(const Point2DDouble& p) const;
    DisplaySEL* ItemOf(SurfaceElement* element) const;
    VOrdCollect* UnplacedSurfacePoints();
    void PlaceSurfacePoints(SurfaceElement* facet, VOrdCollect* points);
    void MoveSurfaceMark(MarkedPoint* mark);
    void PointMarkMoved(MarkedPoint* mark);

    std::vector<Point2DDouble> outline;
    VRect bounds;
    PhotoView* photoView = nullptr;
    DisplayList* displayList = nullptr;
    DisplaySEL* currentFacet = nullptr;
};

VANTREL_CLASS_RECORD(SurfaceDrawManager);
