/*
 * Builds the one-line text for a mark and registers for that mark's changes. RebuildTexts gathers
 * the figures from the mark, its object point and the project, prints them through the format
 * loaded in the constructor and stores the line, which GetText reads back. The constructor itself
 * registers but builds no text, so a new bar needs a call of RebuildTexts or SetMark first.
 */
#include "marking/marked_point_status_bar.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/project.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_2d_random.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/registered_object.h"

VANTREL_DEFINE_CLASS(MarkedPointStatusBar, StatusContents)

namespace {

constexpr int kPhotosInUse = 4;

}  // namespace

MarkedPointStatusBar::MarkedPointStatusBar(MarkedPoint* m, Project* proj)
    : format(win32::loadString(ids::kMarkStatusFormat).c_str()), mark(m), project(proj) {
    VANTREL_ASSERT(m && proj);
    Watch();
}

void MarkedPointStatusBar::Watch() {
    SetObserver(mark ? new RegisteredObject(&mark->GetRegistration(),
                                            static_cast<StatusContents*>(this),
                                            &StatusContents::ObjectChanged)
                     : nullptr);
}

void MarkedPointStatusBar::SetMark(MarkedPoint* m) {
    mark = m;
    RebuildTexts();
    Watch();
}

void MarkedPointStatusBar::RebuildTexts() {
    ClearTexts();
    VANTREL_ASSERT(mark);
    Point2DRandom position;
    mark->GetPosition(position);
    const auto x = static_cast<float>(position.x().getValue());
    const auto y = static_cast<float>(position.y().getValue());
    ObjectPoint* point = mark->GetObjectPoint();
    long id = point ? point->GetId() : 0;
    // A mark without an object point hands the format id 0, zero residuals, tightness -1 and a
    // count of 0.
    float rx = 0, ry = 0, tightness = -1;
    int inUse = 0, all = 0;
    if (point) {
        Point2DDouble projected(0, 0);
        if (point->ProjectOnto(mark->GetPhotograph(), projected)) {
            // The y difference is taken the other way round from x: a mark at (10, 20) whose point
            // projects to (11, 18) gives 1 and 2.
            rx = static_cast<float>(projected.x()) - x;
            ry = y - static_cast<float>(projected.y());
        }
        if (project) tightness = static_cast<float>(project->AuditPercent(point));
        inUse = point->NumPhotographs(kPhotosInUse);
        all = point->NumPhotographs(0);
    }
    VString text;
    text.prints(format.gs(), id, double(x), double(y), double(rx), double(ry), double(tightness),
                inUse);
    // With three photographs of which two are in use, all is 3 and inUse is 2, so the suffix
    // reports 1.
    if (all > inUse) {
        VString unused;
        unused.prints(win32::loadString(ids::kUnusedPhotos).c_str(), all - inUse);
        VString joined;
        joined.prints("%s %s", text.gs(), unused.gs());
        text = joined;
    }
    AddText(text.gs(), kPosition);
    SetBuilt();
}

VString MarkedPointStatusBar::GetText() {
    const TextTable& texts = GetTexts();
    return texts.empty() ? VString("") : texts.front().text;
}
