// The main view holds every kind of child window: photograph windows, 3D
// viewers and table viewers, opened, activated and closed from the menus as
// a person does, with the menus, the ribbon and the Window menu after each
// step.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "marking/point_manager.h"
#include "app/command_table.h"
#include "app/ui_manager.h"
#include "app/vantl_ui.h"
#include "features/object_point.h"
#include "features/marked_point.h"
#include "marking/image_graphic_view.h"
#include "marking/mark_photo_view.h"
#include "marking/mdi_photo_view.h"
#include "marking/photo_view.h"
#include "model/camera.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "app/control_points.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_key_table.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/gui/v_menu_item.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_popup_menu.h"
#include "platform/win32/message_box.h"
#include "resources/resource_ids.h"
#include "services/changable_collection.h"
#include "table/edit_table.h"
#include "viewer3d/mdi_project_view.h"
#include "viewer3d/project_viewer.h"
#include "windows/button_ribbon.h"
#include "windows/resource_button.h"
#include "windows/ui_mode.h"

namespace t = vantrel::testing;

namespace {

// The commands whose state tells one kind of active child from another.
const std::vector<int> kWatched = {
    ids::kCmdSelectAll, ids::kCmdSelectItems,  ids::kCmdDelete,    ids::kCmdTile,
    ids::kCmdZoomToFit, ids::kCmdZoomIn,       ids::kCmdZoomOut,   ids::kCmdZoomToArea,
    ids::kCmdPan,       ids::kCmdMarkPoints,   ids::kCmdMarkLines, ids::kCmdReferenceMode,
    ids::kCmdMeasure,   ids::kCmdOpen3DViewer, ids::kCmdProcess,   ids::kCmdImageEnhance};

// What each kind of active child leaves enabled of the watched commands.
const std::set<int> kPhotoWindowOn = {
    ids::kCmdSelectAll,    ids::kCmdSelectItems, ids::kCmdTile,          ids::kCmdZoomToFit,
    ids::kCmdZoomIn,       ids::kCmdZoomOut,     ids::kCmdZoomToArea,    ids::kCmdPan,
    ids::kCmdMarkPoints,   ids::kCmdMarkLines,   ids::kCmdReferenceMode, ids::kCmdMeasure,
    ids::kCmdOpen3DViewer, ids::kCmdProcess,     ids::kCmdImageEnhance};
const std::set<int> kViewerOn = {ids::kCmdSelectItems, ids::kCmdTile, ids::kCmdOpen3DViewer,
                                 ids::kCmdProcess};
const std::set<int> kTableOn = {ids::kCmdSelectAll, ids::kCmdSelectItems, ids::kCmdTile,
                                ids::kCmdOpen3DViewer, ids::kCmdProcess};
const std::set<int> kNoChildOn = {ids::kCmdOpen3DViewer, ids::kCmdProcess, ids::kCmdMeasure};

class ChildWindows : public apptest::AppTest {
  protected:
    // A project of one photograph with its camera and three points with
    // coordinates, shown in a main window of a usable size.
    XqView& OpenProject() {
        XqView& v = Make();
        v.Frame()->resize(1000, 700);
        v.Frame()->show();
        Project* project = ProjectWithPoints(3);
        const auto image = dir / "p0.bmp";
        apptest::WriteBmp(image, 160, 120, 90);
        auto* photo = new Photograph(image.c_str());
        project->GetPhotoCollection()->AddPhotograph(photo);
        photo->SetCamera(static_cast<Camera*>(project->GetCameras()->idAt(0)), 0);
        v.SetProject(project);
        v.CommitChanges();
        return v;
    }
    // Open a 3D Viewer, its options confirmed as they are.
    void OpenViewer() {
        User().onDialog("PROJECTVIEWEROPTIONS", [](t::DialogDriver& d) { d.press(301); });
        Fire(ids::kCmdOpen3DViewer);
        t::drain();
    }

