/*
 * Drives dialogs with a scripted user and checks what they write back, draw and measure.
 * ControlsDialog runs modally inside its constructor, so a script must be registered before the
 * dialog is created, and the Model is examined after the constructor returns. The other tests
 * build a plain OruDialog without running it and look at its shades, background and geometry
 * directly. Item numbers here have to agree with the dialog templates.
 */
#include "windows/oru_dialog.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_check_box.h"
#include "platform/views/gui/v_combo_box.h"
#include "platform/views/gui/v_edit_line.h"
#include "platform/views/gui/v_group_box.h"
#include "platform/views/gui/v_list_box.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_radio_button.h"
#include "platform/views/gui/v_radio_group.h"
#include "platform/views/gui/v_scroll_bar.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/views/gui/v_view.h"
#include "services/messages.h"
#include "platform/testing/scripted_user.h"

namespace t = vantrel::testing;

namespace {

// What the test dialog edits.
struct Model {
    // The cancel test relies on these defaults: it expects length still at 1.0 and fixed still
    // false.
    double length = 1.0;
    bool fixed = false;
    int kind = 0;
    int name = 0;
    int unit = 0;
    int contrast = 0;
};

// A dialog built the way every dialog of the program is: the exchange with
// the user runs inside the constructor.
class ControlsDialog : public OruDialog {
  public:
    ControlsDialog(VWindow* parent, Model& model)
        : OruDialog("TestAllControls", parent), model_(model) {
        // The controls get the dialog as parent and are not deleted by this class; the radio group
        // alone is held by a unique_ptr.
        length_ = new VEditLine(101, this);
        fixed_ = new VCheckBox(102, this);
        box_ = new VGroupBox(110, this);
        // Three buttons numbered from 111, so item 113 is selection 2.
        kind_ = std::make_unique<VRadioGroup>(this, 111, 3, box_);
        names_ = new VListBox(120, this);
        unit_ = new VComboBox(121, this);
        contrast_ = new VScrollBar(130, this);
        left_ = new VTextBox(150, this);
        ok_ = new VButton(1, this);
        cancel_ = new VButton(2, this);
        help_ = new VButton(9, this);
        // The handlers must be connected before runModal, since nothing after that call runs while
        // the dialog is open.
        ok_->uponClick(this, &ControlsDialog::Ok);
        cancel_->uponClick(this, &ControlsDialog::Cancel);
        help_->uponClick(this, &ControlsDialog::HelpPressed);

        char text[32];
        // With %g the value 1.0 is written as "1", the text the first script expects.
        std::snprintf(text, sizeof text, "%g", model.length);
        length_->setText(text);
        fixed_->check(model.fixed);
        kind_->select(model.kind);
        names_->setItems({"alpha", "beta", "gamma"});
        names_->select(model.name);
        for (const char* u : {"m", "cm", "mm", "ft"}) unit_->add(u);
        unit_->select(model.unit);
        // The range goes before the position, which may be negative.
        contrast_->setRange(-127, 127);
        contrast_->setLineStep(1);
        contrast_->setPageStep(20);
        contrast_->setPosition(model.contrast);

        // Comes after the last control is created, because only existing children receive the
        // brush.
        ApplyBackground();
        SetShades(140, 2);
        // Returns once the dialog has been stopped or closed, so the object is finished with its
        // dialog already over.
        runModal();
    }

    // Initialised before the constructor body runs, so the true that Ok sets during runModal is
    // not overwritten.
    bool okPressed = false;

  private:
    void Ok() {
        char* end = nullptr;
        std::string text = length_->getText();
        double v = std::strtod(text.c_str(), &end);
        // The whole text has to be a number above 0. "2,5" leaves end at the comma where the
        // decimal sign is a point, "-3" fails the comparison, and writing it as !(v > 0) refuses
        // NaN as well.
        if (text.empty() || *end != '\0' || !(v > 0)) {
            ShowStringMessage(9001);
            // Leaves without stop(), so the dialog stays open, and before the first write, so the
            // model is changed either completely or not at all.
            return;
        }
        model_.length = v;
        model_.fixed = fixed_->isChecked();
        model_.kind = kind_->selection();
        model_.name = names_->selectedIndex();
        model_.unit = unit_->selectedIndex();
        model_.contrast = contrast_->position();
        okPressed = true;
        stop();
    }
    void Cancel() { stop(); }
    void HelpPressed() { ShowHelpKey(9002); }

