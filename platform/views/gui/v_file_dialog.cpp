#include "platform/views/gui/v_file_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QScreen>
#include <QFileInfo>
#include <QStringList>
#include <QTreeView>

#include <algorithm>
#include <utility>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/win32/current_directory.h"

using namespace vantrel::gui;

namespace {

// More patterns than this in one entry are shown one type at a time too.
constexpr int kLongPatternList = 4;

std::string extensionOf(const std::string& pattern) {
    std::size_t dot = pattern.rfind('.');
    return dot == std::string::npos ? std::string() : pattern.substr(dot + 1);
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : separator) + p;
    return out;
}

std::vector<std::string> split(const std::string& s, char separator, bool keepEmpty) {
    std::vector<std::string> out;
    for (std::size_t start = 0; start <= s.size();) {
        std::size_t end = s.find(separator, start);
        if (end == std::string::npos) end = s.size();
        std::string part = s.substr(start, end - start);
        if (keepEmpty || !part.empty()) out.push_back(part);
        start = end + 1;
    }
    return out;
}

std::string nameOf(const VFileDialogRequest& r, const std::string& extension) {
    return r.typeName ? r.typeName(extension) : std::string();
}

}  // namespace

std::vector<VFileTypeEntry> fileTypeEntries(const VFileDialogRequest& r) {
    const std::vector<std::string> parts = split(r.filter, '|', true);
    std::vector<VFileTypeEntry> out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        const int entry = int(i / 2) + 1;
        std::vector<std::string> patterns = split(parts[i + 1], ';', false);
        if (patterns.empty()) continue;
        const std::string list = joined(patterns, " ");
        std::string description = parts[i];
        // A description that already ends with its patterns keeps them once.
        const std::string shown = " (" + list + ")";
        if (description.size() >= shown.size() &&
            description.compare(description.size() - shown.size(), shown.size(), shown) == 0)
            description.resize(description.size() - shown.size());
        const bool bare = description.empty() || description == parts[i + 1] || description == list;
        if (bare) {
            // Named when every pattern is of one type.
            std::string name = nameOf(r, extensionOf(patterns.front()));
            for (const std::string& p : patterns)
                if (nameOf(r, extensionOf(p)) != name) name.clear();
            description = name.empty() ? list : name;
        }
        out.push_back({description == list ? list : description + shown, list, entry});
        if (int(patterns.size()) <= kLongPatternList) continue;
        // A long list is cut at the list's edge: each type follows with its
        // own patterns.
        std::vector<std::pair<std::string, std::vector<std::string>>> types;
        for (const std::string& p : patterns) {
            std::string name = nameOf(r, extensionOf(p));
            if (name.empty()) name = p;
            auto it = std::find_if(types.begin(), types.end(),
                                   [&](const auto& t) { return t.first == name; });
            if (it == types.end())
                types.push_back({name, {p}});
            else
                it->second.push_back(p);
        }
        std::stable_sort(types.begin(), types.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [name, own] : types) {
            std::string ownList = joined(own, " ");
            out.push_back(
                {name == ownList ? ownList : name + " (" + ownList + ")", ownList, entry});
        }
    }
    return out;
}

namespace {

// The list of file types shows its longest entry whole: the dialog opens
// wide enough, within the screen.
void widenForFilters(QFileDialog& dialog, const QStringList& filters) {
    auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    if (!types) return;
    QFontMetrics fm(types->font());
    int widest = 0;
    for (const QString& f : filters) widest = std::max(widest, fm.horizontalAdvance(f));
    dialog.ensurePolished();
    QSize hint = dialog.sizeHint();
    // Room for the label in front of the list, the arrow and the margins.
    int need = widest + 260;
    int screen = dialog.screen() ? dialog.screen()->availableGeometry().width() : 1024;
    int width = std::min(std::max(hint.width(), need), screen - 40);
    if (width > dialog.width()) dialog.resize(width, std::max(dialog.height(), hint.height()));
}

// The detail columns wide enough for their headings and their text.
void widenColumns(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* tree = dialog.findChild<QTreeView*>("treeView");
    if (!tree) return;
    QHeaderView* header = tree->header();
    const QFontMetrics fm(tree->font());
    header->setMinimumSectionSize(fm.horizontalAdvance("Size") + 24);
    header->setStretchLastSection(true);
    for (int c = 0; c < header->count(); ++c)
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // Room for the columns side by side, within the screen.
    const int screen = dialog.screen() ? dialog.screen()->availableGeometry().width() : 1024;
    const int width = std::min(std::max(dialog.width(), 860), screen - 40);
    if (width > dialog.width()) dialog.resize(width, std::max(dialog.height(), 460));
}

// The description field under the dialog's own rows, filled by the
// request's callback as the highlighted file changes.
void addDescriptionField(QFileDialog& dialog, const VFileDialogRequest& r) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid) return;
    auto* label = new QLabel(toQString(r.descriptionLabel), &dialog);
    auto* field = new QLineEdit(&dialog);
    field->setObjectName("descriptionField");
    field->setReadOnly(true);
    // Drawn as a field that cannot be typed into.
    QPalette look = field->palette();
    look.setColor(QPalette::Base, look.color(QPalette::Window));
    field->setPalette(look);
    label->setBuddy(field);
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    // Under the name and type fields, beside the same labels.
    grid->addWidget(field, row, 1);
    auto describe = r.describe;
    QObject::connect(
        &dialog, &QFileDialog::currentChanged, field, [field, describe](const QString& path) {
            if (path.isEmpty() || QFileInfo(path).isDir()) return;
            const std::string text = describe(fromQString(path), fromQString(field->text()));
            field->setText(toQString(text));
            field->setCursorPosition(0);
        });
}