    std::set<int> EnabledOfWatched() {
        std::set<int> on;
        for (int command : kWatched)
            if (Enabled(command)) on.insert(command);
        return on;
    }
    // The Window menu's Open Windows list, and whether its items are usable.
    std::vector<std::string> OpenWindows(bool* usable = nullptr) {
        std::vector<std::string> titles;
        VPopupMenu* list = view->GetUIManager()->GetUIManager()->DynamicMenu(6);
        for (int i = 0; list && i < list->itemCount(); ++i) {
            titles.push_back(list->itemAt(i)->text());
            if (usable) *usable = list->itemAt(i)->isEnabled();
        }
        return titles;
    }
    template <class W>
    W* Find() {
        for (VMdiView* child : view->Frame()->mdiChildren())
            if (auto* w = dynamic_cast<W*>(child)) return w;
        return nullptr;
    }
    // Chooses the window of that title from Window > Open Windows.
    void ChooseWindow(const std::string& title) {
        VPopupMenu* list = view->GetUIManager()->GetUIManager()->DynamicMenu(6);
        ASSERT_TRUE(list);
        for (int i = 0; i < list->itemCount(); ++i)
            if (list->itemAt(i)->text().find(title) != std::string::npos) {
                list->itemAt(i)->fire();
                t::drain();
                return;
            }
        ADD_FAILURE() << "no window " << title;
    }
    // The child's close box.
    void CloseChild(VMdiView* child) {
        child->requestClose();
        t::drain();
    }
};

// Each step, then the active child's kind in the menus and the Window menu.
TEST_F(ChildWindows, EachKindOfChildSetsTheMenusWhenOpenedActivatedAndClosed) {
    XqView& v = OpenProject();
    struct Step {
        const char* what;
        std::set<int> on;
        std::vector<std::string> windows;
    };
    auto check = [&](const Step& s) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(EnabledOfWatched(), s.on);
        EXPECT_EQ(OpenWindows(), s.windows);
        EXPECT_TRUE(view->GetUIManager()->GetUIManager()->IsItemChecked(ids::kCmdAutoActivate));
    };
    Fire(ids::kCmdOpenAllPhotos);
    t::drain();
    ASSERT_TRUE(Find<MdiPhotoView>());
    const std::string photoTitle = Find<MdiPhotoView>()->getTitle();
    check({"a photograph window opens", kPhotoWindowOn, {"&1 " + photoTitle}});

    OpenViewer();
    ASSERT_TRUE(Find<MdiProjectView>());
    EXPECT_EQ(v.ActiveMdiChild(), Find<MdiProjectView>());
    check({"a 3D viewer opens", kViewerOn, {"&1 " + photoTitle, "&2 3D Viewer"}});

    Fire(ids::kCmdOpenTableViewer);
    t::drain();
    ASSERT_TRUE(Find<EditTable>());
    const std::vector<std::string> three = {"&1 " + photoTitle, "&2 3D Viewer", "&3 Table Viewer"};
    check({"a table viewer opens", kTableOn, three});

    ChooseWindow(photoTitle);
    EXPECT_EQ(v.ActiveMdiChild(), Find<MdiPhotoView>());
    check({"the photograph window is activated again", kPhotoWindowOn, three});

    ChooseWindow("3D Viewer");
    check({"the 3D viewer is activated again", kViewerOn, three});

    ChooseWindow(photoTitle);
    ChooseWindow("Table Viewer");
    check({"the table viewer is activated again", kTableOn, three});

    // The photograph window, active before the table, is active again once
    // the table goes: its menus with it, the Marking menu usable.
    CloseChild(Find<EditTable>());
    EXPECT_EQ(v.ActiveMdiChild(), Find<MdiPhotoView>());
    check({"the table viewer closes", kPhotoWindowOn, {"&1 " + photoTitle, "&2 3D Viewer"}});

    ChooseWindow("3D Viewer");
    CloseChild(Find<MdiProjectView>());
    EXPECT_EQ(v.ActiveMdiChild(), Find<MdiPhotoView>());
    check({"the 3D viewer closes", kPhotoWindowOn, {"&1 " + photoTitle}});

    CloseChild(Find<MdiPhotoView>());
    EXPECT_EQ(v.ActiveMdiChild(), nullptr);
    check({"the last child closes", kNoChildOn, {"-none-"}});
    bool usable = true;
    OpenWindows(&usable);
    EXPECT_FALSE(usable);
}

