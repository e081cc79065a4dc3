#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class VWindow;

namespace vantrel::help {
struct ViewerImpl;
}

// The help viewer: a window that shows a help file at a keyword's topic, at
// its contents, or at its keyword search.
//
// A help file is UTF-8 text. A line "== Title | keyword; keyword" starts a
// topic (the title is a keyword too); the lines up to the next topic are
// its text. Text before the first topic introduces the contents page. The
// keywords after the bars are the file's index, searched on the search
// page. The window has Contents, Search (with an index), Back and Close
// buttons and opens beside its owner, or over it when there is no room.
//
// A file name without a folder is looked for in the folders of
// $VANTREL_HELP_PATH (separated by ":"), the program's folder, the
// program's data folders ($XDG_DATA_HOME/vantrel, /usr/share/vantrel) and
// the working folder, in that order.
class HelpViewer {
  public:
    enum Command { key, contents, partialKey };
    enum Page { topicPage, contentsPage, searchPage };

    // Opens the file in the viewer (one viewer window, raised and reused)
    // on behalf of the owner; false when the file cannot be found or read.
    // A keyword with no topic opens the search page with that keyword.
    static bool show(VWindow* owner, const std::string& file, Command command,
                     const std::string& keyword);
    // Serves the event loop's own F1 help (the help file named after the
    // program) through this viewer: a help context opens the topic of the
    // keyword that keywordOf gives for it, context 0 or an empty keyword the
    // contents. missing is told the file when it cannot be read.
    static void installLoopHelp(std::function<std::string(int context)> keywordOf,
                                std::function<void(const std::string& file)> missing);
    // The viewer window, or null before the first show.
    static HelpViewer* current();
    // Closes the viewer window (at shut-down).
    static void closeViewer();
    // The path a help file name resolves to; empty when there is none.
    static std::string resolve(const std::string& file);

    const std::string& path() const;
    Page page() const;
    // The title of the topic shown (topic page), else empty.
    std::string topicTitle() const;
    // The text shown in the viewer's reading pane.
    std::string shownText() const;
    // The keywords listed on the search page.
    std::vector<std::string> listedKeywords() const;
    bool isVisible() const;
    // Opens a topic of the open file by keyword; false when there is none.
    bool showKeyword(const std::string& keyword);
    // The buttons shown (Contents, Search where the file has an index,
    // Back, Close), and a click on one by its label; false when it is not
    // shown or not enabled.
    std::vector<std::string> buttons() const;
    bool press(const std::string& button);
    // Types into the search page's keyword field, as keys.
    void typeSearch(const std::string& text);
    // The window's frame on the screen.
    void frame(int& x, int& y, int& w, int& h) const;
    // Saves the viewer window as a PNG (tests).
    bool savePng(const std::string& path) const;

    ~HelpViewer();

  private:
    HelpViewer();
    std::unique_ptr<vantrel::help::ViewerImpl> d_;
};
