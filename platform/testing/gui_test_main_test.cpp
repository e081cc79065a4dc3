// The GUI test main's private runtime folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
std::string runtimeFolder() {
    const char* d = std::getenv("XDG_RUNTIME_DIR");
    return d ? d : "";
}
}  // namespace

// A death test's child runs the test program again and dies without
// cleaning up: it must use its parent's folder, not leave one of its own.
TEST(GuiTestMain, DeathTestChildrenShareTheParentsRuntimeFolder) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this body again; only the parent checks the output.
    const std::string parent = runtimeFolder();
    ASSERT_NE(parent.find("vantrel-runtime-"), std::string::npos);
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "folder=%s;", runtimeFolder().c_str());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "folder=" + parent + ";");
}
