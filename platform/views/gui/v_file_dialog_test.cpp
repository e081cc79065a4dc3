#include "platform/views/gui/v_file_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFileIconProvider>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QTimer>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/views/gui/v_notifier.h"
#include "platform/win32/current_directory.h"

namespace fs = std::filesystem;

namespace {

// Runs the windowed dialog for the request and acts on it as soon as it is
// up, from the event loop.
VFileDialogAnswer runAndAct(const VFileDialogRequest& r,
                            const std::function<void(QFileDialog*)>& act) {
    int tries = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (d && d->isVisible()) {
                act(d);
                return;
            }
        }
        if (++tries > 200) poll.stop();  // never hang when no dialog came up
    });
    poll.start(10);
    return runFileDialog(r);
}

// Cancels the dialog and reports the directory it was showing.
std::string directoryShownFor(const std::string& proposed) {
    QString seen;
    VFileDialogRequest r;
    r.title = "Open";
    r.path = proposed;
    VFileDialogAnswer a = runAndAct(r, [&](QFileDialog* d) {
        seen = d->directory().absolutePath();
        d->reject();
    });
    EXPECT_FALSE(a.chosen);
    return seen.toStdString();
}

// Saves what the widget shows beside the other test output.
void saveShot(QWidget* w, const char* name) {
    const char* out = std::getenv("VANTREL_TEST_OUTPUT");
    QString dir = out && *out ? QString::fromLocal8Bit(out)
                              : QCoreApplication::applicationDirPath() + "/test-output";
    QDir().mkpath(dir);
    w->grab().save(dir + "/" + name + ".png", "PNG");
}

// Runs the windowed dialog for the request: picks the type list's entry,
// saves screenshots when named, and opens the file.
struct Driven {
    QStringList shown;
    bool fits = false;
    VFileDialogAnswer answer;
};
Driven drive(const VFileDialogRequest& r, int pick, const std::string& file,
             const std::string& shotName) {
    Driven out;
    out.answer = runAndAct(r, [&](QFileDialog* d) {
        out.shown = d->nameFilters();
        auto* types = d->findChild<QComboBox*>("fileTypeCombo");
        if (types)
            out.fits =
                types->width() > types->fontMetrics().horizontalAdvance(out.shown.value(0)) + 10;
        d->selectNameFilter(out.shown.value(pick));
        if (!shotName.empty()) {
            saveShot(d, (shotName + "_open").c_str());
            if (types) {
                types->showPopup();
                QApplication::processEvents();
                saveShot(types->view()->window(), (shotName + "_types").c_str());
                types->hidePopup();
            }
        }
        d->selectFile(QString::fromStdString(file));
        static_cast<QDialog*>(d)->accept();
    });
    return out;
}

}  // namespace

// A name without a directory, and no name, are taken from the program's
// current directory, which the dialog leaves as it was.
TEST(VFileDialog, StartsInTheProposedDirectoryOrInTheDirectoryOfTheProposedFile) {
    VNotifier::instance();
    // One folder per run: both builds' tests may run at once.
    const fs::path root = fs::temp_directory_path() / ("vfiledlg_test_" + std::to_string(getpid()));
    const fs::path dir = root / "inner";
    fs::create_directories(dir);
    const std::string inner = fs::canonical(dir).string();
    const std::string outer = fs::canonical(root).string();
    const std::string before = win32::currentDirectory();
    ASSERT_TRUE(win32::setCurrentDirectory(outer));
    struct Case {
        std::string proposed;
        std::string expected;
    } cases[] = {
        {inner + "/photo.tif", inner}, {inner + "/", inner},       {inner, inner}, {"", outer},
        {"photo.tif", outer},          {"inner/photo.tif", inner},
    };
    for (const Case& c : cases) EXPECT_EQ(directoryShownFor(c.proposed), c.expected) << c.proposed;
    EXPECT_EQ(win32::currentDirectory(), outer);
    win32::setCurrentDirectory(before);
    fs::remove_all(root);
}

