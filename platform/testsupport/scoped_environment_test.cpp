/*
 * Tests that three scope guards put back what they changed: an environment variable, a value
 * behind a setter, and the process's file-size limit. Each test leaves an inner block so that the
 * destructor runs, then looks at the state outside it.
 */
#include "platform/testsupport/scoped_environment.h"

#include "platform/testsupport/scoped_file_size_limit.h"
#include "platform/testsupport/scoped_install.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/testsupport/test_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const char* value(const char* name) {
    return std::getenv(name);
}

TEST(ScopedEnvironment, PutsBackASetAndAnUnsetVariable) {
    ::setenv("VANTREL_SCOPED_TEST", "before", 1);
    {
        testsupport::ScopedEnvironment inner("VANTREL_SCOPED_TEST", "during");
        EXPECT_STREQ(value("VANTREL_SCOPED_TEST"), "during");
        // This second guard saves "during" and is destroyed first, so inner has the last word and
        // restores "before".
        testsupport::ScopedEnvironment gone("VANTREL_SCOPED_TEST");
        EXPECT_EQ(value("VANTREL_SCOPED_TEST"), nullptr);
    }
    EXPECT_STREQ(value("VANTREL_SCOPED_TEST"), "before");
    ::unsetenv("VANTREL_SCOPED_TEST");
    { testsupport::ScopedEnvironment set("VANTREL_SCOPED_TEST", "x"); }
    EXPECT_EQ(value("VANTREL_SCOPED_TEST"), nullptr);
}

int installed = 0;
// Answers the value it replaced, as ScopedInstall needs in order to hand it back later.
int install(int next) {
    const int previous = installed;
    installed = next;
    return previous;
}

TEST(ScopedInstall, PutsBackWhatItReplaced) {
    installed = 1;
    {
        testsupport::ScopedInstall<int> scoped(install, 2);
        EXPECT_EQ(installed, 2);
    }
    EXPECT_EQ(installed, 1);
}

TEST(ScopedFileSizeLimit, AWritePastTheLimitFailsUntilTheScopeEnds) {
    std::string path;
    {
        testsupport::TempFolder folder;
        path = folder.file("big");
        {
            testsupport::ScopedFileSizeLimit limit(100);
            EXPECT_FALSE(testsupport::writeFile(path, std::string(1000, 'x')));
        }
        // The same write now succeeds, which shows that the limit caused the failure above.
        EXPECT_TRUE(testsupport::writeFile(path, std::string(1000, 'x')));
    }
    // The folder's destructor has removed the file too.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
