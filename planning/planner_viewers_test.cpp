// The layout and shape viewers: model viewers with records of their own.
#include <gtest/gtest.h>

#include <memory>

#include "planning/layout_viewer.h"
#include "planning/shape_viewer.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_window.h"
#include "platform/views/v_class.h"

// Making the viewer through its class record checks that construct() yields the derived type: isA
// accepts the base record, while getIsA()->name() gives the exact class.
TEST(PlannerViewers, LayoutViewerIsMadeByItsClassRecordAsAModelViewer) {
    std::unique_ptr<VObject> made(LayoutViewerCls.construct());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA(&ModelViewerCls));
    EXPECT_STREQ(made->getIsA()->name(), "LayoutViewer");
}

TEST(PlannerViewers, ShapeViewerShowsTheEmptySceneInItsFrame) {
    VWindow host(VFrame(0, 0, 320, 240), nullptr);
    host.show();
    VFrame frame(0, 0, 320, 240);
    // Made with new and not deleted here, since a window owns its children and the host is its
    // parent.
    auto* viewer = new ShapeViewer(&frame, &host);
    EXPECT_TRUE(viewer->isA(&ModelViewerCls));
    vantrel::testing::drain();
    vantrel::testing::saveWindowPng(&host, "shape_viewer");
}