// The list of file types reads as types, shows every entry whole, and the
// entry picked is reported as the entry of the filter it came from.
TEST(VFileDialog, TypeListNamesTypesSplitsLongListsAndMapsThePickBack) {
    VNotifier::instance();
    const fs::path dir = fs::temp_directory_path() / ("vfiledlg_types_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "a.png").string();
    std::ofstream(file) << "x";

    VFileDialogRequest r;
    r.title = "Open";
    r.path = file;
    r.filter = "Image Files|*.tif;*.tiff;*.png;*.jpg;*.jpeg|*.zvr|*.zvr|All Files (*.*)|*.*";
    r.typeName = [](const std::string& ext) -> std::string {
        if (ext == "tif" || ext == "tiff") return "TIFF images";
        if (ext == "jpg" || ext == "jpeg") return "JPEG images";
        if (ext == "zvr") return "Project files";
        return {};
    };
    struct Shown {
        std::string label;
        int entry;
    };
    std::vector<Shown> expected = {
        {"Image Files (*.tif *.tiff *.png *.jpg *.jpeg)", 1},
        {"*.png", 1},
        {"JPEG images (*.jpg *.jpeg)", 1},
        {"TIFF images (*.tif *.tiff)", 1},
        {"Project files (*.zvr)", 2},
        {"All Files (*.*)", 3},
    };
    std::vector<VFileTypeEntry> entries = fileTypeEntries(r);
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].label, expected[i].label);
        EXPECT_EQ(entries[i].filterEntry, expected[i].entry) << expected[i].label;
    }

    // In the dialog: the labels as listed, the longest whole, and a pick
    // of "JPEG images" answers entry 1, of "All Files" entry 3.
    for (int pick : {2, 5}) {
        Driven d = drive(r, pick, file, "");
        ASSERT_EQ(d.shown.size(), int(expected.size()));
        EXPECT_EQ(d.shown[pick].toStdString(), expected[pick].label);
        EXPECT_TRUE(d.fits) << "the longest type is shown whole";
        EXPECT_TRUE(d.answer.chosen);
        EXPECT_EQ(d.answer.filterIndex, expected[pick].entry);
    }

    // The program's whole list of image types fits too.
    r.filter =
        "Image Files|*.tif;*.tiff;*.bmp;*.pcx;*.tga;*.gif;*.jpg;*.jpeg;*.pct;*.pict;*.psd;"
        "*.pcd;*.png";
    r.typeName = [](const std::string& ext) -> std::string {
        std::string name = ext == "tiff"   ? "tif"
                           : ext == "jpeg" ? "jpg"
                           : ext == "pict" ? "pct"
                                           : ext;
        for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        return name + " images";
    };
    Driven images = drive(r, 1, file, "file_selector");
    EXPECT_EQ(images.shown.value(0).toStdString(),
              "Image Files (*.tif *.tiff *.bmp *.pcx *.tga *.gif *.jpg *.jpeg *.pct *.pict *.psd "
              "*.pcd *.png)");
    EXPECT_TRUE(images.fits);
    EXPECT_EQ(images.answer.filterIndex, 1);
    fs::remove_all(dir);
}

