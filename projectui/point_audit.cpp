/*
 * Walks through object points in a chosen order, showing each one's values and highlighting it in
 * the photograph windows. The constructor saves the project's use states, promotes them and calls
 * Start, which sorts if needed and finds the first point marked on a photograph; Next and Prev
 * move from there, and ShowPoint fills the fields. position indexes sortedPoints, while
 * currentIndex and pointCount count marked points alone. The highlight must be cleared before
 * currentPoint changes, since ClearHighlight works on that pointer. Close undoes the highlight and
 * the promotions before it tells the view.
 */
#include "projectui/point_audit.h"

#include "features/object_point.h"
#include "model/project.h"
#include "platform/mfc/c_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_wait_cursor.h"
#include "platform/views/gui/v_radio_button.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_string.h"
#include "platform/win32/resources.h"
#include "processing/use_state_snapshot.h"
#include "projectui/processing_view.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/progress.h"

#include <algorithm>
#include <cstdio>
#include <memory>

VANTREL_DEFINE_CLASS(PointAudit, OruDialog)

namespace {
constexpr int kHelpKey = 383;
constexpr int kNotAvailable = 439;
constexpr int kNotComputed = 492;
constexpr int kSortingTask = 552;
constexpr int kSortShown = 864;
constexpr int kSortHidden = 865;

// Decides which points the walk stops at; a null entry counts as unmarked.
int MarkedAnywhere(ObjectPoint* point) {
    return point && point->NumPhotographs(0) > 0;
}

}  // namespace

PointAudit::PointAudit() = default;

PointAudit::PointAudit(ProcessingView* v, VOrdCollect* list, Project* p, const char* title)
    : OruDialog("NewPointAudit", v ? v->DialogParent() : nullptr),
      view(v),
      points(list),
      project(p) {
    startButton = std::make_unique<VButton>(105, this);
    nextButton = std::make_unique<VButton>(102, this);
    prevButton = std::make_unique<VButton>(103, this);
    tagButton = std::make_unique<VButton>(106, this);
    sortButton = std::make_unique<VButton>(107, this);
    closeButton = std::make_unique<VButton>(101, this);
    helpButton = std::make_unique<VButton>(104, this);
    // Radio i stands for sort key i, so 53 is kById and 56 is kByRayAngle; SelectedKey returns the
    // index as the key. The two orders have to stay in step.
    for (int i = 0; i < 4; ++i) {
        keyRadios[i] = std::make_unique<VRadioButton>(53 + i, this);
        keyRadios[i]->uponClick([this] { SortChoiceChanged(); });
    }
    for (int i = 0; i < 2; ++i) {
        directionRadios[i] = std::make_unique<VRadioButton>(58 + i, this);
        directionRadios[i]->uponClick([this] { SortChoiceChanged(); });
    }
    idText = std::make_unique<VTextBox>(50, this);
    countText = std::make_unique<VTextBox>(10, this);
    photosText = std::make_unique<VTextBox>(11, this);
    angleText = std::make_unique<VTextBox>(12, this);
    tightnessText = std::make_unique<VTextBox>(13, this);
    indexText = std::make_unique<VTextBox>(14, this);
    totalText = std::make_unique<VTextBox>(15, this);
    startButton->uponClick(this, &PointAudit::Start);
    nextButton->uponClick(this, &PointAudit::Next);
    prevButton->uponClick(this, &PointAudit::Prev);
    tagButton->uponClick(this, &PointAudit::Tag);
    sortButton->uponClick(this, &PointAudit::ToggleSort);
    closeButton->uponClick(this, &PointAudit::Close);
    helpButton->uponClick([this] { ShowHelpKey(kHelpKey); });
    setHelpContext(kHelpKey);
    keyRadios[0]->check(true);
    directionRadios[0]->check(true);
    EnableWalk(false);
    if (title) setTitle(title);
    ApplyBackground();
    SetShades(201, 2);
    int x = 0, y = 0;
    // The template's full size has to be read before Layout, which shrinks the window to its
    // collapsed width.
    getRel(x, y, fullWidth, fullHeight);
    VANTREL_ASSERT(fullWidth > 0 && fullHeight > 0);
    Layout();

    // The walk judges every usable photograph and point as good; the
    // project's own states come back when the window goes.
    if (project) {
        // Taken before the promotions, or Restore would bring back the promoted states. Start
        // follows the promotions, so the first values shown already rest on them.
        states = std::make_unique<UseStateSnapshot>(*project);
        project->PromoteWeakToGood();
        project->PromoteUnusedToGood();
        project->MarkUnusablePhotos();
    }
    Start();
}

