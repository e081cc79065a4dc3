// Where dialogs open: a template's position is in dialog units from its
// owner's client origin, so a dialog opens over the window it belongs to,
// wherever that window lies on the screen. Run on the offscreen platform
// and again under a window manager, which places windows itself.
#include "platform/views/gui/v_dialog.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/testing/scripted_user.h"
#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/v_mdi_app_view.h"

namespace t = vantrel::testing;

namespace {
// Opens the dialog modeless and tells whether its client area lies at the
// position in dialog units from the other window's client origin (from the
// screen's when null).
::testing::AssertionResult OpensAt(VDialog& dialog, VWindow* from, int dux, int duy) {
    dialog.showModeless();
    if (!t::waitShown(&dialog)) return ::testing::AssertionFailure() << "never shown";
    int ex = dux, ey = duy;
    dialog.dialogUnitsToPixels(ex, ey);
    int x = 0, y = 0;
    t::clientOffset(&dialog, from, x, y);
    if (x == ex && y == ey) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << dialog.templateName() << " at " << x << ", " << y << " not " << ex << ", " << ey;
}
}  // namespace

TEST(DialogPlacement, ATemplatePositionCountsFromTheOwnersClientOrigin) {
    VMdiAppView owner(VFrame(300, 200, 700, 500));
    owner.show();
    ASSERT_TRUE(t::waitShown(&owner));

    // TESTINNER lies at (40, 40); TESTALLCONTROLS at (20, 20).
    VDialog first("TESTINNER", &owner);
    EXPECT_TRUE(OpensAt(first, &owner, 40, 40));
    EXPECT_TRUE(t::isOwnedBy(&first, &owner));
    EXPECT_TRUE(t::isStackedAbove(&first, &owner));

    // A dialog opened from a dialog counts from that dialog.
    VDialog nested("TESTALLCONTROLS", &first);
    EXPECT_TRUE(OpensAt(nested, &first, 20, 20));
    EXPECT_TRUE(t::isStackedAbove(&nested, &first));
    t::saveWindowPng(&owner, "dialog_placement_owner");
}

// The template may say otherwise: DS_CENTER centres the dialog in the
// working area of the owner's screen, DS_ABSALIGN counts from the screen.
TEST(DialogPlacement, CentredAndScreenAlignedTemplates) {
    VMdiAppView owner(VFrame(300, 200, 500, 300));
    owner.show();
    ASSERT_TRUE(t::waitShown(&owner));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();

    VDialog centred("TESTCENTRED", &owner);
    centred.showModeless();
    ASSERT_TRUE(t::waitShown(&centred));
    const QWidget* c = vantrel::gui::widgetOf(&centred);
    const QPoint middle = c->mapToGlobal(QPoint(c->width() / 2, c->height() / 2));
    EXPECT_NEAR(middle.x(), area.center().x(), 2);
    EXPECT_NEAR(middle.y(), area.center().y(), 2);

    VDialog placed("TESTSCREENPLACED", &owner);
    EXPECT_TRUE(OpensAt(placed, nullptr, 50, 60));
}
