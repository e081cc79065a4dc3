/*
 * Assigns surface points to facets by testing mark positions, converted to window pixels, against
 * the triangles in the display list. New marks go through MarkFirstSurfacePoint, which keeps a
 * current facet between calls; moved marks and added facets go through MarkMoved and FacetAdded,
 * which place existing points again. SetPhotoView has to come first, because the hit tests and
 * item lookups use the display list it stores. The placing pass borrows the current facet and
 * clears it, which ends a running sequence.
 */
#include "marking/surface_draw_manager.h"

#include <memory>

#include "features/marked_point.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "features/surface_point.h"
#include "marking/display_list.h"
#include "marking/display_sel.h"
#include "marking/image_graphic_view.h"
#include "marking/mark_photo_view.h"
#include "model/photograph.h"
#include "numerics/point_2d_random.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"
#include "services/changable_collection.h"

VANTREL_DEFINE_UNSTORED_CLASS(SurfaceDrawManager, VObject)

namespace {

// Gives null for a null mark, a mark without a point, or a point of another class; the isA test is
// what makes the cast valid.
SurfacePoint* SurfacePointOf(MarkedPoint* mark) {
    ObjectPoint* point = mark ? mark->GetObjectPoint() : nullptr;
    return point && point->isA(SurfacePointCls) ? static_cast<SurfacePoint*>(point) : nullptr;
}

bool IsCorner(SurfaceElement* facet, ObjectPoint* point) {
    int index = 0;
    return facet && facet->FindIndex(point, &index);
}

}  // namespace

// The display list is read once here. The current facet is an item of the previous list, so it is
// dropped with it.
void SurfaceDrawManager::SetPhotoView(PhotoView* view) {
    photoView = view;
    auto* marking = dynamic_cast<MarkPhotoView*>(view);
    displayList = marking ? marking->GetDisplayList() : nullptr;
    SetCurrentFacet(nullptr);
}

// Outline and bounds describe the current facet, so they are emptied whenever it changes.
void SurfaceDrawManager::SetCurrentFacet(DisplaySEL* facet) {
    currentFacet = facet;
    outline.clear();
    bounds = VRect();
}

// Without an image pane the photo coordinates are returned unconverted.
void SurfaceDrawManager::ToViewPosition(const Point2DRandom& position, Point2DDouble& out) const {
    out = Point2DDouble(position.x().getValue(), position.y().getValue());
    if (photoView && photoView->GetImagePane()) photoView->GetImagePane()->PhotoToView(out);
}

Point2DDouble SurfaceDrawManager::ViewPositionOf(MarkedPoint* mark) const {
    Point2DRandom at;
    mark->GetPosition(at);
    Point2DDouble p(0, 0);
    ToViewPosition(at, p);
    return p;
}

DisplaySEL* SurfaceDrawManager::FacetUnder(const Point2DDouble& p) const {
    return displayList ? dynamic_cast<DisplaySEL*>(displayList->HitFeatureItem(p, kHitSurfaces))
                       : nullptr;
}

DisplaySEL* SurfaceDrawManager::ItemOf(SurfaceElement* element) const {
    return displayList && element ? dynamic_cast<DisplaySEL*>(displayList->FindFeatureItem(element))
                                  : nullptr;
}

// --- the facet tests, in window pixels

int SurfaceDrawManager::Orientation(const Point2DDouble& p0, const Point2DDouble& p1,
                                    const Point2DDouble& p2) {
    const double d1x = p1.x() - p0.x(), d1y = p1.y() - p0.y();
    const double d2x = p2.x() - p0.x(), d2y = p2.y() - p0.y();
    // Compares the two halves of the cross product. From (0,0), with p1 (10,0) and p2 (0,10), 100
    // > 0 gives 1; swapping p1 and p2 gives -1.
    if (d1x * d2y > d1y * d2x) return 1;
    if (d1x * d2y < d1y * d2x) return -1;
    // From here the three points are collinear. Opposite directions mean p0 lies between p1 and
    // p2.
    if (d1x * d2x < 0 || d1y * d2y < 0) return -1;
    // Same direction: the nearer end first gives 1. From (0,0), ends (5,0) and (10,0) compare 25 <
    // 100; in the other order the result is 0.
    if (d1x * d1x + d1y * d1y < d2x * d2x + d2y * d2y) return 1;
    return 0;
}

