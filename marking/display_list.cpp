/*
 * Keeps the drawable items of one photograph and draws, finds and selects them. Rebuild makes the
 * point items first and the feature items from pointers to them, so features are deleted first.
 * The selection lists, the last hit and the rubber lines only borrow items, so an item must leave
 * them through Forget, or through clearing, before it is deleted. One port serves the drawing and
 * cannot be opened twice, so the overlays are switched off before it opens and on again after it
 * closes. The methods that remove items return the area these covered.
 */
#include "marking/display_list.h"

#include <algorithm>

#include "features/feature_collection.h"
#include "features/line.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "fitting/cylinder.h"
#include "fitting/cylinder_mark.h"
#include "fitting/cylinder_point.h"
#include "marking/display_colours.h"
#include "marking/display_cylinder.h"
#include "marking/display_cylinder_point.h"
#include "marking/display_epipolar_mark.h"
#include "marking/display_fiducial.h"
#include "marking/display_line.h"
#include "marking/display_sel.h"
#include "marking/display_surface_mark.h"
#include "marking/dot_dot_brush.h"
#include "marking/image_graphic_view.h"
#include "model/fiducial_point.h"
#include "model/photograph.h"
#include "platform/views/gui/v_font.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/v_iterator.h"
#include "platform/views/v_ord_collect.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/preferences.h"
#include "services/progress.h"

VANTREL_DEFINE_CLASS(DisplayList, VObject)

namespace {

// The item that draws a mark of its kind.
DisplayPoint* MakeMarkItem(MarkedPoint* mark) {
    // A normal mark leaves the switch and gets the plain item below, as would a type not listed.
    switch (mark->GetType()) {
        case MarkedPoint::EpipolarMark:
            return new DisplayEpipolarMark(mark);
        case MarkedPoint::SurfaceMark:
            return new DisplaySurfaceMark(mark);
        case MarkedPoint::NormalMark:
            break;
    }
    return new DisplayMarkedPoint(mark);
}

// The hit kind that finds a mark of its kind.
int HitKindOf(MarkedPoint::Type type) {
    switch (type) {
        case MarkedPoint::EpipolarMark:
            return kHitEpipolarMarks;
        case MarkedPoint::SurfaceMark:
            return kHitSurfaceMarks;
        case MarkedPoint::NormalMark:
            break;
    }
    return kHitMarks;
}

}  // namespace

