/*
 * Presents the points of a project's control shape and steps a ControlPointManager through them.
 * SetProject takes the shape from the camera layout, copies it into a private Project for the 3D
 * view to draw, and fills the list. List rows, pointMapping and the shape's GetPoints collection
 * share one index, so currentIndex addresses all three. The buttons and list clicks move that
 * index through MakeCurrent, repaint through UpdateCurrent and then tell the manager. The manager
 * walks the other way in: its calls to Next and Previous only move the position, and Refresh
 * paints it.
 */
#include "app/control_points.h"

#include <algorithm>

#include "exchange/control_import.h"
#include "features/feature_collection.h"
#include "features/geom_line.h"
#include "features/geom_point.h"
#include "features/line.h"
#include "features/marked_point.h"
#include "features/material.h"
#include "features/object_point.h"
#include "features/polygon_data.h"
#include "features/three_d_shape.h"
#include "features/world_object.h"
#include "marking/control_point_manager.h"
#include "marking/marking_host.h"
#include "windows/ui_mode.h"
#include "model/camera_layout.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_double.h"
#include "platform/mfc/c_exception.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_check_box.h"
#include "platform/views/gui/v_list_box.h"
#include "platform/views/gui/v_radio_button.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/changable_collection.h"
#include "services/preferences.h"
#include "services/units.h"
#include "viewer3d/project_viewer.h"
#include "viewer3d/x_scene_maker.h"

VANTREL_DEFINE_UNSTORED_CLASS(ControlPoints, OruDialog)

namespace {

// Listed for a point without a name, so that every point has a row and row i remains point i.
constexpr const char* kNoName = "temp no name";

// Compares the end points by identity and in either direction, so a line from p to q also matches
// q to p.
bool SameLine(Line* a, ObjectPoint* p, ObjectPoint* q) {
    ObjectPoint* a0 = a->GetObjectPoint(0);
    ObjectPoint* a1 = a->GetObjectPoint(1);
    return (a0 == p && a1 == q) || (a0 == q && a1 == p);
}

}  // namespace

ControlPoints::ControlPoints() = default;

ControlPoints::ControlPoints(MarkingHost* h, VWindow* owner)
    : OruDialog("CONTROLPOINTS", owner), host(h) {
    listRadio = std::make_unique<VRadioButton>(21, this);
    viewRadio = std::make_unique<VRadioButton>(22, this);
    reactivateButton = std::make_unique<VButton>(18, this);
    firstButton = std::make_unique<VButton>(11, this);
    nextButton = std::make_unique<VButton>(12, this);
    prevButton = std::make_unique<VButton>(13, this);
    autoAdvanceBox = std::make_unique<VCheckBox>(17, this);
    importButton = std::make_unique<VButton>(14, this);
    closeButton = std::make_unique<VButton>(15, this);
    helpButton = std::make_unique<VButton>(16, this);
    // Item 30 + i of the dialog is texts[i], which is why the code below writes texts[id - 30].
    for (int i = 0; i < 10; ++i) texts[i] = std::make_unique<VTextBox>(30 + i, this);
    list = std::make_unique<VListBox>(100, this);
    listRadio->uponClick([this] { ShowList(1); });
    viewRadio->uponClick([this] { ShowList(0); });
    reactivateButton->uponClick(this, &ControlPoints::ReactivatePressed);
    firstButton->uponClick(this, &ControlPoints::FirstPressed);
    nextButton->uponClick(this, &ControlPoints::NextPressed);
    prevButton->uponClick(this, &ControlPoints::PrevPressed);
    autoAdvanceBox->uponClick(this, &ControlPoints::AutoAdvanceClicked);
    importButton->uponClick(this, &ControlPoints::ImportPressed);
    closeButton->uponClick(this, &ControlPoints::ClosePressed);
    helpButton->uponClick([this] { ShowHelpKey(ids::kControlPointsHelp); });
    setHelpContext(ids::kControlPointsHelp);
    list->uponSelect(this, &ControlPoints::ListSelected);
    list->uponDouble(this, &ControlPoints::ListSelected);
    // These two checks match the initial values of listShown and autoAdvance, both 1.
    listRadio->check(true);
    autoAdvanceBox->check(true);
    // Small enough to leave room, large enough that the buttons and the
    // details never overlap the list.
    int bx = 0, by = 0, bw = 0, bh = 0;
    firstButton->getRel(bx, by, bw, bh);
    // The minimum scales with the First button as it was laid out: a button of 77 by 23 gives 235
    // by 300, one of 154 by 46 gives 470 by 600. The multiplication comes first because this is
    // integer division.
    setMinimumSize(bw * 235 / 77, bh * 300 / 23);
    ApplyBackground();
}

