/*
 * Keeps eight check boxes in step with the item bits of the photo view manager. SetMode forces on
 * the boxes a marking mode needs and ends in Apply, which is also the click handler of every box.
 * Apply settles the boxes that depend on Points and then sends all bits to the manager. The
 * constructor only sets the boxes, so the manager hears of them at the first SetMode or click.
 */
#include "marking/visibility_dlg.h"

#include <initializer_list>
#include <vector>

#include "marking/display_list.h"
#include "marking/photo_view_manager.h"
#include "platform/views/gui/v_check_box.h"
#include "services/assertion.h"
#include "windows/ui_mode.h"

VANTREL_DEFINE_CLASS(VisibilityDlg, OruDialog)

namespace {

enum BoxId {
    kPoints = 101,
    kPointIds = 102,
    kTags = 103,
    kLines = 104,
    kSurfaces = 105,
    kSurfaceDraw = 106,
    kCylinders = 107,
    kFiducials = 108,
};

// In the order the boxes are applied, with their bits.
struct Box {
    int id;
    int bit;
    bool checked;
};
// boxes[i] is built from kBoxes[i], so the two arrays share their indexes.
constexpr Box kBoxes[VisibilityDlg::kNumBoxes] = {
    {kPoints, kShowPoints, true},       {kPointIds, kShowIds, false},
    {kTags, kShowTags, false},          {kLines, kShowLines, true},
    {kSurfaces, kShowSurfaces, true},   {kSurfaceDraw, kShowSurfaceDraw, true},
    {kCylinders, kShowCylinders, true}, {kFiducials, kShowFiducials, true},
};

// The boxes a mode works on.
std::vector<int> ForcedBoxes(int uiMode) {
    switch (static_cast<UiMode>(uiMode)) {
        case UiMode::MarkPoints:
        case UiMode::MarkControlPoints:
            return {kPoints};
        case UiMode::MarkLines:
            return {kPoints, kLines};
        case UiMode::MarkCylinders:
            return {kCylinders};
        case UiMode::CreateSurfaces:
            return {kPoints, kSurfaces};
        case UiMode::MarkFiducials:
            return {kFiducials};
        case UiMode::MarkSurfacePoints:
            return {kSurfaceDraw};
        default:
            return {};
    }
}

}  // namespace

VisibilityDlg::VisibilityDlg(PhotoViewManager* pvm, VWindow* parent)
    : OruDialog("VISIBILITY", parent), manager(pvm) {
    VANTREL_ASSERT(pvm);
    for (int i = 0; i < kNumBoxes; ++i) {
        boxes[i] = std::make_unique<VCheckBox>(kBoxes[i].id, this);
        boxes[i]->check(kBoxes[i].checked);
        boxes[i]->uponClick(this, &VisibilityDlg::Apply);
    }
    ApplyBackground();
    showModeless();
}

VisibilityDlg::~VisibilityDlg() = default;

// Null for an id outside the table; the callers here pass only ids from it.
VCheckBox* VisibilityDlg::GetBox(int id) const {
    for (int i = 0; i < kNumBoxes; ++i)
        if (kBoxes[i].id == id) return boxes[i].get();
    return nullptr;
}

void VisibilityDlg::SetMode(int uiMode) {
    // Releases what the previous mode had forced; those boxes stay checked. Ids and tags are
    // absent because Apply enables them according to Points.
    for (int id : {kPoints, kLines, kSurfaces, kSurfaceDraw, kCylinders, kFiducials})
        GetBox(id)->enable();
    for (int id : ForcedBoxes(uiMode)) {
        GetBox(id)->check(true);
        GetBox(id)->disable();
    }
    Apply();
}

void VisibilityDlg::Apply() {
    const bool points = GetBox(kPoints)->isChecked();
    // Ids and tags cannot show without points. Checking Points again enables both but does not
    // restore their checks.
    for (int id : {kPointIds, kTags}) {
        if (!points) GetBox(id)->check(false);
        GetBox(id)->enable(points);
    }
    for (int i = 0; i < kNumBoxes; ++i)
        manager->SetVisible(kBoxes[i].bit, boxes[i]->isChecked() ? 1 : 0);
}

int VisibilityDlg::close() {
    // The window and its checks survive, so it can be shown again.
    hide();
    return 1;
}
