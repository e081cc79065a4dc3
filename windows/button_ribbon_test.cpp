/*
 * Drives a ribbon with scripted mouse input and checks its layout, radio group, handler calls,
 * status texts and drawing. Each fixture test starts with five buttons built from the tables
 * below, 1 to 4 made toggles and 2 pressed. The tests then click or call the ribbon and compare
 * the pressed states with the calls recorded in the client. The last test builds its own ribbon to
 * check sizes taken from the screen.
 */
#include "windows/button_ribbon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "platform/views/gui/v_app_view.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/testing/scripted_user.h"
#include "windows/resource_button.h"

namespace t = vantrel::testing;

namespace {

// Keeps the handler calls in order, each with the handler's number and the button passed to it, so
// a mismatch between the two shows.
struct Client {
    std::vector<std::pair<int, ResourceButton*>> calls;
    ButtonRibbon* ribbon = nullptr;
    void Record(int i, ResourceButton* b) { calls.emplace_back(i, b); }
    void H0(ResourceButton* b) { Record(0, b); }
    void H1(ResourceButton* b) { Record(1, b); }
    void H2(ResourceButton* b) { Record(2, b); }
    void H3(ResourceButton* b) { Record(3, b); }
    void H4(ResourceButton* b) { Record(4, b); }
};

const char* const kNames[][3] = {{"UB_RotCtlUp", "UB_RotCtlDn", nullptr},
                                 {"UB_RotCtlUp", "UB_RotCtlDn", nullptr},
                                 {"UB_RotCtlUp", "UB_RotCtlDn", nullptr},
                                 {"UB_RotCtlUp", "UB_RotCtlDn", nullptr},
                                 {"UB_ThumbUpOut", "UB_ThumbUpIn", "UB_ThumbUpDis"},
                                 {nullptr, nullptr, nullptr}};
void (Client::*const kHandlers[])(ResourceButton*) = {&Client::H0, &Client::H1, &Client::H2,
                                                      &Client::H3, &Client::H4};
const int kGaps[] = {4, 0, 8, 0, 0};
const int kWidths[] = {24, 24, 24, 24, 24};
// One group of buttons 2, 3 and 4: the first -1 ends it, the second ends the table. Buttons 0 and
// 1 belong to no group.
const int kGroups[] = {2, 3, 4, -1, -1};

class RibbonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app = std::make_unique<VAppView>(VFrame(40, 40, 400, 120));
        app->show();
        ribbon = new ButtonRibbon(VFrame(0, 0, 300, 26), app.get());
        ribbon->Setup(app.get(), &client, kNames, kHandlers, kGaps, kWidths, kGroups);
        // The application frame makes the mode buttons toggles.
        for (int i : {1, 2, 3, 4}) ribbon->ButtonAt(i)->SetMomentary(0);
        // Gives the group its pressed member without a handler call, so the tests start with
        // client.calls empty.
        ribbon->PressButton(2);
    }
    // Destroys the window while client still exists. The ribbon's handlers hold the client's
    // address, and the members left to themselves would be destroyed in reverse order, client
    // first.
    void TearDown() override { app.reset(); }
    void ClickButton(int i) { t::click(ribbon->ButtonAt(i), 5, 5); }
    std::vector<int> Pressed() const {
        std::vector<int> p;
        for (int i = 0; i < 5; ++i) p.push_back(ribbon->ButtonAt(i)->IsPressed());
        return p;
    }

    std::unique_ptr<VAppView> app;
    ButtonRibbon* ribbon = nullptr;
    Client client;
};

}  // namespace

// Each x is the previous one plus 23 plus the button's own gap: 4, then 4 + 23 + 0 = 27, then 27 +
// 23 + 8 = 58. The buttons are 24 wide, so neighbours without a gap overlap by one pixel.
TEST_F(RibbonTest, LaysButtonsOutFromTheTables) {
    EXPECT_EQ(ribbon->GetHeight(), 26);
    ASSERT_EQ(ribbon->GetButtons().count(), 5);
    // Pitch h - 3 = 23 plus the gaps; buttons h - 4 = 22 high at y = 1.
    const int expectedX[] = {4, 27, 58, 81, 104};
    for (int i = 0; i < 5; ++i) {
        int x, y, w, h;
        ribbon->ButtonAt(i)->getRel(x, y, w, h);
        EXPECT_EQ(x, expectedX[i]) << i;
        EXPECT_EQ(y, 1);
        EXPECT_EQ(w, 24);
        EXPECT_EQ(h, 22);
    }
}

TEST_F(RibbonTest, RadioGroupLatchesAndFallsBackToItsFirstMember) {
    ASSERT_EQ(Pressed(), (std::vector<int>{0, 0, 1, 0, 0}));
    EXPECT_TRUE(client.calls.empty()) << "PressButton calls no handler";

    ClickButton(3);
    EXPECT_EQ(Pressed(), (std::vector<int>{0, 0, 0, 1, 0}));
    ASSERT_EQ(client.calls.size(), 1u);
    EXPECT_EQ(client.calls.back(), std::make_pair(3, ribbon->ButtonAt(3)));

    // Clicking the pressed member selects the group's first member.
    ClickButton(3);
    EXPECT_EQ(Pressed(), (std::vector<int>{0, 0, 1, 0, 0}));
    ASSERT_EQ(client.calls.size(), 2u);
    // The handler is that of button 2, which became pressed, not of button 3, which was clicked.
    EXPECT_EQ(client.calls.back(), std::make_pair(2, ribbon->ButtonAt(2)));

    // PressButton on a pressed button changes nothing.
    ribbon->PressButton(2);
    EXPECT_EQ(Pressed(), (std::vector<int>{0, 0, 1, 0, 0}));
    ribbon->PressButton(4);
    EXPECT_EQ(Pressed(), (std::vector<int>{0, 0, 0, 0, 1}));
    EXPECT_EQ(client.calls.size(), 2u);
}