// Covers a window destroyed without Close; after Close, states is null and nothing is restored
// twice.
PointAudit::~PointAudit() {
    if (states) states->Restore();
}

int PointAudit::Show() {
    if (!currentPoint) return 0;
    showModeless();
    return 1;
}

void PointAudit::EnableWalk(bool on) {
    nextButton->enable(on);
    prevButton->enable(on);
    tagButton->enable(on);
}

int PointAudit::SelectedKey() const {
    for (int i = 0; i < 4; ++i)
        if (keyRadios[i]->isChecked()) return i;
    return 0;
}

int PointAudit::SelectedDirection() const {
    return directionRadios[1]->isChecked() ? 1 : 0;
}

// A choice that differs from the sorted order blocks the walk until Start sorts again. Going back
// to the sorted key and direction lifts the block without a sort and keeps the place in the walk.
void PointAudit::SortChoiceChanged() {
    if (SelectedKey() == sortKey && SelectedDirection() == sortDirection) {
        needsSort = 0;
        EnableWalk(true);
        // The walk's own limits still hold.
        nextButton->enable(currentIndex < pointCount);
        prevButton->enable(currentIndex > 1);
    } else {
        needsSort = 1;
        EnableWalk(false);
    }
}

std::vector<ObjectPoint*> PointAudit::Sort(VOrdCollect* list, int key, int direction) {
    std::vector<std::pair<double, ObjectPoint*>> keyed;
    if (!list) return {};
    // An empty list still gets the range 1 to 1.
    Progress progress(kSortingTask, 1, std::max(1, list->count()), 0);
    int step = 0;
    for (VObject* o : *list) {
        auto* point = static_cast<ObjectPoint*>(o);
        if (!point) continue;
        // Values are read once per point, not in each comparison. An unavailable tightness or
        // angle is negative, so such points come first when the smallest leads and last when the
        // largest leads.
        double value = 0.0;
        switch (key) {
            case kByPhotoCount:
                value = point->NumPhotographs(4);
                break;
            case kByTightness:
                value = point->GetMaxMissDistance();
                break;
            case kByRayAngle:
                value = point->GetMaxRayAngle();
                break;
            default:
                value = static_cast<double>(point->GetId());
        }
        keyed.emplace_back(value, point);
        progress.Step(++step);
    }
    // Two comparators instead of one sort and a reversal: reversing would also turn round equal
    // points, which are to keep the given order.
    if (direction)
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
    else
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ObjectPoint*> sorted;
    sorted.reserve(keyed.size());
    for (const auto& entry : keyed) sorted.push_back(entry.second);
    return sorted;
}

void PointAudit::Start() {
    if (needsSort) {
        const int key = SelectedKey();
        const int direction = SelectedDirection();
        std::vector<ObjectPoint*> sorted;
        try {
            // Sorted into a local list, so that quitting leaves the old order, the current point
            // and its highlight as they were.
            sorted = Sort(points, key, direction);
        } catch (const CException&) {
            // The user quit the sort: the previous order stays.
            return;
        }
        sortedPoints = std::move(sorted);
        {
            VWaitCursor busy;
            // Unmarked points stay in sortedPoints but are not counted. With six entries and the
            // third unmarked, pointCount is 5 and the entry at position 3 is number 3 of 5.
            pointCount = static_cast<int>(
                std::count_if(sortedPoints.begin(), sortedPoints.end(), MarkedAnywhere));
        }
        needsSort = 0;
        sortKey = key;
        sortDirection = direction;
    }
    ClearHighlight();
    currentPoint = nullptr;
    {
        VWaitCursor busy;
        for (position = 0; position < sortedPoints.size(); ++position)
            if (MarkedAnywhere(sortedPoints[position])) {
                currentPoint = sortedPoints[position];
                break;
            }
    }
    // With no marked point there is nothing to walk, and Show then returns 0.
    if (!currentPoint) return;
    currentIndex = 1;
    ShowPoint();
    nextButton->enable(pointCount != 1);
    prevButton->disable();
    tagButton->enable();
}