ControlPoints::~ControlPoints() {
    // The manager outlives the dialog and must not step through it after.
    if (controlManager) controlManager->SetDialog(nullptr);
    // The viewer was built on shapeProject, so it goes before the project it shows.
    viewer.reset();
    ReleaseShapeProject();
}

void ControlPoints::ReleaseShapeProject() {
    if (!shapeProject) return;
    // The control points are the shape's: a project frees those that no
    // shape of its own holds.
    for (ObjectPoint* point : pointMapping) point->SetControl(0, nullptr);
    // These are raw pointers to points of shapeProject. They are dropped with it, or the next
    // UpdateCurrent would take the highlight off a freed point.
    pointMapping.clear();
    highlightedPoint = nullptr;
    shapeProject.reset();
}

// --- binding to the project's shape

void ControlPoints::Unbind() {
    viewer.reset();
    ReleaseShapeProject();
    shape = nullptr;
    // Cleared before ShowDetails, which blanks the texts when there is no current point.
    current = nullptr;
    currentIndex = 0;
    pointCount = 0;
    // The default constructor creates no controls, so the list can be null here.
    if (list) {
        list->clear();
        ShowDetails();
    }
    if (controlManager) controlManager->ShapeChanged();
}

int ControlPoints::SetProject(Project* p) {
    // The shape, its points and the list are those of the project bound:
    // another project (or none) shares none of them, even where a freed
    // shape's address comes back.
    if (p != project) Unbind();
    project = p;
    if (!project || !project->GetCameraLayout()) return 0;
    CameraLayout* layout = project->GetCameraLayout();
    // A layout without a world object is given one: three unit lines from the origin along x, y
    // and z. It is stored in the project's own layout, so the next call finds it there.
    if (!layout->GetWorldObject()) {
        auto* axes = new ThreeDShape();
        for (const Point3DDouble& end :
             {Point3DDouble(1, 0, 0), Point3DDouble(0, 1, 0), Point3DDouble(0, 0, 1)}) {
            auto* line = new GeomLine();
            line->AddVertex(new Point3DDouble(0, 0, 0));
            line->AddVertex(new Point3DDouble(end));
            axes->AddLine(line);
        }
        axes->NameVertices();
        auto* world = new WorldObject();
        world->SetShape(axes);
        layout->SetWorldObject(world);
    }
    VANTREL_ASSERT(p->GetCameraLayout()->GetWorldObject());
    ThreeDShape* newShape = layout->GetWorldObject()->GetShape();
    if (!newShape) return 0;
    // Bound again to the shape already shown: the position, the list and the viewer stay, and only
    // the highlight, the selected row, the texts and the buttons are set again.
    if (newShape == shape && shapeProject) {
        UpdateCurrent();
        return 1;
    }
    shape = newShape;
    pointCount = shape->GetPoints() ? shape->GetPoints()->count() : 0;
    current = nullptr;
    currentIndex = 0;
    viewer.reset();
    try {
        BuildShapeProject();
        VANTREL_ASSERT(shapeProject);
        viewer = std::make_unique<ProjectViewer>(this, shapeProject.get(), 0);
        // The view's own sizes: the user's 3D viewer keeps its settings.
        const double scale =
            std::clamp(Preferences::Global().GetReal("ControlViewerScale(0.1-10.0)", 1.0,
                                                     XSceneMaker::kSection),
                       0.1, 10.0);
        viewer->Maker().ownPointPercent = kPointSizePercent * scale;
        viewer->Maker().ownLinePercent = kLineSizePercent * scale;
        viewer->RebuildScene();
        int x = 0, y = 0, w = 0, h = 0;
        list->getRel(x, y, w, h);
        // The viewer lies exactly over the list; ShowList shows one of the two and hides the
        // other.
        viewer->moveResize(x, y, w, h);
        if (listShown) viewer->hide();
    } catch (const CException&) {
        viewer.reset();
        return 0;
    }
    FillList();
    GeomPoint* first = nullptr;
    First(first);
    // The manager's walk was over the old shape's points.
    if (controlManager) controlManager->ShapeChanged();
    setTitle(win32::loadString(ids::kControlPointsActive));
    return 1;
}

