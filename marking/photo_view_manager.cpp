/*
 * Keeps the list of open photo windows and carries changes of display or selection out to them.
 * Opening goes through a lookup by photograph, so an open window is raised instead of doubled, and
 * a new one starts with the item bits and residual factor kept here. The broadcasts walk the
 * window list and skip windows whose view is no marking view or, in most cases, has no display
 * list. Selection queries merge the answers of the windows into one collection. An observer on the
 * project's photographs closes the window of a photograph that is removed, so SetProject must run
 * before removals are noticed.
 */
#include "marking/photo_view_manager.h"

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "features/feature.h"
#include "features/object_point.h"
#include "imaging/image.h"
#include "marking/display_list.h"
#include "marking/image_graphic_view.h"
#include "marking/mark_photo_view.h"
#include "marking/mdi_photo_view.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/gui/v_wait_cursor.h"
#include "platform/views/gui/v_rect.h"
#include "resources/resource_ids.h"
#include "services/changable_collection.h"
#include "services/collection_reg_chng.h"
#include "services/messages.h"
#include "services/progress.h"
#include "services/registered_object.h"

VANTREL_DEFINE_CLASS(PhotoViewManager, VObject)

namespace {

// Half a pixel rounds up.
int RoundHalfUp(double value) {
    // Floor keeps the rule for negative values too: 2.5 gives 3 and -2.5 gives -2.
    return static_cast<int>(std::floor(value + 0.5));
}

// The static cast is unchecked, so the list may hold nothing but MdiPhotoView objects; AddWindow's
// parameter type sees to that. The dynamic cast yields null for a plain PhotoView and for a window
// without a view.
MarkPhotoView* MarkViewOf(VObject* window) {
    auto* w = static_cast<MdiPhotoView*>(window);
    return dynamic_cast<MarkPhotoView*>(w->GetPhotoView());
}

DisplayList* ListOf(VObject* window) {
    MarkPhotoView* view = MarkViewOf(window);
    return view ? view->GetDisplayList() : nullptr;
}

// The search runs through the whole target for each member, and a null member is dropped.
void AddOnce(VOrdCollect* to, VObject* member) {
    if (member && !to->findSame(member)) to->add(member);
}

}  // namespace

// Cells fill row by row from the top left. With 3 columns of 333 by 350, index 4 is column 1, row
// 1, the rectangle (333, 350, 666, 700).
VRect PhotoViewManager::Grid::Cell(int index) const {
    const int column = index % columns;
    const int row = index / columns;
    return VRect(column * cellWidth, row * cellHeight, column * cellWidth + cellWidth,
                 row * cellHeight + cellHeight);
}

PhotoViewManager::Grid PhotoViewManager::TileGrid(int count, int width, int height) {
    Grid grid;
    grid.cellWidth = width;
    grid.cellHeight = height;
    if (count < 2) return grid;
    // The columns are the square root rounded up, and one row is saved when the cells still
    // suffice. For 5 windows that is 3 columns and 2 rows, since 3 * 2 >= 5; for 7 it is 3 by 3.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    grid.columns = columns;
    grid.rows = columns * (columns - 1) >= count ? columns - 1 : columns;
    // Rounding can make the cells together slightly larger or smaller than the area: 500 pixels in
    // 3 rows give 167 each, 501 in all.
    grid.cellWidth = RoundHalfUp(static_cast<double>(width) / grid.columns);
    grid.cellHeight = RoundHalfUp(static_cast<double>(height) / grid.rows);
    return grid;
}

PhotoViewManager::PhotoViewManager() = default;

PhotoViewManager::~PhotoViewManager() = default;

void PhotoViewManager::SetProject(Project* project) {
    // The old observer goes first, so a null project leaves none and two projects are never
    // observed at once.
    photoObserver.reset();
    if (!project) return;
    photoObserver = std::make_unique<RegisteredObject>(
        &project->GetPhotoCollection()->GetPhotographs()->GetRegistration(),
        &PhotoViewManager::PhotographsChanged, this);
}

// A second call with the same window changes nothing, so one RemoveWindow is enough to take it
// out.
void PhotoViewManager::AddWindow(MdiPhotoView* window) {
    if (window && !windows.findSame(window)) windows.add(window);
}

// Takes the window off the list without deleting it; callers here delete it afterwards, so that
// the list never holds a dead pointer.
void PhotoViewManager::RemoveWindow(MdiPhotoView* window) {
    windows.removeSame(window);
}

