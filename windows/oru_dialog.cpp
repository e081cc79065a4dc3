/*
 * Gives dialogs a common grey look and places windows by the rectangles of template items.
 * ApplyBackground makes the brush and passes it down the child windows, so it reaches only
 * controls created before the call. SetShades stores item rectangles read through GetItemRect, and
 * erase later paints the panels from them. PlaceInItem uses the same reading to lay a window over
 * an item.
 */
#include "windows/oru_dialog.h"

#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_check_box.h"
#include "platform/views/gui/v_edit_line.h"
#include "platform/views/gui/v_group_box.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/gui/v_radio_button.h"
#include "platform/views/gui/v_text_box.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "windows/help.h"

VANTREL_DEFINE_CLASS(OruDialog, VDialog)

namespace {
const VColor kLightGrey(192, 192, 192);
const VColor kDarkGrey(127, 127, 127);
const VColor kWhite(255, 255, 255);

// A temporary control bound to an item, to read its rectangle.
class ItemProbe : public VControl {
  public:
    bool Bind(int id, VDialog* dialog) { return bindItem(id, dialog); }
};

// A group box passes the brush to its children before taking it itself, at any depth. A window
// that matches none of the tests, such as a list box, keeps its background.
void applyTo(VWindow* w, const VBrush* brush) {
    if (auto* box = dynamic_cast<VGroupBox*>(w)) {
        for (VWindow* c : box->children()) applyTo(c, brush);
        box->setBackground(brush);
        return;
    }
    // An edit field is a kind of text box in the library: it keeps the
    // window colour.
    if (dynamic_cast<VEditLine*>(w)) return;
    if (dynamic_cast<VButton*>(w) || dynamic_cast<VCheckBox*>(w) ||
        dynamic_cast<VRadioButton*>(w) || dynamic_cast<VTextBox*>(w))
        w->setBackground(brush);
}
}  // namespace

OruDialog::OruDialog() = default;

OruDialog::OruDialog(const char* templateName, VWindow* parent)
    : VDialog(templateName ? templateName : "", parent) {}

OruDialog::~OruDialog() = default;

void OruDialog::SetShades(int first, int num) {
    // The array of shades has a fixed size; a larger count would write past its end.
    VANTREL_ASSERT(num <= kNumShades);
    numShades_ = num;
    for (int i = 0; i < num; ++i) {
        int x, y, w, h;
        GetItemRect(first + i, x, y, w, h);
        shades_[i] = std::make_unique<VRect>(VRect::fromSize(x, y, w, h));
        if (!shades_[i]) AssertionFailure("pShade[i]", __FILE__, __LINE__);
    }
    // The panels are drawn in erase, so a repaint has to be asked for.
    invalidate();
}

void OruDialog::ApplyBackground() {
    // Made once and kept by the dialog, because the windows refer to this very brush.
    if (!background_) background_ = std::make_unique<VBrush>(VColor::standard(kColorLightGray));
    if (!hasNativeWindow()) AfxThrowMemoryException();
    setBackground(background_.get());
    for (VWindow* c : children()) applyTo(c, background_.get());
    // Template items the dialog binds no object to look the same.
    setUnboundItemsBackground(background_.get());
}

void OruDialog::GetItemRect(int id, int& x, int& y, int& w, int& h) {
    auto probe = std::make_unique<ItemProbe>();
    // A failed binding becomes null, so an id that cannot be bound stops at the assertion.
    ItemProbe* pDummy = probe->Bind(id, this) ? probe.get() : nullptr;
    VANTREL_ASSERT(pDummy);
    pDummy->getRel(x, y, w, h);
    pDummy->hide();
}

void OruDialog::PlaceInItem(int id, VWindow* window) {
    int x, y, w, h;
    GetItemRect(id, x, y, w, h);
    int dw, dh;
    getClientSize(dw, dh);
    // The proportions need a divisor above 0; without a client area the window stays where it was.
    if (dw <= 0 || dh <= 0) return;
    // In a client area 400 wide, an item at x = 100 with a width of 50 becomes 0.25 and 0.125.
    window->setFrame(
        VFrame::proportional(double(x) / dw, double(y) / dh, double(w) / dw, double(h) / dh));
}

void OruDialog::CenterOnScreen() {
    int sw, sh;
    VNotifier::instance()->screenSize(sw, sh);
    int x, y, w, h;
    getRel(x, y, w, h);
    move(sw / 2 - w / 2, sh / 2 - h / 2);
}

void OruDialog::CenterOnParent() {
    VWindow* parent = getParent();
    if (!parent) return;
    int px = 0, py = 0, pw, ph;
    // The parent's own origin (0, 0) goes in and comes back as screen coordinates.
    parent->mapToScreen(px, py);
    parent->getClientSize(pw, ph);
    int x, y, w, h;
    getRel(x, y, w, h);
    int nx = px + pw / 2 - w / 2;
    int ny = py + ph / 2 - h / 2;
    // A dialog 800 wide over a parent 640 wide at x = 50 gives 50 + 320 - 400 = -30, which becomes
    // 0 so that the left edge stays on the screen.
    move(nx < 0 ? 0 : nx, ny < 0 ? 0 : ny);
}

int OruDialog::erase() {
    // The plain erase goes first, as it would otherwise paint over the panels.
    VDialog::erase();
    VPort port(this);
    if (!port.open()) AssertionFailure("port.open()", __FILE__, __LINE__);
    for (int i = 0; i < numShades_; ++i) {
        if (!shades_[i]) continue;
        const VRect& r = *shades_[i];
        port.fillRect(r, kLightGrey);
        // Dark on the left and top, white on the right and bottom makes the panel look sunken. It
        // follows the fill, which covers the edge pixels too.
        port.bevel(r, kDarkGrey, kWhite, 1);
    }
    port.close();
    return 1;
}

void OruDialog::ShowHelpKey(int keywordStringId) {
    try {
        Help help(this, 0);
        help.ShowKey(keywordStringId);
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}
