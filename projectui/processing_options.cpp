/*
 * Counts the project's photographs, shows the counts beside three processing steps and hands the
 * chosen steps to the processing control. The constructor does it all in order: create the
 * controls, load the stored options, correct them by the counts, write the lines, then run
 * modally. While the dialog runs, each click refreshes the line that depends on it, using the
 * counts taken at the start. Proceed writes the options back, while Cancel and the close box leave
 * them as they were. The caller reads IsCancelled after construction.
 */
#include "projectui/processing_options.h"

#include "model/camera_station.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_check_box.h"
#include "platform/views/gui/v_radio_button.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/win32/resources.h"
#include "projectui/bundle_control.h"
#include "services/assertion.h"
#include "services/messages.h"

#include <cstdio>

VANTREL_DEFINE_CLASS(ProcessingOptions, OruDialog)

namespace {
constexpr int kRequired = 973;
constexpr int kOptional = 974;
constexpr int kHelpKey = 990;
constexpr int kNothingToProcess = 992;
constexpr int kNoOrientation = 994;
constexpr int kOrientUnoriented = 995;
constexpr int kOrientAll = 996;
constexpr int kOptimization = 997;
constexpr int kNoOptimization = 998;
constexpr int kSelfCalibration = 999;
constexpr int kNoSelfCalibration = 1000;

// The string resource serves as the printf format and must hold one integer placeholder. Text
// beyond 255 characters is cut off.
std::string Formatted(int id, int value) {
    char text[256];
    std::snprintf(text, sizeof text, win32::loadString(id).c_str(), value);
    return text;
}
}  // namespace

ProcessingOptions::ProcessingOptions() = default;

// Sorts each photograph in two independent ways, by its use setting and by whether its marks make
// it ready. The project must not be null; a null entry in the collection is skipped.
ProcessingOptions::PhotoCounts ProcessingOptions::CountPhotos(Project* project) {
    VANTREL_ASSERT(project);
    PhotoCounts c;
    for (VObject* o : *project->GetPhotoCollection()->GetPhotographs()) {
        auto* photo = static_cast<Photograph*>(o);
        if (!photo) continue;
        int referenced = 0, control = 0, fiducials = 0, ready = 0;
        photo->CountMarkedPoints(referenced, control, fiducials, ready);
        const int use = photo->GetUse();
        // Counted before readiness is looked at, so a photograph with use 0 that is not ready adds
        // to both doNotUse and cannotProcess. One with use 0 that is ready adds to doNotUse alone.
        if (use == 0)
            ++c.doNotUse;
        else if (use == 1)
            ++c.useAndAdjust;
        else if (use == 2)
            ++c.useNoAdjust;
        if (!ready) {
            ++c.cannotProcess;
        } else if (use != 0) {
            ++c.toProcess;
            // Counted only inside toProcess, so oriented can never exceed it and the difference of
            // the two is the number still to orient. A photograph without a station counts as not
            // oriented.
            if (photo->GetCameraStation() && photo->GetCameraStation()->IsOriented()) ++c.oriented;
        }
    }
    return c;
}

ProcessingOptions::ProcessingOptions(VWindow* parent, BundleControl* bc, Project* project)
    : OruDialog("ProcessOptions", parent), control(bc) {
    VANTREL_ASSERT(bc);
    orientation = std::make_unique<VCheckBox>(50, this);
    optimization = std::make_unique<VCheckBox>(51, this);
    selfCalibration = std::make_unique<VCheckBox>(52, this);
    unorientedOnly = std::make_unique<VRadioButton>(53, this);
    orientAll = std::make_unique<VRadioButton>(54, this);
    orientationLine = std::make_unique<VTextBox>(110, this);
    optimizationLine = std::make_unique<VTextBox>(111, this);
    selfCalibrationLine = std::make_unique<VTextBox>(112, this);
    toProcessText = std::make_unique<VTextBox>(5, this);
    orientedText = std::make_unique<VTextBox>(6, this);
    requiredText = std::make_unique<VTextBox>(7, this);
    cannotText = std::make_unique<VTextBox>(20, this);
    doNotUseText = std::make_unique<VTextBox>(21, this);
    adjustText = std::make_unique<VTextBox>(22, this);
    noAdjustText = std::make_unique<VTextBox>(23, this);
    proceedButton = std::make_unique<VButton>(11, this);
    cancelButton = std::make_unique<VButton>(12, this);
    helpButton = std::make_unique<VButton>(13, this);
    optionsButton = std::make_unique<VButton>(14, this);
    orientation->uponClick(this, &ProcessingOptions::OrientationLine);
    unorientedOnly->uponClick([this] { OrientationLine(); });
    orientAll->uponClick([this] { OrientationLine(); });
    optimization->uponClick(this, &ProcessingOptions::OptimizationLine);
    selfCalibration->uponClick(this, &ProcessingOptions::SelfCalibrationLine);
    proceedButton->uponClick(this, &ProcessingOptions::Proceed);
    cancelButton->uponClick(this, &ProcessingOptions::Cancel);
    helpButton->uponClick([this] { ShowHelpKey(kHelpKey); });
    setHelpContext(kHelpKey);
    optionsButton->uponClick(this, &ProcessingOptions::ToggleOptions);

    int orient = 0, all = 0, global = 0, self = 0;
    control->GetOptions(orient, all, global, self);
    orientation->check(orient != 0);
    optimization->check(global != 0);
    selfCalibration->check(self != 0);
    orientAll->check(all != 0);
    unorientedOnly->check(all == 0);

    counts = CountPhotos(project);
    // A required orientation cannot be switched off.
    const bool required = counts.toProcess != counts.oriented;
    // With 3 to process and 1 oriented the box is ticked and locked; with 1 and 1 it starts clear
    // and the user may tick it.
    orientation->check(required);
    orientation->enable(!required);
    // A single photograph gets neither of the later steps. This must come before OptimizationLine
    // below, which reads the optimization box and sets the self-calibration box from it.
    if (counts.toProcess == 1) {
        optimization->check(false);
        optimization->disable();
        selfCalibration->check(false);
        selfCalibration->disable();
    }
    OrientationLine();
    // Also writes the self-calibration line, so that one needs no call of its own here.
    OptimizationLine();
    requiredText->setText(win32::loadString(required ? kRequired : kOptional));
    toProcessText->setText(std::to_string(counts.toProcess));
    orientedText->setText(std::to_string(counts.oriented));
    cannotText->setText(std::to_string(counts.cannotProcess));
    doNotUseText->setText(std::to_string(counts.doNotUse));
    adjustText->setText(std::to_string(counts.useAndAdjust));
    noAdjustText->setText(std::to_string(counts.useNoAdjust));

    ApplyBackground();
    SetShades(200, 3);
    int x = 0, y = 0;
    // The full size has to be taken before Layout narrows the window, since Layout works out both
    // widths from fullWidth.
    getRel(x, y, fullWidth, fullHeight);
    expanded = 0;
    Layout();
    // Blocks until Proceed, Cancel or the close box calls stop(), so everything the handlers use
    // must be set up above.
    runModal();
}

