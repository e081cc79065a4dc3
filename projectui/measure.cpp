/*
 * Measures what is picked in the photograph windows and writes it into a small dialog. SetProject
 * binds a project, its transform and its unit, and registers ProjectChanged, which refreshes them
 * later. UpdateFromSelection turns the flagged ids into points, clears the boxes and branches on
 * the number of points found. Coordinates pass through UserPoint into the user's frame and stay in
 * metres for the arithmetic, being converted to the unit just before they are shown. Units and
 * transform must therefore be current before a measurement is made.
 */
#include "projectui/measure.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "features/object_point.h"
#include "fitting/basic_affine.h"
#include "model/project.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/win32/resources.h"
#include "projectui/point_picks.h"
#include "projectui/selection_view.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/guard_low_memory.h"
#include "services/messages.h"
#include "services/registered_object.h"
#include "services/registration.h"

VANTREL_DEFINE_CLASS(Measure, OruDialog)

Measure::Measure() = default;

Measure::Measure(SelectionView* mainView)
    : OruDialog("Measure", mainView ? mainView->DialogParent() : nullptr), view(mainView) {
    int x = 0, y = 0;
    // The size at creation is that of the expanded dialog. It has to be read before Layout shrinks
    // the window, because both widths are later derived from it.
    getRel(x, y, stdWidth, stdHeight);
    VANTREL_ASSERT(stdWidth > 0 && stdHeight > 0);
    auto text = [this](int id) { return std::make_unique<VTextBox>(id, this); };
    statusText = text(ids::kMeasureStatus);
    unitsText = text(ids::kMeasureUnits);
    for (int r = 0; r < 3; ++r) {
        rowLabels[r] = text(10 + r);
        for (int c = 0; c < 3; ++c) {
            // Value and precision ids step by 10 per row and by 1 per column, so row 1, column 2
            // is the first id plus 12. The status letters step by 1 per row.
            values[r][c] = text(ids::kMeasureFirstX + 10 * r + c);
            precisions[r][c] = text(ids::kMeasureFirstPrecision + 10 * r + c);
        }
        letters[r] = text(ids::kMeasureFirstStatus + r);
    }
    distanceLabel = text(13);
    distanceText = text(ids::kMeasureDistance);
    distancePrecision = text(52);
    distanceLetter = text(ids::kMeasureDistanceStatus);
    areaLabel = text(14);
    areaText = text(ids::kMeasureArea);
    areaPrecision = text(62);
    areaLetter = text(ids::kMeasureAreaStatus);
    closeButton = std::make_unique<VButton>(ids::kMeasureClose, this);
    helpButton = std::make_unique<VButton>(ids::kMeasureHelp, this);
    expandButton = std::make_unique<VButton>(ids::kMeasureExpand, this);
    closeButton->uponClick([this] { GuardLowMemory([this] { Close(); }); });
    helpButton->uponClick([this] { ShowHelpKey(helpContext()); });
    expandButton->uponClick([this] { GuardLowMemory([this] { Toggle(); }); });
    SetShades(201, 5);
    ApplyBackground();
    expanded = 0;
    Layout();
    ClearValues();
}

// Defined here because the unique_ptr members point to classes the header only declares;
// destroying them needs the full types.
Measure::~Measure() = default;

void Measure::SetProject(Project* p) {
    VANTREL_ASSERT(p);
    project = p;
    // Dropped first, so that the old registration is gone before the new one is made. Assignment
    // alone would build the new one while the old still existed.
    registration.reset();
    registration =
        std::make_unique<RegisteredObject>(p->GetRegistration(), this, &Measure::ProjectChanged);
    transform = p->GetActiveTransform();
    SetUnits(p->GetUnits());
    ClearValues();
    ShowScaleStatus();
    // Having no transform is acceptable and means the project's own frame; only an invalid
    // transform keeps the dialog from being shown.
    if (!transform || transform->IsValid()) showModeless();
}

// Hides the dialog when the transform has become invalid. A later valid transform doesn't bring it
// back from here; that takes SetProject. Status and units are refreshed even while hidden, but
// points are measured only when the result can be seen.
void Measure::ProjectChanged(VObject* sender, RegisteredChange* /*notice*/) {
    if (!project || sender != project) return;
    GuardLowMemory([this] {
        transform = project->GetActiveTransform();
        if (transform && !transform->IsValid()) {
            hide();
            return;
        }
        ShowScaleStatus();
        SetUnits(project->GetUnits());
        if (!isHidden()) UpdateFromSelection();
    });
}

void Measure::ShowScaleStatus() {
    const int type = transform ? transform->GetType() : 0;
    int id = ids::kNotScaled;
    // The transform type is asked first, so the control frame flag counts only when the type is
    // none of these three.
    if (type == BasicAffine::kScaleOnly)
        id = ids::kScaled;
    else if (type == BasicAffine::kScaleRotate || type == BasicAffine::kThreePoint)
        id = ids::kScaledRotated;
    else if (project && project->GetControlFrameFlag())
        id = ids::kControlBased;
    statusText->setText(win32::loadString(id));
}

void Measure::SetUnits(const Units& newUnits) {
    units = newUnits;
    VString abbreviation, fullName;
    units.GetNames(abbreviation, fullName);
    unitsText->setText(fullName.str());
}

void Measure::ClearValues() {
    for (int r = 0; r < 3; ++r) {
        rowLabels[r]->disable();
        for (int c = 0; c < 3; ++c) {
            values[r][c]->setText("");
            precisions[r][c]->setText("");
        }
        letters[r]->setText("");
    }
    distanceLabel->disable();
    distanceText->setText("");
    areaLabel->disable();
    areaText->setText("");
    distancePrecision->setText("");
    areaPrecision->setText("");
    distanceLetter->setText("");
    areaLetter->setText("");
}