MdiPhotoView* PhotoViewManager::FindWindow(Photograph* photograph) const {
    if (!photograph) return nullptr;
    for (VObject* member : windows) {
        auto* window = static_cast<MdiPhotoView*>(member);
        PhotoView* view = window->GetPhotoView();
        // Compares with isEqual, not by pointer, so another Photograph object for the same file
        // finds the window as well.
        if (view && view->GetPhotograph() && view->GetPhotograph()->isEqual(photograph))
            return window;
    }
    return nullptr;
}

// Returns a window only when a new one was made and is ready; its ownership then leaves the
// unique_ptr. Null means that the photograph already had a window or that the new one did not
// become ready.
MdiPhotoView* PhotoViewManager::OpenOrRaise(const VRect* frame, Photograph* photograph,
                                            VMdiAppView* mainView, Project* project, int style,
                                            int useReduced) {
    try {
        if (MdiPhotoView* open = FindWindow(photograph)) {
            if (open->isIconic()) open->restore();
            if (PhotoView* view = open->GetPhotoView())
                if (view->GetReducedImage()) view->ReloadFullImage();
            if (open->IsReady()) {
                mainView->activate(open);
                open->bringToTop();
            } else {
                RemoveWindow(open);
                delete open;
            }
            return nullptr;
        }
        std::unique_ptr<MdiPhotoView> window =
            frame ? std::make_unique<MdiPhotoView>(*frame, photograph, project, mainView, style,
                                                   useReduced, itemBits, residualFactor)
                  : std::make_unique<MdiPhotoView>(photograph, project, mainView, style, useReduced,
                                                   itemBits, residualFactor);
        if (!window->IsReady()) return nullptr;
        return window.release();
    } catch (const CMemoryException&) {
        // The user is told here, and the exception still reaches the caller, which must not take
        // the opening as done.
        ShowLowMemory();
        throw;
    } catch (const std::bad_alloc&) {
        ShowLowMemory();
        throw;
    }
}

void PhotoViewManager::OpenSeveral(VOrdCollect* photographs, VMdiAppView* mainView,
                                   Project* project, int useReduced, int tile) {
    if (!photographs || photographs->count() == 0) return;
    const int n = photographs->count();
    progress = std::make_unique<Progress>(ids::kOpenPhotosTask, 1, n, 0);
    int x = 0, y = 0, w = 0, h = 0;
    mainView->getMdiClientRect(x, y, w, h);
    const Grid grid = TileGrid(n, w, h);
    std::vector<std::string> toDecode;
    for (int i = 0; i < n; ++i) {
        auto* photograph = static_cast<Photograph*>(photographs->idAt(i));
        // Photographs that already have a window are left out, as the loop below opens nothing for
        // them.
        if (!FindWindow(photograph)) toDecode.push_back(photograph->GetFileName().str());
    }
    // Declared outside the try block so that it lives until all windows have been opened.
    const ImageDecodeAhead ahead(toDecode);
    try {
        for (int i = 0; i < n; ++i) {
            auto* photograph = static_cast<Photograph*>(photographs->idAt(i));
            const VRect cell = grid.Cell(i);
            if (MdiPhotoView* open = FindWindow(photograph)) {
                if (open->isIconic()) open->restore();
                // The tile flag matters just for windows already open; a new window gets its cell
                // in either case.
                if (tile)
                    open->MoveTo(cell);
                else
                    open->bringToTop();
            } else if (MdiPhotoView* made =
                           OpenOrRaise(&cell, photograph, mainView, project, 0, useReduced)) {
                // The opener sets the window up as it walks its children.
                made->show();
            }
            progress->Step(i + 1);
        }
    } catch (...) {
        // The progress display is taken down on failure too, before the exception goes on.
        progress.reset();
        throw;
    }
    progress.reset();
}

void PhotoViewManager::SetVisible(int bit, int visible) {
    // Nothing is repainted when the bit already has the wanted state.
    if (((itemBits & bit) != 0) == (visible != 0)) return;
    {
        VWaitCursor busy;
        for (VObject* window : windows)
            if (DisplayList* list = ListOf(window)) {
                list->SetVisible(bit, visible);
                if (ImageGraphicView* pane = MarkViewOf(window)->GetImagePane()) pane->RepaintAll();
            }
    }
    // Kept for windows opened later. With bits 5, clearing bit 4 leaves 1.
    itemBits = visible ? (itemBits | bit) : (itemBits & ~bit);
}