// Makes one ObjectPoint per point of the shape, in the order of GetPoints and with ids from 1, so
// pointMapping[0] has id 1. UpdateCurrent depends on that order to find the point to colour.
void ControlPoints::BuildShapeProject() {
    viewer.reset();
    ReleaseShapeProject();
    shapeProject = std::make_unique<Project>();
    auto* photo = new Photograph();
    photo->SetNumber(1);
    shapeProject->GetPhotoCollection()->AddPhotograph(photo);
    ChangableCollection* points = shapeProject->GetObjectPoints();
    long id = 1;
    for (VObject* member : *shape->GetPoints()) {
        auto* gp = static_cast<GeomPoint*>(member);
        auto* point = new ObjectPoint(points, id++, nullptr);
        // The control point still belongs to the shape; ReleaseShapeProject takes it back with
        // SetControl(0, nullptr) before this project is freed.
        point->SetControl(1, gp);
        points->add(point);
        auto* mark = new MarkedPoint(Point2DRandom(), nullptr, MarkedPoint::NormalMark);
        photo->AddMarkedPoint(mark);
        mark->SetObjectPoint(point);
        pointMapping.push_back(point);
    }
    FeatureCollection* featColl = shapeProject->GetFeatures();
    VANTREL_ASSERT(shape && shapeProject && !pointMapping.empty() == (pointCount > 0));
    VANTREL_ASSERT(featColl);
    // Goes from a vertex to the shape's point at that place, then by its index to the private
    // point. A vertex without such a point gives null, which join ignores.
    auto mapped = [&](Point3DDouble* vertex) -> ObjectPoint* {
        GeomPoint* gp = shape->FindPointAt(vertex);
        if (!gp) return nullptr;
        int index = shape->GetPoints()->indexOfSame(gp);
        return index >= 0 ? pointMapping[index] : nullptr;
    };
    // Adds a line unless an end is missing, both ends are one point, or the pair is joined
    // already. Two faces sharing an edge therefore give one line, even when they run along it in
    // opposite directions. Each call scans the features added so far, so the work grows with the
    // square of the number of edges.
    auto join = [&](ObjectPoint* a, ObjectPoint* b) {
        if (!a || !b || a == b) return;
        for (VObject* f : *featColl)
            if (f->isA(LineCls) && SameLine(static_cast<Line*>(f), a, b)) return;
        auto* line = new Line(nullptr, 0);
        line->AddObjectPoint(a);
        line->AddObjectPoint(b);
        featColl->add(line);
    };
    // Consecutive named corners of lines and faces are joined; a face's
    // last corner is not joined back to its first.
    for (VOrdCollect* features : {shape->GetLines(), shape->GetFaces()}) {
        if (!features) continue;
        for (VObject* member : *features) {
            VOrdCollect* vertices = static_cast<GeomFeature*>(member)->GetVertices();
            if (!vertices || vertices->count() < 2) continue;
            // Pairs each corner with the next: A, B, C gives A-B and B-C. A corner without a point
            // breaks the chain: if B has none, A and C are not joined either.
            for (int i = 0; i + 1 < vertices->count(); ++i)
                join(mapped(static_cast<Point3DDouble*>(vertices->idAt(i))),
                     mapped(static_cast<Point3DDouble*>(vertices->idAt(i + 1))));
        }
    }
}

void ControlPoints::FillList() {
    VANTREL_ASSERT(shape && list);
    list->clear();
    for (int i = 0; i < pointCount; ++i) {
        const VString& name = PointAt(i)->GetName();
        list->add(name.length() ? name.gs() : kNoName);
    }
}

// Returns null for any index outside 0 to pointCount - 1. MakeCurrent needs this for a shape
// without points, where current must become null.
GeomPoint* ControlPoints::PointAt(int index) const {
    if (!shape || !shape->GetPoints() || index < 0 || index >= pointCount) return nullptr;
    return static_cast<GeomPoint*>(shape->GetPoints()->idAt(index));
}

// --- the walk

void ControlPoints::MakeCurrent(int index) {
    // With 5 points an index of 7 becomes 4 and -1 becomes 0. With no points the upper bound is
    // max(0, -1) = 0, which keeps the bounds of the clamp in order.
    currentIndex = std::clamp(index, 0, std::max(0, pointCount - 1));
    current = PointAt(currentIndex);
}

// Goes to the start whatever autoAdvance says and, unlike Next and Previous, repaints at once.
// Returns 0 when the shape has no points.
int ControlPoints::First(GeomPoint*& point) {
    VANTREL_ASSERT(shape);
    MakeCurrent(0);
    UpdateCurrent();
    point = current;
    return current ? 1 : 0;
}

