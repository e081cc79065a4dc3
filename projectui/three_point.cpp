/*
 * Runs the dialog that defines a coordinate system by three object points and a target position
 * for each. Reload copies the project's stored transform into affineTransform and fills the
 * controls from it. Picks and entries stay in the dialog until Ok validates them and hands the
 * copy to the project; Cancel drops it. Points are held as ids and looked up again in Ok, because
 * one may be deleted while the modeless dialog is up. Ok and Cancel both use up the working copy,
 * so Reload must run before the dialog can be used again.
 */
#include "projectui/three_point.h"

#include "features/object_point.h"
#include "fitting/affine.h"
#include "fitting/affine_3_point.h"
#include "model/project.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_check_box.h"
#include "platform/views/gui/v_edit_line.h"
#include "platform/views/gui/v_group_box.h"
#include "platform/views/gui/v_radio_group.h"
#include "projectui/point_picks.h"
#include "projectui/selection_view.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/guard_low_memory.h"
#include "services/messages.h"
#include "services/units.h"

VANTREL_DEFINE_CLASS(ThreePoint, OruDialog)

namespace pp = point_picks;

ThreePoint::ThreePoint() = default;

ThreePoint::ThreePoint(SelectionView* mainView)
    : OruDialog("ThreePoint", mainView ? mainView->DialogParent() : nullptr), view(mainView) {
    typeBox = std::make_unique<VGroupBox>(10, this);
    typeGroup = std::make_unique<VRadioGroup>(this, ids::kTypeNone, 4, typeBox.get());
    for (int i = 0; i < 3; ++i) {
        showBoxes[i] = std::make_unique<VCheckBox>(ids::kShowPoint1 + i, this);
        defineButtons[i] = std::make_unique<VButton>(ids::kDefinePoint1 + i, this);
        showBoxes[i]->uponClick([this, i] { GuardLowMemory([this, i] { ShowPressed(i); }); });
        defineButtons[i]->uponClick([this, i] { GuardLowMemory([this, i] { DefinePoint(i); }); });
    }
    for (int i = 0; i < 9; ++i)
        targetFields[i] = std::make_unique<VEditLine>(ids::kTarget1X + i, this);
    okButton = std::make_unique<VButton>(ids::kAxesOk, this);
    cancelButton = std::make_unique<VButton>(ids::kAxesCancel, this);
    helpButton = std::make_unique<VButton>(ids::kAxesHelp, this);
    typeGroup->uponChange([this] { GuardLowMemory([this] { TypeChosen(); }); });
    okButton->uponClick([this] { GuardLowMemory([this] { Ok(); }); });
    cancelButton->uponClick([this] { GuardLowMemory([this] { Cancel(); }); });
    helpButton->uponClick([this] { ShowHelpKey(ids::kHelpThreePoint); });
    setHelpContext(ids::kHelpThreePoint);
    SetShades(203, 3);
    ApplyBackground();
    // Choice 3 is this dialog's own type; TypeChosen acts only on 1 and 2.
    typeGroup->select(3);
}

ThreePoint::~ThreePoint() = default;

void ThreePoint::SetProject(Project* project) {
    openProject = project;
    Reload();
}

void ThreePoint::Reload() {
    VANTREL_ASSERT(openProject);
    // The dialog edits a copy, or a fresh transform when none is stored, so the project's own
    // stays as it is until Ok.
    Affine3Point* stored = openProject->GetAffine3PointTransform();
    affineTransform =
        stored ? std::make_unique<Affine3Point>(*stored) : std::make_unique<Affine3Point>();
    VANTREL_ASSERT(affineTransform);
    BasicAffine* active = openProject->GetActiveTransform();
    SetType(active ? active->GetType() : 0);
    ObjectPoint* op[3] = {};
    affineTransform->GetObjectPoints(op[0], op[1], op[2]);
    Point3DDouble t[3];
    affineTransform->GetTargetPoints(t[0], t[1], t[2]);
    const Units units = openProject->GetUnits();
    for (int i = 0; i < 3; ++i) {
        pointIds[i] = pp::IdOf(op[i]);
        showBoxes[i]->check(false);
        showBoxes[i]->disable();
        // The nine fields lie in one array, three to a point, while components count from 1. For
        // the second point's Y, i = 1 and c = 1 give field 4 and t[1](2). A point that is not set
        // leaves its fields blank.
        for (int c = 0; c < 3; ++c)
            targetFields[3 * i + c]->setText(op[i] ? units.FormatFixed(t[i](c + 1)).str() : "");
        if (op[i]) {
            showBoxes[i]->check(true);
            showBoxes[i]->enable();
        }
    }
}

void ThreePoint::SetType(int t) {
    typeGroup->select(t);
}

void ThreePoint::TypeChosen() {
    const int t = typeGroup->selection();
    // While switchHeld is set, type 1 or 2 can be selected without handing over to the other
    // dialog; Show clears it.
    if ((t == 1 || t == 2) && !switchHeld) {
        ClearHighlights();
        if (view) t == 1 ? view->SwitchToScaleRotate() : view->SwitchToScaleRotateFull();
    }
}

