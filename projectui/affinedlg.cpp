/*
 * Edits a private copy of the project's axes transform: a scale from two points and a distance, an
 * origin, and points for two axes. Reload makes the copy and keeps its points as ids in pointIds;
 * the define buttons replace ids by picks in the view, and the check boxes highlight them. Ok
 * checks the input, finds the points again, moves the use counts and hands the copy to the
 * project, while Cancel drops it. SetProject has to come before Show, since RefreshHighlights and
 * Ok do nothing without a copy.
 */
#include "projectui/affinedlg.h"

#include <memory>

#include "features/object_point.h"
#include "fitting/affine.h"
#include "fitting/affine_3_point.h"
#include "model/project.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_check_box.h"
#include "platform/views/gui/v_edit_line.h"
#include "platform/views/gui/v_group_box.h"
#include "platform/views/gui/v_radio_group.h"
#include "platform/views/gui/v_text_box.h"
#include "projectui/point_picks.h"
#include "projectui/selection_view.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/guard_low_memory.h"
#include "services/messages.h"
#include "services/units.h"

VANTREL_DEFINE_CLASS(Affinedlg, OruDialog)

namespace pp = point_picks;

namespace {
// The two axis slots of a pair: X and Y, Y and Z, Z and X.
void PairSlots(int pair, int& first, int& second) {
    const int slots[3][2] = {{Affinedlg::kX, Affinedlg::kY},
                             {Affinedlg::kY, Affinedlg::kZ},
                             {Affinedlg::kZ, Affinedlg::kX}};
    // A pair outside 0 to 2 falls back to X and Y. Pair 2 gives first = kZ and second = kX.
    const int p = pair >= 0 && pair <= 2 ? pair : 0;
    first = slots[p][0];
    second = slots[p][1];
}
}  // namespace

Affinedlg::Affinedlg() = default;

Affinedlg::Affinedlg(SelectionView* mainView)
    : OruDialog("ScaleRotate", mainView ? mainView->DialogParent() : nullptr), view(mainView) {
    int x = 0, y = 0;
    // The full size is read before ScaleOnlyChosen shortens the window below. Later resizes start
    // from these values, so repeated changes of type do not shrink it further.
    getRel(x, y, stdWidth, stdHeight);
    VANTREL_ASSERT(stdWidth > 0 && stdHeight > 0);
    typeBox = std::make_unique<VGroupBox>(10, this);
    typeGroup = std::make_unique<VRadioGroup>(this, ids::kTypeNone, 4, typeBox.get());
    pairBox = std::make_unique<VGroupBox>(120, this);
    pairGroup = std::make_unique<VRadioGroup>(this, ids::kPairXY, 3, pairBox.get());
    showScale = std::make_unique<VCheckBox>(ids::kShowScale, this);
    showOrigin = std::make_unique<VCheckBox>(ids::kShowOrigin, this);
    showX = std::make_unique<VCheckBox>(ids::kShowX, this);
    showY = std::make_unique<VCheckBox>(ids::kShowY, this);
    showZ = std::make_unique<VCheckBox>(ids::kShowZ, this);
    defineScale = std::make_unique<VButton>(ids::kDefineScale, this);
    defineOrigin = std::make_unique<VButton>(ids::kDefineOrigin, this);
    defineX = std::make_unique<VButton>(ids::kDefineX, this);
    defineY = std::make_unique<VButton>(ids::kDefineY, this);
    defineZ = std::make_unique<VButton>(ids::kDefineZ, this);
    xText = std::make_unique<VTextBox>(5, this);
    yText = std::make_unique<VTextBox>(6, this);
    zText = std::make_unique<VTextBox>(7, this);
    distanceField = std::make_unique<VEditLine>(ids::kDistance, this);
    okButton = std::make_unique<VButton>(ids::kAxesOk, this);
    cancelButton = std::make_unique<VButton>(ids::kAxesCancel, this);
    helpButton = std::make_unique<VButton>(ids::kAxesHelp, this);

    typeGroup->uponChange([this] { GuardLowMemory([this] { TypeChosen(); }); });
    pairGroup->uponChange([this] { GuardLowMemory([this] { PairChosen(); }); });
    for (VCheckBox* box :
         {showScale.get(), showOrigin.get(), showX.get(), showY.get(), showZ.get()})
        box->uponClick([this] { GuardLowMemory([this] { RefreshHighlights(); }); });
    defineScale->uponClick([this] { GuardLowMemory([this] { DefineScale(); }); });
    defineOrigin->uponClick([this] { GuardLowMemory([this] { DefineOrigin(); }); });
    defineX->uponClick([this] { GuardLowMemory([this] { DefineAxis(kX); }); });
    defineY->uponClick([this] { GuardLowMemory([this] { DefineAxis(kY); }); });
    defineZ->uponClick([this] { GuardLowMemory([this] { DefineAxis(kZ); }); });
    okButton->uponClick([this] { GuardLowMemory([this] { Ok(); }); });
    cancelButton->uponClick([this] { GuardLowMemory([this] { Cancel(); }); });
    helpButton->uponClick([this] { GuardLowMemory([this] { Help(); }); });

    SetShades(201, 2);
    ApplyBackground();
    typeGroup->select(1);
    ScaleOnlyChosen();
}