    // A reference, so the model must outlive the dialog.
    Model& model_;
    VEditLine* length_;
    VCheckBox* fixed_;
    VGroupBox* box_;
    std::unique_ptr<VRadioGroup> kind_;
    VListBox* names_;
    VComboBox* unit_;
    VScrollBar* contrast_;
    VTextBox* left_;
    VButton* ok_;
    VButton* cancel_;
    VButton* help_;
};

struct MainWindow {
    VWindow window{VFrame(0, 0, 640, 480), nullptr};
    MainWindow() {
        window.show();
        t::drain();
    }
};

}  // namespace

TEST(OruDialog, ScriptedUserFillsEveryControlKindAndPressesOk) {
    MainWindow main;
    Model model;
    t::ScriptedUser user;
    // Registered ahead, because creating the dialog below does not return until the script has
    // closed it.
    user.onDialog("TESTALLCONTROLS", [](t::DialogDriver& d) {
        EXPECT_EQ(d.text(101), "1");
        d.setText(101, "12.5");
        d.check(102, true);
        d.chooseRadio(113);
        // List indexes count from 0: 2 is "gamma" here, and 3 in the combo box is "ft".
        d.selectListEntry(120, 2);
        d.selectComboEntry(121, 3);
        d.setScrollPosition(130, 40);
        d.screenshot("orudialog_filled");
        d.press(1);
    });
    ControlsDialog dlg(&main.window, model);
    EXPECT_TRUE(dlg.okPressed);
    EXPECT_DOUBLE_EQ(model.length, 12.5);
    EXPECT_TRUE(model.fixed);
    EXPECT_EQ(model.kind, 2);
    EXPECT_EQ(model.name, 2);
    EXPECT_EQ(model.unit, 3);
    EXPECT_EQ(model.contrast, 40);
    EXPECT_TRUE(dlg.isHidden());
    // Shows that the script really ran; otherwise the checks inside it would be skipped unnoticed.
    EXPECT_EQ(user.pendingHandlers(), 0);
}

TEST(OruDialog, CancelAndCloseBoxWriteNothing) {
    MainWindow main;
    Model model;
    t::ScriptedUser user;
    user.onDialog("TESTALLCONTROLS", [](t::DialogDriver& d) {
        d.setText(101, "99");
        d.check(102, true);
        d.press(2);
    });
    user.onDialog("TESTALLCONTROLS", [](t::DialogDriver& d) {
        d.setText(101, "98");
        d.closeBox();
    });
    user.onDialog("TESTALLCONTROLS", [](t::DialogDriver& d) {
        d.setText(101, "97");
        t::typeKey(d.dialog(), kVkEscape);
    });
    // One dialog for each script above: the Cancel button, the close box and the Escape key.
    for (int i = 0; i < 3; ++i) {
        ControlsDialog dlg(&main.window, model);
        EXPECT_FALSE(dlg.okPressed);
    }
    EXPECT_DOUBLE_EQ(model.length, 1.0);
    EXPECT_FALSE(model.fixed);
    // The parent must be usable again after the modal runs.
    EXPECT_TRUE(main.window.isEnabled());
}