// A request with a describer shows a read-only description field that
// follows the highlighted file; the describer may leave it as it was.
TEST(VFileDialog, TheDescriptionFieldFollowsTheHighlightedFile) {
    VNotifier::instance();
    const fs::path dir = fs::temp_directory_path() / ("vfiledlg_desc_" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const char* n : {"pier.zvr", "notes.txt"}) std::ofstream(dir / n) << "x";
    VFileDialogRequest r;
    r.title = "Open";
    r.path = (dir / "none").string();
    r.filter = "All|*.*";
    r.descriptionLabel = "Description:";
    std::vector<std::string> asked;
    r.describe = [&](const std::string& path, const std::string& shown) {
        asked.push_back(fs::path(path).filename().string());
        return path.ends_with(".zvr") ? "About " + fs::path(path).filename().string() : shown;
    };
    QStringList texts;
    bool readOnly = false, drawnReadOnly = false;
    VFileDialogAnswer a = runAndAct(r, [&](QFileDialog* d) {
        auto* field = d->findChild<QLineEdit*>("descriptionField");
        if (!field) {
            d->reject();
            return;
        }
        readOnly = field->isReadOnly();
        drawnReadOnly =
            field->palette().color(QPalette::Base) == field->palette().color(QPalette::Window);
        for (const char* n : {"pier.zvr", "notes.txt"}) {
            const std::size_t before = asked.size();
            // The folder is listed in the background: highlight again until
            // the file is in the list.
            QElapsedTimer waited;
            waited.start();
            auto* list = d->findChild<QAbstractItemView*>("listView");
            while (list && asked.size() == before && waited.elapsed() < 3000) {
                // What a click on the file's row does.
                QAbstractItemModel* m = list->model();
                for (int row = 0; row < m->rowCount(list->rootIndex()); ++row) {
                    QModelIndex at = m->index(row, 0, list->rootIndex());
                    if (at.data().toString() == n) list->setCurrentIndex(at);
                }
                QApplication::processEvents(QEventLoop::AllEvents, 50);
            }
            texts << field->text();
            if (texts.size() == 1) saveShot(d, "filedialog_description");
        }
        d->reject();
    });
    EXPECT_FALSE(a.chosen);
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(drawnReadOnly);
    EXPECT_EQ(texts, (QStringList{"About pier.zvr", "About pier.zvr"}));
    EXPECT_EQ(asked, (std::vector<std::string>{"pier.zvr", "notes.txt"}));
    fs::remove_all(dir);
}

// A pattern proposed as the name only filters: the name box stays empty.
// Types match in any case, and the detail columns show their headings.
TEST(VFileDialog, PatternsFilterInAnyCaseAndAreNeverOfferedAsTheName) {
    VNotifier::instance();
    const fs::path dir = fs::temp_directory_path() / ("vfiledlg_case_" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const char* n :
         {"a.JPG", "b.jpeg", "c.Tiff", "d.txt", "a_rather_long_photograph_name.jpg"})
        std::ofstream(dir / n) << "x";
    const std::string before = win32::currentDirectory();
    ASSERT_TRUE(win32::setCurrentDirectory(dir.string()));
    for (const char* proposed : {"*.cam", "*.*"}) {
        VFileDialogRequest r;
        r.title = "Open";
        r.path = proposed;
        r.filter = "Images|*.jpg;*.jpeg;*.tif;*.tiff";
        QString name = "unset";
        QStringList listed;
        bool columnsFit = false;
        runAndAct(r, [&](QFileDialog* d) {
            if (auto* edit = d->findChild<QLineEdit*>("fileNameEdit")) name = edit->text();
            auto* list = d->findChild<QAbstractItemView*>("listView");
            QElapsedTimer waited;
            waited.start();
            while (list && waited.elapsed() < 3000) {
                QAbstractItemModel* m = list->model();
                listed.clear();
                for (int row = 0; row < m->rowCount(list->rootIndex()); ++row)
                    listed << m->index(row, 0, list->rootIndex()).data().toString();
                if (listed.size() >= 4) break;
                QApplication::processEvents(QEventLoop::AllEvents, 50);
            }
            d->setViewMode(QFileDialog::Detail);
            QApplication::processEvents();
            if (auto* tree = d->findChild<QTreeView*>("treeView")) {
                QHeaderView* h = tree->header();
                const QFontMetrics fm(h->font());
                columnsFit = true;
                for (int c = 0; c < h->count(); ++c) {
                    const QString heading = h->model()->headerData(c, Qt::Horizontal).toString();
                    if (h->sectionSize(c) < fm.horizontalAdvance(heading) + 8) columnsFit = false;
                }
                if (h->sectionSize(0) <
                    tree->fontMetrics().horizontalAdvance("a_rather_long_photograph_name.jpg"))
                    columnsFit = false;
                if (std::string(proposed) == "*.cam") saveShot(d, "filedialog_columns");
            }
            d->reject();
        });
        listed.sort();
        EXPECT_EQ(name, "") << proposed;
        EXPECT_EQ(listed,
                  (QStringList{"a.JPG", "a_rather_long_photograph_name.jpg", "b.jpeg", "c.Tiff"}))
            << proposed;
        EXPECT_TRUE(columnsFit) << proposed;
    }
    win32::setCurrentDirectory(before);
    fs::remove_all(dir);
}