// A minimised window brought back, chosen from Window > Open Windows or by
// its restore button, comes back with its commands: the Marking menu and the
// ribbon's marking buttons usable again.
TEST_F(ChildWindows, AMinimisedWindowChosenFromTheListComesBackWithItsCommands) {
    XqView& v = OpenProject();
    Fire(ids::kCmdOpenAllPhotos);
    t::drain();
    auto* photo = Find<MdiPhotoView>();
    ASSERT_TRUE(photo);
    Fire(ids::kCmdIconizeAll);
    t::drain();
    ASSERT_TRUE(photo->isIconic());
    EXPECT_FALSE(Enabled(ids::kCmdMarkPoints));
    ChooseWindow(photo->getTitle());
    EXPECT_FALSE(photo->isIconic());
    EXPECT_EQ(v.ActiveMdiChild(), photo);
    EXPECT_EQ(EnabledOfWatched(), kPhotoWindowOn);
    EXPECT_EQ(v.GetPointManager()->GetActiveView(), photo);
    // The same through the restore button of the minimised window.
    photo->minimize();
    t::drain();
    EXPECT_FALSE(Enabled(ids::kCmdMarkPoints));
    photo->restore();
    t::drain();
    EXPECT_EQ(EnabledOfWatched(), kPhotoWindowOn);
}

// The last child of each kind closing leaves no child commands behind.
TEST_F(ChildWindows, TheLastChildOfEachKindLeavesNoChildCommands) {
    for (int command : {ids::kCmdOpen3DViewer, ids::kCmdOpenTableViewer}) {
        SCOPED_TRACE(command);
        XqView& v = OpenProject();
        if (command == ids::kCmdOpen3DViewer)
            OpenViewer();
        else
            Fire(command);
        t::drain();
        ASSERT_NE(v.ActiveMdiChild(), nullptr);
        CloseChild(v.ActiveMdiChild());
        EXPECT_EQ(EnabledOfWatched(), kNoChildOn);
        EXPECT_EQ(OpenWindows(), std::vector<std::string>{"-none-"});
        ResetUser();
    }
}

// A marking mode puts every 3D viewer into its second mouse mode; the viewer
// activated while such a mode is on takes the main view back to Select.
TEST_F(ChildWindows, AViewerFollowsTheModeAndActivatingItReturnsToSelect) {
    XqView& v = OpenProject();
    Fire(ids::kCmdOpenAllPhotos);
    t::drain();
    OpenViewer();
    auto* viewer = Find<MdiProjectView>();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->GetViewer()->MouseModeSet(), 0);
    ChooseWindow(Find<MdiPhotoView>()->getTitle());
    Fire(ids::kCmdMarkPoints);
    EXPECT_EQ(v.GetUiMode(), 3);
    EXPECT_EQ(viewer->GetViewer()->MouseModeSet(), 1);
    ChooseWindow("3D Viewer");
    EXPECT_EQ(v.GetUiMode(), 0);
    EXPECT_EQ(viewer->GetViewer()->MouseModeSet(), 0);
    // Opened while a mode is on, a viewer starts in Select.
    ChooseWindow(Find<MdiPhotoView>()->getTitle());
    Fire(ids::kCmdMarkLines);
    OpenViewer();
    EXPECT_EQ(v.GetUiMode(), 0);
}

// Each mode's ribbon button, clicked over a photograph window, enters the
// mode: the button stays pressed alone, the button runs the command whose
// help the mode shows, and the window takes the mode's photo view mode.
TEST_F(ChildWindows, EachModesRibbonButtonEntersItAndShowsItPressed) {
    XqView& v = OpenProject();
    Fire(ids::kCmdOpenAllPhotos);
    t::drain();
    auto* window = Find<MdiPhotoView>();
    ASSERT_TRUE(window);
    ButtonRibbon* ribbon = view->GetUIManager()->GetUIManager()->GetRibbon();
    for (const UiModeEntry& entry : kUiModes) {
        SCOPED_TRACE(Number(entry.mode));
        EXPECT_EQ(cmd::kRibbon[entry.ribbonButton].command, entry.help);
        ResourceButton* button = ribbon->ButtonAt(entry.ribbonButton);
        // The camera has no fiducials: Mark Fiducials stays grey.
        if (entry.mode == UiMode::MarkFiducials) {
            EXPECT_FALSE(button->IsEnabled());
            continue;
        }
        ASSERT_TRUE(button->IsEnabled());
        t::click(button, 5, 5);
        t::drain();
        EXPECT_EQ(v.GetUiMode(), Number(entry.mode));
        for (const UiModeEntry& other : kUiModes)
            EXPECT_EQ(ribbon->ButtonAt(other.ribbonButton)->IsPressed(),
                      other.mode == entry.mode ? 1 : 0)
                << Number(other.mode);
        // Reference hands the windows' modes to its manager.
        if (entry.mode != UiMode::Reference) {
            EXPECT_EQ(window->GetPhotoView()->GetMode(), entry.photoViewMode);
        }
        ResetUser();
    }
    // Back to Select from its button, and a number no mode has is no action.
    t::click(ribbon->ButtonAt(cmd::kButtonSelect), 5, 5);
    EXPECT_EQ(v.GetUiMode(), Number(UiMode::Select));
    EXPECT_EQ(PhotoView::ModeForUiMode(7, true), PhotoViewMode::None);
    EXPECT_EQ(cmd::ModeButton(7), -1);
}