// Returns 0, with a null point and the position unchanged, at the last point or when auto advance
// is off. It does not look at marks: passing over points already marked is the caller's part.
int ControlPoints::Next(GeomPoint*& point) {
    VANTREL_ASSERT(shape);
    point = nullptr;
    if (!autoAdvance || currentIndex + 1 >= pointCount) return 0;
    MakeCurrent(currentIndex + 1);
    point = current;
    return 1;
}

int ControlPoints::Previous(GeomPoint*& point) {
    VANTREL_ASSERT(shape);
    point = nullptr;
    if (!autoAdvance || currentIndex <= 0) return 0;
    MakeCurrent(currentIndex - 1);
    point = current;
    return 1;
}

int ControlPoints::GetCurrent(GeomPoint*& point) {
    point = current;
    return current ? 1 : 0;
}

// Matches by identity, so of two points with one name the right one is found. A point that is not
// in the shape leaves the position as it was. Nothing is repainted until Refresh.
void ControlPoints::SelectControlPoint(GeomPoint* point) {
    for (int i = 0; i < pointCount; ++i)
        if (PointAt(i) == point) MakeCurrent(i);
}

void ControlPoints::Refresh() {
    UpdateCurrent();
    UpdateButtons();
}

void ControlPoints::FirstPressed() {
    VANTREL_ASSERT(controlManager);
    prevButton->enable(false);
    GeomPoint* point = nullptr;
    if (First(point)) controlManager->SelectControlPoint(autoAdvance, 1);
}

// Steps by one even when auto advance is off, where Next would refuse. The display is brought up
// to date before the manager is told.
void ControlPoints::NextPressed() {
    VANTREL_ASSERT(controlManager);
    if (currentIndex + 1 >= pointCount) return;
    MakeCurrent(currentIndex + 1);
    prevButton->enable(true);
    UpdateCurrent();
    controlManager->SelectControlPoint(autoAdvance, 1);
}

void ControlPoints::PrevPressed() {
    VANTREL_ASSERT(controlManager);
    if (currentIndex <= 0) return;
    MakeCurrent(currentIndex - 1);
    nextButton->enable(true);
    UpdateCurrent();
    // The second argument is 0 only here; First, Next and a click in the list pass 1.
    controlManager->SelectControlPoint(autoAdvance, 0);
}

void ControlPoints::ListSelected() {
    VANTREL_ASSERT(controlManager);
    // By the row's index: two points of one name are still two rows.
    const int row = list->selectedIndex();
    // Single and double clicks both arrive here. Once the row is current, a further event for it
    // stops at this test, so the manager is not told again.
    if (row < 0 || row >= pointCount || row == currentIndex) return;
    MakeCurrent(row);
    UpdateCurrent();
    // Passes 0 where the buttons pass autoAdvance, whatever the check box says.
    controlManager->SelectControlPoint(0, 1);
}

void ControlPoints::AutoAdvanceClicked() {
    autoAdvance = autoAdvanceBox->isChecked() ? 1 : 0;
    UpdateButtons();
}

void ControlPoints::ShowList(int showList) {
    // Kept for SetProject, which hides a newly made viewer while the list is showing.
    listShown = showList;
    if (showList) {
        if (viewer) viewer->hide();
        list->show();
    } else {
        list->hide();
        if (viewer) viewer->show();
    }
}

void ControlPoints::UpdateCurrent() {
    // The old point loses its colour first, so at most one point is red.
    if (highlightedPoint) highlightedPoint->SetMaterial(nullptr);
    highlightedPoint = nullptr;
    // The mapping can be shorter than the point count when building the shape project was cut
    // short by an exception.
    if (current && currentIndex < int(pointMapping.size())) {
        // Made once and kept by the dialog; the points only borrow it.
        if (!highlightMaterial) {
            highlightMaterial = std::make_unique<Material>();
            highlightMaterial->SetColours(Colour(), Colour(255, 0, 0), Colour(), Colour(), 0.0);
        }
        highlightedPoint = pointMapping[currentIndex];
        highlightedPoint->SetMaterial(highlightMaterial.get());
    }
    // No row for a point without a name.
    if (current && current->GetName().length())
        list->select(currentIndex);
    else
        list->select(-1);
    ShowDetails();
    UpdateButtons();
}