// The check box and the Help button a request asks for: the box comes back
// as the user left it, chosen or cancelled, and Help runs the request's.
TEST(VFileDialog, TheCheckBoxAndTheHelpButtonOfARequest) {
    VNotifier::instance();
    const fs::path dir = fs::temp_directory_path() / ("vfiledlg_box_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "site.dxf") << "0\nEOF\n";
    VFileDialogRequest r;
    r.title = "Choose DXF file";
    r.path = (dir / "site.dxf").string();
    r.filter = "All Files (*.*)|*.*";
    r.checkBoxLabel = "Move DXF to origin";
    r.defaultSuffix = "dxf";
    int helped = 0;
    r.help = [&helped] { ++helped; };
    for (bool open : {true, false}) {
        bool shown = false;
        VFileDialogAnswer a = runAndAct(r, [&](QFileDialog* d) {
            auto* box = d->findChild<QCheckBox*>("optionCheckBox");
            auto* buttons = d->findChild<QDialogButtonBox*>("buttonBox");
            QPushButton* help = buttons ? buttons->button(QDialogButtonBox::Help) : nullptr;
            shown = box && help && box->isVisible() && help->isVisible() && !box->isChecked();
            if (box) box->click();
            if (help) help->click();
            if (open) {
                saveShot(d, "filedialog_checkbox");
                // A name typed without its extension.
                d->selectFile("site");
                static_cast<QDialog*>(d)->accept();
            } else {
                d->reject();
            }
        });
        EXPECT_TRUE(shown);
        EXPECT_EQ(a.chosen, open);
        EXPECT_TRUE(a.checkBoxState);
        if (open) {
            EXPECT_EQ(a.path, (dir / "site.dxf").string());
        }
    }
    EXPECT_EQ(helped, 2);
    // Without a label there is no box, and its state is the request's.
    r.checkBoxLabel.clear();
    r.checkBoxState = true;
    r.help = nullptr;
    bool none = false;
    VFileDialogAnswer a = runAndAct(r, [&](QFileDialog* d) {
        auto* buttons = d->findChild<QDialogButtonBox*>("buttonBox");
        none = !d->findChild<QCheckBox*>("optionCheckBox") && buttons &&
               !buttons->button(QDialogButtonBox::Help);
        d->reject();
    });
    EXPECT_TRUE(none);
    EXPECT_TRUE(a.checkBoxState);
    fs::remove_all(dir);
}

// The list tells each file's type by its name and never reads the file: a
// file whose read does not return (/proc/kmsg for root) would otherwise
// hold the dialog, and the program, for ever.
TEST(VFileDialog, FileTypesAreToldByNameWithoutReadingTheFiles) {
    VNotifier::instance();
    const fs::path dir = fs::temp_directory_path() / ("vfiledlg_type_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The bytes of a PNG image, under a name without an extension and under
    // the name of an image.
    const char png[] = "\x89PNG\r\n\x1a\n";
    std::ofstream(dir / "kmsg", std::ios::binary) << png;
    std::ofstream(dir / "plain.png", std::ios::binary) << "just text\n";
    VFileDialogRequest r;
    r.title = "Open";
    r.path = dir.string() + "/";
    const auto info = [&](const char* name) {
        return QFileInfo(QString::fromStdString((dir / name).string()));
    };
    QString unnamed, image, folder;
    runAndAct(r, [&](QFileDialog* d) {
        if (const QAbstractFileIconProvider* icons = d->iconProvider()) {
            unnamed = icons->type(info("kmsg"));
            image = icons->type(info("plain.png"));
            folder = icons->type(QFileInfo(QString::fromStdString(dir.string())));
        }
        d->reject();
    });
    QMimeDatabase mimes;
    EXPECT_EQ(unnamed, mimes.mimeTypeForName("application/octet-stream").comment());
    EXPECT_EQ(image, mimes.mimeTypeForName("image/png").comment());
    EXPECT_FALSE(folder.isEmpty());
    fs::remove_all(dir);
}