TEST(OruDialog, BadFieldKeepsTheDialogOpenWithTheNumberedMessage) {
    MainWindow main;
    Model model;
    t::ScriptedUser user;
    // The script captures user to count the message boxes while the dialog is still open.
    user.onDialog("TESTALLCONTROLS", [&](t::DialogDriver& d) {
        d.setText(101, "-3");
        d.press(1);
        EXPECT_EQ(user.boxes().countString(9001), 1);
        EXPECT_TRUE(VNotifier::instance()->inModal());
        EXPECT_FALSE(d.dialog()->isHidden());
        d.setText(101, "2,5");
        d.press(1);
        EXPECT_EQ(user.boxes().countString(9001), 2);
        // Enter presses the default button.
        d.setText(101, "4");
        t::typeKey(d.dialog(), kVkReturn);
    });
    ControlsDialog dlg(&main.window, model);
    EXPECT_TRUE(dlg.okPressed);
    EXPECT_DOUBLE_EQ(model.length, 4.0);
    ASSERT_NE(user.boxes().last(), nullptr);
    // The accepted "4" brings up no box, so the last one is still that of "2,5".
    EXPECT_EQ(user.boxes().last()->request.text, "The length must be a positive number.");
}

TEST(OruDialog, ShadesAreSunkenGreyPanelsExactlyOnTheFrameItems) {
    MainWindow main;
    OruDialog dlg("testshades", &main.window);
    int fx[10], fy[10], fw[10], fh[10];
    auto* edit = new VEditLine(320, &dlg);
    dlg.ApplyBackground();
    // The ten items 300 to 309 become shades and fill the array exactly.
    dlg.SetShades(300, 10);
    EXPECT_EQ(dlg.ShadeCount(), 10);
    for (int i = 0; i < 10; ++i) {
        const VRect* r = dlg.Shade(i);
        ASSERT_NE(r, nullptr);
        fx[i] = r->left;
        fy[i] = r->top;
        fw[i] = r->width();
        fh[i] = r->height();
    }
    dlg.show();
    std::string path = t::saveWindowPng(&dlg, "orudialog_shades");
    t::PngPixels img = t::readPng(path);
    ASSERT_FALSE(img.empty());
    auto rgb = [&](int x, int y) { return img.at(x, y); };
    const unsigned grey = 0xC0C0C0, dark = 0x7F7F7F, white = 0xFFFFFF;
    for (int i = 0; i < 10; ++i) {
        int x = fx[i], y = fy[i], w = fw[i], h = fh[i];
        // Leaves room between the two edges, so that the middle pixel belongs to the fill.
        ASSERT_GT(w, 4);
        EXPECT_EQ(rgb(x + w / 2, y + h / 2), grey) << i;
        EXPECT_EQ(rgb(x, y + h / 2), dark) << i;
        EXPECT_EQ(rgb(x + w / 2, y), dark) << i;
        // The rectangle covers x to x + w - 1, so the white edge is on that last column and x + w
        // is already outside.
        EXPECT_EQ(rgb(x + w - 1, y + h / 2), white) << i;
        EXPECT_EQ(rgb(x + w / 2, y + h - 1), white) << i;
        // The bevel is one pixel thick, so the next pixel inwards has the fill colour again.
        EXPECT_EQ(rgb(x + 1, y + 1), grey) << i;
        // Outside the panel: the dialog's own grey background.
        EXPECT_EQ(rgb(x - 1, y + h / 2), grey) << i;
        EXPECT_EQ(rgb(x + w, y + h / 2), grey) << i;
    }
    // The edit field keeps the window colour.
    int ex, ey, ew, eh;
    edit->getRel(ex, ey, ew, eh);
    EXPECT_EQ(rgb(ex + ew / 2, ey + eh / 2), white);
}

TEST(OruDialog, BackgroundGoesToTextsButtonsAndGroupBoxesNotToEditsAndLists) {
    MainWindow main;
    OruDialog dlg("TESTALLCONTROLS", &main.window);
    auto* edit = new VEditLine(101, &dlg);
    auto* check = new VCheckBox(102, &dlg);
    auto* box = new VGroupBox(110, &dlg);
    VRadioGroup kind(&dlg, 111, 3, box);
    auto* list = new VListBox(120, &dlg);
    auto* combo = new VComboBox(121, &dlg);
    auto* text = new VTextBox(150, &dlg);
    auto* ok = new VButton(1, &dlg);
    dlg.ApplyBackground();
    const VBrush* grey = dlg.getBackground();
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->color(), VColor(192, 192, 192));
    // The radio buttons get the brush through the group box; the first and the last stand for the
    // group.
    std::vector<VWindow*> shaded = {check, box, text, ok, kind.button(0), kind.button(2)};
    std::vector<VWindow*> own = {edit, list, combo};
    // Compares addresses: the controls must share the dialog's brush, not just have one of equal
    // colour.
    for (VWindow* w : shaded) EXPECT_EQ(w->getBackground(), grey);
    // Null means that no brush was ever set on the control.
    for (VWindow* w : own) EXPECT_EQ(w->getBackground(), nullptr);
}

