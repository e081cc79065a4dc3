// Point-id labels and tags, switched in the Visibility dialog as a person
// does, reach every photograph window: those open at the time, those opened
// later, those rebuilt by Process and those of the reopened project. What
// each window shows is read back from its pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "features/object_point.h"
#include "marking/display_list.h"
#include "marking/display_marked_point.h"
#include "marking/image_graphic_view.h"
#include "marking/mark_photo_view.h"
#include "marking/mdi_photo_view.h"
#include "marking/visibility_dlg.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/gui/v_port.h"
#include "processing/testdata/project_scene.h"
#include "processing/testdata/synthetic.h"
#include "resources/resource_ids.h"
#include "services/changable_collection.h"

namespace t = vantrel::testing;

namespace {

constexpr unsigned char kShade = 90;
constexpr int kPointIdsBox = 102;
constexpr int kTagsBox = 103;

// What one photograph window shows beside its marks.
struct Labels {
    int marks = 0;     // marks drawn in the window
    int labelled = 0;  // marks with a label beside them
    bool operator==(const Labels&) const = default;
};

class PointLabels : public apptest::AppTest {
  protected:
    // A project of five stations with every photograph's image on disk, a
    // tag on every point, in a main window of a usable size.
    XqView& Open() {
        XqView& v = Make();
        v.Frame()->resize(1100, 800);
        v.Frame()->show();
        synthetic::Options o;
        o.stations = 5;
        o.points = 12;
        o.pixelNoise = 0.5;
        v.SetProject(project_scene::MakeProject(synthetic::Make(o).data).release());
        Photographs();
        for (VObject* p : *v.GetProject()->GetObjectPoints())
            static_cast<ObjectPoint*>(p)->SetTagged(1);
        for (int i = 0; i < 3; ++i) {
            Photograph* photo = Photo(i);
            int w = 0, h = 0;
            photo->GetImageSize(w, h);
            const auto image = dir / ("p" + std::to_string(i) + ".bmp");
            apptest::WriteBmp(image, w, h, kShade);
            photo->SetFileName(image.c_str());
        }
        v.CommitChanges();
        return v;
    }
    VOrdCollect* Photographs() {
        return view->GetProject()->GetPhotoCollection()->GetPhotographs();
    }
    Photograph* Photo(int i) { return static_cast<Photograph*>(Photographs()->idAt(i)); }

    // The Visibility dialog's box, clicked as a person does.
    void SetBox(int box, bool on) {
        if (!view->GetVisibilityDialog()) Fire(ids::kCmdVisiblePhotoItems);
        ASSERT_TRUE(view->GetVisibilityDialog());
        t::DialogDriver(view->GetVisibilityDialog()).check(box, on);
        t::drain();
    }

    std::vector<MdiPhotoView*> Windows() {
        std::vector<MdiPhotoView*> out;
        for (VMdiView* child : view->Frame()->mdiChildren())
            if (auto* w = dynamic_cast<MdiPhotoView*>(child)) out.push_back(w);
        return out;
    }

    // Counts the marks of the window whose label area, right of and below
    // the symbol, holds a pixel other than the photograph's grey.
    static Labels Read(MdiPhotoView* window) {
        Labels out;
        MarkPhotoView* photoView = window->GetMarkPhotoView();
        DisplayList* list = photoView ? photoView->GetDisplayList() : nullptr;
        if (!list) return out;
        photoView->GetImagePane()->RepaintAll();
        t::drain();
        VPort port(photoView->GetImagePane());
        if (!port.open()) return out;
        int width = 0, height = 0;
        photoView->GetImagePane()->getClientSize(width, height);
        const VColor grey(kShade, kShade, kShade);
        for (DisplayPoint* item : list->PointItems()) {
            auto* mark = dynamic_cast<DisplayMarkedPoint*>(item);
            if (!mark || !item->GetShown()) continue;
            int x = 0, y = 0;
            mark->LabelOrigin(x, y);
            // The symbol reaches two pixels past the label's corner.
            if (x + 12 >= width || y + 8 >= height) continue;
            ++out.marks;
            bool seen = false;
            for (int dy = 4; dy <= 8 && !seen; ++dy)
                for (int dx = 4; dx <= 12 && !seen; ++dx)
                    seen = !(port.pixel(x + dx, y + dy) == grey);
            if (seen) ++out.labelled;
        }
        port.close();
        return out;
    }

