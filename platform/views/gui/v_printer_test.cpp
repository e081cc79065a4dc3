// A print job into a PDF file: pages, drawing and the printable area, read
// back through pdftoppm.
#include "platform/views/gui/v_printer.h"

#include <gtest/gtest.h>

#include "platform/testing/pdf_pages.h"
#include "platform/testing/scripted_user.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/gui/v_port.h"

namespace t = vantrel::testing;

TEST(VPrinter, PortOnAPdfPrinterDrawsEachPage) {
    testsupport::TempFolder folder;
    const std::string pdf = folder.file("job.pdf");
    {
        VPrinter printer("Layout - test.zvr");
        printer.setOutputFile(pdf, 100);
        EXPECT_EQ(printer.pageCount(), 0);
        EXPECT_FALSE(printer.newPage());  // no job yet
        int w = 0, h = 0;
        printer.pageSize(w, h);
        // A4 or Letter at 100 dpi, less the margins.
        EXPECT_GT(w, 700);
        EXPECT_GT(h, 900);
        VPort port(&printer);
        ASSERT_TRUE(port.open());
        EXPECT_EQ(printer.pageCount(), 1);
        port.fillRect(VRect(0, 0, w / 2, h / 2), VColor(0, 0, 0));
        ASSERT_TRUE(printer.newPage());
        port.fillRect(VRect(w / 2, h / 2, w, h), VColor(0, 0, 0));
        EXPECT_EQ(printer.pageCount(), 2);
        port.close();
    }
    const auto pages = t::pdfPagesAsPng(pdf, 20);
    ASSERT_EQ(pages.size(), 2u);
    const t::PngPixels first = t::readPng(pages[0]), second = t::readPng(pages[1]);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    const int fw = first.width, fh = first.height;
    // The black quarter is top left on the first page, bottom right on the
    // second (inside the margins).
    EXPECT_EQ(first.at(fw * 3 / 10, fh * 3 / 10), 0x000000u);
    EXPECT_EQ(first.at(fw * 7 / 10, fh * 7 / 10), 0xFFFFFFu);
    EXPECT_EQ(second.at(fw * 3 / 10, fh * 3 / 10), 0xFFFFFFu);
    EXPECT_EQ(second.at(fw * 7 / 10, fh * 7 / 10), 0x000000u);
}

TEST(VPrinter, AnAbortedJobStartsNoFurtherPage) {
    testsupport::TempFolder folder;
    VPrinter printer("aborted");
    printer.setOutputFile(folder.file("aborted.pdf"));
    VPort port(&printer);
    ASSERT_TRUE(port.open());
    printer.abort();
    EXPECT_TRUE(printer.isAborted());
    EXPECT_FALSE(printer.newPage());
    port.close();
}
