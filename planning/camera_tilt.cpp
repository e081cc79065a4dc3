/*
 * Runs a modal dialog that edits the caller's tilt in place. Typed text goes through TextChanged
 * and a preset button through SetPreset; both write the tilt and then update the picture, and a
 * preset also rewrites the edit line. Ok parses the text once more, strictly, before it closes the
 * dialog. Cancel doesn't put the old tilt back, so the caller has to ask WasCancelled before using
 * the value.
 */
#include "planning/camera_tilt.h"

#include <cstdio>
#include <cstdlib>

#include "imaging/image.h"
#include "marking/image_view.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_edit_line.h"
#include "platform/views/gui/v_text_box.h"
#include "resources/resource_ids.h"
#include "services/messages.h"

VANTREL_DEFINE_CLASS(CameraTilt, OruDialog)

namespace {
// The order must match the indices PictureFor returns, since the panes are built in this order.
const char* const kPictureNames[3] = {"UB_NoTilT", "UB_ClockWise", "UB_Counter"};
}  // namespace

CameraTilt::CameraTilt() = default;

CameraTilt::CameraTilt(VWindow* parent, double* tiltValue)
    : OruDialog("NewCameraTilt", parent), tilt(tiltValue) {
    prompt = std::make_unique<VTextBox>(107, this);
    okButton = std::make_unique<VButton>(ids::kTiltOk, this);
    cancelButton = std::make_unique<VButton>(ids::kTiltCancel, this);
    helpButton = std::make_unique<VButton>(ids::kTiltHelp, this);
    unitText = std::make_unique<VTextBox>(109, this);
    edit = std::make_unique<VEditLine>(ids::kTiltEdit, this);
    frameText = std::make_unique<VTextBox>(110, this);
    counterButton = std::make_unique<VButton>(ids::kTiltCounter, this);
    noneButton = std::make_unique<VButton>(ids::kTiltNone, this);
    clockwiseButton = std::make_unique<VButton>(ids::kTiltClockwise, this);
    okButton->uponClick(this, &CameraTilt::Ok);
    cancelButton->uponClick(this, &CameraTilt::Cancel);
    helpButton->uponClick(this, &CameraTilt::Help);
    // F1 opens the topic of the Help button.
    setHelpContext(ids::kHelpCameraTilt);
    noneButton->uponClick([this] { SetPreset(0.0); });
    clockwiseButton->uponClick([this] { SetPreset(-90.0); });
    counterButton->uponClick([this] { SetPreset(90.0); });
    SetShades(110, 1);

    // Builds one hidden pane per picture, all in the same frame; ShowPicture later shows at most
    // one of them.
    int x = 0, y = 0, w = 0, h = 0;
    GetItemRect(ids::kTiltPictureFrame, x, y, w, h);
    for (const char* name : kPictureNames) {
        auto image = std::make_unique<Image>(VString(name));
        auto pane = std::make_unique<ImageView>(VFrame(x, y, w, h), this, 0, image.get());
        PlaceInItem(ids::kTiltPictureFrame, pane.get());
        int iw = 0, ih = 0;
        image->GetSize(iw, ih);
        // The whole picture over the frame.
        if (iw > 0 && ih > 0) pane->SetSourceSize(iw, ih);
        pane->SetHoldUpdates(0);
        pane->hide();
        images.push_back(std::move(image));
        pictures.push_back(std::move(pane));
    }
    ApplyBackground();
    ShowTilt();
    // Only typing moves the tilt from here on.
    edit->uponChange(this, &CameraTilt::TextChanged);
    // Handlers and pictures must be ready before this call, as the user works with the dialog
    // inside it.
    runModal();
}

CameraTilt::~CameraTilt() {
    // The panes go before the images they show.
    pictures.clear();
    images.clear();
}

// The bounds are open and angles aren't wrapped: -90 gives 1, while 10, 45 and 270 give -1, which
// hides all the pictures.
int CameraTilt::PictureFor(double t) {
    if (t > -10.0 && t < 10.0) return 0;
    if (t > -100.0 && t < -80.0) return 1;
    if (t > 80.0 && t < 100.0) return 2;
    return -1;
}

int CameraTilt::ShownPicture() const {
    for (int i = 0; i < static_cast<int>(pictures.size()); ++i)
        if (!pictures[i]->isHidden()) return i;
    return -1;
}

void CameraTilt::ShowTilt() {
    char text[64];
    std::snprintf(text, sizeof text, "%.2lf", tilt ? *tilt : 0.0);
    edit->setText(text);
    ShowPicture();
}

void CameraTilt::ShowPicture() {
    const int shown = PictureFor(tilt ? *tilt : 0.0);
    for (int i = 0; i < static_cast<int>(pictures.size()); ++i) {
        if (i == shown) {
            pictures[i]->show();
            pictures[i]->RepaintAll();
        } else {
            pictures[i]->hide();
        }
    }
}

void CameraTilt::SetPreset(double value) {
    if (tilt) *tilt = value;
    ShowTilt();
}

void CameraTilt::TextChanged() {
    if (!tilt) return;
    // strtod takes what it can read: "12x" counts as 12 and an empty line as 0. ShowPicture is
    // called rather than ShowTilt so that the text isn't reformatted while the user types.
    const std::string text = edit->getText();
    *tilt = std::strtod(text.c_str(), nullptr);
    ShowPicture();
}

void CameraTilt::Ok() {
    cancelled = 0;
    const std::string text = edit->getText();
    double value = 0.0;
    char rest[11] = {};
    // A result of 1 means a number with nothing but white space after it: "12.5" passes, "12.5x"
    // gives 2 and an empty line EOF, and both of these keep the dialog open. The width 10 leaves
    // room in rest for the terminator.
    if (std::sscanf(text.c_str(), "%lf %10s", &value, rest) == 1) {
        if (tilt) *tilt = value;
        stop();
        return;
    }
    ShowStringMessage(ids::kBadNumber);
}

void CameraTilt::Cancel() {
    cancelled = 1;
    stop();
}

int CameraTilt::close() {
    Cancel();
    return 1;
}

void CameraTilt::Help() {
    ShowHelpKey(ids::kHelpCameraTilt);
}