Affinedlg::~Affinedlg() = default;

void Affinedlg::SetProject(Project* project) {
    openProject = project;
    affineTransform.reset();
    Reload();
}

void Affinedlg::Reload() {
    VANTREL_ASSERT(openProject);
    Affine* stored = openProject->GetAxesTransform();
    affineTransform = stored ? std::make_unique<Affine>(*stored) : std::make_unique<Affine>();
    VANTREL_ASSERT(affineTransform);
    // The stored transform's points are in use and cannot have gone; from
    // here on only their ids are kept.
    for (int i = 0; i < kSlots; ++i) pointIds[i] = pp::IdOf(affineTransform->GetDefinition(i));
    // The type shown is that of the active transform, which need not be the axes transform copied
    // above; without an active one it is 0.
    BasicAffine* active = openProject->GetActiveTransform();
    SetType(active ? active->GetType() : 0);
    double distance = 0;
    ObjectPoint *p1 = nullptr, *p2 = nullptr;
    affineTransform->GetScaleDefinition(distance, p1, p2);
    distanceField->setText(openProject->GetUnits().FormatFixed(distance).str());
    for (VCheckBox* box :
         {showScale.get(), showOrigin.get(), showX.get(), showY.get(), showZ.get()})
        box->check(false);
    // A scale needs both its points, so one alone leaves the box disabled.
    const bool scaleSet = pointIds[kScale1] && pointIds[kScale2];
    showScale->enable(scaleSet);
    showScale->check(scaleSet);
    showOrigin->enable(pointIds[kOrigin] != 0);
    showOrigin->check(pointIds[kOrigin] != 0);
    SetPair(-1);
}

int Affinedlg::StoredPair() const {
    if (!affineTransform) return 0;
    int pair = 0;
    ObjectPoint *x = nullptr, *y = nullptr, *z = nullptr;
    affineTransform->GetAxesDefinition(pair, x, y, z);
    return pair;
}

VCheckBox* Affinedlg::AxisBox(int slot) const {
    return slot == kX ? showX.get() : slot == kY ? showY.get() : showZ.get();
}