    // Every open photograph window shows its labels (or none of them).
    void ExpectEveryWindow(bool labelled, const char* when) {
        SCOPED_TRACE(when);
        std::vector<MdiPhotoView*> windows = Windows();
        ASSERT_EQ(windows.size(), 3u);
        for (MdiPhotoView* w : windows) {
            SCOPED_TRACE(w->getTitle());
            const Labels got = Read(w);
            ASSERT_GT(got.marks, 3);
            // A few labels may cross a neighbour's symbol.
            if (labelled)
                EXPECT_EQ(got.labelled, got.marks);
            else
                EXPECT_LE(got.labelled, got.marks / 4);
        }
    }

    void Process() {
        // The moved image files are unsaved: Process asks, and goes on unsaved.
        Boxes().answerString(341, win32::IDNO);
        User().onDialog("AuditSummary", [](t::DialogDriver& d) { d.press(103); });
        User().onDialog("ProcessOptions", [](t::DialogDriver& d) { d.press(11); });
        Fire(ids::kCmdProcess);
        t::drain();
        ASSERT_EQ(User().pendingHandlers(), 0);
        ASSERT_EQ(view->GetProject()->IsProcessed(), 1);
    }
};

TEST_F(PointLabels, IdsAndTagsReachEveryWindowOpenedRebuiltOrReopened) {
    XqView& v = Open();
    // The dialog is opened over a photograph window, which then closes:
    // the switch comes while no window is open.
    v.OpenPhotoWindow(Photo(0));
    t::drain();
    Fire(ids::kCmdVisiblePhotoItems);
    Windows().front()->requestClose();
    t::drain();
    ASSERT_TRUE(Windows().empty());
    SetBox(kPointIdsBox, true);
    v.OpenPhotoWindow(Photo(0));
    v.OpenPhotoWindow(Photo(1));
    t::drain();
    ASSERT_EQ(Windows().size(), 2u);
    for (MdiPhotoView* w : Windows()) EXPECT_EQ(Read(w).labelled, Read(w).marks);

    // A window opened after the switch follows it too.
    v.OpenPhotoWindow(Photo(2));
    t::drain();
    ExpectEveryWindow(true, "ids on, a third window opened");

    // Off and on again with the windows open.
    SetBox(kPointIdsBox, false);
    ExpectEveryWindow(false, "ids off");
    SetBox(kTagsBox, true);
    ExpectEveryWindow(true, "tags on: every point is tagged");
    SetBox(kTagsBox, false);
    SetBox(kPointIdsBox, true);
    ExpectEveryWindow(true, "ids on again");

    Process();
    ExpectEveryWindow(true, "after Process");
    Process();
    ExpectEveryWindow(true, "after a second Process");

    // Saved, closed and opened again: the windows opened on it follow.
    const std::string file = (dir / "labels.zvr").string();
    fileAnswers.push_back(file);
    Fire(ids::kCmdSaveProjectAs);
    ASSERT_TRUE(apptest::fs::exists(file));
    v.CloseProject();
    ASSERT_EQ(v.OpenStartupArgument(file.c_str()), 1);
    for (int i = 0; i < 3; ++i) v.OpenPhotoWindow(Photo(i));
    t::drain();
    ExpectEveryWindow(true, "the project reopened");
    SetBox(kPointIdsBox, false);
    ExpectEveryWindow(false, "ids off on the reopened project");
}

}  // namespace
