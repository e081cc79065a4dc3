// A person's road through marking a real pair of photographs: a new
// project, the two photographs imported and opened, points marked on each,
// the project saved and opened again with every mark where it was put.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/ui_manager.h"
#include "app/vantl_ui.h"
#include "features/marked_point.h"
#include "marking/display_list.h"
#include "marking/image_graphic_view.h"
#include "marking/mark_photo_view.h"
#include "marking/mdi_photo_view.h"
#include "numerics/point_2d_random.h"
#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "projectui/photo_control.h"
#include "platform/views/gui/v_menu_item.h"
#include "services/changable_collection.h"
#include "windows/highlight_button.h"

namespace t = vantrel::testing;

namespace {

using apptest::AppTest;
namespace fs = std::filesystem;

void Descendants(VWindow* w, std::vector<VWindow*>& out) {
    for (VWindow* c : w->children()) {
        out.push_back(c);
        Descendants(c, out);
    }
}

struct Placed {
    std::string file;
    double x, y;
};

std::vector<Placed> MarksOf(Project* project) {
    std::vector<Placed> out;
    for (VObject* p : *project->GetPhotoCollection()->GetPhotographs()) {
        auto* photo = static_cast<Photograph*>(p);
        for (VObject* m : *photo->GetMarkedPoints()) {
            Point2DRandom at;
            static_cast<MarkedPoint*>(m)->GetPosition(at);
            out.push_back({fs::path(photo->GetFileName().str()).filename().string(),
                           at.x().getValue(), at.y().getValue()});
        }
    }
    return out;
}

class MarkingRoadTest : public AppTest {
  protected:
    void Fire(int command) { view->GetUIManager()->GetUIManager()->FindItem(command)->fire(); }
};

TEST_F(MarkingRoadTest, MarkARealPairSaveAndOpenAgainWithEveryMarkInPlace) {
    fs::create_directories(dir / "pair");
    for (const char* name : {"100_7101.jpg", "100_7102.jpg"})
        fs::copy_file(fs::path(VANTREL_APP_TESTDATA) / "sceaux_castle" / name, dir / "pair" / name);
    fileAnswers.push_back((dir / "pair" / "100_7101.jpg").string());

    XqView& v = Make();
    v.Frame()->resize(1100, 800);
    v.Frame()->show();
    User().onDialog("NEWPROJECT", [](t::DialogDriver& d) {
        d.setText(113, "Sceaux castle");
        d.selectComboEntry(112, 1);
        d.press(105);  // Cameras...
        d.press(107);  // short-cut to the Photo Import
    });
    User().onDialog("CAMERAS", [](t::DialogDriver& d) {
        d.press(103);  // New...
        d.press(106);  // Close
    });
    User().onDialog("NEWCAMERAINFO", [](t::DialogDriver& d) {
        d.selectComboEntry(102, 1);
        d.setText(101, "Castle camera");
        d.press(11);
    });
    User().onDialog("CHOOSEPHOTOS", [](t::DialogDriver& d) {
        d.press(102);  // Change directory...
        for (int moved = 0; moved < 2; ++moved) {
            std::vector<VWindow*> all;
            Descendants(d.dialog(), all);
            int dx = 0, dy = 0, dw = 0, dh = 0;
            d.dialog()->getClientSize(dw, dh);
            d.dialog()->mapToScreen(dx, dy);
            for (VWindow* w : all) {
                if (!w->isA(&HighlightButtonCls) || w->isHidden()) continue;
                int x = 0, y = 0;
                w->mapToScreen(x, y);
                if (x - dx < dw / 2) {
                    t::click(w, 3, 3);
                    break;
                }
            }
            d.press(100);  // >>
        }
        d.press(103);  // OK
    });
    Fire(121);
    ASSERT_NE(v.GetProject(), nullptr);
    ASSERT_EQ(v.GetProject()->GetPhotoCollection()->GetPhotographs()->count(), 2);
    if (v.GetPhotographsDialog()) v.GetPhotographsDialog()->hide();

    Fire(153);  // Open All Photos
    t::drain();
    std::vector<MdiPhotoView*> windows;
    for (VMdiView* child : v.Frame()->mdiChildren())
        if (auto* w = dynamic_cast<MdiPhotoView*>(child)) windows.push_back(w);
    ASSERT_EQ(windows.size(), 2u);
    Fire(120);  // Mark Points
    const int spots[8][2] = {{40, 40},   {120, 60}, {200, 90},  {90, 150},
                             {160, 200}, {60, 230}, {230, 170}, {140, 120}};
    std::vector<Placed> expected;
    for (MdiPhotoView* window : windows) {
        v.Frame()->activate(window);
        t::drain();
        MarkPhotoView* photoView = window->GetMarkPhotoView();
        ASSERT_NE(photoView, nullptr);
        for (const auto& spot : spots) {
            t::click(photoView, spot[0], spot[1]);
            Point2DDouble q(0, 0);
            photoView->GetImagePane()->ViewToPhoto(Point2DDouble(spot[0], spot[1]), q);
            expected.push_back(
                {fs::path(photoView->GetPhotograph()->GetFileName().str()).filename().string(),
                 q.x(), q.y()});
        }
        t::drain();
        EXPECT_EQ(photoView->GetPhotograph()->GetMarkedPoints()->count(), 8);
    }
    EXPECT_EQ(v.GetProject()->GetObjectPoints()->count(), 16);
    t::saveWindowPng(v.Frame(), "app-marking-road-marked");
    const std::vector<Placed> marked = MarksOf(v.GetProject());
    ASSERT_EQ(marked.size(), expected.size());
    for (std::size_t i = 0; i < marked.size(); ++i) {
        EXPECT_EQ(marked[i].file, expected[i].file);
        EXPECT_NEAR(marked[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(marked[i].y, expected[i].y, 1e-9) << i;
    }

    const std::string file = (dir / "castle.zvr").string();
    fileAnswers.push_back(file);
    Fire(132);
    EXPECT_FALSE(v.IsModified());
    Fire(112);
    ASSERT_TRUE(v.IsClosed());

    XqView& again = Make();
    ASSERT_EQ(again.OpenStartupArgument(file.c_str()), 1);
    const std::vector<Placed> read = MarksOf(again.GetProject());
    ASSERT_EQ(read.size(), marked.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].file, marked[i].file);
        EXPECT_NEAR(read[i].x, marked[i].x, 1e-9) << i;
        EXPECT_NEAR(read[i].y, marked[i].y, 1e-9) << i;
    }
    // Opened again, the windows draw every mark.
    again.Frame()->resize(1100, 800);
    again.Frame()->show();
    again.RunCommand(153);
    t::drain();
    for (VMdiView* child : again.Frame()->mdiChildren()) {
        if (auto* w = dynamic_cast<MdiPhotoView*>(child)) {
            EXPECT_EQ(w->GetMarkPhotoView()->GetDisplayList()->PointItems().size(), 8u);
        }
    }
}

}  // namespace
