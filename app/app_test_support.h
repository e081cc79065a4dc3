#pragma once

// Test support for the application frame: a scratch folder with its own
// settings file, the scripted user, scripted file dialogs, a main view
// built as the program builds it and its commands fired from the menus,
// and a new project made through the dialogs as a person makes it.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "app/ui_manager.h"
#include "app/vantl_ui.h"
#include "app/xq_view.h"
#include "features/object_point.h"
#include "model/camera.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
#include "model/project.h"
#include "numerics/point_3d_random.h"
#include "services/changable_collection.h"
#include "platform/testing/scripted_file_answers.h"
#include "platform/testing/scripted_user.h"
#include "platform/testsupport/scoped_install.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/v_file_dialog.h"
#include "platform/views/gui/v_menu_item.h"
#include "services/preferences.h"
#include "windows/highlight_button.h"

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
    }
    void TearDown() override {
        view.reset();
        user.reset();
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

    // A project whose points 1..n have coordinates (i, 2i, 1).
    static Project* ProjectWithPoints(int n) {
        Project* project = NewProjectWithCamera();
        for (int i = 0; i < n; ++i) {
            auto* point =
                new ObjectPoint(project->GetObjectPoints(), project->NextPointId(), nullptr);
            project->GetObjectPoints()->add(point);
            point->SetApproximation(
                Point3DRandom(RandomVariable(i), RandomVariable(2.0 * i), RandomVariable(1)));
            point->SetProcessed(1);
        }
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

    bool Enabled(int command) {
        return view->GetUIManager()->GetUIManager()->IsItemEnabled(command);
    }
    // The command from the menus, where only an enabled one can be chosen.
    void Fire(int command) {
        ASSERT_TRUE(Enabled(command)) << command;
        view->GetUIManager()->GetUIManager()->FindItem(command)->fire();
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
    vantrel::testing::ScriptedFileAnswers files;
    // Paths the next file dialogs choose; an empty one cancels.
    std::deque<std::string>& fileAnswers = files.answers;
    std::vector<VFileDialogRequest>& fileRequests = files.requests;
    std::unique_ptr<XqView> view;
};

// Every window under the window, depth first.
inline void Descendants(VWindow* w, std::vector<VWindow*>& out) {
    for (VWindow* c : w->children()) {
        out.push_back(c);
        Descendants(c, out);
    }
}

// The Cameras dialog as a person adds a camera: New..., the second type
// under that name, Close.
inline void ScriptNewCamera(vantrel::testing::ScriptedUser& user, const std::string& name) {
    user.onDialog("CAMERAS", [](vantrel::testing::DialogDriver& d) {
        d.press(103);  // New...
        d.press(106);  // Close
    });
    user.onDialog("NEWCAMERAINFO", [name](vantrel::testing::DialogDriver& d) {
        d.selectComboEntry(102, 1);
        d.setText(101, name);
        d.press(11);
    });
}

// New Project as a person fills it: the description, metres, a new camera,
// then the short-cut to the Photo Import, whose Change directory... takes
// the next file answer (a photograph in the folder of the images); the
// first `photographs` tiles are chosen on the left one after the other and
// moved across.
inline void ScriptNewProject(vantrel::testing::ScriptedUser& user, const std::string& description,
                             const std::string& camera, int photographs) {
    namespace t = vantrel::testing;
    user.onDialog("NEWPROJECT", [description](t::DialogDriver& d) {
        d.setText(113, description);
        d.selectComboEntry(112, 1);  // metres
        d.press(105);                // Cameras...
        d.press(107);                // short-cut to the Photo Import
    });
    ScriptNewCamera(user, camera);
    user.onDialog("CHOOSEPHOTOS", [photographs](t::DialogDriver& d) {
        d.press(102);  // Change directory...
        for (int moved = 0; moved < photographs; ++moved) {
            std::vector<VWindow*> all;
            Descendants(d.dialog(), all);
            int dx = 0, dy = 0, dw = 0, dh = 0;
            d.dialog()->getClientSize(dw, dh);
            d.dialog()->mapToScreen(dx, dy);
            for (VWindow* w : all) {
                if (!w->isA(&HighlightButtonCls) || w->isHidden()) continue;
                int x = 0, y = 0;
                w->mapToScreen(x, y);
                if (x - dx < dw / 2) {
                    t::click(w, 3, 3);
                    break;
                }
            }
            d.press(100);  // >>
        }
        d.press(103);  // OK
    });
}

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