TEST(OruDialog, ElevenShadesStopTheProgram) {
    // In this style the statement runs in a newly started test process rather than in a plain fork
    // of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            OruDialog dlg("TESTSHADES", nullptr);
            dlg.SetShades(300, 11);
        },
        "num <= kNumShades");
}

TEST(OruDialog, MissingTemplateRaisesMemoryExceptionAndDefaultDialogDeletesNothing) {
    EXPECT_THROW(OruDialog("NO_SUCH_TEMPLATE", nullptr), CMemoryException);
    auto* d = new OruDialog();
    EXPECT_FALSE(d->hasNativeWindow());
    EXPECT_EQ(d->ShadeCount(), 0);
    // Without a native window, ApplyBackground throws before it touches any child.
    EXPECT_THROW(d->ApplyBackground(), CMemoryException);
    delete d;
}

TEST(OruDialog, GeometryOperations) {
    MainWindow main;
    OruDialog dlg("TESTALLCONTROLS", &main.window);
    // Items are placed in dialog units through the template font: 8-point
    // "MS Sans Serif" falls back to DejaVu Sans (the one font installed),
    // 7 by 13 pixels a base unit, so OK at (89, 148) 50 x 14 units is here.
    ASSERT_EQ(dlg.baseUnitX(), 7);
    ASSERT_EQ(dlg.baseUnitY(), 13);
    int x, y, w, h;
    dlg.GetItemRect(1, x, y, w, h);
    // A horizontal unit is a quarter of 7 pixels and a vertical one an eighth of 13: 89 * 7 / 4 =
    // 155.75 gives 156, 148 * 13 / 8 = 240.5 gives 241, 50 * 7 / 4 = 87.5 gives 88 and 14 * 13 / 8
    // = 22.75 gives 23.
    EXPECT_EQ(x, 156);
    EXPECT_EQ(y, 241);
    EXPECT_EQ(w, 88);
    EXPECT_EQ(h, 23);

    // A child window placed in an item follows the dialog's size.
    auto* pane = new VView(VFrame(0, 0, 10, 10), &dlg);
    dlg.PlaceInItem(141, pane);
    int px, py, pw, ph;
    pane->getRel(px, py, pw, ph);
    int fx, fy, fw, fh;
    dlg.GetItemRect(141, fx, fy, fw, fh);
    // The frame went through proportions and back to whole pixels, so one pixel of rounding is
    // allowed.
    EXPECT_NEAR(px, fx, 1);
    EXPECT_NEAR(pw, fw, 1);
    int dw, dh;
    dlg.getClientSize(dw, dh);
    dlg.resize(dw * 2, dh * 2);
    pane->getRel(px, py, pw, ph);
    // Doubling the dialog doubles the frame and also the rounding allowed for.
    EXPECT_NEAR(px, fx * 2, 2);
    EXPECT_NEAR(pw, fw * 2, 2);

    dlg.resize(dw, dh);
    dlg.CenterOnScreen();
    int sw, sh;
    VNotifier::instance()->screenSize(sw, sh);
    dlg.getRel(x, y, w, h);
    EXPECT_EQ(x, sw / 2 - w / 2);
    EXPECT_EQ(y, sh / 2 - h / 2);

    // Larger than a parent near the top-left corner: clamped to 0.
    VWindow small(VFrame(0, 0, 40, 30), nullptr);
    small.show();
    OruDialog big("TESTALLCONTROLS", &small);
    // Over a client area that starts at 0 and is 40 wide, x comes to 20 - w / 2, which is negative
    // from a width of 42 on.
    big.CenterOnParent();
    big.getRel(x, y, w, h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}
