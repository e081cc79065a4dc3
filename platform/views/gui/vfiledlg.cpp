/*
 * Answers requests to open or save a file through a replaceable backend, by default a modal Qt
 * file dialog. runFileDialog hands the request to the installed backend; setFileDialogBackend
 * swaps it and returns the previous one, so a caller can put it back.
 */
#include "platform/views/gui/vfiledlg.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "platform/views/gui/detail/guiprivate.h"
#include "platform/views/gui/vnotifier.h"

using namespace vantrel::gui;

namespace {

// "desc|pat;pat|desc|pat" to Qt's "desc (pat pat)" entries.
QStringList qtFilters(const std::string& filter) {
    QStringList parts = toQString(filter).split('|');
    QStringList out;
    // A description without patterns at the end is dropped: "Text|*.txt;*.asc|All" gives the
    // single entry "Text (*.txt *.asc)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        out << parts[i] + " (" + patterns + ")";
    }
    return out;
}

class WindowedFileDialog : public VFileDialogBackend {
  public:
    VFileDialogAnswer run(const VFileDialogRequest& r) override {
        VNotifier::instance();
        QFileDialog dialog(widgetOf(r.parent), toQString(r.title));
        dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        QStringList filters = qtFilters(r.filter);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // Filter indexes count from 1 in the request: 2 selects filters[1], while 0 or a
            // number past the end leaves the dialog's own choice.
            int i = r.filterIndex - 1;
            if (i >= 0 && i < filters.size()) dialog.selectNameFilter(filters[i]);
        }
        if (!r.path.empty()) {
            QFileInfo fi(toQString(r.path));
            if (fi.isDir()) {
                // A proposed directory is where the dialog starts.
                dialog.setDirectory(fi.absoluteFilePath());
            } else {
                // A path that is no existing directory is split: the dialog starts in its folder
                // with the name proposed.
                dialog.setDirectory(fi.absolutePath());
                dialog.selectFile(fi.fileName());
            }
        }
        VFileDialogAnswer a;
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return a;
        a.chosen = true;
        a.path = fromQString(dialog.selectedFiles().first());
        // Back to counting from 1; without filters indexOf gives -1, so the answer holds 0.
        a.filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
        return a;
    }
};

std::unique_ptr<VFileDialogBackend>& backend() {
    static std::unique_ptr<VFileDialogBackend> b = std::make_unique<WindowedFileDialog>();
    return b;
}

}  // namespace

VFileDialogAnswer runFileDialog(const VFileDialogRequest& request) {
    return backend()->run(request);
}

std::unique_ptr<VFileDialogBackend> setFileDialogBackend(std::unique_ptr<VFileDialogBackend> b) {
    std::unique_ptr<VFileDialogBackend> previous = std::move(backend());
    // Null brings the Qt dialog back, so runFileDialog still has a backend to call.
    backend() = b ? std::move(b) : std::make_unique<WindowedFileDialog>();
    return previous;
}
