#include "app/app_main.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/app_test_support.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_timer.h"

namespace {

using apptest::AppTest;

// The whole start-up and shut-down around the real event loop: the loop
// ends, everything is torn down and a normal end answers 0.
TEST_F(AppTest, NormalRunOpensTheArgumentAndEndsWithZero) {
    std::string project = SaveProjectFile("start.zvr");
    // The program's own settings store reads the file the environment names.
    setenv("VANTREL_INI", (dir / "vtrl3.ini").c_str(), 1);
    VTimer quit;
    quit.setCallback([] { VNotifier::instance()->quit(0); });
    ASSERT_TRUE(quit.start(200, false));
    std::string program = "vantrel";
    char* argv[] = {program.data(), project.data(), nullptr};
    EXPECT_EQ(AppMain(2, argv), 0);
    // The project was opened: it heads the recent list.
    EXPECT_EQ(settings->GetString("Project1", "", "RecentProjects").str(), project);
    for (const auto& box : Boxes().shown()) ADD_FAILURE() << box.request.text;
    unsetenv("VANTREL_INI");
}

}  // namespace
