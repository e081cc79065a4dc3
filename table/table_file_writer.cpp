/*
 * Writes the point table as text from a table model and two header strings. A caller gets those
 * strings from the static helpers and passes them to the constructor, so they are fixed before
 * writing starts. Write then measures the photographs column, opens the file, and puts out header,
 * titles and rows before finishing it. The model is only borrowed.
 */
#include "table/table_file_writer.h"

#include <cerrno>
#include <utility>

#include "fitting/basic_affine.h"
#include "model/project.h"
#include "model/safe_text_file.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/views/v_string.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/text_file_writer.h"
#include "services/units.h"
#include "table/edit_table_model.h"

VANTREL_DEFINE_CLASS(TableFileWriter, VObject)

namespace {

constexpr int kScaleStateLine = 884;
constexpr int kUnitsLine = 885;
constexpr int kPhotosTitle = 882;
constexpr int kTightnessTitle = 22;
constexpr int kAngleTitle = 883;
constexpr int kMinPhotosWidth = 15;

}  // namespace

TableFileWriter::TableFileWriter(EditTableModel* tableModel, std::string filePath,
                                 std::string unitsText, std::string scaleStateText)
    : model(tableModel),
      path(std::move(filePath)),
      units(std::move(unitsText)),
      scaleState(std::move(scaleStateText)) {}

// Scans every row, because padding to a width never cuts a longer text: a 17-character cell gives
// 17, while a 3-character one leaves 15.
int TableFileWriter::PhotosWidth() {
    int width = kMinPhotosWidth;
    if (!model) return width;
    const int rows = model->Rows();
    for (int row = 0; row < rows; ++row) {
        std::string text;
        model->CellText(row, EditTableModel::kPhotosColumn, text);
        if (static_cast<int>(text.size()) > width) width = static_cast<int>(text.size());
    }
    return width;
}

int TableFileWriter::Write() {
    if (!model) return 0;
    const int rows = model->Rows();
    const int photos = PhotosWidth();
    // In model column order; with the photographs column at 15, a line comes to 91 characters.
    const int widths[EditTableModel::kColumnCount] = {8, 15, 15, 15, photos, 15, 8};

    SafeTextFile file(path);
    // Nothing has been written yet at this point, and errno is read at once, before another call
    // can change it.
    if (!file.Open()) AfxThrowFileException(CFileException::genericException, errno, path.c_str());
    // Titles and rows share this lambda, which keeps them aligned.
    auto line = [&](const std::string(&cells)[EditTableModel::kColumnCount]) {
        for (int col = 0; col < EditTableModel::kColumnCount; ++col)
            file.Write("%*s", widths[col], cells[col].c_str());
        file.Write("\n");
    };
    // The loaded string is itself the format, so it must hold one string placeholder and bring its
    // own line ends.
    file.Write(win32::loadString(kScaleStateLine).c_str(), scaleState.c_str());
    file.Write(win32::loadString(kUnitsLine).c_str(), units.c_str());
    line({"ID", "X", "Y", "Z", win32::loadString(kPhotosTitle), win32::loadString(kTightnessTitle),
          win32::loadString(kAngleTitle)});
    for (int row = 0; row < rows; ++row) {
        std::string cells[EditTableModel::kColumnCount];
        for (int col = 0; col < EditTableModel::kColumnCount; ++col)
            model->CellText(row, col, cells[col]);
        line(cells);
    }
    // The target is replaced only once this succeeds, so returning earlier would lose the report.
    if (!file.Finish()) AfxThrowFileException(CFileException::diskFull, errno, path.c_str());
    return 1;
}

// An active transform takes precedence over the control frame flag: with a type other than 1, 2 or
// 3 the result is "Not scaled", even if the flag is set.
std::string TableFileWriter::ScaleStateText(const Project& project) {
    if (BasicAffine* transform = project.GetActiveTransform()) {
        const int type = transform->GetType();
        if (type == 1) return win32::loadString(ids::kScaled);
        if (type == 2 || type == 3) return win32::loadString(ids::kScaledRotated);
    } else if (project.GetControlFrameFlag()) {
        return win32::loadString(ids::kControlBased);
    }
    return win32::loadString(ids::kNotScaled);
}

std::string TableFileWriter::UnitsText(const Units& unitsOfProject) {
    VString abbreviation;
    VString fullName;
    // Both names are filled in by one call; the abbreviation is copied into the returned string
    // before the locals go.
    unitsOfProject.GetNames(abbreviation, fullName);
    return abbreviation.c_str();
}
