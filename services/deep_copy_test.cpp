/*
 * Copies small object graphs through DeepCopy and checks both the copy and the temporary folder
 * afterwards. The fixture points TMPDIR at a folder of its own, so a file left behind by a copy
 * shows up there. CopyNode supplies the cycles and shared members, and its version field can be
 * set to make the read fail.
 */
#include "services/deep_copy.h"

#include "platform/mfc/c_file_exception.h"
#include "platform/testsupport/scoped_environment.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_string.h"
#include "platform/win32/lfile.h"
#include "services/check_version.h"
#include "services/version_exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern const VClass CopyNodeCls;

namespace {

// A node that refers to itself, a sibling and a shared name.
class CopyNode : public VObject {
    VANTREL_CLASS(CopyNode)
  public:
    // getFrom must read in exactly this order. When self is written, the node itself is still
    // being written, so the archive has to refer back to it instead of writing it again.
    void putTo(VArchiver& a) override {
        a.putDouble(version);
        a.putObject(name);
        a.putObject(self);
        a.putObject(other);
        a.putObject(&list);
    }
    void getFrom(VArchiver& a) override {
        CheckStoredVersion(a, &CopyNodeCls, 1.0, 1.0);
        name = static_cast<VString*>(a.getObject());
        self = static_cast<CopyNode*>(a.getObject());
        other = static_cast<CopyNode*>(a.getObject());
        // The list is a member, not a pointer, so it is filled in place.
        a.getObject(&list);
    }
    using VObject::getFrom;
    // Written as the stored version; any value but 1.0 makes getFrom throw.
    double version = 1.0;
    VString* name = nullptr;
    CopyNode* self = nullptr;
    CopyNode* other = nullptr;
    VOrdCollect list;
};

}  // namespace

VANTREL_DEFINE_CLASS(CopyNode, VObject)

namespace {

class DeepCopyTest : public ::testing::Test {
  protected:
    bool TempDirEmpty() const { return std::filesystem::is_empty(dir_); }

    testsupport::TempFolder folder_{"deepcopy"};
    std::filesystem::path dir_ = folder_.path();
    // Declared after folder_ and dir_ because members are built in order: the path must exist
    // first, and TMPDIR is restored before the folder goes.
    testsupport::ScopedEnvironment tmp_{"TMPDIR", dir_.string()};
};

TEST_F(DeepCopyTest, CopiesCyclesAndSharingAndLeavesNoFile) {
    VString shared("shared");
    CopyNode a, b;
    a.name = b.name = &shared;
    a.self = &a;
    a.other = &b;
    b.self = &b;
    b.other = &a;
    a.list.add(&shared);
    a.list.add(&b);

    DeepCopy copier;
    auto* copy = static_cast<CopyNode*>(copier.Copy(&a));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(TempDirEmpty());
    EXPECT_NE(copy, &a);
    EXPECT_EQ(copy->self, copy);
    CopyNode* cb = copy->other;
    ASSERT_TRUE(cb);
    EXPECT_NE(cb, &b);
    EXPECT_EQ(cb->other, copy);
    EXPECT_EQ(cb->self, cb);
    // Both nodes named one string, so the copies must share one too, not hold equal twins.
    EXPECT_EQ(copy->name, cb->name);
    EXPECT_EQ(copy->list.idAt(0), copy->name);
    EXPECT_EQ(copy->list.idAt(1), cb);
    EXPECT_EQ(*copy->name, "shared");
    // Deleted once, since both copies and the list point to the same string.
    delete copy->name;
    delete cb;
    delete copy;
}

TEST_F(DeepCopyTest, FailedWriteThrowsDiskFullAndRemovesTheFile) {
    VString s("x");
    DeepCopy copier;
    win32::failNextWrites(1);
    try {
        copier.Copy(&s);
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.cause(), CFileException::diskFull);
        EXPECT_EQ(e.osError(), -1);
    }
    // The setting outlives the copy, so it is reset for later tests.
    win32::failNextWrites(0);
    EXPECT_TRUE(TempDirEmpty());
}

TEST_F(DeepCopyTest, VersionErrorWhileReadingRemovesTheFile) {
    CopyNode a;
    a.version = 7.0;  // no reader accepts it
    DeepCopy copier;
    EXPECT_THROW(copier.Copy(&a), VersionException);
    EXPECT_TRUE(TempDirEmpty());
}

TEST_F(DeepCopyTest, TemporaryPathLongerThan260GivesNull) {
    // Each pass adds a separator and 40 characters, which keeps every single folder name short
    // while the whole path passes 260.
    std::filesystem::path deep = dir_;
    while (deep.string().size() <= 260) deep /= std::string(40, 'd');
    std::filesystem::create_directories(deep);
    testsupport::ScopedEnvironment deepTmp("TMPDIR", deep.string());
    VString s("x");
    DeepCopy copier;
    EXPECT_EQ(copier.Copy(&s), nullptr);
}

}  // namespace
