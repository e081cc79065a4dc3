/*
 * Shows a modal box with a close and a help button. Handlers and help context are set before
 * runModal because the constructor returns only once the box is dismissed; the window's close box
 * ends in the same stop() as the button.
 */
#include "projectui/processing_failure.h"

#include "platform/views/gui/v_button.h"

VANTREL_DEFINE_CLASS(ProcessingFailure, OruDialog)

namespace {
constexpr int kTroubleShooting = 1001;
}

ProcessingFailure::ProcessingFailure() = default;

ProcessingFailure::ProcessingFailure(VWindow* parent) : OruDialog("PROCFAILURE", parent) {
    closeButton = std::make_unique<VButton>(101, this);
    helpButton = std::make_unique<VButton>(102, this);
    closeButton->uponClick([this] { stop(); });
    helpButton->uponClick([this] { ShowHelpKey(kTroubleShooting); });
    setHelpContext(kTroubleShooting);
    ApplyBackground();
    SetShades(200, 1);
    runModal();
}

ProcessingFailure::~ProcessingFailure() = default;

int ProcessingFailure::close() {
    stop();
    return 1;
}
