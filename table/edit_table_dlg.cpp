/*
 * Turns the number of selected points into a mode, switches on the controls that suit it, and
 * passes wheel moves and button clicks to the owning window. SetSelection drives this: it works
 * out the mode, leaves the old one, enters the new one and then loads the wheels. Wheel callbacks
 * run the other way, through CoordinateChanged and DistanceChanged to the window. Both directions
 * share the updating flag, which is set while values are loaded so that they are not written back
 * as edits.
 */
#include "table/edit_table_dlg.h"

#include <algorithm>
#include <cstdlib>

#include "numerics/point_3d_double.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_radio_button.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/messages.h"
#include "services/text_file_writer.h"
#include "table/edit_table.h"
#include "table/table_file_writer.h"
#include "table/table_view_options.h"
#include "windows/thumb_wheel.h"

VANTREL_DEFINE_CLASS(EditTableDlg, OruDialog)

namespace {

// The numbers do not follow the point count: kThree is 5 and kFourOrMore is 4. Compare modes for
// equality, not by size.
enum Mode { kNone = 0, kOne = 1, kTwo = 2, kFourOrMore = 4, kThree = 5 };

std::unique_ptr<ThumbWheel> MakeWheel(int item, VDialog* dialog) {
    auto wheel = std::make_unique<ThumbWheel>(item, dialog, 5, 0.1, 0.5, 1.0);
    wheel->SuppressReleaseCallback(0);
    wheel->SetAcceleration(10);
    return wheel;
}

}  // namespace

// Three points give 5 while seven give 4; zero and negative counts both give kNone.
int EditTableDlg::ModeOf(int n) {
    if (n <= 0) return kNone;
    if (n == 1) return kOne;
    if (n == 2) return kTwo;
    if (n == 3) return kThree;
    return kFourOrMore;
}

EditTableDlg::EditTableDlg() = default;

// The order matters: the units are read before DefaultGridSize converts with them, and the text
// boxes exist before the setters at the end write into them.
EditTableDlg::EditTableDlg(EditTable* owner, const Extents& pointExtents)
    : OruDialog("EDITTABLE", owner), window(owner), extents(pointExtents) {
    if (window) units = window->GetUnits();
    countText = std::make_unique<VTextBox>(ids::kPanelCount, this);
    scaleText = std::make_unique<VTextBox>(ids::kPanelScale, this);
    unitsText = std::make_unique<VTextBox>(ids::kPanelUnits, this);
    firstIdText = std::make_unique<VTextBox>(ids::kPanelFirstId, this);
    secondIdText = std::make_unique<VTextBox>(ids::kPanelSecondId, this);
    lineModeText = std::make_unique<VTextBox>(ids::kPanelLineMode, this);
    planeModeText = std::make_unique<VTextBox>(ids::kPanelPlaneMode, this);
    gridSizeText = std::make_unique<VTextBox>(ids::kPanelGridSize, this);
    xWheel = MakeWheel(ids::kPanelX, this);
    yWheel = MakeWheel(ids::kPanelY, this);
    zWheel = MakeWheel(ids::kPanelZ, this);
    distanceWheel = MakeWheel(ids::kPanelDistance, this);
    // The coordinate wheels share their callbacks because an edit of one axis sends the whole
    // position.
    for (ThumbWheel* wheel : {xWheel.get(), yWheel.get(), zWheel.get()})
        wheel->SetCallbacks(this, &EditTableDlg::CoordinateStep, &EditTableDlg::CoordinateDone);
    distanceWheel->SetCallbacks(this, &EditTableDlg::DistanceStep, &EditTableDlg::DistanceDone);
    // A distance has no sign, so the wheel stops at zero.
    distanceWheel->SetMinimum(0);
    fixFirst = std::make_unique<VRadioButton>(ids::kPanelFixFirst, this);
    fixSecond = std::make_unique<VRadioButton>(ids::kPanelFixSecond, this);

    // Ties a button's owning member to its dialog item and its action. A new button needs a member
    // in the class and a row in the table below.
    struct Binding {
        std::unique_ptr<VButton>* button;
        int item;
        void (EditTableDlg::*action)();
    };
    const Binding bindings[] = {
        {&fitLine, ids::kPanelFitLine, &EditTableDlg::FitLine},
        {&fitPlane, ids::kPanelFitPlane, &EditTableDlg::FitPlane},
        {&fitGrid, ids::kPanelFitGrid, &EditTableDlg::FitGrid},
        {&optionsButton, ids::kPanelOptions, &EditTableDlg::Options},
        {&closeButton, ids::kPanelClose, &EditTableDlg::Close},
        {&helpButton, ids::kPanelHelp, &EditTableDlg::Help},
        {&reportButton, ids::kPanelSaveReport, &EditTableDlg::SaveReport},
        {&toPhotoButton, ids::kPanelToPhoto, &EditTableDlg::ToPhoto},
        {&fromPhotoButton, ids::kPanelFromPhoto, &EditTableDlg::FromPhoto},
        {&selectAllButton, ids::kPanelSelectAll, &EditTableDlg::SelectAll},
    };
    for (const Binding& b : bindings) {
        *b.button = std::make_unique<VButton>(b.item, this);
        (*b.button)->uponClick(this, b.action);
    }
    // F1 in the panel opens the topic of its table viewer.
    setHelpContext(ids::kHelpTableViewer);
    SetShades(200, 1);
    ApplyBackground();
    ShowUnits();
    SetLineFitMode(0);
    SetPlaneFitMode(0);
    SetGridSize(DefaultGridSize());
    ShowScaleState();
    ShowCount(0);
    // Leaves everything disabled, which matches previousMode being 0, so the first SetSelection
    // has nothing to switch off.
    ResetControls();
}