ProcessingOptions::~ProcessingOptions() = default;

// Enables the two radio buttons only while orientation is ticked and words the line from the
// counts. With 3 to process and 1 oriented it names 3 for all photographs and 2 for the unoriented
// ones; when none is left unoriented, the second choice reads as no orientation.
void ProcessingOptions::OrientationLine() {
    std::string line;
    if (orientation->isChecked()) {
        unorientedOnly->enable();
        orientAll->enable();
        if (orientAll->isChecked())
            line = Formatted(kOrientAll, counts.toProcess);
        else if (counts.toProcess - counts.oriented > 0)
            line = Formatted(kOrientUnoriented, counts.toProcess - counts.oriented);
        else
            line = win32::loadString(kNoOrientation);
    } else {
        unorientedOnly->disable();
        orientAll->disable();
        line = win32::loadString(kNoOrientation);
    }
    orientationLine->setText(line);
}

// Self-calibration depends on optimization: ticking optimization also ticks and frees it, clearing
// optimization clears and locks it. A user who wants optimization alone has to clear
// self-calibration afterwards.
void ProcessingOptions::OptimizationLine() {
    if (optimization->isChecked()) {
        selfCalibration->enable();
        selfCalibration->check(true);
        optimizationLine->setText(win32::loadString(kOptimization));
    } else {
        selfCalibration->disable();
        selfCalibration->check(false);
        optimizationLine->setText(win32::loadString(kNoOptimization));
    }
    SelfCalibrationLine();
}

void ProcessingOptions::SelfCalibrationLine() {
    selfCalibrationLine->setText(
        win32::loadString(selfCalibration->isChecked() ? kSelfCalibration : kNoSelfCalibration));
}

void ProcessingOptions::Layout() {
    std::string text = optionsButton->getText();
    // Cuts the label at its first blank before adding the arrows, so repeated toggling does not
    // pile them up: "Options >>" becomes "Options" and then "Options <<". The label's own word
    // must therefore contain no blank.
    const std::size_t blank = text.find(' ');
    if (blank != std::string::npos) text.resize(blank);
    optionsButton->setText(text + (expanded ? " <<" : " >>"));
    int x = 0, y = 0, w = 0, h = 0;
    // Reads the current position so that only the width changes and a dialog the user has moved
    // stays where it is.
    getRel(x, y, w, h);
    // Collapsed, only the buttons and the three step lines show.
    moveResize(x, y, expanded ? fullWidth : fullWidth * 141 / 395, h);
}

void ProcessingOptions::ToggleOptions() {
    expanded = !expanded;
    Layout();
}

void ProcessingOptions::Proceed() {
    // Refused with a message and without stop(), so the dialog stays open and the control keeps
    // its options.
    if (counts.toProcess == 0) {
        ShowStringMessage(kNothingToProcess);
        return;
    }
    // Same order as GetOptions in the constructor: orientation, all, optimization,
    // self-calibration.
    control->SetOptions(orientation->isChecked() ? 1 : 0, orientAll->isChecked() ? 1 : 0,
                        optimization->isChecked() ? 1 : 0, selfCalibration->isChecked() ? 1 : 0);
    cancelled = 0;
    stop();
}

void ProcessingOptions::Cancel() {
    cancelled = 1;
    stop();
}

// The close box counts as a cancel; without this route cancelled would keep its initial 0 and the
// caller would go on as after Proceed.
int ProcessingOptions::close() {
    Cancel();
    return 1;
}
