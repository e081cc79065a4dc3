/*
 * Runs the options dialog of a project viewer and holds the values last accepted. ShowValues
 * copies them to the controls and ReadValues copies them back on OK, so Cancel only has to show
 * them again. The three symbol sizes take another path: they are read from Preferences before each
 * run and written there on OK, with sizesChanged telling the viewer to rebuild.
 */
#include "viewer3d/project_viewer_options.h"

#include <algorithm>

#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_check_box.h"
#include "platform/views/gui/v_radio_button.h"
#include "services/preferences.h"
#include "windows/thumb_wheel.h"

namespace {

// The check boxes in the order of the options' first nine values.
constexpr int kCheckIds[9] = {101, 102, 103, 104, 117, 120, 119, 118, 121};
// These index checks and must keep the order of kCheckIds and Field: kCentre is 5, which is
// control 120 and centerLines.
enum { kScale, kPoints, kLines, kSurfaces, kCylinders, kCentre, kTextures, kDraw, kStations };

struct SizeField {
    int id;
    const char* key;
    double fallback, least, most, resolution, step;
};
// The wheels accept 0, and the least column is applied only on OK: a point size of 0 is stored as
// 0.01, a station size of 0 as 0.1.
constexpr SizeField kSizes[3] = {
    {147, "PointSizePercent(0.01-100.0)", 0.5, 0.01, 50, 0.01, 0.011},
    {148, "LineSizePercent(0.01-100.0)", 0.5, 0.01, 50, 0.01, 0.011},
    {149, "StationSizePercent(0.01-150.0)", 10.0, 0.1, 150, 0.1, 0.5},
};

// Returns a pointer into the caller's options, so the same loop can read or write them. The index
// must be 0 to 8.
int* Field(ProjectViewer::Options& o, int i) {
    int* fields[9] = {&o.scaleRotation, &o.points,      &o.lines,
                      &o.surfaces,      &o.cylinders,   &o.centerLines,
                      &o.photoTextures, &o.surfaceDraw, &o.cameraStations};
    return fields[i];
}

}  // namespace

ProjectViewerOptions::ProjectViewerOptions(VWindow* parent)
    : OruDialog("PROJECTVIEWEROPTIONS", parent) {
    for (int i = 0; i < 9; ++i) checks[i] = std::make_unique<VCheckBox>(kCheckIds[i], this);
    perspective = std::make_unique<VRadioButton>(105, this);
    orthographic = std::make_unique<VRadioButton>(106, this);
    for (int i = 0; i < 6; ++i) directions[i] = std::make_unique<VRadioButton>(110 + i, this);
    for (int i = 0; i < 3; ++i) {
        const SizeField& f = kSizes[i];
        sizes[i] = std::make_unique<ThumbWheel>(f.id, this, 2, f.resolution, f.step, f.fallback);
        sizes[i]->SetMinimum(0);
        sizes[i]->SetMaximum(f.most);
    }
    okButton = std::make_unique<VButton>(301, this);
    cancelButton = std::make_unique<VButton>(302, this);
    helpButton = std::make_unique<VButton>(303, this);
    okButton->uponClick(this, &ProjectViewerOptions::OkPressed);
    cancelButton->uponClick(this, &ProjectViewerOptions::CancelPressed);
    helpButton->uponClick([this] { ShowHelpKey(628); });
    setHelpContext(628);
    checks[kSurfaces]->uponClick(this, &ProjectViewerOptions::UpdateEnabling);
    checks[kCylinders]->uponClick(this, &ProjectViewerOptions::UpdateEnabling);
    perspective->uponClick([this] { ProjectionClicked(0); });
    orthographic->uponClick([this] { ProjectionClicked(1); });
    // This touches all value controls, so it has to wait until they exist.
    ShowValues();
    SetShades(200, 2);
    ApplyBackground();
}

// Defined here because the header only declares the control classes, and unique_ptr needs the
// complete types to delete them.
ProjectViewerOptions::~ProjectViewerOptions() = default;

