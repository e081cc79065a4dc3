#pragma once

#include <memory>
#include <string>

class VPort;

namespace vantrel::gui {
struct PrinterData;
}

// A print job on the system's printer, or on a PDF file. A port opened on
// the printer (VPort(VPrinter*)) starts the job and draws on its current
// page in device pixels; newPage moves on, closing the port ends the job.
class VPrinter {
  public:
    // The system's default printer.
    explicit VPrinter(const std::string& documentName);
    ~VPrinter();
    VPrinter(const VPrinter&) = delete;
    VPrinter& operator=(const VPrinter&) = delete;

    // Prints into this PDF file instead, at the given resolution.
    void setOutputFile(const std::string& pdfPath, int dotsPerInch = 150);
    const std::string& documentName() const { return documentName_; }
    // The printable area in device pixels, relative to the page.
    void pageSize(int& width, int& height) const;
    void pageOrigin(int& x, int& y) const;
    // The number of pages started since the port opened.
    int pageCount() const { return pages_; }
    // Starts the next page; false when no job runs or the device refused.
    bool newPage();
    // Gives up the job; what was printed is thrown away where the device
    // allows it.
    void abort();
    bool isAborted() const { return aborted_; }

    vantrel::gui::PrinterData* data() const { return d_.get(); }

  private:
    friend class VPort;
    void started() { pages_ = 1; }
    std::string documentName_;
    std::unique_ptr<vantrel::gui::PrinterData> d_;
    int pages_ = 0;
    bool aborted_ = false;
};
