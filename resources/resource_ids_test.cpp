// Runs the id collector on small scripts, as the build runs it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// Gives each test an empty root folder for its scripts, the header and the tool's messages.
class ResourceIds : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folders.
        root = fs::temp_directory_path() / ("resource_ids_test_" + std::to_string(getpid()));
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(root / name, std::ios::binary) << text;
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The tool's exit status over the named scripts; its messages in errors.
    int Run(std::initializer_list<const char*> scripts) {
        std::string command = std::string(VANTREL_RESOURCE_IDS_TOOL) + " " +
                              (root / "ids.h").string() + " " + root.string();
        for (const char* s : scripts) command += " " + (root / s).string();
        // The shell sends the tool's messages to a file, which is read back once it ends. The
        // status is what std::system returns, so tests only compare it with 0.
        command += " 2>" + (root / "errors").string();
        int status = std::system(command.c_str());
        errors = Read(root / "errors");
        return status;
    }

    fs::path root;
    std::string errors;
};

}  // namespace

TEST_F(ResourceIds, NamedIdsBecomeConstantsByScriptAndTheHeaderIsKeptWhenUnchanged) {
    Write("common.rc", "#define kNo 450\n");
    // kYes stands before kOk here, but the header must list them by number: 11, 450, 451.
    Write("a.rc",
          "// strings\n#include \"common.rc\"\n#define kYes 451\n#define kOk 11\n"
          "STRINGTABLE\nBEGIN\n    kNo  \"no\"\n    kYes \"yes\"\nEND\n");
    // kNo has the same value as in common.rc, so the repetition is no error. It stays under a.rc,
    // the script in which it was first met, even though an included file defines it.
    Write("b.rc", "#define kNo 450\n#define kFirst   1  // a task\n");
    ASSERT_EQ(Run({"a.rc", "b.rc"}), 0) << errors;
    const std::string header = Read(root / "ids.h");
    EXPECT_NE(header.find("#pragma once"), std::string::npos);
    EXPECT_NE(header.find("// a.rc\n"
                          "inline constexpr int kOk = 11;\n"
                          "inline constexpr int kNo = 450;\n"
                          "inline constexpr int kYes = 451;\n"),
              std::string::npos)
        << header;
    EXPECT_NE(header.find("// b.rc\ninline constexpr int kFirst = 1;\n"), std::string::npos)
        << header;

    // Run again over the same scripts: the header is not written again.
    fs::last_write_time(root / "ids.h", fs::file_time_type::clock::now() - std::chrono::hours(1));
    // Read back rather than computed, as the file system may round the time it stores.
    const auto stamp = fs::last_write_time(root / "ids.h");
    ASSERT_EQ(Run({"a.rc", "b.rc"}), 0) << errors;
    EXPECT_EQ(fs::last_write_time(root / "ids.h"), stamp);
}

TEST_F(ResourceIds, ANameWithTwoValuesOrAMalformedScriptFailsWithItsPlace) {
    Write("a.rc", "#define kYes 451\n");
    Write("b.rc", "#define kYes 452\n");
    // kMissing has no definition, and it stands on the third line, hence the "bad.rc:3:" expected
    // below.
    Write("bad.rc", "STRINGTABLE\nBEGIN\n    kMissing \"text\"\nEND\n");
    EXPECT_NE(Run({"a.rc", "b.rc"}), 0);
    EXPECT_NE(errors.find("kYes is 451 in a.rc but 452 in b.rc"), std::string::npos) << errors;
    // The header is written only after every script has passed, so a failure leaves none, even
    // when the first script was good.
    EXPECT_FALSE(fs::exists(root / "ids.h"));
    EXPECT_NE(Run({"a.rc", "bad.rc"}), 0);
    EXPECT_NE(errors.find("bad.rc:3:"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(root / "ids.h"));
}