// Needs a current facet. The outline is rebuilt on each call from the items' present view
// positions, rounded to whole pixels.
int SurfaceDrawManager::InsideCurrentFacet(const Point2DDouble& p) {
    DisplaySEL* lastDisplaySEL = currentFacet;
    VANTREL_ASSERT(lastDisplaySEL);
    lastDisplaySEL->GetBounds(bounds);
    outline.clear();
    for (DisplayPoint* corner : lastDisplaySEL->GetPointItems()) {
        const Point2DDouble& v = corner->GetViewPosition();
        outline.emplace_back(DisplayPoint::Round(v.x()), DisplayPoint::Round(v.y()));
    }
    // The sign test below handles triangles only.
    if (outline.size() != 3) return 0;
    if (!bounds.contains(static_cast<int>(p.x()), static_cast<int>(p.y()))) return 0;
    int negative = 0, nonNegative = 0;
    // Inside, the three edges turn the same way around p, whichever way the corners run. With
    // corners (10,10), (90,10), (10,90), the point (30,30) gives 1, 1, 1 and is inside; (100,100)
    // gives 1 and then -1, so it is outside.
    for (int i = 0; i < 3; ++i) {
        if (Orientation(p, outline[i], outline[(i + 1) % 3]) < 0)
            ++negative;
        else
            ++nonNegative;
    }
    return negative && nonNegative ? 0 : 1;
}

// --- surface points

int SurfaceDrawManager::MarkFirstSurfacePoint(MarkedPoint* mark) {
    VANTREL_ASSERT(displayList);
    const Point2DDouble p = ViewPositionOf(mark);
    int placed = 1;
    // A sequence keeps its facet until a mark falls in another one. A mark over no facet still
    // joins the current facet, but unplaced.
    if (currentFacet) {
        if (!InsideCurrentFacet(p)) {
            if (DisplaySEL* under = FacetUnder(p))
                SetCurrentFacet(under);
            else
                placed = 0;
        }
    } else {
        DisplaySEL* under = FacetUnder(p);
        // The first mark of a sequence must hit a facet; otherwise its point is left untouched.
        if (!under) return 0;
        SetCurrentFacet(under);
    }
    if (SurfacePoint* point = SurfacePointOf(mark)) {
        // Both branches above leave a current facet, so it is not null here.
        point->SetSurfaceElement(static_cast<SurfaceElement*>(currentFacet->GetFeature()));
        point->SetPlaced(placed);
    }
    return 1;
}

void SurfaceDrawManager::SelectFacetOfMark(MarkedPoint* mark) {
    VANTREL_ASSERT(mark->GetType() == MarkedPoint::SurfaceMark);
    // When the point's facet has no item in the list, the current facet stays as it was.
    if (SurfacePoint* point = SurfacePointOf(mark))
        if (DisplaySEL* item = ItemOf(point->GetSurfaceElement())) SetCurrentFacet(item);
}

void SurfaceDrawManager::MarkMoved(MarkedPoint* mark) {
    if (!mark) return;
    if (mark->GetType() == MarkedPoint::SurfaceMark)
        MoveSurfaceMark(mark);
    else
        PointMarkMoved(mark);
}

void SurfaceDrawManager::MoveSurfaceMark(MarkedPoint* mark) {
    SurfacePoint* point = SurfacePointOf(mark);
    if (!point || !displayList) return;
    const Point2DDouble p = ViewPositionOf(mark);
    int placed = 0;
    DisplaySEL* own = ItemOf(point->GetSurfaceElement());
    // The point's own facet is tried first, so an overlapping facet cannot take a point that is
    // still inside its own.
    if (own && own->HitTest(p)) {
        placed = 1;
    } else if (DisplaySEL* under = FacetUnder(p)) {
        auto* facet = static_cast<SurfaceElement*>(under->GetFeature());
        // A facet must not carry one of its own corners. If nothing fits, the point keeps its
        // facet and becomes unplaced.
        if (!IsCorner(facet, point)) {
            point->SetSurfaceElement(facet);
            placed = 1;
        }
    }
    if (point->IsPlaced() != placed) point->SetPlaced(placed);
}