EditTableDlg::~EditTableDlg() = default;

// Returns null for an item that is not one of the wheels; the panel keeps ownership.
ThumbWheel* EditTableDlg::GetWheel(int item) const {
    switch (item) {
        case ids::kPanelX:
            return xWheel.get();
        case ids::kPanelY:
            return yWheel.get();
        case ids::kPanelZ:
            return zWheel.get();
        case ids::kPanelDistance:
            return distanceWheel.get();
        default:
            return nullptr;
    }
}

void EditTableDlg::ShowCount(int n) {
    countText->setText(TextFileWriter::Format("%d", n));
}

// Also refreshes the units that the coordinate wheels are converted with, not just the text.
void EditTableDlg::ShowUnits() {
    if (window) units = window->GetUnits();
    unitsText->setText(TableFileWriter::UnitsText(units));
}

void EditTableDlg::ShowScaleState() {
    if (window) scaleText->setText(window->ScaleStateText());
}

// Works only while updating is set and clears it on the way out, so a second call does nothing
// until the flag is set again.
void EditTableDlg::ShowCoordinates() {
    if (updating && window) {
        double x = 0, y = 0, z = 0;
        window->GetSelectedCoordinates(x, y, z);
        const double values[3] = {units.FromMetres(x), units.FromMetres(y), units.FromMetres(z)};
        ThumbWheel* wheels[3] = {xWheel.get(), yWheel.get(), zWheel.get()};
        for (int i = 0; i < 3; ++i) {
            // The flag is still set here, so a callback raised by SetValue would be dropped in
            // CoordinateChanged.
            wheels[i]->SetValue(values[i], 0);
            wheels[i]->SetIncrement(0.1);
            wheels[i]->SetResolution(0.0001);
        }
    }
    updating = 0;
}

// Follows the same rule for updating as ShowCoordinates. The two ids must have been stored by
// SetSelection first.
void EditTableDlg::ShowDistance() {
    if (updating && window) distanceWheel->SetValue(window->Distance(pointIds[0], pointIds[1]), 0);
    updating = 0;
}

// 1 is parallel to a plane, 2 parallel to an axis, and any other number is shown as the best line.
// The number itself is stored as given.
void EditTableDlg::SetLineFitMode(int m) {
    lineFitMode = m;
    const int text = m == 1 ? ids::kParallelPlane : m == 2 ? ids::kParallelAxis : ids::kBestLine;
    lineModeText->setText(win32::loadString(text));
}

void EditTableDlg::SetPlaneFitMode(int m) {
    planeFitMode = m;
    planeModeText->setText(win32::loadString(m == 1 ? ids::kParallelPlane : ids::kBestPlane));
}

void EditTableDlg::SetGridSize(double size) {
    // The size used is the size shown, two decimals.
    const std::string shown = TextFileWriter::Format("%.2f", size);
    gridSizeText->setText(shown);
    // Reading the text back keeps the two equal: 2.3456 is shown and used as 2.35, and 0.004
    // becomes 0.
    gridSize = std::strtod(shown.c_str(), nullptr);
}

// One fiftieth of the longest side, in the user's unit: with metres, extents of 20 by 8 by 3 give
// 0.4. Empty extents give 0.
double EditTableDlg::DefaultGridSize() const {
    if (extents.IsEmpty()) return 0.0;
    const Point3DDouble size = extents.Size();
    const double largest = std::max({size.x(), size.y(), size.z()});
    return units.FromMetres(largest) / 50.0;
}

// Touches only the controls; mode and previousMode keep their values.
void EditTableDlg::ResetControls() {
    for (ThumbWheel* wheel : {xWheel.get(), yWheel.get(), zWheel.get(), distanceWheel.get()}) {
        wheel->SetValue(0, 0);
        wheel->Disable();
    }
    fixFirst->disable();
    fixSecond->disable();
    firstIdText->setText(" ");
    secondIdText->setText(" ");
    for (VButton* b : {fitLine.get(), fitPlane.get(), fitGrid.get()}) b->disable();
}