// When no later marked point exists, the current one stays and ShowPoint highlights it again.
void PointAudit::Next() {
    ClearHighlight();
    for (std::size_t i = position + 1; i < sortedPoints.size(); ++i)
        if (MarkedAnywhere(sortedPoints[i])) {
            position = i;
            currentPoint = sortedPoints[i];
            prevButton->enable();
            ++currentIndex;
            break;
        }
    if (currentIndex >= pointCount) nextButton->disable();
    ShowPoint();
}

void PointAudit::Prev() {
    ClearHighlight();
    // The index is unsigned, so it is compared with 0 before it is lowered: from position 3 the
    // loop visits 2, 1 and 0, and from 0 it does not run.
    for (std::size_t i = position; i-- > 0;)
        if (MarkedAnywhere(sortedPoints[i])) {
            position = i;
            currentPoint = sortedPoints[i];
            nextButton->enable();
            --currentIndex;
            break;
        }
    if (currentIndex <= 1) prevButton->disable();
    ShowPoint();
}

void PointAudit::ShowPoint() {
    if (!currentPoint) return;
    VString numbers;
    int failed = 0;
    try {
        {
            VWaitCursor busy;
            // The returned list is deleted here; it gives both the numbers text and the count.
            std::unique_ptr<VOrdCollect> photos(currentPoint->GetPhotographs(4));
            ObjectPoint::PhotoNumbersText(numbers, photos.get());
            photosText->setText(numbers.str());
            countText->setText(std::to_string(photos->count()));
            idText->setText(std::to_string(currentPoint->GetId()));
            indexText->setText(std::to_string(currentIndex));
            totalText->setText(std::to_string(pointCount));
            if (view) {
                // The flag is set first, because the zoom goes to what carries it.
                view->SetPointDisplayFlag(currentPoint, 1, kHighlightFlag);
                view->ZoomPhotosToFlagged(kHighlightFlag);
            }
            const std::string na = win32::loadString(kNotAvailable);
            // An angle between rays and a miss distance need at least two photographs.
            if (currentPoint->NumPhotographs(1) < 2) {
                angleText->setText(na);
                tightnessText->setText(na);
            } else {
                int angleFailed = 0, missFailed = 0;
                const int angle = currentPoint->GetMaxRayAngle(&angleFailed);
                angleText->setText(angle < 0 ? na : std::to_string(angle));
                const double miss = currentPoint->GetMaxMissDistance(&missFailed);
                if (miss < 0.0 || !project) {
                    tightnessText->setText(na);
                } else {
                    char text[32];
                    // Tightness is a percentage of the project's size: a miss of 0.02 in a size of
                    // 4 gives 0.5.
                    std::snprintf(text, sizeof text, "%4.1lf",
                                  miss / project->GetApproximateSize() * 100.0);
                    tightnessText->setText(text);
                }
                failed = angleFailed || missFailed;
            }
        }
        if (failed) ShowStringMessage(kNotComputed, numbers.gs());
    } catch (const CException&) {
        // A point that cannot be shown is skipped over silently.
    }
}

void PointAudit::ClearHighlight() {
    if (view && currentPoint) view->SetPointDisplayFlag(currentPoint, 0, kHighlightFlag);
}

void PointAudit::Tag() {
    if (!currentPoint) return;
    currentPoint->SetTagged(1);
    if (view) view->RefreshPoint(currentPoint);
}

// Only the width changes. Multiplying before dividing matters with integers: a full width of 428
// gives 428 * 136 / 214 = 272, while 136 / 214 alone would be 0.
void PointAudit::Layout() {
    sortButton->setText(win32::loadString(expanded ? kSortShown : kSortHidden));
    int x = 0, y = 0, w = 0, h = 0;
    getRel(x, y, w, h);
    // Collapsed, the sort groups are cut off.
    moveResize(x, y, expanded ? fullWidth : fullWidth * 136 / 214, h);
}

void PointAudit::ToggleSort() {
    expanded = !expanded;
    Layout();
}

// Both the button and the close box end here, and closed makes a second call do nothing.
void PointAudit::Close() {
    if (closed) return;
    closed = 1;
    try {
        ClearHighlight();
        hide();
        // The snapshot is dropped once restored, so the destructor cannot restore it over later
        // changes. The view is told last, and no member is used after that.
        if (states) {
            states->Restore();
            states.reset();
        }
        if (view) view->ClosePointAudit();
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}

int PointAudit::close() {
    Close();
    return 1;
}
