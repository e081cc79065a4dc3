// Layout printing: the scale division and its ticks, and layout pages
// printed into a PDF.
#include "planning/layout_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_double.h"
#include "numerics/random_variable.h"
#include "planning/planner_test_support.h"
#include "platform/testing/pdf_pages.h"
#include "platform/testing/scripted_user.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/gui/v_printer.h"
#include "services/units.h"

TEST(LayoutPrintDivisions, ATenthOfThePowerOfTenBelowTheLengthOrOfFiveTimesIt) {
    // 100 gives 5 but 10 gives 1: above 10 the search for the power of ten ends strictly below the
    // length, while up to 10 it may end on the length itself. The last two cases take the early
    // return for lengths that are not positive.
    struct Case {
        double length, division;
    } cases[] = {{250, 50},  {100, 5},    {3, 0.5},     {10, 1},    {15, 1},  {25, 5},
                 {1000, 50}, {0.3, 0.05}, {0.12, 0.01}, {0.0, 0.0}, {-4, 0.0}};
    // The tolerance grows with the expected value and stays above zero, leaving room for the
    // rounding of repeated division by ten.
    for (const Case& c : cases)
        EXPECT_NEAR(LayoutPrint::DivisionFor(c.length), c.division, 1e-12 * (1 + c.division))
            << c.length;
}

TEST(LayoutPrintPages, FiveStationsGiveThreePagesOfDrawnPanels) {
    plannertest::ScopedSettings settings;
    plannertest::LayoutFixture fixture;
    // These two join the stations the fixture brings, to make the five of the test's name.
    for (const Point3DDouble& at : {Point3DDouble(300, 300, 300), Point3DDouble(-300, 300, 100)})
        fixture.AddStation(at, Point3DDouble(100, 50, 50));
    // Four stations see through a camera; the last has none.
    Camera camera;
    camera.SetFocalLength(RandomVariable(50.0), 1);
    camera.SetFormatSize(Point2DRandom(RandomVariable(36.0), RandomVariable(24.0)), 1);
    // The station left out takes the path in Print that skips the finder's drawing.
    for (int i = 0; i < 4; ++i) fixture.layout.GetStation(i)->SetCamera(&camera);
    testsupport::TempFolder folder;
    const std::string pdf = folder.file("layout.pdf");
    Units metres;
    int pages = 0;
    {
        // The block destroys port and printer before the PDF is read back below.
        VPrinter printer("Vantrel - layout");
        printer.setOutputFile(pdf, 100);
        VPort port(&printer);
        ASSERT_TRUE(port.open());
        pages = LayoutPrint::PrintPages(printer, port, &fixture.layout, &metres);
        port.close();
    }
    EXPECT_EQ(pages, 3);
    const auto pngs = vantrel::testing::pdfPagesAsPng(pdf, 40);
    // If the variable names a folder, the page images are copied there to be looked at. This comes
    // before the count is asserted, so the images are kept even when that assertion ends the test.
    if (const char* keep = std::getenv("VANTREL_TEST_OUTPUT"))
        for (std::size_t i = 0; i < pngs.size(); ++i)
            std::filesystem::copy_file(
                pngs[i], std::string(keep) + "/layout_page_" + std::to_string(i + 1) + ".png",
                std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(pngs.size(), 3u);
    // Each page has ink: frames, titles and the drawing.
    for (const std::string& png : pngs) {
        const auto pixels = vantrel::testing::readPng(png);
        ASSERT_FALSE(pixels.empty());
        // Only the lowest byte of a pixel is compared, which is enough for black and grey, whose
        // channels are equal. The finder's grey of 110 lies below 128 and counts as dark too.
        int dark = 0;
        for (unsigned rgb : pixels.rgb)
            if ((rgb & 0xFF) < 128) ++dark;
        EXPECT_GT(dark, 200) << png;
    }
}