TEST_F(RibbonTest, MomentaryAndUngroupedToggleButtons) {
    // SetUp leaves button 0 momentary, so it is up again after the click although its handler has
    // run.
    ClickButton(0);
    EXPECT_EQ(ribbon->ButtonAt(0)->IsPressed(), 0);
    ASSERT_EQ(client.calls.size(), 1u);
    EXPECT_EQ(client.calls.back().first, 0);

    // A toggle outside every group: pressed, then released, its own handler
    // both times; the group keeps its state.
    ClickButton(1);
    EXPECT_EQ(ribbon->ButtonAt(1)->IsPressed(), 1);
    ClickButton(1);
    EXPECT_EQ(ribbon->ButtonAt(1)->IsPressed(), 0);
    ASSERT_EQ(client.calls.size(), 3u);
    EXPECT_EQ(client.calls[1].first, 1);
    EXPECT_EQ(client.calls[2].first, 1);
    EXPECT_EQ(ribbon->ButtonAt(2)->IsPressed(), 1);
}

TEST_F(RibbonTest, StatesAndStatusTexts) {
    EXPECT_EQ(ribbon->GetButtonState(4), 1);
    ribbon->SetButtonState(4, 0);
    EXPECT_EQ(ribbon->GetButtonState(4), 0);
    // Indexes outside the five buttons, past the end or negative, answer 0.
    EXPECT_EQ(ribbon->GetButtonState(5), 0);
    EXPECT_EQ(ribbon->GetButtonState(-1), 0);
    ribbon->ReleaseButton(2);
    EXPECT_EQ(ribbon->ButtonAt(2)->IsPressed(), 0);

    ribbon->ButtonAt(0)->setStatusText("Rotate the view");
    t::mouseMove(ribbon->ButtonAt(0), 3, 3);
    EXPECT_EQ(app->statusText(), "Rotate the view");
    // The point lies right of the last button, which ends at x = 104 + 24 = 128, so leaving button
    // 0 must clear the text.
    t::mouseMove(ribbon, 290, 10);
    EXPECT_EQ(app->statusText(), "");
}

TEST_F(RibbonTest, PressedButtonShowsItsPressedBitmap) {
    ClickButton(3);
    std::string path = t::saveWindowPng(ribbon, "ribbon_pressed");
    VBitMap shot = VBitMap::fromFile(path);
    ASSERT_FALSE(shot.isEmpty());
    VBitMap up("UB_RotCtlUp"), down("UB_RotCtlDn");
    // The two bitmaps must differ at the sampled pixel, or the comparisons below would pass in
    // either state.
    ASSERT_NE(up.pixel(3, 3), down.pixel(3, 3));
    int x, y, w, h;
    ribbon->ButtonAt(3)->getRel(x, y, w, h);
    EXPECT_EQ(shot.pixel(x + 3, y + 3), down.pixel(3, 3));
    ribbon->ButtonAt(2)->getRel(x, y, w, h);
    EXPECT_EQ(shot.pixel(x + 3, y + 3), up.pixel(3, 3));
    // The ribbon's own background is light grey, and so is the face of a
    // button around a bitmap smaller than the button (12 x 10 in 24 x 22).
    EXPECT_EQ(shot.pixel(295, 12), VColor(192, 192, 192));
    ribbon->ButtonAt(4)->getRel(x, y, w, h);
    // Both points sampled below miss a 12 x 10 bitmap whether it sits in the corner (columns 0 to
    // 11, rows 0 to 9) or in the middle (columns 6 to 17, rows 6 to 15).
    ASSERT_GT(w, 12);
    ASSERT_GT(h, 10);
    EXPECT_EQ(shot.pixel(x + 18, y + 5), VColor(192, 192, 192));
    EXPECT_EQ(shot.pixel(x + 5, y + 15), VColor(192, 192, 192));
}

TEST(RibbonLayout, WithoutSizeWindowTheScreenSizeIsUsed) {
    VAppView app(VFrame(40, 40, 400, 120));
    auto* ribbon = new ButtonRibbon(VFrame::proportional(0, 0, 0.5, 0.05), &app);
    Client client;
    ribbon->Setup<Client>(nullptr, &client, kNames, kHandlers, kGaps, kWidths, nullptr);
    int sw, sh;
    VNotifier::instance()->screenSize(sw, sh);
    // On a screen 1080 high the ribbon is 54 high and its buttons 50.
    int h = static_cast<int>(std::lround(0.05 * sh));
    int x, y, bw, bh;
    ribbon->ButtonAt(0)->getRel(x, y, bw, bh);
    EXPECT_EQ(bh, h - 4);
}
