/*
 * Feeds an AuditSummary by hand with the results of an audit and reads the texts in it and in its
 * details dialog. Finish blocks in a modal loop, so the checks made on screen sit in handlers
 * registered beforehand, which also press the button that ends each dialog.
 */
#include "projectui/audit_summary.h"

#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_window.h"
#include "projectui/auditdlg.h"

#include <gtest/gtest.h>

#include <memory>

namespace t = vantrel::testing;

namespace {

// The control numbers the AuditSummary constructor gives its boxes and buttons.
constexpr int kQuality = 10, kCounter = 11, kSuggestion = 12;
constexpr int kDetails = 101, kNext = 102, kProceed = 103, kCancel = 104;

class Summary : public ::testing::Test {
  protected:
    void SetUp() override { main = std::make_unique<VWindow>(VFrame(0, 0, 800, 600), nullptr); }
    std::unique_ptr<VWindow> main;
    t::ScriptedUser user;
};

// Covers the main path with two suggestions. The values of -1 stand for statistics without data
// and must read "n/a" in the details, while grades 0, 1 and 2 read "no", "maybe" and "yes".
TEST_F(Summary, ShowsQualitySuggestionsAndDetails) {
    AuditSummary summary(main.get(), 1);
    summary.CheckConnectivity(nullptr);
    summary.SetCounts(30, 2, 1, 1);  // two photographs: 669
    summary.SetPointsPerImage(12, 30, 20, 2);
    summary.SetFiducials(-1, -1, -1, 2);
    summary.SetCoverage(30, 60, 45, 2);
    summary.SetRays(2, 2, 2, 2);
    summary.SetAngles(20, 40, 30, 1);  // level 3: nothing
    summary.SetTightness(-1, -1, -1, -1);
    summary.SetOneRay(0, 0, 2);
    summary.SetTwoRay(30, 100, 0);  // level 1: 681
    summary.SetMultiRayPoints(30);
    summary.SetUseCounts(28, 2, 0, 2, 0, 0, 30, 2);
    user.onDialog("AuditSummary", [](t::DialogDriver& d) {
        EXPECT_EQ("1-bad", d.text(kQuality));
        EXPECT_EQ("Suggestion #1 of 2", d.text(kCounter));
        EXPECT_EQ("Try to add one or more photographs to the project.", d.text(kSuggestion));
        EXPECT_EQ("Process...", d.text(kProceed));
        d.screenshot("audit_summary");
        d.press(kNext);
        EXPECT_EQ("Suggestion #2 of 2", d.text(kCounter));
        // Opens the details from inside this handler: the NewAudit handler runs to its own Close
        // first, and only then is Cancel pressed.
        d.press(kDetails);
        d.press(kCancel);
    });
    user.onDialog("NewAudit", [](t::DialogDriver& d) {
        d.screenshot("audit_details");
        EXPECT_EQ("30", d.text(51));
        EXPECT_EQ("maybe", d.text(52));
        EXPECT_EQ("n/a", d.text(87));  // no fiducials
        EXPECT_EQ("yes", d.text(90));
        EXPECT_EQ("n/a", d.text(71));
        EXPECT_EQ("no", d.text(80));
        EXPECT_EQ("28", d.text(81));
        EXPECT_EQ("30", d.text(302));
        d.press(104);
    });
    summary.Finish();
    EXPECT_EQ(1, summary.IsCancelled());
    // Shows that both dialogs really opened; a handler never called would leave its checks unrun.
    EXPECT_EQ(0, user.pendingHandlers());
}

// The grades of 0 passed here would show as "no" and count against the project if they got
// through. The rows must stay at "n/a" and the quality at 5.
TEST_F(Summary, SinglePhotographModeLeavesTheRayRowsUnrated) {
    AuditSummary summary(main.get(), 0);
    summary.SetSinglePhoto(1);
    summary.SetCounts(100, 1, 2, 1);
    summary.SetRays(1, 1, 1, 0);
    summary.SetAngles(1, 1, 1, 0);
    summary.SetTightness(90, 90, 90, 0);
    summary.SetOneRay(100, 100, 0);
    summary.SetTwoRay(0, 0, 2);
    summary.SetMultiRayPoints(0);
    // These ids span the rows for rays, angles, tightness, one-ray and two-ray points. They are
    // read directly, without opening the details dialog.
    for (int id = 63; id <= 80; ++id) EXPECT_EQ("n/a", summary.GetDetails()->ItemText(id)) << id;
    user.onDialog("AuditSummary", [](t::DialogDriver& d) {
        EXPECT_EQ("OK", d.text(kProceed));
        EXPECT_EQ("No suggestions", d.text(kCounter));
        EXPECT_EQ("", d.text(kSuggestion));
        d.press(kProceed);
    });
    summary.Finish();
    EXPECT_EQ(0, summary.IsCancelled());
    EXPECT_EQ(5, summary.GetRating().GetQuality());
}

}  // namespace
