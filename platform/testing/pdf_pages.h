#pragma once

#include <string>
#include <vector>

namespace vantrel::testing {

// Turns each page of a PDF file into a PNG beside it with poppler's
// pdftoppm, at the given resolution; returns the PNG paths in page order
// (empty when the tool failed or the file has no page).
std::vector<std::string> pdfPagesAsPng(const std::string& pdfPath, int dotsPerInch = 50);

}  // namespace vantrel::testing