// Shows pair p, or the copy's own pair for -1. Pair 1 (Y and Z) clears the highlight of X,
// disables all three rows and enables those of Y and Z again. The axis left out keeps its id, so
// it appears as set when its pair is chosen again. The sums kX + i and slot - kX need kX, kY and
// kZ to be consecutive.
void Affinedlg::SetPair(int p) {
    const int stored = StoredPair();
    if (affineTransform && p != -1 && p != stored) {
        // The axis the new pair leaves out loses its highlight.
        const int unused[3] = {kZ, kX, kY};
        pp::Highlight(view, openProject, pointIds[unused[p]], 0);
    }
    if (p == -1) p = stored;
    pairGroup->select(p);
    VButton* defines[3] = {defineX.get(), defineY.get(), defineZ.get()};
    VTextBox* texts[3] = {xText.get(), yText.get(), zText.get()};
    for (int i = 0; i < 3; ++i) {
        AxisBox(kX + i)->disable();
        AxisBox(kX + i)->check(false);
        defines[i]->disable();
        texts[i]->disable();
    }
    int first = 0, second = 0;
    PairSlots(p, first, second);
    for (int slot : {first, second}) {
        defines[slot - kX]->enable();
        texts[slot - kX]->enable();
        const bool set = pointIds[slot] != 0;
        AxisBox(slot)->enable(set);
        AxisBox(slot)->check(set);
    }
}

// Type 3 only selects its button here; the switch to the three-point view happens in TypeChosen,
// so loading such a project does not leave this dialog.
void Affinedlg::SetType(int t) {
    typeGroup->select(t);
    if (t == 0) NoneChosen();
    if (t == 1) ScaleOnlyChosen();
    if (t == 2) ScaleRotateChosen();
}

void Affinedlg::TypeChosen() {
    switch (typeGroup->selection()) {
        case 0:
            NoneChosen();
            break;
        case 1:
            ScaleOnlyChosen();
            break;
        case 2:
            ScaleRotateChosen();
            break;
        case 3:
            ThreePointChosen();
            break;
        default:
            break;
    }
}

void Affinedlg::NoneChosen() {
    typeGroup->select(0);
    setHelpContext(ids::kHelpScale);
}

// The product is formed before the division because 67 / 121 alone is 0 in integers; a full height
// of 363 gives 201.
void Affinedlg::ScaleOnlyChosen() {
    int x = 0, y = 0, w = 0, h = 0;
    getRel(x, y, w, h);
    // The axes section lies below the first 67/121 of the full height.
    moveResize(x, y, stdWidth, stdHeight * 67 / 121);
    typeGroup->select(1);
    setHelpContext(ids::kHelpScale);
}

void Affinedlg::ScaleRotateChosen() {
    int x = 0, y = 0, w = 0, h = 0;
    getRel(x, y, w, h);
    moveResize(x, y, stdWidth, stdHeight);
    typeGroup->select(2);
    // Scale and rotate has a topic of its own (F1 and Help).
    setHelpContext(ids::kHelpScaleRotate);
}

void Affinedlg::ThreePointChosen() {
    ClearHighlights();
    if (view) view->SwitchToThreePoint();
}

void Affinedlg::PairChosen() {
    const int p = pairGroup->selection();
    // A negative selection stops here, since SetPair would take -1 as a request for the stored
    // pair.
    if (p < 0) return;
    pairGroup->select(p);
    SetPair(p);
}

// An empty pick leaves the old definition alone. The old points lose their highlight before their
// ids are overwritten; the refresh at the end lights again any that another checked definition
// still uses.
void Affinedlg::DefineScale() {
    std::vector<long> picked = pp::Pick(view, 2, ids::kScaleWhat);
    if (picked.empty()) return;
    pp::Highlight(view, openProject, pointIds[kScale1], 0);
    pp::Highlight(view, openProject, pointIds[kScale2], 0);
    pointIds[kScale1] = picked[0];
    pointIds[kScale2] = picked[1];
    VANTREL_ASSERT(pointIds[kScale1] && pointIds[kScale2]);
    showScale->enable();
    showScale->check(true);
    RefreshHighlights();
}