void EditTableDlg::ShowIds(bool on) {
    firstIdText->setText(on ? TextFileWriter::Format("%ld", pointIds[0]) : " ");
    secondIdText->setText(on ? TextFileWriter::Format("%ld", pointIds[1]) : " ");
}

// Switches the controls of one mode on or off. fitGrid belongs to several modes, so the old mode
// must be left before the new one is entered; the other way round, going from two points to three
// would end with fitGrid disabled.
void EditTableDlg::EnterMode(int m, bool on) {
    switch (m) {
        case kOne:
            for (ThumbWheel* wheel : {xWheel.get(), yWheel.get(), zWheel.get()})
                on ? wheel->Enable() : wheel->Disable();
            fitGrid->enable(on);
            break;
        case kTwo:
            on ? distanceWheel->Enable() : distanceWheel->Disable();
            fixFirst->enable(on);
            fixSecond->enable(on);
            // Entering the mode fixes the first point by default; leaving it clears both buttons.
            fixFirst->check(on);
            fixSecond->check(false);
            ShowIds(on);
            fitGrid->enable(on);
            break;
        case kFourOrMore:
            // The line and plane fits are offered only from four points up, the grid fit from one.
            for (VButton* b : {fitLine.get(), fitPlane.get(), fitGrid.get()}) b->enable(on);
            break;
        case kThree:
            fitGrid->enable(on);
            break;
        default:
            break;
    }
}

void EditTableDlg::SetSelection(int n, long idA, long idB) {
    count = n;
    ShowCount(n);
    mode = ModeOf(n);
    // Ids are stored only when both are real; otherwise the earlier pair stays.
    if (mode == kTwo && idA != -1 && idB != -1) {
        pointIds[0] = idA;
        pointIds[1] = idB;
    }
    // Staying in the same mode does not enter it again, so the user's choice of fixed point
    // survives a change from one pair to another; only the ids need showing.
    if (mode != previousMode) {
        EnterMode(previousMode, false);
        EnterMode(mode, true);
    } else if (mode == kTwo) {
        ShowIds(true);
    }
    previousMode = mode;
    if (window) {
        // Needed each time, because the Show functions return without loading anything when the
        // flag is clear.
        updating = 1;
        if (mode == kOne)
            ShowCoordinates();
        else if (mode == kTwo)
            ShowDistance();
        updating = 0;
    }
    ShowScaleState();
    ShowUnits();
}

// --- wheels

void EditTableDlg::CoordinateChanged(int inGesture) {
    // Values being loaded are not edits. inGesture is 1 for a step of the wheel and 0 when the
    // move is done.
    if (updating || !window) return;
    window->SetSelectedCoordinates(units.ToMetres(xWheel->GetValue()),
                                   units.ToMetres(yWheel->GetValue()),
                                   units.ToMetres(zWheel->GetValue()), inGesture);
}

void EditTableDlg::DistanceChanged(int inGesture) {
    if (updating || !window) return;
    const bool firstFixed = fixFirst->isChecked();
    // The checked button names the point that stays: with the first fixed, pointIds[1] moves. The
    // distance goes over unconverted, since EditTableModel::SetDistance takes it in the project's
    // unit.
    window->SetDistance(distanceWheel->GetValue(), firstFixed ? pointIds[0] : pointIds[1],
                        firstFixed ? pointIds[1] : pointIds[0], inGesture);
}

// --- buttons

void EditTableDlg::Close() {
    // Later: the window deletes this panel with it.
    if (window) window->deleteLater();
}

void EditTableDlg::Help() {
    if (window) ShowHelpKey(ids::kHelpTableViewer);
}

void EditTableDlg::FitLine() {
    if (window) window->FitToLine(lineFitMode);
}

void EditTableDlg::FitPlane() {
    if (window) window->FitToPlane(planeFitMode);
}

void EditTableDlg::FitGrid() {
    if (window) window->FitToGrid(gridSize);
}

void EditTableDlg::Options() {
    if (!window) return;
    try {
        // Created on first use and kept, so the grid size is passed only once while the units are
        // set before each run.
        if (!options) options = std::make_unique<TableViewOptions>(this, gridSize);
        options->SetUnits(units);
        options->Run();
        // Cancelling leaves the fit modes and the grid size as they were.
        if (options->WasCancelled()) return;
        int line = 0, plane = 0;
        double size = 0;
        options->GetSettings(line, plane, size);
        SetLineFitMode(line);
        SetPlaneFitMode(plane);
        SetGridSize(size);
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}

void EditTableDlg::SaveReport() {
    if (window) window->SaveReport();
}

void EditTableDlg::ToPhoto() {
    if (window) window->SelectionToPhoto();
}

void EditTableDlg::FromPhoto() {
    if (window) window->PhotoToSelection();
}

void EditTableDlg::SelectAll() {
    if (window) window->SelectAll();
}