namespace {
const VColor kBlack(0, 0, 0);
const VColor kWhite(255, 255, 255);

// Takes a plain address so that a feature item can be dropped from a list of a derived type; an
// item not in the list changes nothing.
template <class T>
void Drop(std::vector<T*>& list, const void* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// The flag is flipped first and its new state decides between adding and dropping, which keeps
// flag and list in step.
template <class T>
void Toggle(std::vector<T*>& list, T* item) {
    item->ToggleSelected();
    if (item->IsSelected())
        list.push_back(item);
    else
        Drop(list, item);
}

// Dropping before adding keeps an item from being listed twice, and moves it to the end. The flag
// is left to the caller.
template <class T>
void Select(std::vector<T*>& list, T* item, bool on) {
    Drop(list, item);
    if (on) list.push_back(item);
}
}  // namespace

DisplayList::DisplayList(Photograph* photo, FeatureCollection* f)
    : features(f), photograph(photo) {}

// Feature items go first, since they point at point items. The rubber lines are forgotten without
// being erased from the screen.
DisplayList::~DisplayList() {
    rubberItems.clear();
    DeleteFeatureItems();
    DeletePointItems();
}

// --- set-up

void DisplayList::SetConverter(PointConverter c, ImageView* v) {
    converter = c;
    converterView = v;
    for (DisplayPoint* item : pointItems) item->SetConverter(c, v);
}

void DisplayList::DetachView() {
    // Without a port OpenPort fails, so the drawing methods do nothing until SetView is called
    // again. The items keep the converter but lose the view.
    port.reset();
    view = nullptr;
    converterView = nullptr;
    for (DisplayPoint* item : pointItems) item->SetConverter(converter, nullptr);
}

void DisplayList::SetView(ImageGraphicView* v) {
    VANTREL_ASSERT(v && "win");
    view = v;
    port = std::make_unique<VPort>(v);
    VANTREL_ASSERT(port && "port");
    Preferences& prefs = Preferences::Global();
    // The fallback X stands for no setting, in which case the default font is used.
    VString face = prefs.GetString("IdFont", "X", "General");
    if (std::string(face.c_str()) == "X")
        idFont = std::make_unique<VFont>();
    else
        idFont = std::make_unique<VFont>(face.c_str(), prefs.GetInt("IdFontSize", 8, "General"));
    port->setFont(*idFont);
}

void DisplayList::SetPhotograph(Photograph* photo, FeatureCollection* f) {
    photograph = photo;
    features = f;
    Rebuild();
}

void DisplayList::SetVisible(int bits, int on) {
    visibleBits = on ? (visibleBits | bits) : (visibleBits & ~bits);
}

void DisplayList::Place(DisplayPoint* item) {
    // The converter is set before the update so that the view position can be worked out with it.
    item->SetConverter(converter, converterView);
    item->UpdateFromObject();
}

// Feature items must be gone by now, as they hold pointers to these.
void DisplayList::DeletePointItems() {
    // Nothing may keep pointing at an item that goes.
    rubberItems.clear();
    hitPointItem = nullptr;
    selectedPoints.clear();
    for (DisplayPoint* item : pointItems) delete item;
    pointItems.clear();
}

void DisplayList::DeleteFeatureItems() {
    // The point items a feature used are left alone; they belong to pointItems, a cylinder's edge
    // points too.
    hitFeatureItem = nullptr;
    selectedLines.clear();
    selectedSurfaces.clear();
    selectedCylinders.clear();
    for (DisplayLine* item : lineItems) delete item;
    for (DisplaySEL* item : surfaceItems) delete item;
    for (DisplayCylinder* item : cylinderItems) delete item;
    lineItems.clear();
    surfaceItems.clear();
    cylinderItems.clear();
}

void DisplayList::Rebuild() {
    VANTREL_ASSERT(photograph && "photograph");
    // Each feature item asks for its colours when made; this keeps it from reading the settings
    // again.
    const ReadColoursOnce colours;
    DeleteFeatureItems();
    DeletePointItems();
    auto addMarks = [this](ChangableCollection* marks) {
        VIterator it(marks);
        while (VObject* o = it++) {
            auto* mark = static_cast<MarkedPoint*>(o);
            DisplayPoint* item = MakeMarkItem(mark);
            Place(item);
            pointItems.push_back(item);
        }
    };
    // The list is made to its size: a photograph may hold thousands of marks.
    ChangableCollection* fiducialMarks = photograph->GetFiducialMarks();
    std::size_t items = 0;
    for (ChangableCollection* marks :
         {photograph->GetMarkedPoints(), photograph->GetEpipolarMarks(),
          photograph->GetSurfaceMarks(), fiducialMarks})
        if (marks) items += std::size_t(marks->count());
    pointItems.reserve(items);
    // Marks must be in the list before the features, which look up their points there. The order
    // of the list is also the order of drawing, and in a hit test the earlier item wins, cylinder
    // points aside.
    addMarks(photograph->GetMarkedPoints());
    addMarks(photograph->GetEpipolarMarks());
    addMarks(photograph->GetSurfaceMarks());
    if (features) {
        Progress task(ids::kAddFeatures, 0, features->count());
        int made = 0;
        VIterator it(features);
        while (VObject* o = it++) {
            // A null item is normal: the feature has a point without a mark in this photograph.
            if (DisplayFeature* item = MakeFeatureItem(static_cast<Feature*>(o)))
                AppendFeatureItem(item);
            if (++made % 40 == 0) task.Step(made);
        }
    }
    if (ChangableCollection* fiducials = fiducialMarks) {
        VIterator it(fiducials);
        while (VObject* o = it++) {
            auto* item = new DisplayFiducial(static_cast<FiducialPoint*>(o));
            Place(item);
            pointItems.push_back(item);
        }
    }
}

DisplayCylinderPoint* DisplayList::MakeCylinderPointItem(CylinderPoint* point) {
    auto* item = new DisplayCylinderPoint(point);
    Place(item);
    pointItems.push_back(item);
    return item;
}

// Returns null when the feature cannot be drawn in this photograph: a line needs marks for both
// ends, a surface element for its three corners, a cylinder a mark with at least one edge point.
// The new item is in no list yet, so the caller must pass it to AppendFeatureItem.
DisplayFeature* DisplayList::MakeFeatureItem(Feature* feature) {
    if (auto* line = dynamic_cast<Line*>(feature)) {
        DisplayMarkedPoint* a = FindPointItem(line->GetObjectPoint(0));
        DisplayMarkedPoint* b = FindPointItem(line->GetObjectPoint(1));
        if (!a || !b) return nullptr;
        auto* item = new DisplayLine(line);
        item->AddPointItem(a);
        item->AddPointItem(b);
        return item;
    }
    if (auto* element = dynamic_cast<SurfaceElement*>(feature)) {
        // The corners are looked up before the item is created, so an early return leaves nothing
        // to delete.
        DisplayMarkedPoint* corners[3];
        for (int i = 0; i < 3; ++i)
            if (!(corners[i] = FindPointItem(element->GetObjectPoint(i)))) return nullptr;
        auto* item = new DisplaySEL(element);
        for (DisplayMarkedPoint* corner : corners) item->AddPointItem(corner);
        return item;
    }
    if (auto* cylinder = dynamic_cast<Cylinder*>(feature)) {
        CylinderMark* mark = photograph ? photograph->FindCylinderMark(cylinder) : nullptr;
        if (!mark || !mark->GetPoints()[0]) return nullptr;
        auto* item = new DisplayCylinder(cylinder);
        // Also adds the edge points' items to pointItems, so a cylinder item must not be made
        // while walking that list.
        item->SetPoints(mark, this);
        return item;
    }
    return nullptr;
}

void DisplayList::AppendFeatureItem(DisplayFeature* item) {
    // What is neither line nor surface element is taken as a cylinder without a check;
    // MakeFeatureItem makes no fourth kind.
    if (auto* line = dynamic_cast<DisplayLine*>(item))
        lineItems.push_back(line);
    else if (auto* sel = dynamic_cast<DisplaySEL*>(item))
        surfaceItems.push_back(sel);
    else
        cylinderItems.push_back(static_cast<DisplayCylinder*>(item));
}

// --- visibility

bool DisplayList::IsShown(const DisplayPoint* item) const {
    // Surface marks are asked for first, so they follow their own bit even where the
    // DisplayMarkedPoint test would match. Curve-helper marks derive from DisplayMarkedPoint and
    // follow kShowPoints. The item's own shown flag is not looked at here.
    if (dynamic_cast<const DisplaySurfaceMark*>(item)) return visibleBits & kShowSurfaceDraw;
    if (dynamic_cast<const DisplayMarkedPoint*>(item)) return visibleBits & kShowPoints;
    if (dynamic_cast<const DisplayFiducial*>(item)) return visibleBits & kShowFiducials;
    if (dynamic_cast<const DisplayCylinderPoint*>(item)) return visibleBits & kShowCylinders;
    return false;
}

bool DisplayList::IsFeatureShown(const DisplayFeature* item) const {
    // Lines made in surface drawing follow the same bit as surface marks, not kShowLines.
    if (auto* line = dynamic_cast<const DisplayLine*>(item))
        return visibleBits & (line->IsSurfaceDrawingLine() ? kShowSurfaceDraw : kShowLines);
    if (dynamic_cast<const DisplaySEL*>(item)) return visibleBits & kShowSurfaces;
    return visibleBits & kShowCylinders;
}

// --- changes

void DisplayList::AddMark(MarkedPoint* mark) {
    // The mark must not have an item yet, as no search is made. Lines and surfaces through its
    // point are not added here but by MarkChanged or AddFeaturesOfPoint.
    DisplayPoint* item = MakeMarkItem(mark);
    Place(item);
    pointItems.push_back(item);
    DrawItem(item);
}

void DisplayList::AddFeaturesOfPoint(ObjectPoint* point) {
    if (!features) return;
    VIterator it(features);
    while (VObject* o = it++) {
        auto* feature = static_cast<Feature*>(o);
        int index = 0;
        // Picks the features that contain the point, passing over cylinders and those with an item
        // already. A line from A to B gets no item while only A is marked; the call made for B
        // then adds it.
        if (!feature->FindIndex(point, &index)) continue;
        if (!dynamic_cast<Line*>(feature) && !dynamic_cast<SurfaceElement*>(feature)) continue;
        if (FindFeatureItem(feature)) continue;
        if (DisplayFeature* item = MakeFeatureItem(feature)) {
            AppendFeatureItem(item);
            DrawNewFeatureItem(item);
        }
    }
}

void DisplayList::AddFeature(Feature* feature) {
    if (FindFeatureItem(feature)) return;
    if (DisplayFeature* item = MakeFeatureItem(feature)) {
        AppendFeatureItem(item);
        DrawNewFeatureItem(item);
    }
}

void DisplayList::DrawNewFeatureItem(DisplayFeature* item) {
    DrawFeatureItem(item);
    // The marks it joins stay drawn over it, as a whole paint draws them.
    for (DisplayPoint* point : pointItems)
        if (item->UsesPointItem(point)) DrawItem(point);
}

void DisplayList::AddFiducial(FiducialPoint* fiducial) {
    auto* item = new DisplayFiducial(fiducial);
    Place(item);
    pointItems.push_back(item);
    DrawItem(item);
}

VRect DisplayList::BoundsOf(DisplayPoint* item) {
    VRect r;
    item->GetBounds(r, port.get());
    return r;
}

// Takes the item out of the lists without deleting it. Feature items that use it are not touched,
// so the caller must remove those too before deleting it.
void DisplayList::Forget(DisplayPoint* item) {
    Drop(pointItems, item);
    Drop(selectedPoints, item);
    // A rubber line still on the screen has to be erased while the item exists and can tell where
    // it runs.
    if (item->IsRubberShown() &&
        std::find(rubberItems.begin(), rubberItems.end(), item) != rubberItems.end()) {
        if (OpenPort()) {
            item->EndRubber(*port);
            ClosePort();
        }
    }
    Drop(rubberItems, item);
    if (hitPointItem == item) hitPointItem = nullptr;
}

void DisplayList::Forget(DisplayFeature* item) {
    Drop(lineItems, item);
    Drop(surfaceItems, item);
    Drop(cylinderItems, item);
    Drop(selectedLines, item);
    Drop(selectedSurfaces, item);
    Drop(selectedCylinders, item);
    if (hitFeatureItem == item) hitFeatureItem = nullptr;
}

// Returns a list of its own, so a caller may delete the features while walking it, as RemoveMark
// does.
std::vector<DisplayFeature*> DisplayList::FeaturesUsing(const DisplayPoint* item) const {
    std::vector<DisplayFeature*> users;
    for (DisplayLine* f : lineItems)
        if (f->UsesPointItem(item)) users.push_back(f);
    for (DisplaySEL* f : surfaceItems)
        if (f->UsesPointItem(item)) users.push_back(f);
    for (DisplayCylinder* f : cylinderItems)
        if (f->UsesPointItem(item)) users.push_back(f);
    return users;
}

VRect DisplayList::RemoveMark(MarkedPoint* mark) {
    VRect rect;
    DisplayPoint* item = FindItem(mark);
    // Covers both an unknown mark and an item of another kind, as the cast of null is null.
    if (!dynamic_cast<DisplayMarkedPoint*>(item)) return rect;
    // Bounds are read before anything is deleted, since a feature's bounds come from its point
    // items. The result joins the areas of the mark and of the features that go with it.
    rect = BoundsOf(item);
    Forget(item);
    for (DisplayFeature* feature : FeaturesUsing(item)) {
        VRect b;
        feature->GetBounds(b);
        DisplayPoint::Join(rect, b);
        Forget(feature);
        delete feature;
    }
    delete item;
    return rect;
}

VRect DisplayList::RemoveFeature(Feature* feature) {
    VANTREL_ASSERT((dynamic_cast<Line*>(feature) || dynamic_cast<SurfaceElement*>(feature) ||
                    dynamic_cast<Cylinder*>(feature)) &&
                   "removeUnknownFeature");
    VRect rect;
    DisplayFeature* item = FindFeatureItem(feature);
    if (!item) return rect;
    item->GetBounds(rect);
    Forget(item);
    // Edge points were made for this cylinder and go with it, whereas the ends of lines and the
    // corners of surfaces are marks that stay.
    if (dynamic_cast<DisplayCylinder*>(item))
        for (DisplayPoint* point : item->GetPointItems()) {
            Forget(point);
            delete point;
        }
    delete item;
    return rect;
}

VRect DisplayList::RemoveFiducial(FiducialPoint* fiducial) {
    VRect rect;
    DisplayPoint* item = FindItem(fiducial);
    if (!item) return rect;
    rect = BoundsOf(item);
    Forget(item);
    delete item;
    return rect;
}

VRect DisplayList::MarkChanged(MarkedPoint* mark) {
    ObjectPoint* point = mark->GetObjectPoint();
    // Features gained are added first; then those the mark no longer belongs to are removed. If
    // the mark moves from point A to B, a line B to C appears when C is marked here, and a line A
    // to D goes.
    if (point) AddFeaturesOfPoint(point);
    VRect rect;
    DisplayPoint* item = FindItem(mark);
    if (!item) return rect;
    rect = BoundsOf(item);
    for (DisplayFeature* feature : FeaturesUsing(item)) {
        if (dynamic_cast<DisplayCylinder*>(feature)) continue;
        int index = 0;
        // With no object point left this test is skipped, so the lines and surfaces on the mark
        // go.
        if (point && feature->GetFeature()->FindIndex(point, &index)) continue;
        VRect b;
        feature->GetBounds(b);
        DisplayPoint::Join(rect, b);
        Forget(feature);
        delete feature;
    }
    return rect;
}

VRect DisplayList::FeatureChanged(Feature* feature) {
    // Compares what should be shown with what is: an item without all its points is removed, a
    // complete feature without an item is added, and otherwise nothing changes. Only a removal
    // returns an area, because an added feature is drawn at once.
    bool complete = true;
    if (auto* cylinder = dynamic_cast<Cylinder*>(feature)) {
        VANTREL_ASSERT(photograph && "photograph");
        complete = photograph->FindCylinderMark(cylinder) != nullptr;
    } else {
        for (int i = 0; i < feature->Count() && complete; ++i)
            complete = FindPointItem(feature->GetObjectPoint(i)) != nullptr;
    }
    DisplayFeature* item = FindFeatureItem(feature);
    if (!complete && item) return RemoveFeature(feature);
    if (complete && !item) AddFeature(feature);
    return VRect();
}

void DisplayList::MovePointItem(PhotoPoint* point) {
    DisplayPoint* item = FindItem(point);
    if (!item || !item->GetShown() || !view || !port || port->isOpen()) return;
    VRect rect = BoundsOf(item);
    std::vector<DisplayFeature*> users = FeaturesUsing(item);
    // The old area is repainted with the features hidden; then they are shown again and the new
    // area is repainted. Both areas are joined from the item and its users, since a line reaches
    // far beyond the mark that moves.
    for (DisplayFeature* f : users) {
        f->SetShown(0);
        VRect b;
        f->GetBounds(b);
        DisplayPoint::Join(rect, b);
    }
    RepaintNow(rect);
    // Moves the users as well, as they take their ends from this item; so their old bounds have to
    // be read before.
    item->UpdateFromObject();
    for (DisplayFeature* f : users) f->SetShown(1);
    VRect now = BoundsOf(item);
    for (DisplayFeature* f : users) {
        VRect b;
        f->GetBounds(b);
        DisplayPoint::Join(now, b);
    }
    RepaintNow(now);
}

void DisplayList::UpdateCylinder(Cylinder* cylinder) {
    CylinderMark* mark = photograph ? photograph->FindCylinderMark(cylinder) : nullptr;
    auto* item = static_cast<DisplayCylinder*>(FindFeatureItem(cylinder));
    if (!mark || !item) return;
    item->SetPoints(mark, this);
    DrawFeatureItem(item);
}

void DisplayList::ShowPointItem(PhotoPoint* point, int shown) {
    DisplayPoint* item = FindItem(point);
    if (!item) return;
    item->SetShown(shown);
    item->UpdateFromObject();
    if (shown) {
        RedrawItemAndFeatures(item);
        return;
    }
    VRect rect = BoundsOf(item);
    for (DisplayFeature* f : FeaturesUsing(item)) {
        f->SetShown(0);
        VRect b;
        f->GetBounds(b);
        DisplayPoint::Join(rect, b);
    }
    RepaintNow(rect);
}

// --- drawing

bool DisplayList::OpenPort() {
    // Fails without a port and while it is already open, so calls cannot be nested. ClosePort is
    // due only after a true result.
    if (!port || port->isOpen()) return false;
    return port->open();
}

void DisplayList::ClosePort() {
    port->close();
}

void DisplayList::RepaintNow(const VRect& rect) {
    if (view && !rect.isEmpty()) view->RepaintRect(rect, 1);
}

void DisplayList::DrawPointItem(VPort& p, DisplayPoint* item) {
    // The item keeps its own copies of these settings, so they are refreshed from the list's bits
    // before each draw.
    item->SetShowId((visibleBits & kShowIds) != 0);
    item->SetShowTag((visibleBits & kShowTags) != 0);
    item->SetResidual((visibleBits & kShowResiduals) != 0, residualFactor);
    item->DrawSelf(p);
}

// Paints from the bottom up: surfaces, cylinders, lines, surface-drawing lines, then points, so
// the marks lie on top. Pens and brushes are made per colour and shared, and DrawWith takes them
// in place of the item's own. Does nothing if the port is already open.
void DisplayList::Draw() {
    if (!OpenPort()) return;
    VPort& p = *port;
    p.setRop(VPort::copy);
    p.setOpaque(false);
    VColor normal = NormalColour(), selection = SelectionColour();
    VColor reference = ReferenceColour(), scale = ScaleColour();
    if (visibleBits & kShowSurfaces) {
        DotDotBrush normalBrush(-1, normal), selectionBrush(-1, selection), white(-1, kWhite);
        // Two passes let the dots cover the background. The white brush first clears the dots to
        // black, then OR puts in the colour: a channel of 200 becomes 0, then 128 for a colour
        // value of 128, while OR alone would leave 200. White items need no clearing, as OR with
        // 255 gives 255 in any case.
        p.setRop(VPort::maskNotPen);
        for (DisplaySEL* item : surfaceItems)
            if (!(item->GetColour() == kWhite)) item->DrawWith(p, white);
        p.setRop(VPort::mergePen);
        for (DisplaySEL* item : surfaceItems)
            item->DrawWith(p, item->GetColour() == normal ? normalBrush : selectionBrush);
        p.setRop(VPort::copy);
        p.setBrush(VBrush());
    }
    VPen black(kBlack, 1, VPen::solid);
    if (visibleBits & kShowCylinders) {
        for (DisplayCylinder* item : cylinderItems) {
            VColor c = item->GetColour();
            // A colour that is neither normal nor reference is drawn as selection.
            VColor use = c == normal ? normal : c == reference ? reference : selection;
            item->DrawWith(p, VPen(use, 1, VPen::dash), black);
        }
    }
    // Two rounds over the same list put surface-drawing lines above the ordinary ones, each kind
    // under its own visibility bit.
    for (int kind = 0; kind < 2; ++kind) {
        if (!(visibleBits & (kind ? kShowSurfaceDraw : kShowLines))) continue;
        for (DisplayLine* item : lineItems) {
            if (item->IsSurfaceDrawingLine() != (kind == 1)) continue;
            VColor use = item->GetColour() == normal ? normal : selection;
            item->DrawWith(p, VPen(use, 1, VPen::dot), black);
        }
    }
    p.setPen(VPen());
    VPen outline(kBlack, 2, VPen::solid);
    p.setOpaque(true);
    const VColor colours[4] = {normal, selection, reference, scale};
    const VPen pens[4] = {VPen(normal), VPen(selection), VPen(reference), VPen(scale)};
    const VBrush brushes[4] = {VBrush(normal), VBrush(selection), VBrush(reference), VBrush(scale)};
    for (DisplayPoint* item : pointItems) {
        if (!IsShown(item)) continue;
        item->SetShowId((visibleBits & kShowIds) != 0);
        item->SetShowTag((visibleBits & kShowTags) != 0);
        item->SetResidual((visibleBits & kShowResiduals) != 0, residualFactor);
        VColor c = item->GetColour();
        // Finds the pen and brush by colour: reference gives 2. The search stops at 3, so a colour
        // that matches none of the first three uses the scale colour.
        int k = 0;
        while (k < 3 && !(c == colours[k])) ++k;
        item->DrawWith(p, pens[k], outline, brushes[k]);
    }
    p.removeClip();
    ClosePort();
}

// The port must be open. Keeps the layers of Draw, but each item draws itself and sets its own
// modes; with dirtyOnly the unchanged ones are passed over.
void DisplayList::DrawFeatures(bool dirtyOnly) {
    for (DisplaySEL* item : surfaceItems)
        if (IsFeatureShown(item) && (!dirtyOnly || item->IsDirty())) item->DrawSelf(*port);
    for (DisplayCylinder* item : cylinderItems)
        if (IsFeatureShown(item) && (!dirtyOnly || item->IsDirty())) item->DrawSelf(*port);
    for (int kind = 0; kind < 2; ++kind)
        for (DisplayLine* item : lineItems)
            if (item->IsSurfaceDrawingLine() == (kind == 1) && IsFeatureShown(item) &&
                (!dirtyOnly || item->IsDirty()))
                item->DrawSelf(*port);
}

void DisplayList::DrawPoints(bool dirtyOnly) {
    for (DisplayPoint* item : pointItems)
        if (IsShown(item) && (!dirtyOnly || item->IsDirty())) DrawPointItem(*port, item);
}

// XOR drawn twice restores the picture, so calls must come in pairs around a draw: the first takes
// the overlays off, the second puts them back. The port must be closed, because XorRubberLines
// opens it itself.
void DisplayList::XorOverlays() {
    XorRubberLines();
    if (view) view->XorEpipolarLine();
}

void DisplayList::DrawChanged() {
    XorOverlays();
    if (OpenPort()) {
        DrawFeatures(true);
        DrawPoints(true);
        ClosePort();
    }
    XorOverlays();
}

void DisplayList::DrawItem(DisplayPoint* item) {
    if (!IsShown(item)) return;
    XorOverlays();
    if (OpenPort()) {
        DrawPointItem(*port, item);
        ClosePort();
    }
    XorOverlays();
}

void DisplayList::DrawFeatureItem(DisplayFeature* item) {
    if (!IsFeatureShown(item)) return;
    XorOverlays();
    if (OpenPort()) {
        item->DrawSelf(*port);
        ClosePort();
    }
    XorOverlays();
}

void DisplayList::RedrawItemAndFeatures(DisplayPoint* item) {
    // Features first, so that the mark ends up on top of its lines.
    for (DisplayFeature* f : FeaturesUsing(item)) DrawFeatureItem(f);
    DrawItem(item);
}

void DisplayList::RepaintMarkOfPoint(ObjectPoint* point) {
    if (DisplayMarkedPoint* item = FindPointItem(point)) RepaintNow(BoundsOf(item));
}

void DisplayList::UpdatePositions() {
    VNotifier::instance()->beginWait();
    // Features need no update, as they read these positions when drawn. Nothing is repainted here.
    for (DisplayPoint* item : pointItems) item->UpdateFromObject();
    VNotifier::instance()->endWait();
}

// --- finding

DisplayMarkedPoint* DisplayList::FindPointItem(const ObjectPoint* point) const {
    for (DisplayPoint* item : pointItems)
        if (auto* marked = dynamic_cast<DisplayMarkedPoint*>(item))
            if (marked->IsOfObjectPoint(point)) return marked;
    return nullptr;
}

DisplayPoint* DisplayList::FindItem(const VObject* object) const {
    for (DisplayPoint* item : pointItems)
        if (item->IsOfObject(object)) return item;
    return nullptr;
}

DisplayFeature* DisplayList::FindFeatureItem(const Feature* feature) const {
    for (DisplayLine* item : lineItems)
        if (item->IsFeature(feature)) return item;
    for (DisplaySEL* item : surfaceItems)
        if (item->IsFeature(feature)) return item;
    for (DisplayCylinder* item : cylinderItems)
        if (item->IsFeature(feature)) return item;
    return nullptr;
}

// --- hit testing and selection

PhotoPoint* DisplayList::HitTestPoints(const Point2DDouble& position, int kinds) {
    // Cleared first, so that a miss leaves no old item for ToggleHitPoint.
    hitPointItem = nullptr;
    // Keeps the kinds that are both asked for and visible: marks and fiducials asked for with
    // fiducials hidden leaves marks.
    int counted = 0;
    if (visibleBits & kShowPoints) counted |= kinds & (kHitMarks | kHitEpipolarMarks);
    if (visibleBits & kShowSurfaceDraw) counted |= kinds & kHitSurfaceMarks;
    if (visibleBits & kShowFiducials) counted |= kinds & kHitFiducials;
    if (visibleBits & kShowCylinders) counted |= kinds & kHitCylinderPoints;
    if (counted & (kHitMarks | kHitEpipolarMarks | kHitSurfaceMarks | kHitFiducials)) {
        for (DisplayPoint* item : pointItems) {
            // Edge points wait for the second pass, so a mark or fiducial at the same place wins.
            if (dynamic_cast<DisplayCylinderPoint*>(item)) continue;
            PhotoPoint* hit = item->HitTest(position);
            if (!hit) continue;
            // A hit of a kind that does not count is passed over and the search goes on, so such a
            // mark cannot block another at the same place.
            bool counts = false;
            if (auto* marked = dynamic_cast<DisplayMarkedPoint*>(item)) {
                counts = counted & HitKindOf(marked->GetMark()->GetType());
            } else {
                counts = counted & kHitFiducials;
            }
            if (counts) {
                hitPointItem = item;
                return hit;
            }
        }
    }
    if (counted & kHitCylinderPoints) {
        for (DisplayPoint* item : pointItems) {
            if (!dynamic_cast<DisplayCylinderPoint*>(item)) continue;
            if (PhotoPoint* hit = item->HitTest(position)) {
                hitPointItem = item;
                return hit;
            }
        }
    }
    return nullptr;
}

Feature* DisplayList::HitTestFeatures(const Point2DDouble& position, int kinds) {
    hitFeatureItem = nullptr;
    // Notes the item for ToggleHitFeature and HitFeatureItem along with the feature it returns.
    auto test = [&](DisplayFeature* item) {
        if (Feature* hit = item->HitTest(position)) {
            hitFeatureItem = item;
            return hit;
        }
        return static_cast<Feature*>(nullptr);
    };
    // Lines come before cylinders and surfaces last, so a line along the edge of a surface can
    // still be picked.
    for (int kind = 0; kind < 2; ++kind) {
        int need = kind ? kHitSurfaceLines : kHitLines;
        int bit = kind ? kShowSurfaceDraw : kShowLines;
        if (!(kinds & need) || !(visibleBits & bit)) continue;
        for (DisplayLine* item : lineItems)
            if (item->IsSurfaceDrawingLine() == (kind == 1))
                if (Feature* hit = test(item)) return hit;
    }
    if ((kinds & kHitCylinders) && (visibleBits & kShowCylinders))
        for (DisplayCylinder* item : cylinderItems)
            if (Feature* hit = test(item)) return hit;
    if ((kinds & kHitSurfaces) && (visibleBits & kShowSurfaces))
        for (DisplaySEL* item : surfaceItems)
            if (Feature* hit = test(item)) return hit;
    return nullptr;
}

DisplayFeature* DisplayList::HitFeatureItem(const Point2DDouble& position, int kinds) {
    // For this one search lines and surfaces count as visible, even when switched off. Cylinders
    // and surface-drawing lines cannot be found, whatever kinds are asked for, as their bits are
    // off; the true bits are put back after it.
    int saved = visibleBits;
    visibleBits = kShowLines | kShowSurfaces;
    Feature* hit = HitTestFeatures(position, kinds);
    visibleBits = saved;
    return hit ? hitFeatureItem : nullptr;
}

void DisplayList::ToggleHitPoint(const VObject* object) {
    // Acts only on the item of the last HitTestPoints, and only if it still stands for this
    // object, so the hit test must come first.
    if (hitPointItem && hitPointItem->IsOfObject(object)) Toggle(selectedPoints, hitPointItem);
}

void DisplayList::ToggleHitFeature(const Feature* feature) {
    // The same rule as in ToggleHitPoint, with HitTestFeatures before it. Nothing is redrawn; the
    // item is left dirty for DrawChanged.
    if (!hitFeatureItem || !hitFeatureItem->IsFeature(feature)) return;
    if (auto* line = dynamic_cast<DisplayLine*>(hitFeatureItem))
        Toggle(selectedLines, line);
    else if (auto* sel = dynamic_cast<DisplaySEL*>(hitFeatureItem))
        Toggle(selectedSurfaces, sel);
    else
        Toggle(selectedCylinders, static_cast<DisplayCylinder*>(hitFeatureItem));
}

int DisplayList::TogglePointsInRect(const VRect& rect) {
    int any = 0;
    for (DisplayPoint* item : pointItems)
        if (IsShown(item) && item->GetShown() && item->IsInRect(rect)) {
            Toggle(selectedPoints, item);
            any = 1;
        }
    return any;
}

int DisplayList::ToggleFeaturesInRect(const VRect& rect) {
    int any = 0;
    auto each = [&](auto& items, auto& selected) {
        for (auto* item : items)
            if (IsFeatureShown(item) && item->IsInRect(rect)) {
                Toggle(selected, item);
                any = 1;
            }
    };
    each(lineItems, selectedLines);
    each(surfaceItems, selectedSurfaces);
    each(cylinderItems, selectedCylinders);
    return any;
}

void DisplayList::SelectAllShown() {
    // Emptied first, so an item already selected is not listed twice.
    selectedPoints.clear();
    selectedLines.clear();
    selectedSurfaces.clear();
    selectedCylinders.clear();
    auto each = [&](auto& items, auto& selected, auto shown) {
        for (auto* item : items)
            if (shown(item)) {
                item->SetFlag(kItemSelected);
                selected.push_back(item);
            }
    };
    each(pointItems, selectedPoints, [this](DisplayPoint* i) { return IsShown(i); });
    auto featureShown = [this](DisplayFeature* i) { return IsFeatureShown(i); };
    each(lineItems, selectedLines, featureShown);
    each(surfaceItems, selectedSurfaces, featureShown);
    each(cylinderItems, selectedCylinders, featureShown);
}

void DisplayList::ClearFlagAll(int flags) {
    // The lists mirror the selection flag, so they are emptied only when that flag is among those
    // cleared.
    if (flags & kItemSelected) {
        selectedPoints.clear();
        selectedLines.clear();
        selectedSurfaces.clear();
        selectedCylinders.clear();
    }
    for (DisplayPoint* item : pointItems) item->ClearFlag(flags);
    for (DisplayLine* item : lineItems) item->ClearFlag(flags);
    for (DisplaySEL* item : surfaceItems) item->ClearFlag(flags);
    for (DisplayCylinder* item : cylinderItems) item->ClearFlag(flags);
}

void DisplayList::RedrawPoint(DisplayPoint* item) {
    DrawItem(item);
}

void DisplayList::RedrawFeature(DisplayFeature* item) {
    DrawFeatureItem(item);
}

void DisplayList::SetMarkFlag(ObjectPoint* point, int flag) {
    DisplayMarkedPoint* item = FindPointItem(point);
    if (!item) return;
    item->SetFlag(flag);
    if (flag & kItemSelected) Select(selectedPoints, static_cast<DisplayPoint*>(item), true);
    RedrawPoint(item);
}

void DisplayList::ClearMarkFlag(ObjectPoint* point, int flag) {
    DisplayMarkedPoint* item = FindPointItem(point);
    if (!item) return;
    item->ClearFlag(flag);
    if (flag & kItemSelected) Drop(selectedPoints, item);
    RedrawPoint(item);
}

void DisplayList::SetFeatureFlag(Feature* feature, int flag) {
    DisplayFeature* item = FindFeatureItem(feature);
    if (!item) return;
    item->SetFlag(flag);
    if (flag & kItemSelected)
        if (auto* c = dynamic_cast<DisplayCylinder*>(item)) Select(selectedCylinders, c, true);
    RedrawFeature(item);
}

void DisplayList::ClearFeatureFlag(Feature* feature, int flag) {
    DisplayFeature* item = FindFeatureItem(feature);
    if (!item) return;
    item->ClearFlag(flag);
    if (flag & kItemSelected) Drop(selectedCylinders, item);
    RedrawFeature(item);
}

// The caller gets a new collection and has to delete it; with nothing selected it is empty, not
// null. The same holds for the other collections below.
VOrdCollect* DisplayList::GetSelectedObjects() const {
    auto* out = new VOrdCollect;
    for (DisplayPoint* item : selectedPoints) out->add(item->GetObject());
    return out;
}

VOrdCollect* DisplayList::GetSelectedMarkedPoints() const {
    return SelectedMarks(nullptr);
}

VOrdCollect* DisplayList::GetSelectedMarks(MarkedPoint::Type type) const {
    return SelectedMarks(&type);
}

VOrdCollect* DisplayList::SelectedMarks(const MarkedPoint::Type* only) const {
    auto* out = new VOrdCollect;
    for (DisplayPoint* item : selectedPoints)
        if (auto* marked = dynamic_cast<DisplayMarkedPoint*>(item))
            if (!only || marked->GetMark()->GetType() == *only) out->add(marked->GetMark());
    return out;
}

VOrdCollect* DisplayList::GetSelectedFiducials() const {
    auto* out = new VOrdCollect;
    for (DisplayPoint* item : selectedPoints)
        if (dynamic_cast<DisplayFiducial*>(item)) out->add(item->GetObject());
    return out;
}

VOrdCollect* DisplayList::GetSelectedFeatures() const {
    auto* out = new VOrdCollect;
    for (DisplayLine* item : selectedLines) out->add(item->GetFeature());
    for (DisplaySEL* item : selectedSurfaces) out->add(item->GetFeature());
    for (DisplayCylinder* item : selectedCylinders) out->add(item->GetFeature());
    return out;
}

int DisplayList::HasSelection() const {
    return !selectedPoints.empty() || SelectedFeatureCount() > 0;
}

int DisplayList::HasMarkSelection() const {
    if (selectedPoints.size() > 2) return 1;
    for (DisplayPoint* item : selectedPoints)
        if (dynamic_cast<DisplayMarkedPoint*>(item)) return 1;
    return 0;
}

int DisplayList::HasFeatureOrMarkSelection() const {
    return !selectedLines.empty() || !selectedSurfaces.empty() || HasMarkSelection();
}

// Covers point items only; feature bounds are not joined. With no flagged item the rectangle stays
// empty.
VRect DisplayList::BoundsOfFlagged(int flags) {
    VRect rect;
    for (DisplayPoint* item : pointItems)
        if (item->HasFlag(flags)) DisplayPoint::Join(rect, BoundsOf(item));
    return rect;
}

// --- rubber lines

void DisplayList::StartRubberLine(const VObject* object) {
    DisplayPoint* item = FindItem(object);
    // A second entry would be XORed twice and so cancel itself out.
    if (!item || std::find(rubberItems.begin(), rubberItems.end(), item) != rubberItems.end())
        return;
    item->StartRubber();
    rubberItems.push_back(item);
}

void DisplayList::MoveRubberLines(const Point2DDouble& position) {
    if (!OpenPort()) return;
    for (DisplayPoint* item : rubberItems)
        if (item->GetShown()) item->MoveRubber(position, *port);
    ClosePort();
}

void DisplayList::EndRubberLines() {
    // If the port cannot be opened the list is kept, so that a later call can still erase the
    // lines.
    if (!OpenPort()) return;
    for (DisplayPoint* item : rubberItems)
        if (item->GetShown()) item->EndRubber(*port);
    rubberItems.clear();
    ClosePort();
}

void DisplayList::XorRubberLines() {
    // Opens and closes the port within itself, so with the port already open the lines are not
    // switched; without rubber lines it is not opened at all.
    if (rubberItems.empty() || !OpenPort()) return;
    for (DisplayPoint* item : rubberItems)
        if (item->GetShown()) item->XorRubber(*port);
    ClosePort();
}