void PhotoViewManager::SetResidualDisplay(int factor, int on) {
    VWaitCursor busy;
    residualFactor = factor;
    for (VObject* window : windows)
        if (DisplayList* list = ListOf(window)) {
            list->SetVisible(kShowResiduals, on);
            list->SetResidualFactor(factor);
            if (ImageGraphicView* pane = MarkViewOf(window)->GetImagePane()) pane->RepaintAll();
        }
}

void PhotoViewManager::SetPointFlag(ObjectPoint* point, int set, int flag) {
    if (!point) return;
    for (VObject* window : windows) {
        MarkPhotoView* view = MarkViewOf(window);
        // Windows whose photograph carries no mark of the point are passed over, which saves their
        // repaint.
        if (!view || !view->GetDisplayList() || !point->GetMarkOn(view->GetPhotograph())) continue;
        if (set)
            view->SetPointFlag(point, flag);
        else
            view->ClearPointFlag(point, flag);
        view->GetDisplayList()->RepaintMarkOfPoint(point);
    }
}

void PhotoViewManager::RepaintPoint(ObjectPoint* point) {
    if (!point) return;
    for (VObject* window : windows) {
        MarkPhotoView* view = MarkViewOf(window);
        DisplayList* list = view ? view->GetDisplayList() : nullptr;
        if (list && point->GetMarkOn(view->GetPhotograph())) list->RepaintMarkOfPoint(point);
    }
}

void PhotoViewManager::RedrawFeature(Feature* feature) {
    for (VObject* window : windows)
        if (MarkPhotoView* view = MarkViewOf(window)) view->RedrawFeature(feature);
}

void PhotoViewManager::ZoomToFlagged(int flag) {
    for (VObject* window : windows) static_cast<MdiPhotoView*>(window)->ZoomToFlagged(flag);
}

// Runs one query on each marking view and keeps the first occurrence of each member, so a point
// selected in two photographs appears once. The caller owns the result, which is empty, not null,
// when nothing is selected. The query must hand over a collection of its own, since it is
// dereferenced and then deleted here.
VOrdCollect* PhotoViewManager::Union(VOrdCollect* (MarkPhotoView::*query)()) {
    auto* all = new VOrdCollect;
    for (VObject* window : windows)
        if (MarkPhotoView* view = MarkViewOf(window); view && view->GetDisplayList()) {
            std::unique_ptr<VOrdCollect> some((view->*query)());
            for (VObject* member : *some) AddOnce(all, member);
        }
    return all;
}

// Repeats the loop of Union because this query takes an argument, which Union's member pointer has
// no place for.
VOrdCollect* PhotoViewManager::GetSelectedObjectPoints(int withFeaturePoints) {
    auto* all = new VOrdCollect;
    for (VObject* window : windows)
        if (MarkPhotoView* view = MarkViewOf(window); view && view->GetDisplayList()) {
            std::unique_ptr<VOrdCollect> some(view->GetSelectedObjectPoints(withFeaturePoints));
            for (VObject* p : *some) AddOnce(all, p);
        }
    return all;
}

VOrdCollect* PhotoViewManager::GetSelectedPointsOfNormalMarks() {
    return Union(&MarkPhotoView::GetSelectedPointsOfNormalMarks);
}

VOrdCollect* PhotoViewManager::GetSelectedPointsOfCurveMarks() {
    return Union(&MarkPhotoView::GetSelectedPointsOfCurveMarks);
}

VOrdCollect* PhotoViewManager::GetSelectedPointsOfSurfaceMarks() {
    return Union(&MarkPhotoView::GetSelectedPointsOfSurfaceMarks);
}

VOrdCollect* PhotoViewManager::GetSelectedFeatures() {
    return Union(&MarkPhotoView::GetSelectedFeatures);
}

void PhotoViewManager::PhotographsChanged(VObject*, RegisteredChange* notice) {
    // Other kinds of notice, and changes other than a removal, end here.
    auto* change = dynamic_cast<CollectionRegChng*>(notice);
    if (!change || change->GetKind() != CollectionRegChng::kRemoved) return;
    auto* photograph = dynamic_cast<Photograph*>(change->GetObject());
    if (!photograph) return;
    // By identity: a removed photograph still compares equal to others of
    // the same file.
    for (VObject* member : windows) {
        auto* window = static_cast<MdiPhotoView*>(member);
        if (window->GetPhotoView() && window->GetPhotoView()->GetPhotograph() == photograph) {
            RemoveWindow(window);
            delete window;
            // Leaves at once, because the removal has changed the list that the loop is walking.
            return;
        }
    }
}
