/*
 * Parses the embedded .rc files into one shared rc::Script on first use and answers lookups by
 * number or name from it. The lookups go through scriptOrNull, which prefers an override and stays
 * silent about parse errors; resourceScripts is the call that throws them. Results are handed out
 * by pointer or reference, not copied, so those taken from an override must not be used after it
 * is gone.
 */
#include "platform/win32/resources.h"

#include "resources/embedded.h"

#include <cctype>
#include <cstring>
#include <exception>
#include <string>
#include <memory>

namespace win32 {

namespace {

// Serves #include lines during parsing. The size is passed along, so the embedded data needs no
// terminator.
bool loadEmbedded(const std::string& name, std::string& text) {
    const vantrel::res::EmbeddedFile* f = vantrel::res::findEmbeddedFile(name);
    if (!f) return false;
    text.assign(reinterpret_cast<const char*>(f->data), f->size);
    return true;
}

// A null script means that nothing has been parsed yet. After a failure both members are set: the
// script with what could be read, and the error.
struct Loaded {
    std::unique_ptr<rc::Script> script;
    std::unique_ptr<rc::RcError> error;
};

// A local static is built on first call, so lookups made while other globals are being initialised
// still find it.
Loaded& loaded() {
    static Loaded l;
    return l;
}

// Not owned: the caller keeps the script alive until it resets the override with null.
const rc::Script* gOverride = nullptr;

// Parses every embedded script once. A malformed script is remembered (the
// first error) and the others are still parsed, so that one bad file does
// not take every string of the program with it.
Loaded& load() {
    // The script's presence marks the work as done, so a failed parse is not tried again.
    Loaded& l = loaded();
    if (l.script) return l;
    l.script = std::make_unique<rc::Script>();
    for (std::size_t i = 0; i < vantrel::res::embeddedFileCount(); ++i) {
        const vantrel::res::EmbeddedFile& file = vantrel::res::embeddedFile(i);
        std::string name = file.name;
        // The length test comes first because size() - 3 would wrap round for a shorter name.
        if (name.size() < 3 || name.compare(name.size() - 3, 3, ".rc") != 0) continue;
        std::string text(reinterpret_cast<const char*>(file.data), file.size);
        try {
            // The scripts share one Script, so a string number used in two files counts as defined
            // twice.
            rc::parseScript(text, name, *l.script, &loadEmbedded);
        } catch (const rc::RcError& e) {
            if (!l.error) l.error = std::make_unique<rc::RcError>(e);
        }
    }
    return l;
}

// With an override set, the embedded scripts are not even parsed.
const rc::Script* scriptOrNull() {
    return gOverride ? gOverride : load().script.get();
}

}  // namespace

const rc::Script& resourceScripts() {
    if (gOverride) return *gOverride;
    Loaded& l = load();
    // Throws a copy, so the stored error is still there for the next call.
    if (l.error) throw *l.error;
    return *l.script;
}

void overrideResourceScripts(const rc::Script* script) {
    gOverride = script;
}

const std::string& loadString(int id) {
    // Static, so that the reference returned for a missing string stays valid.
    static const std::string kEmpty;
    const rc::Script* s = scriptOrNull();
    const rc::StringEntry* e = s ? s->string(id) : nullptr;
    return e ? e->text : kEmpty;
}

// Tells a missing string from one whose text is empty, which loadString cannot.
bool hasString(int id) {
    const rc::Script* s = scriptOrNull();
    return s && s->string(id);
}

int LoadStringA(int id, char* buffer, int bufferSize) {
    // Nothing is written in this case, whereas an absent string leaves an empty text in the
    // buffer.
    if (!buffer || bufferSize <= 0) return 0;
    const std::string& text = loadString(id);
    int n = static_cast<int>(text.size());
    if (n > bufferSize - 1) n = bufferSize - 1;
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

const rc::Dialog* findDialog(std::string_view name) {
    const rc::Script* s = scriptOrNull();
    return s ? s->dialog(std::string(name)) : nullptr;
}

const rc::Menu* findMenu(std::string_view name) {
    const rc::Script* s = scriptOrNull();
    return s ? s->menu(std::string(name)) : nullptr;
}

const rc::AcceleratorTable* findAccelerators(std::string_view name) {
    const rc::Script* s = scriptOrNull();
    return s ? s->acceleratorTable(std::string(name)) : nullptr;
}

const rc::ImageResource* findImage(std::string_view type, std::string_view name) {
    const rc::Script* s = scriptOrNull();
    return s ? s->image(std::string(type), std::string(name)) : nullptr;
}

// The outputs point at the embedded data itself and are left untouched on failure.
bool embeddedBytes(std::string_view fileName, const unsigned char*& data, std::size_t& size) {
    const vantrel::res::EmbeddedFile* f = vantrel::res::findEmbeddedFile(fileName);
    if (!f) return false;
    data = f->data;
    size = f->size;
    return true;
}

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast matters: tolower is undefined for negative char values.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool imageResourceBytes(std::string_view type, std::string_view name, const unsigned char*& data,
                        std::size_t& size) {
    if (name.empty()) return false;
    try {
        if (const rc::ImageResource* r = findImage(type, name))
            if (embeddedBytes(r->fileName, data, size)) return true;
    } catch (const std::exception&) {
        // A malformed script is reported where the scripts are loaded.
    }
    // Reached also when a script line exists but its file is not embedded. From here the type no
    // longer counts, and the first match in embedded order wins: "PLUS" finds "bitmaps/Plus.png"
    // through "plus" and "png".
    const std::string wanted = lower(name);
    for (std::size_t i = 0; i < vantrel::res::embeddedFileCount(); ++i) {
        const auto& f = vantrel::res::embeddedFile(i);
        std::string_view file(f.name);
        std::size_t slash = file.find_last_of('/');
        if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
        std::size_t dot = file.find_last_of('.');
        if (dot == std::string_view::npos) continue;
        const std::string ext = lower(file.substr(dot + 1));
        if (lower(file.substr(0, dot)) != wanted) continue;
        if (ext == "png" || ext == "bmp" || ext == "cur" || ext == "ico") {
            data = f.data;
            size = f.size;
            return true;
        }
    }
    return false;
}

}  // namespace win32