// Returns 0 without changing the slot when nothing was picked, and 1 once the new id is stored.
int Affinedlg::PickOnePoint(int slot, int whatId) {
    std::vector<long> picked = pp::Pick(view, 1, whatId);
    if (picked.empty()) return 0;
    pp::Highlight(view, openProject, pointIds[slot], 0);
    pointIds[slot] = picked[0];
    VANTREL_ASSERT(pointIds[slot]);
    return 1;
}

void Affinedlg::DefineOrigin() {
    if (!PickOnePoint(kOrigin, ids::kOriginWhat)) return;
    showOrigin->enable();
    showOrigin->check(true);
    RefreshHighlights();
}

void Affinedlg::DefineAxis(int slot) {
    if (!PickOnePoint(slot, ids::kAxisWhat)) return;
    AxisBox(slot)->enable();
    AxisBox(slot)->check(true);
    RefreshHighlights();
}

// Rows of one point repeat its slot so that both loops can treat every row alike. SetPair unchecks
// the axis outside the pair, so its point is cleared here too.
void Affinedlg::RefreshHighlights() {
    if (!view || !affineTransform) return;
    struct Row {
        VCheckBox* box;
        int slots[2];
    } rows[] = {{showScale.get(), {kScale1, kScale2}},
                {showOrigin.get(), {kOrigin, kOrigin}},
                {showX.get(), {kX, kX}},
                {showY.get(), {kY, kY}},
                {showZ.get(), {kZ, kZ}}};
    // Clearing first keeps a point of two definitions lit while either shows.
    for (const Row& r : rows)
        if (!r.box->isChecked())
            for (int s : r.slots) pp::Highlight(view, openProject, pointIds[s], 0);
    for (const Row& r : rows)
        if (r.box->isChecked())
            for (int s : r.slots) pp::Highlight(view, openProject, pointIds[s], 1);
}

void Affinedlg::ClearHighlights() {
    for (long id : pointIds) pp::Highlight(view, openProject, id, 0);
}

void Affinedlg::Show() {
    RefreshHighlights();
    showModeless();
}

// Both checks of the distance come before the first change to the copy, so a refused entry leaves
// it as it was. The distance must be positive for every type, even with no scale points set; the
// negated comparison also refuses NaN.
int Affinedlg::ReadFields() {
    double distance = 0;
    if (!pp::ReadLength(openProject->GetUnits(), distanceField->getText(), distance)) return 0;
    if (!(distance > 0.0)) {
        ShowStringMessage(ids::kDistanceNotPositive);
        return 0;
    }
    const int pair = pairGroup->selection();
    if (!(pair >= 0 && pair <= 2))
        AssertionFailure("planeIndex >= 0 && planeIndex <= 2", __FILE__, __LINE__);
    // The points themselves are set from their ids once OK has found them.
    affineTransform->SetScaleDefinition(distance, nullptr, nullptr);
    affineTransform->SetAxesDefinition(pair, nullptr, nullptr, nullptr);
    affineTransform->SetType(typeGroup->selection());
    return 1;
}

