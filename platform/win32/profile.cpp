/*
 * Reads and edits INI-style text files by splitting them into lines that keep their raw bytes, so
 * that joining the lines gives the file back. Readers go through loadShared, which hands out a
 * constant parsed copy and reuses it while the file's stamp holds, then find the line by section
 * and key. Writers call load directly, change a vector of their own and pass it to save, which
 * drops the cached copy and replaces the file by rename. The cache is shared between threads under
 * cacheMutex, while disk reads and parsing run outside that lock.
 */
#include "platform/win32/profile.h"

#include "platform/win32/file_stamp.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {

namespace {

// One line of a profile file as it stands on disk, with its line end.
struct Line {
    // Other covers blank lines, comments, headers without ']' and text without '='. Lookups pass
    // over these lines, and save writes them back from raw.
    enum Kind { Other, Section, Entry };
    std::string raw;
    Kind kind = Other;
    std::string name;            // the section name or the key, trimmed
    std::size_t valueStart = 0;  // Entry: offset of the value text in raw
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string trim(const std::string& text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && isBlank(text[b])) ++b;
    while (e > b && isBlank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Only A to Z are folded, so bytes outside ASCII must match exactly and the result does not depend
// on the locale.
bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// The line without its line end.
std::string body(const std::string& raw) {
    // One LF goes first, then one CR, so "x=1\r\n" and "x=1\n" both give "x=1". The result is a
    // prefix of raw, which is why offsets found in it, such as valueStart, also hold in raw.
    std::size_t n = raw.size();
    if (n > 0 && raw[n - 1] == '\n') --n;
    if (n > 0 && raw[n - 1] == '\r') --n;
    return raw.substr(0, n);
}

Line classify(std::string raw) {
    Line line;
    line.raw = std::move(raw);
    const std::string text = body(line.raw);
    std::size_t i = 0;
    // Editors may start the file with a UTF-8 byte-order mark; it is kept on
    // writing but is not part of the first line's text.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i == text.size() || text[i] == ';' || text[i] == '#') return line;
    if (text[i] == '[') {
        // The name ends at the first ']'. Text after it is not part of the name but stays in raw,
        // so "[A] note" is section A and is written back unchanged.
        std::size_t close = text.find(']', i + 1);
        if (close == std::string::npos) return line;
        line.kind = Line::Section;
        line.name = trim(text.substr(i + 1, close - i - 1));
        return line;
    }
    // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c".
    std::size_t eq = text.find('=');
    if (eq == std::string::npos) return line;
    line.kind = Line::Entry;
    line.name = trim(text.substr(0, eq));
    // For "Path = /old" this is 6, just past the '='. Blanks before the value are still ahead of
    // it, and each user of the offset skips them itself.
    line.valueStart = eq + 1;
    return line;
}

std::string entryValue(const Line& line) {
    // Trimming comes before the quotes are dropped and is not repeated after, so blanks inside
    // quotes survive. The size check keeps a lone quote character from counting as both the
    // opening and the closing one.
    std::string value = trim(body(line.raw).substr(line.valueStart));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// Reads the file into lines. A missing file is an empty file; any other
// failure to read gives false.
bool load(const std::string& path, std::vector<Line>& lines) {
    lines.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist either.
    // Other errors must not pass as an empty file: writeProfileString would then replace an
    // existing file with one that holds only the new key.
    if (!f) return errno == ENOENT || errno == ENOTDIR;
    std::string data;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.append(chunk, n);
    // fread gives 0 both at the end of the file and on an error, so the stream is asked which it
    // was, before it is closed.
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) return false;
    std::size_t start = 0;
    // Each piece keeps its LF: "[A]\nx=1" becomes "[A]\n" and "x=1". No piece is empty, and
    // writeProfileString relies on that when it looks at the last character of the last line.
    while (start < data.size()) {
        std::size_t nl = data.find('\n', start);
        std::size_t end = nl == std::string::npos ? data.size() : nl + 1;
        lines.push_back(classify(data.substr(start, end - start)));
        start = end;
    }
    return true;
}

// The index of the first header of the section, or -1.
long findSection(const std::vector<Line>& lines, const std::string& section) {
    // The first match wins, so a later section with the same name is neither read nor changed
    // through this lookup.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Section && sameName(lines[i].name, section)) return long(i);
    return -1;
}

// The end (exclusive) of the section whose header is at index h.
std::size_t sectionEnd(const std::vector<Line>& lines, std::size_t h) {
    std::size_t i = h + 1;
    while (i < lines.size() && lines[i].kind != Line::Section) ++i;
    return i;
}

long findEntry(const std::vector<Line>& lines, std::size_t h, const std::string& key) {
    std::size_t end = sectionEnd(lines, h);
    for (std::size_t i = h + 1; i < end; ++i)
        if (lines[i].kind == Line::Entry && sameName(lines[i].name, key)) return long(i);
    return -1;
}

bool hasLineBreak(const char* text) {
    return std::strpbrk(text, "\r\n") != nullptr;
}

// The line end used by the file: that of its first line, LF for a new file.
std::string lineEnd(const std::vector<Line>& lines) {
    for (const Line& l : lines) {
        // Only the last line of a loaded file can lack an LF, so the first line settles the answer
        // unless it is the only one and has no line end.
        std::size_t n = l.raw.size();
        if (n > 0 && l.raw[n - 1] == '\n') return (n > 1 && l.raw[n - 2] == '\r') ? "\r\n" : "\n";
    }
    return "\n";
}

bool makeFolders(const std::string& path) {
    // Works from the innermost folder outwards: for "/d/a/b/new.ini" it tests "/d/a/b", calls
    // itself to create "/d/a" if needed, then makes "b". A path without a folder part, or directly
    // under the root, needs nothing.
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return true;
    std::string dir = path.substr(0, slash);
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (!makeFolders(dir)) return false;
    // EEXIST counts as success because another process may create the folder between the stat and
    // this call.
    return ::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

// The file that a write replaces: the target of a symbolic link, so that the
// link itself stays.
std::string resolveTarget(const std::string& path) {
    // realpath needs the file to exist, so a file about to be created keeps the path it was given.
    // The returned buffer is allocated by realpath and freed here.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string result = real;
    std::free(real);
    return result;
}

bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        // write may take fewer bytes than asked, so the loop goes on from the count done so far. A
        // call interrupted by a signal is repeated.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

// The lines of each file read, kept while its stamp stays the same.
struct CachedFile {
    FileStamp stamp;
    bool recent = true;  // read afresh every time
    // Shared and constant, so a reader can go on using its lines after another thread has erased
    // or replaced the entry.
    std::shared_ptr<const std::vector<Line>> lines;
};

std::mutex cacheMutex;
std::map<std::string, CachedFile>& cache() {
    static std::map<std::string, CachedFile> files;
    return files;
}

void forget(const std::string& path) {
    std::lock_guard<std::mutex> lock(cacheMutex);
    cache().erase(path);
}

// The lines of the file as load() gives them, read from disk only when the
// file changed since the last read; null when it could not be read.
std::shared_ptr<const std::vector<Line>> loadShared(const std::string& path) {
    // One empty vector stands for every missing file, so callers can tell a missing file (no
    // lines) from an unreadable one (null).
    static const auto empty = std::make_shared<const std::vector<Line>>();
    errno = 0;
    std::optional<FileStamp> stamp = FileStamp::of(path);
    if (!stamp) {
        // errno is saved first, since the work in forget could overwrite it before it is tested.
        const int error = errno;
        forget(path);
        return error == ENOENT || error == ENOTDIR ? empty : nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(cacheMutex);
        auto it = cache().find(path);
        // An entry marked recent is never served, even when the stamps agree: a second change
        // within the clock's resolution could leave the same stamp.
        if (it != cache().end() && !it->second.recent && it->second.stamp == *stamp)
            return it->second.lines;
    }
    // Whether the file is recent is judged by the stamp taken before the
    // read: a change during the read gives another stamp next time.
    const bool recent = stamp->isRecent();
    // Parsing happens without the lock, so a slow disk does not hold up readers of other files.
    // Two threads may parse the same file at once; the later store replaces the earlier.
    auto lines = std::make_shared<std::vector<Line>>();
    if (!load(path, *lines)) {
        forget(path);
        return nullptr;
    }
    CachedFile entry;
    entry.stamp = *stamp;
    entry.recent = recent;
    entry.lines = lines;
    std::lock_guard<std::mutex> lock(cacheMutex);
    // Keeps the cache at 64 files at most by emptying it whole. Readers still holding lines keep
    // them through their own pointers.
    if (cache().size() >= 64) cache().clear();
    cache()[path] = std::move(entry);
    return lines;
}

bool save(const std::string& path, const std::vector<Line>& lines) {
    // Dropped before anything is written, so the entry is gone whether or not the write succeeds
    // and the next read goes back to the disk.
    forget(path);
    const std::string target = resolveTarget(path);
    if (!makeFolders(target)) return false;
    std::string data;
    for (const Line& l : lines) data += l.raw;

    // The temporary file lies beside the target because rename cannot cross file systems. Within
    // one, it swaps the file in a single step, so readers see either the old text or the new.
    std::string temp = target + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    struct stat st;
    mode_t mode = 0644;
    // mkstemp creates the file for its owner only, so the mode of the file being replaced is
    // copied over. A new file gets 0644.
    if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
    // The data is synced before the rename, so that after a crash the name should not point at a
    // file whose contents never reached the disk.
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released even when an earlier
    // step failed. Its own error counts as a failed write too.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

std::string profileDirectory() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "") + "/.config";
}

std::string profilePath(const std::string& fileName) {
    if (fileName.find('/') != std::string::npos) return fileName;
    return profileDirectory() + "/" + fileName;
}

std::optional<std::string> readProfileString(const std::string& path, const std::string& section,
                                             const std::string& key) {
    // The pointer must stay in scope as long as the reference to its lines is used, since the
    // cache may drop its own copy at any time.
    std::shared_ptr<const std::vector<Line>> shared = loadShared(path);
    if (!shared) return std::nullopt;
    const std::vector<Line>& lines = *shared;
    long h = findSection(lines, trim(section));
    if (h < 0) return std::nullopt;
    long e = findEntry(lines, std::size_t(h), trim(key));
    if (e < 0) return std::nullopt;
    return entryValue(lines[std::size_t(e)]);
}

std::vector<std::string> profileKeys(const std::string& path, const std::string& section) {
    std::vector<std::string> keys;
    std::shared_ptr<const std::vector<Line>> shared = loadShared(path);
    if (!shared) return keys;
    const std::vector<Line>& lines = *shared;
    long h = findSection(lines, trim(section));
    if (h < 0) return keys;
    std::size_t end = sectionEnd(lines, std::size_t(h));
    // Keys come out as written in the file, in their own letter case, and a repeated key is listed
    // each time.
    for (std::size_t i = std::size_t(h) + 1; i < end; ++i)
        if (lines[i].kind == Line::Entry) keys.push_back(lines[i].name);
    return keys;
}

std::vector<std::string> profileSections(const std::string& path) {
    std::vector<std::string> names;
    std::shared_ptr<const std::vector<Line>> shared = loadShared(path);
    if (!shared) return names;
    const std::vector<Line>& lines = *shared;
    for (const Line& l : lines)
        if (l.kind == Line::Section) names.push_back(l.name);
    return names;
}

bool writeProfileString(const std::string& path, const std::string& section, const char* key,
                        const char* value) {
    const std::string sectionName = trim(section);
    // These names would read back differently: "A]x" would be parsed as section "A", and a line
    // break would start a new line in the file.
    if (sectionName.empty() || hasLineBreak(sectionName.c_str()) ||
        sectionName.find(']') != std::string::npos)
        return false;
    std::string keyName;
    if (key) {
        keyName = trim(key);
        if (keyName.empty() || hasLineBreak(key) || keyName.find('=') != std::string::npos ||
            keyName[0] == '[' || keyName[0] == ';' || keyName[0] == '#')
            return false;
    }
    if (value && hasLineBreak(value)) return false;

    std::vector<Line> lines;
    // Writers read the disk directly, not the cache, because they need lines they can change. An
    // unreadable file stops the write here.
    if (!load(path, lines)) return false;
    const std::string eol = lineEnd(lines);
    long h = findSection(lines, sectionName);

    if (!key) {  // remove the section
        // Removing what is not there succeeds without touching the file.
        if (h < 0) return true;
        // Erases from the header up to the next header, so comments and blank lines inside the
        // section go with it.
        lines.erase(lines.begin() + h, lines.begin() + long(sectionEnd(lines, std::size_t(h))));
        return save(path, lines);
    }
    if (h >= 0) {
        long e = findEntry(lines, std::size_t(h), keyName);
        if (e >= 0) {
            Line& line = lines[std::size_t(e)];
            if (!value) {
                lines.erase(lines.begin() + e);
                return save(path, lines);
            }
            // Keep the key as written and the blanks after '='.
            std::string text = body(line.raw);
            std::size_t v = line.valueStart;
            while (v < text.size() && isBlank(text[v])) ++v;
            // The old line end is kept, or none if the line had none. "Path = /old \r\n" has its
            // value at offset 7, so writing "/new" gives "Path = /new\r\n"; blanks or quotes
            // around the old value are not kept.
            std::string end = line.raw.substr(text.size());
            line.raw = text.substr(0, v) + value + end;
            return save(path, lines);
        }
        if (!value) return true;
        // After the last entry of the section, or after its header.
        std::size_t at = std::size_t(h) + 1;
        std::size_t end = sectionEnd(lines, std::size_t(h));
        // Blank lines and comments after the last entry stay below the new key, so the gap before
        // the next header is preserved.
        for (std::size_t i = std::size_t(h) + 1; i < end; ++i)
            if (lines[i].kind == Line::Entry) at = i + 1;
        // The line above may be the unended last line of the file, and the new key would otherwise
        // run on from it. This must come before the insert, which can move the lines and leave the
        // reference dangling.
        Line& before = lines[at - 1];
        if (before.raw.empty() || before.raw.back() != '\n') before.raw += eol;
        lines.insert(lines.begin() + long(at), classify(keyName + "=" + value + eol));
        return save(path, lines);
    }
    if (!value) return true;
    // load leaves no empty lines in the vector, so back() on the text is valid once the vector is
    // known to hold a line.
    if (!lines.empty() && lines.back().raw.back() != '\n') lines.back().raw += eol;
    lines.push_back(classify("[" + sectionName + "]" + eol));
    lines.push_back(classify(keyName + "=" + value + eol));
    return save(path, lines);
}

int GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                             char* buffer, int bufferSize, const char* fileName) {
    if (!buffer || bufferSize <= 0) return 0;
    const std::string path = profilePath(fileName ? fileName : "");
    if (!section || !key) {
        // A list of names, each NUL-ended, the list ended by one more NUL.
        std::vector<std::string> names =
            section ? profileKeys(path, section) : profileSections(path);
        int pos = 0;
        for (const std::string& name : names) {
            // The 2 leaves room for the name's own NUL and the one that ends the list. With 8
            // bytes and the names "long" and "k2", the first needs 6 and fits; the second would
            // need 5 + 2 + 2 = 9, so the list stops and 5 is returned.
            if (pos + int(name.size()) + 2 > bufferSize) break;
            std::memcpy(buffer + pos, name.c_str(), name.size() + 1);
            pos += int(name.size()) + 1;
        }
        if (pos + 1 <= bufferSize) buffer[pos] = '\0';
        // An empty list still ends in two NULs, so a caller that walks the names up to a double
        // NUL stops at once.
        if (pos == 0 && bufferSize >= 2) buffer[1] = '\0';
        return pos;
    }
    std::optional<std::string> value = readProfileString(path, section, key);
    std::string text = value ? *value : std::string(defaultValue ? defaultValue : "");
    int n = int(text.size());
    // One byte is kept for the NUL: a buffer of 5 takes 4 characters of "0123456789".
    if (n > bufferSize - 1) n = bufferSize - 1;
    std::memcpy(buffer, text.data(), std::size_t(n));
    buffer[n] = '\0';
    return n;
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName) {
    // The flush call has nothing to do, since each write is complete when it returns. It is tested
    // first because a null section is refused below.
    if (!section && !key && !value) return true;
    if (!section || !fileName) return false;
    return writeProfileString(profilePath(fileName), section, key, value);
}

}  // namespace win32
