/*
 * Ties the dialog's controls to the three stored settings: line fit mode, plane fit mode and grid
 * size. The setters store a value and reload the controls through ShowSettings, while Ok goes the
 * other way and reads the controls into the fields. Cancel and close leave the fields alone and
 * reload the controls from them. Either way out sets the cancelled flag before the modal run is
 * stopped.
 */
#include "table/table_view_options.h"

#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_group_box.h"
#include "platform/views/gui/v_radio_button.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/units.h"
#include "table/table_file_writer.h"
#include "windows/thumb_wheel.h"

VANTREL_DEFINE_CLASS(TableViewOptions, OruDialog)

TableViewOptions::TableViewOptions() = default;

TableViewOptions::TableViewOptions(VWindow* panel, double size)
    : OruDialog("TABLEVIEWOPTIONS", panel), gridSize(size) {
    lineGroup = std::make_unique<VGroupBox>(ids::kOptionsLineGroup, this);
    lineGroup->setText(win32::loadString(ids::kFitToLineGroup));
    planeGroup = std::make_unique<VGroupBox>(ids::kOptionsPlaneGroup, this);
    planeGroup->setText(win32::loadString(ids::kFitToPlaneGroup));
    // The array order fixes the meaning of lineFitMode: radio i stands for mode i in ShowSettings
    // and Ok.
    const int lineIds[3] = {ids::kOptionsBestLine, ids::kOptionsLinePlane, ids::kOptionsLineAxis};
    for (int i = 0; i < 3; ++i) lineRadios[i] = std::make_unique<VRadioButton>(lineIds[i], this);
    planeRadios[0] = std::make_unique<VRadioButton>(ids::kOptionsBestPlane, this);
    planeRadios[1] = std::make_unique<VRadioButton>(ids::kOptionsPlanePlane, this);
    gridWheel = std::make_unique<ThumbWheel>(ids::kOptionsGridSize, this, 2, 0.1, 0.5, 1.0);
    gridWheel->SuppressReleaseCallback(0);
    gridWheel->SetCallbacks<TableViewOptions>(this, nullptr, nullptr);
    gridWheel->SetIncrement(0.05);
    gridWheel->SetResolution(0.01);
    gridWheel->SetMinimum(0.01);
    unitsText = std::make_unique<VTextBox>(ids::kOptionsUnits, this);
    okButton = std::make_unique<VButton>(ids::kOptionsOk, this);
    cancelButton = std::make_unique<VButton>(ids::kOptionsCancel, this);
    helpButton = std::make_unique<VButton>(ids::kOptionsHelp, this);
    okButton->uponClick(this, &TableViewOptions::Ok);
    cancelButton->uponClick(this, &TableViewOptions::Cancel);
    helpButton->uponClick([this] { ShowHelpKey(ids::kHelpTableViewerOptions); });
    setHelpContext(ids::kHelpTableViewerOptions);
    // Needs all radios and the wheel to exist, so it comes after their creation.
    ShowSettings();
    SetShades(200, 1);
    ApplyBackground();
}

// Defined here because the control types held by unique_ptr are only forward declared in the
// header.
TableViewOptions::~TableViewOptions() = default;

void TableViewOptions::SetUnits(const Units& units) {
    unitsText->setText(TableFileWriter::UnitsText(units));
}

// After a cancelled run these are still the earlier settings, so WasCancelled tells whether the
// user confirmed them.
void TableViewOptions::GetSettings(int& lineMode, int& planeMode, double& size) const {
    lineMode = lineFitMode;
    planeMode = planeFitMode;
    size = gridSize;
}

void TableViewOptions::SetLineFitMode(int mode) {
    lineFitMode = mode;
    ShowSettings();
}

void TableViewOptions::SetPlaneFitMode(int mode) {
    planeFitMode = mode;
    ShowSettings();
}

void TableViewOptions::SetGridSize(double size) {
    gridSize = size;
    ShowSettings();
}

// A mode outside the range checks no radio.
void TableViewOptions::ShowSettings() {
    for (int i = 0; i < 3; ++i) lineRadios[i]->check(lineFitMode == i);
    for (int i = 0; i < 2; ++i) planeRadios[i]->check(planeFitMode == i);
    gridWheel->SetValue(gridSize, 0);
}

void TableViewOptions::Ok() {
    cancelled = 0;
    // With neither of the first two radios checked the mode becomes 2.
    lineFitMode = lineRadios[0]->isChecked() ? 0 : lineRadios[1]->isChecked() ? 1 : 2;
    planeFitMode = planeRadios[0]->isChecked() ? 0 : 1;
    gridWheel->Commit();
    gridSize = gridWheel->GetValue();
    stop();
}

void TableViewOptions::Cancel() {
    cancelled = 1;
    ShowSettings();
    stop();
}

// Closing the window counts as Cancel.
int TableViewOptions::close() {
    Cancel();
    return 1;
}
