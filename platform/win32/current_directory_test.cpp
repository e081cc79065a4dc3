/*
 * Walks the program's directory through a temporary tree and checks after each move, accepted or
 * refused, where it stands. The steps build on each other, since each relative name is resolved
 * from the directory set before it.
 */
#include "platform/win32/current_directory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

// The program's directory moves; the process's never does.
TEST(CurrentDirectory, MovesOnlyToExistingDirectoriesAndResolvesRelativeNames) {
    const fs::path cwd = fs::current_path();
    // The process id keeps test runs going on at the same time out of each other's tree.
    const fs::path root = fs::temp_directory_path() / ("curdir_test_" + std::to_string(getpid()));
    fs::create_directories(root / "inner");
    std::ofstream(root / "inner" / "file.zvr") << "x";
    const std::string before = win32::currentDirectory();

    // The added '/' checks that a trailing slash is dropped before storing.
    ASSERT_TRUE(win32::setCurrentDirectory(root.string() + "/"));
    EXPECT_EQ(win32::currentDirectory(), root.string());
    EXPECT_EQ(win32::pathInCurrentDirectory("a.zvr"), (root / "a.zvr").string());
    EXPECT_EQ(win32::pathInCurrentDirectory("/abs/a.zvr"), "/abs/a.zvr");
    EXPECT_EQ(win32::pathInCurrentDirectory(""), root.string());

    ASSERT_TRUE(win32::setCurrentDirectory("inner"));  // taken from the current one
    EXPECT_EQ(win32::currentDirectory(), (root / "inner").string());
    ASSERT_TRUE(win32::setCurrentDirectory(".."));
    EXPECT_EQ(win32::currentDirectory(), root.string());

    // An empty name, a missing directory and a plain file must each be refused and leave the
    // current directory as it was.
    for (const std::string& bad :
         {std::string(), (root / "missing").string(), (root / "inner" / "file.zvr").string()}) {
        EXPECT_FALSE(win32::setCurrentDirectory(bad)) << bad;
        EXPECT_EQ(win32::currentDirectory(), root.string()) << bad;
    }
    ASSERT_TRUE(win32::setCurrentDirectoryOf((root / "inner" / "file.zvr").string()));
    EXPECT_EQ(win32::currentDirectory(), (root / "inner").string());
    EXPECT_FALSE(win32::setCurrentDirectoryOf((root / "missing" / "file.zvr").string()));
    EXPECT_EQ(win32::currentDirectory(), (root / "inner").string());

    EXPECT_EQ(fs::current_path(), cwd);
    // The directory is static state shared with later tests, so it is put back before the tree is
    // deleted.
    win32::setCurrentDirectory(before);
    fs::remove_all(root);
}
