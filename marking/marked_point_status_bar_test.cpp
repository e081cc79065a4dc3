/*
 * Checks the finished status text for a point marked on three photographs, one of them out of use.
 * The marks are set up through a project, a point manager and a change agent, and the text is
 * compared as a whole, so ids, rounding, residuals and both photograph counts are covered
 * together.
 */
#include "marking/marked_point_status_bar.h"

#include <gtest/gtest.h>

#include <string>

#include "features/marked_point.h"
#include "marking/point_manager.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "platform/win32/message_box.h"
#include "services/change_agent.h"

namespace {

TEST(MarkedPointStatusBar, PhotographsOutOfUseAreCountedApart) {
    win32::ScopedScriptedMessageBox boxes;
    ChangeAgent agent;
    Project project;
    project.SetChangeAgent(&agent);
    PointManager manager;
    manager.SetChangeAgent(&agent);
    manager.SetProject(&project);
    // The point assigned to the first mark takes the following id, the 12 in the expected text.
    project.SetLastPointId(11);
    MarkedPoint* first = nullptr;
    for (int i = 0; i < 3; ++i) {
        auto* photo = new Photograph();
        project.GetPhotoCollection()->AddPhotograph(photo);
        auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(10.25 + i), RandomVariable(20.0)),
                                     &agent, MarkedPoint::NormalMark);
        if (first) {
            // Later marks join the first mark's point, which gives one point on three photographs.
            mark->SetObjectPoint(first->GetObjectPoint());
        } else {
            manager.AssignObjectPoint(mark);
            first = mark;
        }
        photo->AddMarkedPoint(mark);
        if (i == 2) photo->SetUse(Photograph::kNotUsed);
    }
    MarkedPointStatusBar bar(first, &project);
    bar.RebuildTexts();
    // No approximation: no residual; one photograph out of use.
    char expected[300];
    // The tightness passes through float as it does in RebuildTexts, so both sides round from the
    // same value.
    std::snprintf(expected, sizeof expected,
                  "Point 12   Loc.: 10.2,20.0 pix.   Photo-Residual: 0.00,0.00 pix.   "
                  "3D-Tightness: %.2f%%.   Appears on 2 photos and 1 unused photos",
                  double(float(project.AuditPercent(first->GetObjectPoint()))));
    EXPECT_EQ(std::string(bar.GetText().gs()), expected);
    agent.Commit();
}

}  // namespace