void Affinedlg::Ok() {
    if (!affineTransform || !openProject) return;
    if (!ReadFields()) return;
    if (!(affineTransform && openProject))
        AssertionFailure("affineTransform && openProject", __FILE__, __LINE__);

    // ReadFields has just written the selected pair into the copy, so this is the pair on screen.
    const int pair = StoredPair();
    int first = 0, second = 0;
    PairSlots(pair, first, second);
    const long a = pointIds[first], b = pointIds[second], o = pointIds[kOrigin];
    // The first two messages only inform and Ok goes on; coincident points end it before the
    // project is changed, with the dialog still open. All three ids must be set for that test,
    // because unset ids are 0 and would match: a = 4, b = 0, o = 0 has b == o.
    if (a || b) {
        if (!o) ShowStringMessage(ids::kAxesWithoutOrigin);
        if (!(a && b)) ShowStringMessage(ids::kOneAxisOnly);
        // Coincident rotation points give no frame, whichever the pair.
        if (o && a && b && (a == b || a == o || b == o)) {
            ShowStringMessage(ids::kSameRotationPoints);
            return;
        }
    }
    if (view) view->CommitChanges();

    // The points as they are now; one deleted while the dialog was open is
    // dropped from its definition.
    ObjectPoint* points[kSlots] = {};
    for (int i = 0; i < kSlots; ++i) points[i] = pp::Find(openProject, pointIds[i]);
    // An id of 0 is unset, not lost. Losing one scale point drops both with a single message,
    // while the origin and the pair's axes are dropped one by one.
    auto lost = [&](int slot) { return pointIds[slot] && !points[slot]; };
    if (lost(kScale1) || lost(kScale2)) {
        pointIds[kScale1] = pointIds[kScale2] = 0;
        points[kScale1] = points[kScale2] = nullptr;
        ShowStringMessage(ids::kDefiningPointDeleted);
    }
    for (int slot : {static_cast<int>(kOrigin), first, second})
        if (lost(slot)) {
            pointIds[slot] = 0;
            ShowStringMessage(ids::kDefiningPointDeleted);
        }

    if (openProject->IsProcessed()) {
        // These messages do not stop Ok. The axes and origin are looked at only when no scale
        // point is set, so at most one message appears.
        auto unreferenced = [&](int slot) { return points[slot] && !points[slot]->IsReferenced(); };
        if (points[kScale1] || points[kScale2]) {
            if (unreferenced(kScale1) || unreferenced(kScale2))
                ShowStringMessage(ids::kNotReferenced);
        } else if (points[first] || points[second]) {
            if (unreferenced(first) || unreferenced(second) || unreferenced(kOrigin))
                ShowStringMessage(ids::kNotReferenced);
        }
    }

    double distance = 0;
    ObjectPoint *s1 = nullptr, *s2 = nullptr;
    // The setters take the value and the points together, so the distance, and below it the
    // origin's coordinates, are read back to be kept; the old pointers are discarded.
    affineTransform->GetScaleDefinition(distance, s1, s2);
    affineTransform->SetScaleDefinition(distance, points[kScale1], points[kScale2]);
    affineTransform->SetAxesDefinition(pair, points[kX], points[kY], points[kZ]);
    Point3DDouble originCoordinates;
    ObjectPoint* oldOrigin = nullptr;
    affineTransform->GetOriginDefinition(originCoordinates, oldOrigin);
    affineTransform->SetOriginDefinition(originCoordinates, points[kOrigin]);

    // The old transform's uses are taken back while its definitions can still be read, before it
    // is deleted. Counting goes by slot on both sides, so a point in two slots is counted twice
    // and later released twice.
    if (Affine* old = openProject->GetAxesTransform()) {
        for (int i = 0; i < kSlots; ++i)
            if (ObjectPoint* p = old->GetDefinition(i)) p->CountTransformUse(0);
        openProject->SetAxesTransform(nullptr);  // deletes it
    }
    for (ObjectPoint* p : points)
        if (p) p->CountTransformUse(1);
    const int type = affineTransform->GetType();
    ClearHighlights();
    // The type first: storing the transform tells the viewers.
    if (Affine3Point* three = openProject->GetAffine3PointTransform()) three->SetType(type);
    // The project owns the transform from here. The dialog's pointer is now null, so another Ok
    // returns at once until Reload makes a new copy.
    openProject->SetAxesTransform(affineTransform.release());
    hide();
}

// Dropping the copy is enough, as edits reach the project's transform only in Ok.
void Affinedlg::Cancel() {
    ClearHighlights();
    affineTransform.reset();
    hide();
}

// Closing the window counts as Cancel.
int Affinedlg::close() {
    GuardLowMemory([this] { Cancel(); });
    return 1;
}

void Affinedlg::Help() {
    ShowHelpKey(helpContext());
}