void ThreePoint::DefinePoint(int i) {
    std::vector<long> picked = pp::Pick(view, 1, ids::kControlPointWhat);
    if (picked.empty()) return;
    // The old point is unlit before the new one is lit, so picking the same point again leaves it
    // lit. An empty pick has returned above and keeps the old point.
    pp::Highlight(view, openProject, pointIds[i], 0);
    pointIds[i] = picked[0];
    pp::Highlight(view, openProject, pointIds[i], 1);
    showBoxes[i]->enable();
    showBoxes[i]->check(true);
}

void ThreePoint::ShowPressed(int i) {
    if (!pointIds[i]) return;
    const bool on = showBoxes[i]->isChecked();
    pp::Highlight(view, openProject, pointIds[i], on ? 1 : 0);
    // A point shown by another box stays lit.
    if (!on) HighlightShown();
}

void ThreePoint::HighlightShown() {
    VANTREL_ASSERT(affineTransform);
    for (int i = 0; i < 3; ++i)
        if (showBoxes[i]->isChecked()) pp::Highlight(view, openProject, pointIds[i], 1);
}

void ThreePoint::ClearHighlights() {
    for (long id : pointIds) pp::Highlight(view, openProject, id, 0);
}

void ThreePoint::Show() {
    // After Ok or Cancel there is no working copy, and HighlightShown asserts that there is one.
    if (affineTransform) HighlightShown();
    showModeless();
    switchHeld = 0;
}

// Collects the targets in t and touches the transform only when all nine fields are read and the
// three targets differ. A return of 0 thus leaves the transform unchanged.
int ThreePoint::ReadTargets() {
    if (!(openProject && affineTransform))
        AssertionFailure("openProject && affineTransform", __FILE__, __LINE__);
    const Units units = openProject->GetUnits();
    Point3DDouble t[3];
    for (int i = 0; i < 9; ++i) {
        double metres = 0;
        if (!pp::ReadLength(units, targetFields[i]->getText(), metres)) return 0;
        // Field 5, for example, goes to t[1](3), the Z of the second point.
        t[i / 3](i % 3 + 1) = metres;
    }
    auto same = [](const Point3DDouble& a, const Point3DDouble& b) {
        return a(1) == b(1) && a(2) == b(2) && a(3) == b(3);
    };
    // Two equal targets leave at most a line, and a line does not fix the rotation about itself.
    if (same(t[0], t[1]) || same(t[1], t[2]) || same(t[2], t[0])) {
        ShowStringMessage(ids::kSameTargets);
        return 0;
    }
    affineTransform->SetTargetPoints(t[0], t[1], t[2]);
    affineTransform->SetType(typeGroup->selection());
    return 1;
}

void ThreePoint::Ok() {
    if (!openProject || !affineTransform) return;
    // Found again by id: a point deleted meanwhile counts as not picked.
    ObjectPoint* op[3] = {};
    for (int i = 0; i < 3; ++i) op[i] = pp::Find(openProject, pointIds[i]);
    if (!op[0] || !op[1] || !op[2] || op[0] == op[1] || op[1] == op[2] || op[2] == op[0]) {
        ShowStringMessage(ids::kThreePointsNeeded);
        return;
    }
    if (!ReadTargets()) return;
    // Both checks have passed and no return follows, so the changes to the project below are made
    // together.
    affineTransform->SetObjectPoints(op[0], op[1], op[2]);
    // Pending undo records may name the transform about to go (a point of it
    // replaced by referencing): they are committed before it is freed.
    if (view) view->CommitChanges();
    if (Affine3Point* old = openProject->GetAffine3PointTransform()) {
        ObjectPoint* before[3] = {};
        old->GetObjectPoints(before[0], before[1], before[2]);
        // The old transform's points are counted out before the new ones are counted in, so a
        // point used by both is still counted once.
        for (ObjectPoint* p : before)
            if (p) p->CountTransformUse(0);
        // Detached before the delete, so the project never points to a freed transform.
        openProject->SetAffine3PointTransform(nullptr);
        delete old;
    }
    for (ObjectPoint* p : op) p->CountTransformUse(1);
    // Taken now because release() below empties affineTransform.
    const int type = affineTransform->GetType();
    ClearHighlights();
    // The type first: storing the transform tells the viewers, and they must
    // find the transform in force as it now is.
    if (Affine* axes = openProject->GetAxesTransform()) axes->SetType(type);
    // The project holds the transform from here on; the next Ok that replaces it deletes it above.
    openProject->SetAffine3PointTransform(affineTransform.release());
    hide();
}

// Only the copy was edited, so dropping it is all the undoing that is needed.
void ThreePoint::Cancel() {
    ClearHighlights();
    affineTransform.reset();
    hide();
}

// Ends as Cancel does, so edits not confirmed with Ok are dropped and the points are unlit.
int ThreePoint::close() {
    GuardLowMemory([this] { Cancel(); });
    return 1;
}
