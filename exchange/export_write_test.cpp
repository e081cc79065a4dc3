/*
 * Checks ExportWrite with small callbacks that throw in place of a writer, and ExportReadsBack
 * with real files in a temporary folder. A scripted user collects the message boxes, so a case can
 * compare the number and the resource id of what was shown. The target path of the first test is
 * never opened; it only supplies the name for a message.
 */
#include "exchange/export_write.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "platform/mfc/c_file_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/testing/scripted_user.h"
#include "platform/testsupport/temp_folder.h"
#include "services/user_terminated_exception.h"

namespace t = vantrel::testing;

namespace {

// What each way a write can end tells the person.
TEST(ExportWrite, EachFailureOfTheWriteIsToldOnce) {
    const struct {
        const char* what;
        std::function<void()> write;
        int quitMessage;
        bool finished;
        int box;  // 0: none
    } cases[] = {
        {"finished", [] {}, 660, true, 0},
        {"quit, nothing to say", [] { throw UserTerminatedException(); }, 0, false, 0},
        {"quit, the export failed", [] { throw UserTerminatedException(); }, 660, false, 660},
        {"full disk", [] { AfxThrowFileException(CFileException::diskFull); }, 0, false, 405},
        {"any other fault", [] { throw CException(); }, 0, false, 373},
    };
    for (const auto& c : cases) {
        // A new user for each case starts with no boxes, so the count below belongs to this case
        // alone.
        t::ScriptedUser user;
        EXPECT_EQ(ExportWrite("/data/site.wrl", c.write, c.quitMessage), c.finished) << c.what;
        ASSERT_EQ(user.boxes().shown().size(), c.box ? 1u : 0u) << c.what;
        if (c.box) {
            EXPECT_EQ(user.boxes().last()->request.stringId, c.box) << c.what;
        }
    }
    t::ScriptedUser user;
    ExportWrite("/data/site.wrl", [] { throw CException(); });
    EXPECT_NE(user.boxes().last()->request.text.find("site.wrl"), std::string::npos);
    // The message names the file without its folder.
    EXPECT_EQ(user.boxes().last()->request.text.find("/data"), std::string::npos);
    // Low memory is the caller's to report.
    EXPECT_THROW(ExportWrite("/data/site.wrl", [] { AfxThrowMemoryException(); }),
                 CMemoryException);
    // Still the one box from the CException above: low memory passed through without adding
    // another.
    EXPECT_EQ(user.boxes().shown().size(), 1u);
}

TEST(ExportWrite, OnlyAFileWithContentsReadsBack) {
    testsupport::TempFolder folder("export-write-test");
    std::ofstream(folder.file("full.wrl")) << "#VRML V2.0 utf8\n";
    // Opening and closing the stream creates a file of 0 bytes.
    std::ofstream(folder.file("empty.wrl")).close();
    EXPECT_TRUE(ExportReadsBack(folder.file("full.wrl")));
    EXPECT_FALSE(ExportReadsBack(folder.file("empty.wrl")));
    EXPECT_FALSE(ExportReadsBack(folder.file("missing.wrl")));
}

}  // namespace
