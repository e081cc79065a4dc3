#pragma once

// The point table report: the table's rows in their present order and
// their seven cell texts in fixed-width, right-aligned columns, headed by
// the project's scale state and length unit. The file replaces its target
// only once complete.

#include <string>

#include "platform/views/v_object.h"

class EditTableModel;
class Project;
class Units;

class TableFileWriter : public VObject {
    VANTREL_CLASS(TableFileWriter)
  public:
    TableFileWriter() = default;
    TableFileWriter(EditTableModel* model, std::string path, std::string units,
                    std::string scaleState);

    // 1 when written, 0 without a model. Throws a file exception when the
    // file cannot be made or written.
    int Write();
    // The width of the photographs column: the longest text, at least 15.
    int PhotosWidth();

    // "Scaled", "Scaled and rotated", "Control based" or "Not scaled".
    static std::string ScaleStateText(const Project& project);
    // The unit's abbreviation ("m", "mm", ...).
    static std::string UnitsText(const Units& units);

  private:
    EditTableModel* model = nullptr;
    std::string path;
    std::string units;
    std::string scaleState;
};

VANTREL_CLASS_RECORD(TableFileWriter);
