// Open a 3D Viewer from the menus, as a person uses it on a project whose
// photographs have moved.
#include <gtest/gtest.h>

#include <string>

#include "app/app_test_support.h"
#include "app/xq_view.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/gui/v_mdi_view.h"
#include "viewer3d/mdi_project_view.h"
#include "viewer3d/project_viewer.h"
#include "resources/resource_ids.h"

namespace t = vantrel::testing;

namespace {

class ThreeDViewerCommandTest : public apptest::AppTest {};

MdiProjectView* FindViewer(XqView& v) {
    for (VMdiView* child : v.Frame()->mdiChildren())
        if (auto* window = dynamic_cast<MdiProjectView*>(child)) return window;
    return nullptr;
}

// The photographs' files are gone: opening a viewer asks for each of them
// as Open All Photos does, then the viewer opens with the options the
// user gave, confirmed or cancelled.
TEST_F(ThreeDViewerCommandTest, MissingPhotographsAreAskedForAsOpenAllPhotosDoes) {
    for (int button : {301, 302}) {
        SCOPED_TRACE(button);
        std::string project = SaveProjectFile("moved.zvr", 3);
        XqView& v = Make();
        ASSERT_EQ(v.OpenStartupArgument(project.c_str()), 1);
        fileRequests.clear();
        for (int i = 0; i < 3; ++i) fileAnswers.push_back("");
        Fire(ids::kCmdOpenAllPhotos);
        const std::size_t asked = fileRequests.size();
        EXPECT_EQ(asked, 3u);
        fileRequests.clear();
        for (int i = 0; i < 3; ++i) fileAnswers.push_back("");
        User().onDialog("PROJECTVIEWEROPTIONS", [button](t::DialogDriver& d) {
            d.check(121, true);  // Camera Stations
            d.press(button);
        });
        Fire(ids::kCmdOpen3DViewer);
        t::drain();
        EXPECT_EQ(fileRequests.size(), asked);
        EXPECT_EQ(User().pendingHandlers(), 0);
        EXPECT_EQ(BoxCount(620), 0);
        MdiProjectView* window = FindViewer(v);
        ASSERT_TRUE(window);
        ASSERT_TRUE(window->HasContent());
        EXPECT_EQ(window->GetViewer()->Maker().showStations, button == 301 ? 1 : 0);
        EXPECT_EQ(window->getTitle(), "3D Viewer");
        ProjectViewer::RememberedOptions() = ProjectViewer::Options();
        ResetUser();
    }
}

}  // namespace