void SurfaceDrawManager::PointMarkMoved(MarkedPoint* mark) {
    Photograph* photo = photoView ? photoView->GetPhotograph() : nullptr;
    ObjectPoint* corner = mark->GetObjectPoint();
    if (!photo || !corner || !corner->GetFeatures() || !displayList) return;
    std::vector<SurfaceElement*> facets;
    VOrdCollect points;
    for (VObject* member : *corner->GetFeatures()) {
        if (!member || !member->isA(SurfaceElementCls)) continue;
        auto* facet = static_cast<SurfaceElement*>(member);
        if (!facet->IsMarkedOn(photo)) continue;
        facets.push_back(facet);
        // Two facets may list the same point, so it is added once.
        if (VOrdCollect* on = facet->GetSurfacePoints())
            for (VObject* s : *on)
                if (static_cast<ObjectPoint*>(s)->GetMarkOn(photo) && points.indexOfSame(s) < 0)
                    points.add(s);
    }
    for (VObject* s : points)
        if (static_cast<SurfacePoint*>(s)->IsPlaced()) static_cast<SurfacePoint*>(s)->SetPlaced(0);
    // The first pass offers the collected points to the facets around the moved corner. The second
    // offers these facets the photograph's remaining unplaced points, which may belong to facets
    // elsewhere; its list is made afresh each time because the previous facet may have placed
    // some.
    for (SurfaceElement* facet : facets) PlaceSurfacePoints(facet, &points);
    for (SurfaceElement* facet : facets) {
        std::unique_ptr<VOrdCollect> unplaced(UnplacedSurfacePoints());
        PlaceSurfacePoints(facet, unplaced.get());
    }
}

// The caller deletes the list, which is empty when there is no photograph.
VOrdCollect* SurfaceDrawManager::UnplacedSurfacePoints() {
    auto* out = new VOrdCollect;
    Photograph* photo = photoView ? photoView->GetPhotograph() : nullptr;
    if (!photo) return out;
    for (VObject* member : *photo->GetSurfaceMarks())
        if (SurfacePoint* point = SurfacePointOf(static_cast<MarkedPoint*>(member)))
            if (!point->IsPlaced() && out->indexOfSame(point) < 0) out->add(point);
    return out;
}

void SurfaceDrawManager::PlaceSurfacePoints(SurfaceElement* facet, VOrdCollect* points) {
    VANTREL_ASSERT(displayList);
    DisplaySEL* item = ItemOf(facet);
    if (!item || !points) {
        SetCurrentFacet(nullptr);
        return;
    }
    SetCurrentFacet(item);
    for (VObject* member : *points) {
        auto* point = static_cast<SurfacePoint*>(member);
        if (IsCorner(facet, point) || !point->GetMarks() || !point->GetMarks()->count()) continue;
        // The first mark alone decides whether the point lies in the facet.
        auto* first = static_cast<MarkedPoint*>(point->GetMarks()->idAt(0));
        if (!InsideCurrentFacet(ViewPositionOf(first))) continue;
        if (point->GetSurfaceElement() != facet) point->SetSurfaceElement(facet);
        if (!point->IsPlaced()) point->SetPlaced(1);
    }
    SetCurrentFacet(nullptr);
}

// Only unplaced points are offered, so placed ones keep their facet. The display list must already
// hold an item for the new facet, or nothing is placed.
void SurfaceDrawManager::FacetAdded(Feature* feature) {
    if (!feature || !feature->isA(SurfaceElementCls)) return;
    std::unique_ptr<VOrdCollect> unplaced(UnplacedSurfacePoints());
    PlaceSurfacePoints(static_cast<SurfaceElement*>(feature), unplaced.get());
}
