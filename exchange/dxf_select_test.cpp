/*
 * Runs DxfSelect against a scripted file dialog and checks both directions: the request it sends
 * out and the answer it hands back. Answering swaps the dialog backend for the length of a scope
 * and records the latest request. The help test calls the recorded callback itself, since the
 * scripted backend just stores it.
 */
#include "exchange/dxf_select.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "model/project_test_support.h"
#include "platform/help/help_viewer.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_file_dialog.h"
#include "platform/views/gui/v_window.h"
#include "services/preferences.h"

namespace t = vantrel::testing;

namespace {

// The file dialog answers as the script says and keeps what it was asked.
class Answering {
  public:
    explicit Answering(VFileDialogAnswer answer) {
        // The lambda holds a pointer to this object, so the object must stay where it is while its
        // backend is installed; copying is deleted for that reason.
        previous_ = setFileDialogBackend(
            std::make_unique<ScriptedFileDialog>([this, answer](const VFileDialogRequest& r) {
                asked = r;
                return answer;
            }));
    }
    ~Answering() { setFileDialogBackend(std::move(previous_)); }
    Answering(const Answering&) = delete;
    Answering& operator=(const Answering&) = delete;
    VFileDialogRequest asked;

  private:
    std::unique_ptr<VFileDialogBackend> previous_;
};

TEST(DxfSelect, AsksForADxfFileAndGivesBackThePathAndTheMoveBox) {
    const struct {
        bool chosen;
        bool moved;
        const char* path;  // afterwards
    } cases[] = {
        {true, true, "/data/site.dxf"},
        {true, false, "/data/site.dxf"},
        // Cancelled: the proposal stays; the box is given as it was left.
        {false, true, "/data/old.dxf"},
        {false, false, "/data/old.dxf"},
    };
    for (const auto& c : cases) {
        VFileDialogAnswer answer;
        answer.chosen = c.chosen;
        // Filled in for the cancelled cases as well, which shows that the path is ignored unless
        // chosen is set.
        answer.path = "/data/site.dxf";
        answer.checkBoxState = c.moved;
        Answering dialog(answer);
        std::string path = "/data/old.dxf";
        DxfSelect select(nullptr, nullptr, path);
        EXPECT_EQ(select.Chosen(), c.chosen);
        EXPECT_EQ(select.MoveToOrigin(), c.moved ? 1 : 0);
        EXPECT_EQ(path, c.path);
        const VFileDialogRequest& r = dialog.asked;
        EXPECT_FALSE(r.save);
        EXPECT_EQ(r.title, "Choose DXF file");
        EXPECT_EQ(r.path, "/data/old.dxf");
        EXPECT_EQ(r.filter, "All Files (*.*)|*.*");
        EXPECT_EQ(r.checkBoxLabel, "Move DXF to origin");
        EXPECT_FALSE(r.checkBoxState);  // it starts unchecked
        EXPECT_EQ(r.defaultSuffix, "dxf");
        EXPECT_TRUE(r.help);
    }
    // The caller's filter is used as it stands.
    Answering dialog{VFileDialogAnswer{}};
    std::string path;
    DxfSelect select(nullptr, "DXF Files|*.dxf", path);
    EXPECT_EQ(dialog.asked.filter, "DXF Files|*.dxf");
}

TEST(DxfSelect, HelpOpensTheDxfImportTopic) {
    // A settings file of the test's own: a person's settings are not touched.
    project_test::Scratch scratch;
    const std::string help = scratch.Path("import.hlp");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // help callback needs it.
    std::ofstream(help) << "== DXF File Import Dialog\nChoosing a DXF file to import.\n";
    Preferences::Global().PutString("helpfile", help.c_str(), "General");
    VWindow main(VFrame(0, 0, 320, 200), nullptr);
    t::ScriptedUser user;
    Answering dialog{VFileDialogAnswer{}};
    std::string path;
    DxfSelect select(&main, nullptr, path);
    ASSERT_TRUE(dialog.asked.help);
    // The callback captured the parent pointer and nothing of DxfSelect, so it still works after
    // the constructor has returned, as long as the main window lives.
    dialog.asked.help();
    HelpViewer* viewer = HelpViewer::current();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->topicTitle(), "DXF File Import Dialog");
    // An empty list means the callback did not end in the low memory message.
    EXPECT_TRUE(user.boxes().shown().empty());
    HelpViewer::closeViewer();
}

}  // namespace
