/*
 * Runs the modeless dialog that turns on the display of mark residuals in the photograph windows
 * and sets their enlargement. The constructor switches the display on at factor 1, Redisplay
 * applies the factor typed in, and Close switches it off and tells the view that the dialog is
 * done.
 */
#include "projectui/residualdisplay.h"

#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_edit_line.h"
#include "projectui/processing_view.h"
#include "services/assertion.h"
#include "services/messages.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

VANTREL_DEFINE_CLASS(Residualdisplay, OruDialog)

namespace {
constexpr int kHelpKey = 630;
}

Residualdisplay::Residualdisplay() = default;

Residualdisplay::Residualdisplay(ProcessingView* v)
    : OruDialog("ResidualDisplay", v ? v->DialogParent() : nullptr), view(v) {
    VANTREL_ASSERT(view);
    factorEdit = std::make_unique<VEditLine>(10, this);
    redisplayButton = std::make_unique<VButton>(20, this);
    closeButton = std::make_unique<VButton>(21, this);
    helpButton = std::make_unique<VButton>(22, this);
    redisplayButton->uponClick(this, &Residualdisplay::Redisplay);
    closeButton->uponClick(this, &Residualdisplay::Close);
    helpButton->uponClick([this] { ShowHelpKey(kHelpKey); });
    setHelpContext(kHelpKey);
    factorEdit->setText("1");
    ApplyBackground();
    SetShades(201, 1);
    view->SetResidualDisplay(1, 1);
    showModeless();
}

Residualdisplay::~Residualdisplay() = default;

// Reads leading digits and ignores what follows: "-3" gives 3, "2x" gives 2, "abc" gives 0 and
// "99999999999" gives INT_MAX.
int Residualdisplay::Factor(const std::string& text) {
    // strtol sets errno only on an error, so an old ERANGE must be cleared first.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) return 0;
    // Beyond the int range (the magnitude of INT_MIN included) the
    // largest factor stands.
    if (errno == ERANGE || value <= INT_MIN || value > INT_MAX) return INT_MAX;
    return static_cast<int>(value < 0 ? -value : value);
}

void Residualdisplay::Redisplay() {
    view->SetResidualDisplay(1, Factor(factorEdit->getText()));
}

void Residualdisplay::Close() {
    if (closed) return;
    // Set before the calls below, so a second Close arriving during them returns at once.
    closed = 1;
    try {
        hide();
        view->SetResidualDisplay(0, 1);
        view->CloseResidualDisplay();
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}

int Residualdisplay::close() {
    Close();
    return 1;
}
