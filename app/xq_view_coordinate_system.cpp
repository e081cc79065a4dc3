// The main view's coordinate system: Object Properties, Scale/Rotate with
// its three-point form, and Measure.

#include "app/xq_view.h"

#include "features/object_point.h"
#include "fitting/basic_affine.h"
#include "model/project.h"
#include "projectui/affinedlg.h"
#include "projectui/measure.h"
#include "projectui/object_properties.h"
#include "projectui/three_point.h"
#include "resources/resource_ids.h"
#include "services/change_agent.h"
#include "services/messages.h"

#include <span>

std::span<const XqView::CommandHandler> XqView::CoordinateSystemCommands() {
    static const CommandHandler commands[] = {
        {ids::kCmdObjectProperties, &XqView::ObjectPropertiesCommand},
        {ids::kCmdScaleRotate, &XqView::ScaleRotateCommand},
        {ids::kCmdMeasure, &XqView::MeasureMode},
    };
    return commands;
}

int XqView::ObjectPropertiesCommand() {
    if (!openProject) return 1;
    std::vector<long> points = GetFlaggedPointIds(0);
    std::unique_ptr<VOrdCollect> features(GetAllSelectedFeatures());
    VOrdCollect selection(static_cast<int>(points.size()) + features->count() + 1);
    for (long id : points)
        if (ObjectPoint* p = openProject->FindObjectPoint(static_cast<int>(id))) selection.add(p);
    for (VObject* f : *features) selection.add(f);
    features.reset();
    try {
        ObjectProperties dialog(this, openProject, changeAgent, &selection);
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

int XqView::ScaleRotateCommand() {
    if (!openProject) return 1;
    SelectItemsMode();
    try {
        if (!scaleRotateDialog) scaleRotateDialog = std::make_unique<Affinedlg>(this);
        if (!threePointDialog) threePointDialog = std::make_unique<ThreePoint>(this);
        scaleRotateDialog->SetProject(openProject);
        threePointDialog->SetProject(openProject);
        BasicAffine* active = openProject->GetActiveTransform();
        if (active && active->GetType() == BasicAffine::kThreePoint) {
            threePointDialog->SetType(3);
            threePointDialog->Show();
            threePointDialog->SetType(3);
        } else {
            scaleRotateDialog->Show();
            scaleRotateDialog->SetType(active ? active->GetType() : 0);
        }
        // Storing a transform records no undo.
        changeAgent->SetModified();
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

namespace {

enum class TypeSet { BeforeShow, AfterShow };

// The dialog shown takes the place of the one it replaces, with the type
// given, and the other is hidden. Scale Only takes its type, and with it
// its shorter size, before it shows; the three-point and full forms show
// first and then take theirs.
template <class Shown>
void ShowInstead(VDialog& hidden, Shown& shown, int type, TypeSet order) {
    int x = 0, y = 0, w = 0, h = 0;
    hidden.getRel(x, y, w, h);
    shown.move(x, y);
    if (order == TypeSet::BeforeShow) shown.SetType(type);
    shown.Show();
    if (order == TypeSet::AfterShow) shown.SetType(type);
    hidden.hide();
}

}  // namespace

int XqView::SwitchToThreePoint() {
    if (scaleRotateDialog && threePointDialog)
        ShowInstead(*scaleRotateDialog, *threePointDialog, 3, TypeSet::AfterShow);
    return 1;
}

int XqView::SwitchToScaleRotate() {
    if (scaleRotateDialog && threePointDialog)
        ShowInstead(*threePointDialog, *scaleRotateDialog, 1, TypeSet::BeforeShow);
    return 1;
}

int XqView::SwitchToScaleRotateFull() {
    if (scaleRotateDialog && threePointDialog)
        ShowInstead(*threePointDialog, *scaleRotateDialog, 2, TypeSet::AfterShow);
    return 1;
}

int XqView::MeasureMode() {
    if (!openProject) return 1;
    try {
        if (!measureDialog) measureDialog = std::make_unique<Measure>(this);
        // Left first: leaving the measure mode hides its dialog, which a
        // second Measure must keep.
        LeaveMode();
        measureDialog->SetProject(openProject);
        ClearOtherSelections();
        uiMode = UiMode::Measure;
        BroadcastUiMode(UiMode::Measure);
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}
