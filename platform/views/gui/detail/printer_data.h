/*
 * Wraps a Qt printer set up for the printer's resolution, not the screen's.
 */
#pragma once

#include <QPrinter>

namespace vantrel::gui {

struct PrinterData {
    QPrinter printer{QPrinter::HighResolution};
};

}  // namespace vantrel::gui
