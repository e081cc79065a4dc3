/*
 * Runs a print job on a QPrinter, with the page count doubling as the sign that a job has started.
 * The count is 0 until the port reports the start, and newPage() refuses to move on before that.
 */
#include "platform/views/gui/v_printer.h"

#include <QPageLayout>
#include <QPrinter>

#include "platform/views/gui/detail/printer_data.h"

using vantrel::gui::PrinterData;

VPrinter::VPrinter(const std::string& documentName)
    : documentName_(documentName), d_(std::make_unique<PrinterData>()) {
    d_->printer.setDocName(QString::fromStdString(documentName));
    d_->printer.setFullPage(false);
}

VPrinter::~VPrinter() = default;

void VPrinter::setOutputFile(const std::string& pdfPath, int dotsPerInch) {
    d_->printer.setOutputFormat(QPrinter::PdfFormat);
    d_->printer.setOutputFileName(QString::fromStdString(pdfPath));
    d_->printer.setResolution(dotsPerInch);
}

void VPrinter::pageSize(int& width, int& height) const {
    // The size scales with the resolution, so call setOutputFile() first: 8 printable inches give
    // 800 pixels at 100 dpi, 1200 at 150.
    const QRect r = d_->printer.pageLayout().paintRectPixels(d_->printer.resolution());
    width = r.width();
    height = r.height();
}

void VPrinter::pageOrigin(int& x, int& y) const {
    // Painting already starts at the printable area's corner.
    x = 0;
    y = 0;
}

bool VPrinter::newPage() {
    if (pages_ == 0 || aborted_) return false;
    if (!d_->printer.newPage()) return false;
    // Counted only once the device has accepted the page.
    ++pages_;
    return true;
}

void VPrinter::abort() {
    aborted_ = true;
    d_->printer.abort();
}