// The mouse from the keyboard over a photograph: the arrows take the
// pointer along a pixel at a time and Enter clicks where it is, which in
// Mark Points makes a mark there.
TEST_F(ChildWindows, ArrowsMoveThePointerOverAPhotographAndEnterMarksWhereItIs) {
    XqView& v = OpenProject();
    Fire(ids::kCmdOpenAllPhotos);
    t::drain();
    auto* window = Find<MdiPhotoView>();
    ASSERT_TRUE(window);
    Fire(ids::kCmdMarkPoints);
    MarkPhotoView* photoView = window->GetMarkPhotoView();
    ASSERT_TRUE(photoView);
    VWindow* pane = photoView->GetImagePane();
    int x = 20, y = 15;
    pane->mapToScreen(x, y);
    VNotifier::instance()->setCursorPos(x, y);
    for (int i = 0; i < 3; ++i) t::typeKey(pane, kVkRight);
    t::typeKey(pane, kVkDown);
    t::drain();
    int px = 0, py = 0;
    VNotifier::instance()->getCursorPos(px, py);
    EXPECT_EQ(px, x + 3);
    EXPECT_EQ(py, y + 1);
    ASSERT_EQ(photoView->GetPhotograph()->GetMarkedPoints()->count(), 0);
    t::typeKey(pane, kVkReturn);
    t::drain();
    ASSERT_EQ(photoView->GetPhotograph()->GetMarkedPoints()->count(), 1);
    Point2DDouble expected(0, 0);
    photoView->GetImagePane()->ViewToPhoto(Point2DDouble(23, 16), expected);
    Point2DRandom at;
    static_cast<MarkedPoint*>(photoView->GetPhotograph()->GetMarkedPoints()->idAt(0))
        ->GetPosition(at);
    EXPECT_NEAR(at.x().getValue(), expected.x(), 1e-9);
    EXPECT_NEAR(at.y().getValue(), expected.y(), 1e-9);
    EXPECT_EQ(v.GetProject()->GetObjectPoints()->count(), 4);
}

// Another project opened while control points are being marked: the
// photograph windows close one after the other, and the control points
// are walked no more once the dialog has let the old shape go.
TEST_F(ChildWindows, OpeningAProjectWhileMarkingControlPointsClosesEverything) {
    XqView& v = OpenProject();
    const auto second = dir / "p1.bmp";
    apptest::WriteBmp(second, 160, 120, 140);
    auto* photo = new Photograph(second.c_str());
    v.GetProject()->GetPhotoCollection()->AddPhotograph(photo);
    photo->SetCamera(static_cast<Camera*>(v.GetProject()->GetCameras()->idAt(0)), 0);
    v.CommitChanges();
    Fire(ids::kCmdOpenAllPhotos);
    t::drain();
    Fire(ids::kCmdMarkControlPoints);
    ASSERT_EQ(v.GetUiMode(), Number(UiMode::MarkControlPoints));
    ASSERT_TRUE(v.GetControlPointsDialog());

    const std::string other = SaveProjectFile("other.zvr", 0, "Another");
    Boxes().answerString(330, win32::IDNO);
    fileAnswers.push_back(other);
    Fire(ids::kCmdOpenProject);
    t::drain();
    ASSERT_TRUE(v.GetProject());
    EXPECT_EQ(v.GetProject()->GetDescription()->str(), "Another");
    EXPECT_TRUE(v.Frame()->mdiChildren().empty());
    EXPECT_EQ(v.GetUiMode(), Number(UiMode::Select));
    EXPECT_TRUE(v.GetControlPointsDialog()->isHidden());
}

}  // namespace