void ProjectViewerOptions::SetValues(const Options& v) {
    values = v;
    ShowValues();
}

// These are the values of the last OK or SetValues, not what the controls show at the moment.
void ProjectViewerOptions::GetValues(Options& out, int& changed) const {
    out = values;
    changed = sizesChanged;
}

void ProjectViewerOptions::Run() {
    // The sizes live in the settings, not in the dialog: another viewer or
    // the user's editor may have changed them since the last run, and OK
    // must not write back what was shown then.
    ShowSizes();
    runModal();
}

int ProjectViewerOptions::close() {
    // Closing the window counts as Cancel.
    CancelPressed();
    return 1;
}

void ProjectViewerOptions::ShowValues() {
    for (int i = 0; i < 9; ++i) checks[i]->check(*Field(values, i) != 0);
    shownOrthographic = values.orthographic;
    orthographic->check(values.orthographic != 0);
    perspective->check(values.orthographic == 0);
    for (int i = 0; i < 6; ++i) directions[i]->check(values.resetDirection == i);
    ShowSizes();
    UpdateEnabling();
}

void ProjectViewerOptions::ShowSizes() {
    for (int i = 0; i < 3; ++i)
        sizes[i]->SetValue(Preferences::Global().GetReal(kSizes[i].key, kSizes[i].fallback,
                                                         ProjectViewer::kSection),
                           0);
}

void ProjectViewerOptions::UpdateEnabling() {
    const struct { int parent, child; } pairs[2] = {{kSurfaces, kTextures}, {kCylinders, kCentre}};
    for (const auto& p : pairs) {
        const bool on = checks[p.parent]->isChecked();
        // A dependent box is cleared as well as disabled, so ticking its parent again does not
        // bring the old tick back.
        if (!on) checks[p.child]->check(false);
        checks[p.child]->enable(on);
    }
}

// Either button turns the projection over: a click on the chosen one
// chooses the other.
void ProjectViewerOptions::ProjectionClicked(int) {
    // shownOrthographic is the record and both buttons are set from it, so just one ends up
    // checked. From 0, a click on either gives 1 and the next gives 0 again. The argument is not
    // used.
    shownOrthographic = !shownOrthographic;
    orthographic->check(shownOrthographic != 0);
    perspective->check(shownOrthographic == 0);
    UpdateEnabling();
}

void ProjectViewerOptions::OkPressed() {
    cancelled = 0;
    ReadValues();
    stop();
}

void ProjectViewerOptions::CancelPressed() {
    cancelled = 1;
    // values changes only in SetValues and ReadValues, so showing it again discards the user's
    // edits. The dialog object is reused, and the next run would otherwise start with them.
    ShowValues();
    stop();
}

void ProjectViewerOptions::ReadValues() {
    UpdateEnabling();
    for (int i = 0; i < 9; ++i) *Field(values, i) = checks[i]->isChecked() ? 1 : 0;
    values.orthographic = orthographic->isChecked() ? 1 : 0;
    // If no direction is checked, the earlier one stays.
    for (int i = 0; i < 6; ++i)
        if (directions[i]->isChecked()) {
            values.resetDirection = i;
            break;
        }
    double read[3];
    bool same = true;
    Preferences& prefs = Preferences::Global();
    // All three sizes are read even after a difference is found, because the write below stores
    // them together.
    for (int i = 0; i < 3; ++i) {
        sizes[i]->Commit();
        read[i] = std::max(sizes[i]->GetValue(), kSizes[i].least);
        same = same &&
               read[i] == prefs.GetReal(kSizes[i].key, kSizes[i].fallback, ProjectViewer::kSection);
    }
    // Changing the line size from 0.5 to 1 makes this 1, and ShowOptions then rebuilds even if no
    // other option changed.
    sizesChanged = same ? 0 : 1;
    if (!same)
        for (int i = 0; i < 3; ++i) prefs.PutReal(kSizes[i].key, read[i], ProjectViewer::kSection);
}
