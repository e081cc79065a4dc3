// Build tool: turns a help source (resources/help/*.md) into the help
// viewer's file.
// Usage: vantrel_help_compile <source.md> <output.hlp>
//
// The source is plain text with light marks:
//   # Title            the file's title, the first line of its contents page
//   ## Topic title     starts a topic; the title is its first keyword
//   Keywords: a; b     (right under a topic title) more index keywords
// Every other line is the text of the contents page (before the first
// topic) or of the topic above it. A topic title given twice, a keywords
// line away from its title or an empty topic is reported with its line.
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s source.md output.hlp\n", argv[0]);
        return 2;
    }
    const std::string source = argv[1];
    std::ifstream in(source);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", source.c_str());
        return 1;
    }
    auto fail = [&](int line, const char* what) {
        std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), line, what);
        return 1;
    };
    std::string out, line, heading;
    std::set<std::string> titles;
    int number = 0, headingLine = 0, topicLines = 0;
    bool keywordsAllowed = false;
    auto closeTopic = [&]() { return headingLine == 0 || topicLines > 0; };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("## ", 0) == 0) {
            if (!closeTopic()) return fail(headingLine, "topic without text");
            const std::string title = trimmed(line.substr(3));
            if (title.empty() || title.find('|') != std::string::npos)
                return fail(number, "bad topic title");
            if (!titles.insert(lower(title)).second) return fail(number, "topic given twice");
            out += "== " + title + "\n";
            headingLine = number;
            topicLines = 0;
            keywordsAllowed = true;
            continue;
        }
        if (line.rfind("Keywords:", 0) == 0) {
            if (!keywordsAllowed) return fail(number, "keywords away from a topic title");
            const std::string words = trimmed(line.substr(9));
            // The keywords join the title line just written.
            out.pop_back();
            out += " | " + words + "\n";
            keywordsAllowed = false;
            continue;
        }
        keywordsAllowed = false;
        if (headingLine == 0 && line.rfind("# ", 0) == 0) {
            out += trimmed(line.substr(2)) + "\n";
            continue;
        }
        if (headingLine != 0 && !trimmed(line).empty()) ++topicLines;
        out += line + "\n";
    }
    if (!closeTopic()) return fail(headingLine, "topic without text");
    if (titles.empty()) return fail(number, "no topics");
    // Written whole under another name, then renamed: a failed build leaves
    // no half file behind.
    const std::string target = argv[2];
    const std::string partial = target + ".part";
    {
        std::ofstream o(partial, std::ios::binary);
        o << out;
        if (!o.flush()) {
            std::fprintf(stderr, "%s: cannot write\n", partial.c_str());
            return 1;
        }
    }
    if (std::rename(partial.c_str(), target.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot write\n", target.c_str());
        return 1;
    }
    return 0;
}