void Measure::UpdateFromSelection() {
    if (!view || !project) return;
    // The pointers are looked up afresh for each measurement. Ids without a point are dropped, so
    // the switch below counts the points found, not the ids flagged.
    selection.clear();
    for (long id : view->GetFlaggedPointIds(1))
        if (ObjectPoint* p = point_picks::Find(project, id)) selection.push_back(p);
    // Each case fills only the boxes it needs; without clearing, going from three points to one
    // would leave old rows and an old area standing.
    ClearValues();
    switch (selection.size()) {
        case 0:
            break;
        case 1: {
            Point3DRandom p;
            rowLabels[0]->enable();
            ShowPoint(0, selection[0], p);
            break;
        }
        case 2:
            ShowDistance();
            break;
        case 3:
            ShowArea();
            break;
        default:
            ShowStringMessage(ids::kTooManyMeasured);
    }
}

int Measure::UserPoint(ObjectPoint* op, Point3DRandom& out) {
    if (!op->GetApproximation(out)) return 0;
    // The point is converted in place. The answer is 1 without a transform, otherwise it depends
    // on whether the conversion succeeded.
    return !transform || transform->ConvertPoint(out) ? 1 : 0;
}

int Measure::ShowPoint(int row, ObjectPoint* op, Point3DRandom& out) {
    VANTREL_ASSERT(op);
    if (!UserPoint(op, out)) {
        ShowStringMessage(ids::kCannotMeasure);
        return 0;
    }
    // Only this copy is converted to the display unit. The caller gets its point back in metres,
    // ready for distances and areas. Components are numbered from 1, hence c + 1 below.
    Point3DRandom shown = out;
    units.RandomPointFromMetres(shown);
    const bool processed = op->IsProcessed();
    for (int c = 0; c < 3; ++c) {
        values[row][c]->setText(FormatValue(shown(c + 1).getValue()));
        if (processed) precisions[row][c]->setText(FormatValue(shown(c + 1).stdDev()));
    }
    letters[row]->setText(processed ? "P" : "A");
    return 1;
}

void Measure::ShowDistance() {
    rowLabels[0]->enable();
    rowLabels[1]->enable();
    Point3DRandom p1, p2;
    const int ok1 = ShowPoint(0, selection[0], p1);
    const int ok2 = ShowPoint(1, selection[1], p2);
    distanceLabel->enable();
    // Checked only after both rows were tried, so a good point keeps its coordinates and each bad
    // one gives its own message.
    if (!ok1 || !ok2) return;
    const double d = units.FromMetres((Values(p1) - Values(p2)).norm());
    distanceText->setText(FormatValue(d));
    distanceLetter->setText(selection[0]->IsProcessed() && selection[1]->IsProcessed() ? "P" : "A");
}

void Measure::ShowArea() {
    Point3DRandom P[3];
    int ok = 1;
    for (int r = 0; r < 3; ++r) {
        rowLabels[r]->enable();
        // ShowPoint stands before ok so that && can't skip it: the later rows are still shown
        // after an earlier one has failed.
        ok = ShowPoint(r, selection[r], P[r]) && ok;
    }
    areaLabel->enable();
    if (!ok) return;
    Point3DDouble e = Values(P[1]) - Values(P[0]);
    const double b = e.norm();
    double area = 0.0;
    // Normalizing needs a base of some length. If the first two points coincide, the area stays 0.
    if (b > 1e-10) {
        e.normalize();
        // With e of length 1, the cross product's length is the height of the third point over the
        // base. Base 5 and height 2 give 5 / 2 * 2 = 5. Both lengths are converted separately, so
        // the area gets the unit's factor squared.
        const double h = (Values(P[2]) - Values(P[0])).cross(e).norm();
        area = units.FromMetres(b) / 2.0 * units.FromMetres(h);
    }
    areaText->setText(FormatValue(area));
    bool processed = true;
    for (ObjectPoint* p : selection) processed = processed && p->IsProcessed();
    areaLetter->setText(processed ? "P" : "A");
}

std::string Measure::FormatValue(double v) {
    char text[64];
    const double a = std::fabs(v);
    // Tiny values of either sign become a plain "0.0" without padding, which also hides rounding
    // residue. Both bounds below are exclusive, so exactly 1 takes the %g form; the upper one
    // keeps the fixed form short enough for the buffer.
    if (a < 1e-8) return "0.0";
    if (a > 1.0 && a < 1000000.0)
        std::snprintf(text, sizeof text, "%10.3f", v);
    else
        std::snprintf(text, sizeof text, "%10.4g", v);
    return text;
}

void Measure::Layout() {
    int x = 0, y = 0, w = 0, h = 0;
    // Only the position is used; the width comes from stdWidth, so repeated toggling can't make it
    // drift. A stdWidth of 604 collapses to 604 * 172 / 302 = 344. The multiplication must come
    // first, as 172 / 302 is 0 in integers.
    getRel(x, y, w, h);
    // The precision columns lie beyond x 172 of the template's 302.
    moveResize(x, y, expanded ? stdWidth : stdWidth * 172 / 302, stdHeight);
    expandButton->setText(expanded ? "<<" : ">>");
    // The expanded dialog has a topic of its own.
    setHelpContext(expanded ? ids::kHelpMeasureExpanded : ids::kHelpMeasure);
}

void Measure::Toggle() {
    expanded = !expanded;
    Layout();
}

// Collapses the dialog while hidden, so it reappears small, and hands the view back to selecting
// items.
void Measure::Close() {
    hide();
    expanded = 0;
    Layout();
    if (view) view->SelectItemsMode();
}

// Takes the same way out as the Close button and answers 1.
int Measure::close() {
    GuardLowMemory([this] { Close(); });
    return 1;
}
