#pragma once

// Test support for the application frame: a scratch folder with its own
// settings file, the scripted user, scripted file dialogs and a main view
// built as the program builds it.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/main_frame.h"
#include "app/xq_view.h"
#include "model/camera.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
#include "model/project.h"
#include "platform/testing/scripted_user.h"
#include "platform/testsupport/scoped_install.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/gui/v_file_dialog.h"
#include "services/preferences.h"

namespace apptest {

namespace fs = std::filesystem;

class AppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.emplace("vantrel-app");
        dir = folder->path();
        settings = std::make_unique<Preferences>((dir / "vtrl3.ini").c_str());
        installedSettings.emplace(Preferences::Install, settings.get());
        settings->PutString("path", dir.c_str(), "General");
        user = std::make_unique<vantrel::testing::ScriptedUser>();
        files.emplace(setFileDialogBackend, std::make_unique<ScriptedFileDialog>(
                                                [this](const VFileDialogRequest& request) {
                                                    fileRequests.push_back(request);
                                                    VFileDialogAnswer answer;
                                                    if (!fileAnswers.empty()) {
                                                        answer.path = fileAnswers.front();
                                                        fileAnswers.pop_front();
                                                        answer.chosen = !answer.path.empty();
                                                        answer.filterIndex = 1;
                                                    }
                                                    return answer;
                                                }));
    }
    void TearDown() override {
        view.reset();
        user.reset();
        files.reset();
        installedSettings.reset();
        folder.reset();
    }

    template <class View = XqView>
    View& Make() {
        auto* v = new View();
        view.reset(v);
        v->SetupUI();
        return *v;
    }

    // A new project with one camera, as the Project Information dialog
    // leaves it (a project without cameras fails the file check).
    static Project* NewProjectWithCamera() {
        auto* project = new Project();
        project->AddProjectCamera(new Camera());
        return project;
    }

    // A saved project of that many photographs (their image files need not
    // exist); returns the path.
    std::string SaveProjectFile(const std::string& name, int photographs = 0,
                                const char* description = "") {
        XqView maker;
        Project* project = NewProjectWithCamera();
        project->SetDescription(description);
        maker.SetProject(project);
        for (int i = 1; i <= photographs; ++i) {
            std::string image = (dir / ("photo" + std::to_string(i) + ".jpg")).string();
            project->GetPhotoCollection()->AddPhotograph(new Photograph(image.c_str()));
        }
        std::string path = (dir / name).string();
        EXPECT_EQ(maker.SaveProject(path.c_str(), 1), 1) << path;
        return path;
    }

    vantrel::testing::ScriptedUser& User() { return *user; }
    // A new scripted user: no answers queued, no boxes seen.
    void ResetUser() {
        user.reset();
        user = std::make_unique<vantrel::testing::ScriptedUser>();
    }
    win32::ScriptedMessageBox& Boxes() { return user->boxes(); }
    // Boxes of the string, in order.
    int BoxCount(int stringId) { return Boxes().countString(stringId); }

    std::optional<testsupport::TempFolder> folder;
    fs::path dir;
    std::unique_ptr<Preferences> settings;
    std::optional<testsupport::ScopedInstall<Preferences*>> installedSettings;
    std::unique_ptr<vantrel::testing::ScriptedUser> user;
    std::optional<testsupport::ScopedInstall<std::unique_ptr<VFileDialogBackend>>> files;
    // Paths the next file dialogs choose; an empty one cancels.
    std::deque<std::string> fileAnswers;
    std::vector<VFileDialogRequest> fileRequests;
    std::unique_ptr<XqView> view;
};

// A small 24-bit BMP of one grey shade.
inline void WriteBmp(const fs::path& path, int w, int h, unsigned char shade) {
    const int row = (w * 3 + 3) / 4 * 4;
    const std::uint32_t size = 54 + row * h;
    std::string b = "BM";
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](std::uint16_t v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>(v >> 8);
    };
    u32(size);
    u32(0);
    u32(54);
    u32(40);
    u32(w);
    u32(h);
    u16(1);
    u16(24);
    u32(0);
    u32(row * h);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < row; ++x) b += static_cast<char>(x < w * 3 ? shade : 0);
    std::ofstream(path, std::ios::binary) << b;
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace apptest
