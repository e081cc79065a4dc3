#include "platform/views/gui/vfiledlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/views/gui/vnotifier.h"

namespace fs = std::filesystem;

namespace {

// Cancels the windowed dialog as soon as it is up and reports the
// directory it was showing.
std::string directoryShownFor(const std::string& proposed) {
    QString seen;
    int tries = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (d && d->isVisible()) {
                seen = d->directory().absolutePath();
                d->reject();
                return;
            }
        }
        if (++tries > 200) poll.stop();  // never hang when no dialog came up
    });
    poll.start(10);
    VFileDialogRequest r;
    r.title = "Open";
    r.path = proposed;
    VFileDialogAnswer a = runFileDialog(r);
    EXPECT_FALSE(a.chosen);
    return seen.toStdString();
}

}  // namespace

TEST(VFileDialog, StartsInTheProposedDirectoryOrInTheDirectoryOfTheProposedFile) {
    VNotifier::instance();
    // One folder per run: both builds' tests may run at once.
    const fs::path root = fs::temp_directory_path() / ("vfiledlg_test_" + std::to_string(getpid()));
    const fs::path dir = root / "inner";
    fs::create_directories(dir);
    const std::string inner = fs::canonical(dir).string();
    struct Case {
        std::string proposed;
        std::string expected;
    } cases[] = {
        {inner + "/photo.tif", inner},
        {inner + "/", inner},
        {inner, inner},
    };
    for (const Case& c : cases) EXPECT_EQ(directoryShownFor(c.proposed), c.expected) << c.proposed;
    fs::remove_all(root);
}
