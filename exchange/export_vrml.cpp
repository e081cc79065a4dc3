/*
 * Builds the dialog's controls from numbered resource items, keeps the dependent ones enabled or
 * disabled, and hands the choices over once the dialog has closed. Run blocks until OkPressed or
 * CancelPressed calls stop; the caller then checks WasCancelled and reads GetOptions, which takes
 * nearly everything straight from the controls. The controls are made once, in the constructor,
 * and serve every later Run.
 */
#include "exchange/export_vrml.h"

#include <cstdlib>

#include "exchange/export_3d.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_check_box.h"
#include "platform/views/gui/v_edit_line.h"
#include "platform/views/gui/v_radio_button.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/win32/resources.h"
#include "services/messages.h"
#include "services/text_file_writer.h"

VANTREL_DEFINE_CLASS(ExportVRML, OruDialog)

namespace {

constexpr int kHelpKey = 659;
constexpr int kIncorrectValues = 650;
constexpr int kOptionsLess = 958;
constexpr int kOptionsMore = 959;
constexpr double kLowestQuality = 0.1;
constexpr double kHighestQuality = 5.0;
// Entry i belongs to presets[i], item 18 + i. Entry 1 must stay equal to the text the constructor
// gives the quality field, since presets[1] starts checked.
constexpr const char* kPresetTexts[3] = {"1.0", "0.5", "0.2"};

}  // namespace

ExportVRML::ExportVRML() = default;

ExportVRML::ExportVRML(VWindow* parent, Project& project) : OruDialog("EXPORTVRML", parent) {
    points = std::make_unique<VCheckBox>(101, this);
    lines = std::make_unique<VCheckBox>(102, this);
    faces = std::make_unique<VCheckBox>(103, this);
    for (int i = 0; i < 3; ++i) {
        // The index is the mode number ModeOf returns: items 50, 52 and 54 are modes 0, 1 and 2 of
        // the selected faces, and 51, 53 and 55 the same for the others.
        selectedModes[i] = std::make_unique<VRadioButton>(50 + 2 * i, this);
        otherModes[i] = std::make_unique<VRadioButton>(51 + 2 * i, this);
        presets[i] = std::make_unique<VRadioButton>(18 + i, this);
    }
    photoOrder = std::make_unique<VEditLine>(17, this);
    quality = std::make_unique<VEditLine>(25, this);
    processedText = std::make_unique<VTextBox>(132, this);
    approximatedText = std::make_unique<VTextBox>(133, this);
    optionsButton = std::make_unique<VButton>(15, this);
    okButton = std::make_unique<VButton>(10, this);
    cancelButton = std::make_unique<VButton>(11, this);
    helpButton = std::make_unique<VButton>(12, this);

    faces->check(true);
    selectedModes[2]->check(true);
    otherModes[2]->check(true);
    presets[1]->check(true);
    quality->setText("0.5");
    std::string order;
    for (VObject* o : *project.GetPhotoCollection()->GetPhotographs()) {
        if (!o) continue;
        if (!order.empty()) order += ",";
        order += std::to_string(static_cast<Photograph*>(o)->GetNumber());
    }
    photoOrder->setText(order);

    okButton->uponClick(this, &ExportVRML::OkPressed);
    cancelButton->uponClick(this, &ExportVRML::CancelPressed);
    helpButton->uponClick(this, &ExportVRML::HelpPressed);
    setHelpContext(kHelpKey);
    optionsButton->uponClick(this, &ExportVRML::OptionsPressed);
    faces->uponClick(this, &ExportVRML::FacesToggled);
    for (int i = 0; i < 3; ++i) {
        selectedModes[i]->uponClick([this] { ModeChosen(); });
        otherModes[i]->uponClick([this] { ModeChosen(); });
        presets[i]->uponClick([this, i] { quality->setText(kPresetTexts[i]); });
    }

    ApplyBackground();
    SetShades(201, 4);
    int x = 0, y = 0;
    // The full size has to be read before ApplyExpansion shrinks the window, since every later
    // width is worked out from it.
    getRel(x, y, fullWidth, fullHeight);
    ApplyExpansion();
}

// Defined here, where the control classes are complete: the header only declares them, and
// unique_ptr needs the full type to delete.
ExportVRML::~ExportVRML() = default;

void ExportVRML::SetPointCounts(int processed, int approximated) {
    const int total = processed + approximated;
    processedText->setText(Export3D::CountText(processed, total));
    approximatedText->setText(Export3D::CountText(approximated, total));
}

int ExportVRML::ModeOf(const std::array<std::unique_ptr<VRadioButton>, 3>& group) {
    for (int i = 0; i < 3; ++i)
        if (group[i]->isChecked()) return i;
    // With nothing checked the answer is 0, the same as for the first button.
    return 0;
}

void ExportVRML::GetOptions(int& p, int& l, int& f, int& order, double& textureQuality,
                            std::string& photos, int& selectedFacesMode, int& otherFacesMode) {
    p = points->isChecked() ? 1 : 0;
    l = lines->isChecked() ? 1 : 0;
    f = faces->isChecked() ? 1 : 0;
    // No control changes the vertex order; it keeps the 1 it starts with.
    order = vertexOrder;
    textureQuality = std::strtod(quality->getText().c_str(), nullptr);
    photos = photoOrder->getText();
    selectedFacesMode = ModeOf(selectedModes);
    otherFacesMode = ModeOf(otherModes);
}

void ExportVRML::Run() {
    runModal();
}

int ExportVRML::close() {
    CancelPressed();
    return 1;
}

void ExportVRML::OkPressed() {
    const double q = std::strtod(quality->getText().c_str(), nullptr);
    // strtol stops at the first character that is no digit, so "1,2" gives 1, while an empty text
    // or "x" gives 0 and is refused below.
    const long n = std::strtol(photoOrder->getText().c_str(), nullptr, 10);
    if (n != 0 && q >= kLowestQuality && q <= kHighestQuality) {
        // Reset because the same dialog may have been cancelled in an earlier Run.
        cancelled = 0;
        stop();
        return;
    }
    ShowStringMessage(kIncorrectValues, kLowestQuality, kHighestQuality);
}

void ExportVRML::CancelPressed() {
    cancelled = 1;
    stop();
}

void ExportVRML::HelpPressed() {
    try {
        ShowHelpKey(kHelpKey);
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}

void ExportVRML::FacesToggled() {
    const bool on = faces->isChecked();
    for (int i = 0; i < 3; ++i) {
        selectedModes[i]->enable(on);
        otherModes[i]->enable(on);
    }
    UpdateQualityControls(on);
}

void ExportVRML::ModeChosen() {
    UpdateQualityControls(faces->isChecked());
}

void ExportVRML::UpdateQualityControls(bool on) {
    // One group in mode 2 is enough to need the quality; with faces off neither counts.
    const bool texture = on && (selectedModes[2]->isChecked() || otherModes[2]->isChecked());
    quality->enable(texture);
    for (auto& preset : presets) preset->enable(texture);
}

void ExportVRML::OptionsPressed() {
    expanded = !expanded;
    ApplyExpansion();
}

void ExportVRML::ApplyExpansion() {
    // The product comes first because this is integer division: a full width of 600 gives 366,
    // where 183 / 300 alone would be 0.
    const int width = expanded ? fullWidth : fullWidth * 183 / 300;
    resize(width, fullHeight);
    optionsButton->setText(win32::loadString(expanded ? kOptionsLess : kOptionsMore));
}
