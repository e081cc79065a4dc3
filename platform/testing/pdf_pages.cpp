#include "platform/testing/pdf_pages.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace vantrel::testing {

std::vector<std::string> pdfPagesAsPng(const std::string& pdfPath, int dotsPerInch) {
    namespace fs = std::filesystem;
    const fs::path pdf(pdfPath);
    const std::string prefix = (pdf.parent_path() / pdf.stem()).string();
    const std::string dpi = std::to_string(dotsPerInch);
    // Run without a shell, so that no path is read as a command.
    const pid_t child = fork();
    if (child < 0) return {};
    if (child == 0) {
        execlp("pdftoppm", "pdftoppm", "-png", "-r", dpi.c_str(), pdfPath.c_str(), prefix.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::vector<std::string> pages;
    const std::string stem = pdf.stem().string() + "-";
    for (const auto& entry : fs::directory_iterator(pdf.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(stem, 0) == 0 && entry.path().extension() == ".png")
            pages.push_back(entry.path().string());
    }
    // pdftoppm pads the page numbers to one width, so names sort by page.
    std::sort(pages.begin(), pages.end());
    return pages;
}

}  // namespace vantrel::testing