void ControlPoints::ShowDetails() {
    if (!current) {
        // The same five items that are filled below: the name, the three coordinates and the
        // precision. The other items of the range are left alone.
        for (int id : {31, 34, 36, 38, 39}) texts[id - 30]->setText("");
        return;
    }
    VANTREL_ASSERT(project);
    const Units units = project->GetUnits();
    texts[1]->setText(current->GetName().gs());
    if (Point3DDouble* at = current->GetPoint()) {
        // Every digit: the list is checked against its source here.
        texts[4]->setText(units.FormatFull(at->x()).gs());
        texts[6]->setText(units.FormatFull(at->y()).gs());
        texts[8]->setText(units.FormatFull(at->z()).gs());
    }
    texts[9]->setText(units.FormatFull(current->GetPrecision()).gs());
}

// Looks at from up to, but not including, to; an empty range gives false. Without a manager every
// point counts as unmarked.
bool ControlPoints::SomeUnmarked(int from, int to) {
    for (int i = from; i < to; ++i)
        if (!controlManager || !controlManager->IsMarkedInActiveView(PointAt(i))) return true;
    return false;
}

void ControlPoints::UpdateButtons() {
    // With auto advance on, a direction is offered only if an unmarked point lies that way. At
    // index 1 of 3, with point 0 marked and point 2 not, Previous is off and Next is on; without
    // auto advance both are on.
    prevButton->enable(currentIndex > 0 && (!autoAdvance || SomeUnmarked(0, currentIndex)));
    nextButton->enable(currentIndex + 1 < pointCount &&
                       (!autoAdvance || SomeUnmarked(currentIndex + 1, pointCount)));
}

void ControlPoints::ShowActive(int state) {
    const bool active = state == 3;
    setTitle(win32::loadString(active ? ids::kControlPointsActive : ids::kControlPointsInactive));
    list->enable(active);
    firstButton->enable(active);
    nextButton->enable(active);
    prevButton->enable(active);
    autoAdvanceBox->enable(active);
    reactivateButton->enable(!active);
    // The lines above enable Next and Previous together, even at the ends of the list; this sets
    // them by position again.
    if (active) UpdateButtons();
}

// --- the other buttons

void ControlPoints::ImportPressed() {
    if (!project) return;
    { ControlImport import(project, this); }
    SetProject(project);
}

void ControlPoints::ClosePressed() {
    hide();
    // Leaves the mode only if it is still the marking of control points, so closing the dialog
    // does not disturb another mode.
    if (host && host->GetUiMode() == Number(UiMode::MarkControlPoints)) host->SelectItemsMode();
}

void ControlPoints::ReactivatePressed() {
    if (!host) return;
    host->CommitChanges();
    host->MarkControlPointsMode();
}

// Closing the window does what the Close button does: the dialog is hidden and keeps its state.
int ControlPoints::close() {
    ClosePressed();
    return 0;
}

int ControlPoints::resized(int w, int h) {
    int bx = 0, by = 0, bw = 0, bh = 0;
    firstButton->getRel(bx, by, bw, bh);
    int tx = 0, ty = 0, tw = 0, th = 0;
    texts[0]->getRel(tx, ty, tw, th);
    // Without a sensible size for the button or the text the sums below mean nothing, so the base
    // class handles the event alone.
    if (bw <= 0 || th <= 0) return OruDialog::resized(w, h);
    const int buttonX = w - bw - 8;
    for (VWindow* b : std::initializer_list<VWindow*>{
             firstButton.get(), nextButton.get(), prevButton.get(), importButton.get(),
             closeButton.get(), helpButton.get(), autoAdvanceBox.get(), reactivateButton.get()}) {
        int x = 0, y = 0, cw = 0, ch = 0;
        b->getRel(x, y, cw, ch);
        b->move(buttonX, y);
    }
    // Two rows of text at the bottom: with h = 420 and th = 20 they start at 375 and 397, which
    // leaves 3 below the second.
    const int row1 = h - 2 * th - 5;
    const int row2 = row1 + th + 2;
    for (int id = 30; id <= 39; ++id) {
        int x = 0, y = 0, cw = 0, ch = 0;
        texts[id - 30]->getRel(x, y, cw, ch);
        // Items 30 to 32 and 39 form the upper row, 33 to 38 the lower.
        const bool first = id <= 32 || id == 39;
        texts[id - 30]->move(x, first ? row1 : row2);
    }
    int lx = 0, ly = 0, lw = 0, lh = 0;
    list->getRel(lx, ly, lw, lh);
    // The list takes what is left of the buttons and above the texts. The lower limit of 1 keeps
    // its size positive in a very small window.
    const int width = std::max(1, buttonX - lx - 5);
    const int height = std::max(1, row1 - ly - 3);
    list->moveResize(lx, ly, width, height);
    if (viewer) viewer->moveResize(lx, ly, width, height);
    return 1;
}