// The check box under the dialog's own rows (and the description field).
QCheckBox* addCheckBox(QFileDialog& dialog, const VFileDialogRequest& r) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid) return nullptr;
    auto* box = new QCheckBox(toQString(r.checkBoxLabel), &dialog);
    box->setObjectName("optionCheckBox");
    box->setChecked(r.checkBoxState);
    grid->addWidget(box, grid->rowCount(), 1);
    return box;
}

// A Help button beside Open and Cancel.
void addHelpButton(QFileDialog& dialog, const VFileDialogRequest& r) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    if (!buttons) return;
    buttons->addButton(QDialogButtonBox::Help);
    auto help = r.help;
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, &dialog, [help] { help(); });
}

// Tells a file's type and icon by its name only. The stock provider reads
// the first bytes of every file listed, and a file whose read never ends
// (/proc/kmsg, opened by root) then holds the dialog and the program.
class NameOnlyIconProvider : public QFileIconProvider {
  public:
    QIcon icon(const QFileInfo& info) const override {
        if (!info.isFile()) return QFileIconProvider::icon(info);
        return QIcon::fromTheme(byName(info).iconName(), QFileIconProvider::icon(File));
    }
    QString type(const QFileInfo& info) const override {
        if (!info.isFile()) return QFileIconProvider::type(info);
        const QMimeType mime = byName(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

  private:
    QMimeType byName(const QFileInfo& info) const {
        return mimes_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    }
    QMimeDatabase mimes_;
};

class WindowedFileDialog : public VFileDialogBackend {
  public:
    VFileDialogAnswer run(const VFileDialogRequest& r) override {
        VNotifier::instance();
        // Outlives the dialog, whose file list asks it until the end.
        NameOnlyIconProvider icons;
        QFileDialog dialog(widgetOf(r.parent), toQString(r.title));
        dialog.setIconProvider(&icons);
        dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (r.describe && !r.save) addDescriptionField(dialog, r);
        QCheckBox* checkBox = r.checkBoxLabel.empty() ? nullptr : addCheckBox(dialog, r);
        if (r.help) addHelpButton(dialog, r);
        if (!r.defaultSuffix.empty()) dialog.setDefaultSuffix(toQString(r.defaultSuffix));
        // File types match in any case (.JPG as .jpg), as on the disks
        // photographs come from.
        dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
        std::vector<VFileTypeEntry> entries = fileTypeEntries(r);
        QStringList filters;
        for (const VFileTypeEntry& e : entries) filters << toQString(e.label);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            auto first = std::find_if(entries.begin(), entries.end(), [&](const auto& e) {
                return e.filterEntry == r.filterIndex;
            });
            if (first != entries.end())
                dialog.selectNameFilter(filters[int(first - entries.begin())]);
            widenForFilters(dialog, filters);
        }
        if (!r.path.empty()) {
            QFileInfo fi(toQString(r.path));
            if (fi.isDir()) {
                // A proposed directory is where the dialog starts.
                dialog.setDirectory(fi.absoluteFilePath());
            } else {
                dialog.setDirectory(fi.absolutePath());
                dialog.selectFile(fi.fileName());
            }
        }
        VFileDialogAnswer a;
        widenColumns(dialog);
        const bool accepted = dialog.exec() == QDialog::Accepted;
        a.checkBoxState = checkBox ? checkBox->isChecked() : r.checkBoxState;
        if (!accepted || dialog.selectedFiles().isEmpty()) return a;
        a.chosen = true;
        a.path = fromQString(dialog.selectedFiles().first());
        int shown = int(filters.indexOf(dialog.selectedNameFilter()));
        a.filterIndex = shown >= 0 && shown < int(entries.size()) ? entries[shown].filterEntry : 0;
        return a;
    }
};

std::unique_ptr<VFileDialogBackend>& backend() {
    static std::unique_ptr<VFileDialogBackend> b = std::make_unique<WindowedFileDialog>();
    return b;
}

}  // namespace

VFileDialogAnswer runFileDialog(const VFileDialogRequest& request) {
    // The dialog starts in the program's current directory, not the
    // process's: a proposed name without a directory is taken from there.
    VFileDialogRequest r = request;
    // A pattern (*.cam) is a filter, never a name to offer.
    if (const std::size_t slash = r.path.rfind('/'),
        wild = r.path.find_first_of("*?", slash == std::string::npos ? 0 : slash);
        wild != std::string::npos)
        r.path.erase(slash == std::string::npos ? 0 : slash + 1);
    r.path = win32::pathInCurrentDirectory(r.path);
    if (request.path.empty() && r.path.back() != '/') r.path += '/';
    return backend()->run(r);
}

std::unique_ptr<VFileDialogBackend> setFileDialogBackend(std::unique_ptr<VFileDialogBackend> b) {
    std::unique_ptr<VFileDialogBackend> previous = std::move(backend());
    backend() = b ? std::move(b) : std::make_unique<WindowedFileDialog>();
    return previous;
}
