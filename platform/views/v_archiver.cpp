#include "platform/views/v_archiver.h"

#include "platform/views/v_container.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_set>
#include <utility>

VANTREL_DEFINE_CLASS(VArchiver, VObject)

namespace {

// Records nest as deep as the objects' contents; a hostile file could nest
// them until the stack runs out. Real graphs stay far below this, and the
// writer refuses what the reader would refuse.
constexpr int kMaxDepth = 1500;

// The objects of the failed read being discarded on this thread, or null.
thread_local const std::unordered_set<const VObject*>* tDiscarded = nullptr;

// The C library's atoi/atof, in the C locale whatever the process locale.
int parseInt(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' ||
           *text == '\v')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10 + (*text++ - '0');
        if (value > 0xffffffffLL) break;
    }
    return static_cast<int>(static_cast<unsigned>(negative ? -value : value));
}

double parseDouble(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    const char* start = text;
    if (*start == '+') ++start;
    double value = 0.0;
    auto result = std::from_chars(start, start + std::strlen(start), value);
    if (result.ec == std::errc::result_out_of_range) {
        // atof gives +-HUGE_VAL or 0 on a range error; from_chars leaves the
        // value alone, so decide by the exponent's sign.
        const char* e = std::strpbrk(start, "eE");
        bool tiny = e && e[1] == '-';
        double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        return *start == '-' ? -magnitude : magnitude;
    }
    return result.ec == std::errc() ? value : 0.0;
}

}  // namespace

// The numbers of addresses in order of entry, in an open-addressing table
// kept at most half full: finding whether an object was written costs one
// probe of one cache line per record, and no allocation per entry. A slot
// belongs to the current transfer when it carries the table's generation,
// so emptying the table for the next transfer costs nothing.
class VArchiver::NumberTable {
  public:
    NumberTable() { allocate(64); }
    ~NumberTable() { std::free(slots_); }
    NumberTable(const NumberTable&) = delete;
    NumberTable& operator=(const NumberTable&) = delete;

    std::size_t slots() const { return mask_ + 1; }
    void clear() {
        next_ = 0;
        indexed_ = 0;
        if (++generation_ == 0) {
            std::memset(slots_, 0, (mask_ + 1) * sizeof(Slot));
            generation_ = 1;
        }
    }
    // The number of the key, or -1 when it has none yet; `enterMissed`
    // then gives it the next number. Inline: the writer asks for every
    // object it meets.
    [[gnu::always_inline]] int find(const void* key) {
        std::size_t i = slot(key) & mask_;
        while (slots_[i].generation == generation_) {
            if (slots_[i].key == key) return static_cast<int>(slots_[i].number);
            i = (i + 1) & mask_;
        }
        missed_ = i;
        return -1;
    }
    // Right after a find of `key` that gave -1.
    int enterMissed(const void* key) {
        if (indexed_ >= limit_) [[unlikely]] {
            grow();
            missed_ = freeSlot(key);
        }
        ++indexed_;
        slots_[missed_] = Slot{key, next_, generation_};
        return static_cast<int>(next_++);
    }
    // The number of the key; when absent, enters it with the next number and
    // sets `fresh`.
    int enter(const void* key, bool& fresh) {
        int number = find(key);
        fresh = number < 0;
        return fresh ? enterMissed(key) : number;
    }

    // The next number, for an object that is never looked up.
    int skip() { return static_cast<int>(next_++); }

    // Room for `count` more keys without growing, grown geometrically so
    // that many small hints cost no more than the entries themselves.
    void reserve(std::size_t count) {
        const std::size_t needed = indexed_ + count;
        if (needed <= limit_) return;
        std::size_t slots = 2 * (mask_ + 1);
        while (slots / 2 < needed) slots *= 2;
        rebuild(slots);
    }

  private:
    struct Slot {
        const void* key;
        std::uint32_t number;
        std::uint32_t generation;  // 0: never used
    };
    // Objects made one after another lie close in memory: keeping their
    // slots close keeps the table's traffic in the cache.
    static std::size_t slot(const void* key) {
        auto a = reinterpret_cast<std::uintptr_t>(key);
        return static_cast<std::size_t>((a >> 3) ^ (a >> 23));
    }
    std::size_t freeSlot(const void* key) const {
        std::size_t i = slot(key) & mask_;
        while (slots_[i].generation == generation_) i = (i + 1) & mask_;
        return i;
    }
    void allocate(std::size_t count) {
        // Zeroed (every slot free); large blocks come zeroed from the system.
        auto* slots = static_cast<Slot*>(std::calloc(count, sizeof(Slot)));
        if (!slots) throw std::bad_alloc();
        std::free(slots_);
        slots_ = slots;
        mask_ = count - 1;
        limit_ = count / 2;
    }
    [[gnu::noinline]] void grow() { rebuild(2 * (mask_ + 1)); }
    void rebuild(std::size_t count) {
        Slot* old = slots_;
        const std::size_t oldCount = mask_ + 1;
        slots_ = nullptr;
        try {
            allocate(count);
        } catch (...) {
            slots_ = old;
            throw;
        }
        const std::uint32_t generation = generation_;
        generation_ = 1;
        for (std::size_t n = 0; n < oldCount; ++n)
            if (old[n].generation == generation)
                slots_[freeSlot(old[n].key)] = Slot{old[n].key, old[n].number, 1};
        std::free(old);
    }
    Slot* slots_ = nullptr;
    std::size_t mask_ = 0;
    std::size_t limit_ = 0;
    std::size_t indexed_ = 0;  // keys in the table
    std::size_t missed_ = 0;   // the free slot the last find ended on
    std::uint32_t next_ = 0;   // the next number
    std::uint32_t generation_ = 1;
};

VArchiver::VArchiver(const char* name, int memoryFlag) {
    if ((!name || !*name) && memoryFlag) {
        memory_ = true;
        open_ = true;
        file_.setGrowable(true);
    } else {
        file_.setName(name ? name : "");
    }
}

VArchiver::~VArchiver() {
    if (open_) close();
    // The storage of up to 1 Mi objects is kept for the thread's next archive.
    std::unique_ptr<NumberTable>& spare = spareObjectTable();
    if (writeObjects_ && writeObjects_->slots() <= (std::size_t(1) << 21) &&
        (!spare || spare->slots() < writeObjects_->slots())) {
        writeObjects_->clear();
        spare = std::move(writeObjects_);
    }
}

std::unique_ptr<VArchiver::NumberTable>& VArchiver::spareObjectTable() {
    thread_local std::unique_ptr<NumberTable> spare;
    return spare;
}

void VArchiver::endTransfer() {
    closeWindow();
    // The numbering tables keep their storage for the next transfer.
    if (writeClasses_) writeClasses_->clear();
    if (writeObjects_) writeObjects_->clear();
    writing_ = false;
    readClasses_.reset();
    readObjects_.reset();
    created_.clear();
    readSerial_ = 0;
    lastClass_ = nullptr;
    depth_ = writeDepth_ = 0;
}

bool VArchiver::open(int mode, const char* name) {
    file_.setName(name ? name : "");
    return open(mode);
}

bool VArchiver::open(int mode) {
    closeWindow();
    failed_ = 0;
    if (open_) close();
    switch (mode) {
        case kCreate:
        case kRead:
        case kWrite:
        case kReadWrite:
        case kTemporary:
            open_ = file_.open(mode);
            break;
        default:
            open_ = false;
    }
    return open_;
}

void VArchiver::close() {
    endTransfer();
    if (memory_) {
        file_.seek(0);
    } else if (!file_.close()) {
        setFailed();
    }
    open_ = false;
    memory_ = false;
    error_ = 0;
}

void VArchiver::rewind() {
    endTransfer();
    if (open_) file_.seek(0);
}

void VArchiver::setError(int code, const char* text) {
    closeWindow();
    error_ = code;
    if (!code || !report_) return;
    char message[300];
    if (text && *text) {
        std::snprintf(message, sizeof message, "%s", text);
    } else {
        const char* name = className_;
        switch (code) {
            case kUnknownClass:
                std::snprintf(message, sizeof message, "VArchiver: The class %s is unknown.", name);
                break;
            case kNotInPosition:
                std::snprintf(message, sizeof message,
                              "%s::getFrom(): Archived object data not in expected position.",
                              name);
                break;
            case kOldClassCode:
                std::snprintf(
                    message, sizeof message,
                    "%s::getFrom(): Old class code, cannot read new %s object from archive.", name,
                    name);
                break;
            case kOldObject:
                std::snprintf(message, sizeof message,
                              "%s::getFrom(): Old %s object in archive, not supported.", name,
                              name);
                break;
            case kNoCallback:
                std::snprintf(message, sizeof message,
                              "%s::getFrom(): Client does not contain specified callback.", name);
                break;
            default:
                std::snprintf(message, sizeof message, "%s: Archival error.", name);
        }
    }
    error(message);
}

void VArchiver::markDamaged() {
    closeWindow();
    if (error_ == 0) error_ = kDamaged;
}

std::int64_t VArchiver::bytesLeft() {
    commitWindow();
    long size = file_.size();
    long at = file_.tell();
    return size < 0 || at > size ? 0 : size - at;
}

bool VArchiver::checkCount(std::int64_t count, std::int64_t minBytesEach) {
    if (count < 0 || (count > 0 && count > bytesLeft() / (minBytesEach > 0 ? minBytesEach : 1))) {
        markDamaged();
        return false;
    }
    return true;
}

bool VArchiver::checkBlock(std::int64_t bytes) {
    if (bytes < 0) {
        markDamaged();
        return false;
    }
    // Text mode stores a block of whole words as one short line per word.
    std::int64_t least = text_ && bytes % 4 == 0 ? bytes / 4 * 3 : bytes;
    if (least > bytesLeft()) {
        markDamaged();
        return false;
    }
    return true;
}

void VArchiver::expectObjects(int count) {
    if (count <= 0 || !usable()) return;
    auto more = static_cast<std::size_t>(count);
    // Only a hint: when the memory cannot be had now, the tables grow as
    // the records come.
    try {
        if (writeObjects_) writeObjects_->reserve(more);
        if (readObjects_) {
            // A damaged count must not make the tables large: no record of an
            // object is shorter than 4 bytes.
            more = std::min<std::size_t>(more, static_cast<std::size_t>(bytesLeft() / 4));
            auto grow = [more](auto& table) {
                std::size_t needed = table.size() + more;
                if (needed > table.capacity())
                    table.reserve(std::max(needed, 2 * table.capacity()));
            };
            grow(*readObjects_);
            grow(created_);
        }
    } catch (const std::bad_alloc&) {
    }
}

namespace {
constexpr unsigned kClaimed = 1;
constexpr unsigned kCreated = 2;
unsigned gLastReadSerial = 0;
}  // namespace

bool VArchiver::claimCreated(VObject* object) {
    if (!object) return true;
    unsigned mark = object->readMark_;
    if (readSerial_ == 0 || mark != (readSerial_ | kCreated)) {
        markDamaged();
        return false;
    }
    object->readMark_ = mark | kClaimed;
    return true;
}

void VArchiver::deleteCreated(VObject* object) {
    if (!object) return;
    // Made late in the read as a rule: each table is searched from its end.
    auto forget = [object](std::vector<VObject*>& table) {
        auto it = std::find(table.rbegin(), table.rend(), object);
        if (it != table.rend()) *it = nullptr;
    };
    forget(created_);
    if (readObjects_) forget(*readObjects_);
    delete object;
}

bool VArchiver::claimOwned(VObject* object, std::size_t createdBefore) {
    if (!object) return true;
    if (createdBefore >= created_.size() || created_[createdBefore] != object) {
        markDamaged();
        return false;
    }
    return claimCreated(object);
}

// Raw stream operations.

bool VArchiver::putc(int c) {
    closeWindow();
    if (!open_ || error_) return false;
    if (!file_.putc(c)) {
        setFailed();
        return false;
    }
    return true;
}

int VArchiver::getc() {
    closeWindow();
    if (!open_ || error_) return -1;
    return file_.getc();
}

int VArchiver::write(const void* data, int n) {
    closeWindow();
    if (!open_ || error_) return 0;
    int written = file_.write(data, n);
    if (written != n) setFailed();
    return written;
}

int VArchiver::read(void* data, int n) {
    closeWindow();
    if (!open_ || error_) return 0;
    return file_.read(data, n);
}

int VArchiver::putLine(const char* text) {
    closeWindow();
    if (!open_ || error_) return 0;
    int n = text ? static_cast<int>(std::strlen(text)) : 0;
    bool needsEnd = n == 0 || (text[n - 1] != '\r' && text[n - 1] != '\n');
    int written = file_.putLine(text);
    if (written != n + (needsEnd ? 2 : 0)) setFailed();
    return written;
}

int VArchiver::getLine(char* buffer, int max) {
    closeWindow();
    if (!open_ || error_) {
        buffer[0] = '\0';
        return 0;
    }
    return file_.getLine(buffer, max);
}

bool VArchiver::putRaw(const void* data, int n) {
    closeWindow();
    if (file_.writeBuffered(data, n) != n) {
        setFailed();
        return false;
    }
    return true;
}

bool VArchiver::getRaw(void* data, int n) {
    closeWindow();
    if (file_.readBuffered(data, n) != n) {
        markDamaged();
        return false;
    }
    return true;
}

// The bytes up to a LF (not stored) or at most max of them; `ended` tells
// whether the LF came.
int VArchiver::takeLine(char* buffer, int max, bool& ended) {
    closeWindow();
    int n = 0;
    ended = false;
    while (n < max) {
        int c = file_.getcBuffered();
        if (c < 0) break;
        if (c == '\n') {
            ended = true;
            break;
        }
        buffer[n++] = static_cast<char>(c);
    }
    return n;
}

// One text item: the line up to its LF, which must come within max bytes.
bool VArchiver::getTextLine(char* buffer, int max) {
    bool ended = false;
    int n = takeLine(buffer, max, ended);
    if (!ended) {
        markDamaged();
        buffer[0] = '\0';
        return false;
    }
    while (n > 0 && buffer[n - 1] == '\r') --n;
    buffer[n] = '\0';
    return true;
}

// Typed items the window cannot take: the stream itself, then the window
// again on what the stream's buffer now holds.

bool VArchiver::putIntSlow(int value) {
    closeWindow();
    bool ok = putIntItem(value);
    openWriteWindow();
    return ok;
}

bool VArchiver::getIntSlow(int& value) {
    closeWindow();
    bool ok = getIntItem(value);
    openReadWindow();
    return ok;
}

bool VArchiver::putDoubleSlow(double value) {
    closeWindow();
    bool ok = putDoubleItem(value);
    openWriteWindow();
    return ok;
}

bool VArchiver::getDoubleSlow(double& value) {
    closeWindow();
    bool ok = getDoubleItem(value);
    openReadWindow();
    return ok;
}

bool VArchiver::putCharSlow(char value) {
    closeWindow();
    bool ok = putCharItem(value);
    openWriteWindow();
    return ok;
}

bool VArchiver::getCharSlow(char& value) {
    closeWindow();
    bool ok = getCharItem(value);
    openReadWindow();
    return ok;
}

// Typed items.

bool VArchiver::putIntItem(int value) {
    if (!writable()) return false;
    if (text_) {
        char text[24];
        auto end = std::to_chars(text, text + 20, value).ptr;
        *end++ = '\r';
        *end++ = '\n';
        return putRaw(text, static_cast<int>(end - text));
    }
    char bytes[4];
    storeInt(bytes, value);
    return putRaw(bytes, 4);
}

bool VArchiver::getIntItem(int& value) {
    if (!usable()) return false;
    if (text_) {
        char line[21];
        if (!getTextLine(line, 20)) return false;
        value = parseInt(line);
        return true;
    }
    char bytes[4];
    if (!getRaw(bytes, 4)) return false;
    value = loadInt(bytes);
    return true;
}

bool VArchiver::putDoubleItem(double value) {
    if (!writable()) return false;
    if (text_) {
        char text[64];
        auto end = std::to_chars(text, text + 60, value, std::chars_format::general, 6).ptr;
        *end++ = '\r';
        *end++ = '\n';
        return putRaw(text, static_cast<int>(end - text));
    }
    char bytes[8];
    storeDouble(bytes, value);
    return putRaw(bytes, 8);
}

bool VArchiver::getDoubleItem(double& value) {
    if (!usable()) return false;
    if (text_) {
        char line[101];
        if (!getTextLine(line, 100)) return false;
        value = parseDouble(line);
        return true;
    }
    char bytes[8];
    if (!getRaw(bytes, 8)) return false;
    value = loadDouble(bytes);
    return true;
}

bool VArchiver::putCharItem(char value) {
    closeWindow();
    if (!writable()) return false;
    unsigned char c = static_cast<unsigned char>(value);
    if (!text_) return putRaw(&c, 1);
    if (c >= 0x20 && c <= 0x7E && c != '\\') return putRaw(&c, 1);
    // A backslash and three octal digits; the first is the byte taken as a
    // signed number shifted right by 6.
    int first = (static_cast<signed char>(c) >> 6) & 7;
    char text[4] = {'\\', static_cast<char>('0' + first), static_cast<char>('0' + ((c >> 3) & 7)),
                    static_cast<char>('0' + (c & 7))};
    return putRaw(text, 4);
}

bool VArchiver::getCharItem(char& value) {
    closeWindow();
    if (!usable()) return false;
    int c = file_.getcBuffered();
    if (c < 0) {
        markDamaged();
        return false;
    }
    if (!text_ || c != '\\') {
        value = static_cast<char>(c);
        return true;
    }
    int d[3];
    for (int& digit : d) {
        digit = file_.getc();
        if (digit < 0) {
            markDamaged();
            return false;
        }
    }
    value =
        static_cast<char>(((d[0] - '0') & 3) << 6 | ((d[1] - '0') & 7) << 3 | ((d[2] - '0') & 7));
    return true;
}

bool VArchiver::putString(const char* text) {
    if (!writable()) return false;
    std::size_t n = text ? std::strlen(text) : 0;
    if (n > 0x7ffffffe) {
        setFailed();
        return false;
    }
    if (!putInt(static_cast<int>(n))) return false;
    return n == 0 || putRaw(text, static_cast<int>(n) + 1);
}

// The one reader of stored strings: the length, then that many characters
// and a NUL. A negative length, one the data cannot hold, one the destination
// cannot take or a missing NUL mark the archive damaged. `place(n)` gives room
// for n + 1 bytes (null when there is none) and is not called for a stored
// length 0. On success n is the length of the text, which ends at its first
// NUL as a C string does.
template <class Place>
bool VArchiver::readString(int& n, Place place) {
    if (!usable()) return false;
    n = 0;
    if (!getInt(n)) return false;
    if (n == 0) return true;
    if (n < 0 || n >= bytesLeft()) {
        markDamaged();
        return false;
    }
    char* buffer = place(n);
    if (!buffer || !getRaw(buffer, n + 1) || buffer[n] != '\0') {
        markDamaged();
        return false;
    }
    n = static_cast<int>(std::strlen(buffer));
    return true;
}

bool VArchiver::getString(std::string& text, bool* isNull) {
    std::string read;
    int n = 0;
    auto place = [&read](int size) {
        read.resize(static_cast<std::size_t>(size) + 1);
        return read.data();
    };
    if (!readString(n, place)) return false;
    if (isNull) *isNull = read.empty();
    read.resize(static_cast<std::size_t>(n));
    text = std::move(read);
    return true;
}

bool VArchiver::getString(VString& text) {
    std::unique_ptr<char[]> read;
    int n = 0;
    auto place = [&read](int size) {
        read.reset(new (std::nothrow) char[static_cast<std::size_t>(size) + 1]);
        return read.get();
    };
    if (!readString(n, place)) return false;
    if (read)
        text.adopt(read.release(), n);
    else
        text.clear();
    return true;
}

bool VArchiver::getString(char* buffer, int capacity) {
    if (capacity <= 0) return false;
    int n = 0;
    bool placed = false;
    auto place = [buffer, capacity, &placed](int size) {
        placed = size < capacity;
        return placed ? buffer : nullptr;
    };
    if (!readString(n, place)) {
        // A string cut short or without its NUL leaves no unterminated text.
        if (placed) buffer[0] = '\0';
        return false;
    }
    if (!placed) buffer[0] = '\0';
    return true;
}

bool VArchiver::putBytes(const void* data, int count) {
    if (!writable()) return false;
    if (count <= 0) return true;
    if (!text_) return putRaw(data, count);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (count % 4 == 0) {
        for (int i = 0; i < count; i += 4) {
            int word;
            std::memcpy(&word, bytes + i, 4);
            if (!putInt(word)) return false;
        }
        return true;
    }
    for (int i = 0; i < count; ++i)
        if (!putChar(static_cast<char>(bytes[i]))) return false;
    return true;
}

bool VArchiver::getBytes(void* data, int count) {
    if (!usable()) return false;
    if (count <= 0) return true;
    unsigned char* bytes = static_cast<unsigned char*>(data);
    if (!text_) return getRaw(bytes, count);
    if (count % 4 == 0) {
        for (int i = 0; i < count; i += 4) {
            int word;
            if (!getInt(word)) return false;
            std::memcpy(bytes + i, &word, 4);
        }
        return true;
    }
    for (int i = 0; i < count; ++i) {
        char c;
        if (!getChar(c)) return false;
        bytes[i] = static_cast<unsigned char>(c);
    }
    return true;
}

bool VArchiver::putArray(const VContainer& container) {
    std::int64_t bytes = std::int64_t(container.elementCount()) * container.elementSize();
    if (bytes > 0x7fffffff) {
        setFailed();
        return false;
    }
    return putBytes(container.data(), static_cast<int>(bytes));
}

bool VArchiver::getArray(VContainer& container) {
    std::int64_t bytes = std::int64_t(container.elementCount()) * container.elementSize();
    if (bytes > 0x7fffffff || !checkBlock(bytes)) return false;
    return getBytes(container.data(), static_cast<int>(bytes));
}

bool VArchiver::getArray(VContainer& container, int count) {
    if (!usable()) return false;
    if (count < 0 || !checkBlock(std::int64_t(count) * container.elementSize())) return false;
    if (!container.resize(count)) {
        markDamaged();
        return false;
    }
    return getArray(container);
}

// Object records.

// A record's head: the class by name the first time, else by its number,
// and the marker ('t' for an unshared object, else 'o').
[[gnu::always_inline]] inline void VArchiver::putHead(const VClass* cls, bool unshared) {
    bool fresh = false;
    int number;
    if (cls == lastClass_) {
        number = lastClassNumber_;
    } else {
        number = writeClasses_->enter(cls, fresh);
        lastClass_ = cls;
        lastClassNumber_ = number;
    }
    const char marker = unshared ? 't' : 'o';
    if (!fresh && wend_ - wcur_ >= 7) {
        // The usual head in one piece: "B", "C", the number, the marker.
        wcur_[0] = 'B';
        wcur_[1] = 'C';
        storeInt(wcur_ + 2, number);
        wcur_[6] = marker;
        wcur_ += 7;
        return;
    }
    if (fresh) {
        putRaw(text_ ? "Ac" : "Bc", 2);
        putLine(cls->name());
    } else {
        putRaw(text_ ? "AC" : "BC", 2);
        putInt(number);
    }
    putRaw(&marker, 1);
    openWriteWindow();
}

int VArchiver::putObject(const VObject* object, bool unshared) {
    return putRecord(object, unshared ? Numbering::kUnshared : Numbering::kShared);
}

int VArchiver::putPart(const VObject* part) {
    return putRecord(part, Numbering::kPart);
}

int VArchiver::putRecord(const VObject* object, Numbering numbering) {
    if (!writable()) return 0;
    if (!writing_) {
        if (!writeObjects_) {
            writeClasses_ = std::make_unique<NumberTable>();
            writeObjects_ = std::move(spareObjectTable());
            if (!writeObjects_) writeObjects_ = std::make_unique<NumberTable>();
        }
        writing_ = true;
        lastClass_ = nullptr;
    }
    openWriteWindow();
    if (!object) {
        if (wcur_ < wend_) {
            *wcur_++ = '0';
            return 1;
        }
        return putRaw("0", 1) ? 1 : 0;
    }

    beforePut(object);
    // An object already written is found without reading the object itself:
    // most back-references name objects long out of the cache.
    bool unshared = numbering == Numbering::kUnshared;
    if (numbering == Numbering::kShared) {
        const int number = writeObjects_->find(object);
        if (number >= 0) {
            // A back-reference: "BO" and the object's number.
            if (wend_ - wcur_ >= 6) {
                wcur_[0] = 'B';
                wcur_[1] = 'O';
                storeInt(wcur_ + 2, number);
                wcur_ += 6;
            } else {
                putRaw(text_ ? "AO" : "BO", 2);
                putInt(number);
            }
            afterPut(object);
            return 1;
        }
        // An unshared object is written whole wherever it is met, and never
        // numbered.
        unshared = object->unsharedMark() != 0;
        if (!unshared) writeObjects_->enterMissed(object);
    } else if (numbering == Numbering::kPart) {
        unshared = object->unsharedMark() != 0;
        if (!unshared) writeObjects_->skip();
    }
    const VClass* cls = object->getIsA();
    putHead(cls, unshared);
    className_ = cls->name();
    if (writeDepth_ >= kMaxDepth) {
        setFailed();
        return 0;
    }
    ++writeDepth_;
    const_cast<VObject*>(object)->putTo(*this);
    --writeDepth_;
    className_ = "";
    afterPut(object);
    return 1;
}

VObject* VArchiver::getTopObject(VObject* into, VObject* context, bool realise) {
    if (!usable()) return nullptr;
    if (!readObjects_) {
        readClasses_ = std::make_unique<std::vector<const VClass*>>();
        readClasses_->reserve(50);
        readObjects_ = std::make_unique<std::vector<VObject*>>();
        readObjects_->reserve(200);
        // A serial of its own for each read transfer; 0 never serves.
        gLastReadSerial += 4;
        if (gLastReadSerial == 0) gLastReadSerial = 4;
        readSerial_ = gLastReadSerial;
    }
    if (depth_ > 0) return readRecord(into, context, realise);

    // The top-level record: what it created belongs to the caller only when
    // the whole record was read.
    created_.clear();
    VObject* result = nullptr;
    try {
        result = readRecord(into, context, realise);
    } catch (...) {
        if (!into) discardCreated();
        created_.clear();
        throw;
    }
    if (!error_ && result && topClass_ && !result->isA(*topClass_)) markDamaged();
    if (error_) {
        if (!into) discardCreated();
        result = nullptr;
    }
    created_.clear();
    return result;
}

bool VArchiver::discarding() {
    return tDiscarded != nullptr;
}

bool VArchiver::freedByDiscard(const VObject* object) {
    return object && tDiscarded && tDiscarded->count(object) != 0;
}

void VArchiver::discardCreated() {
    // The discard alone deletes what the read made, each object once: the
    // holders let go of it (deleteHeld, letGo), so neither the order nor a
    // back-reference can free one twice. A destructor that must reach another
    // object does not run then.
    std::unordered_set<const VObject*> discarded(created_.begin(), created_.end());
    discarded.erase(nullptr);  // deleted by their readers
    const auto* previous = tDiscarded;
    tDiscarded = &discarded;
    struct Restore {
        const std::unordered_set<const VObject*>* previous;
        ~Restore() { tDiscarded = previous; }
    } restore{previous};
    for (VObject* object : created_) delete object;
    created_.clear();
    // The read table must not hand out deleted objects.
    if (readObjects_) readObjects_->clear();
}

VObject* VArchiver::readRecord(VObject* into, VObject* context, bool realise) {
    if (depth_ >= kMaxDepth) {
        markDamaged();
        return nullptr;
    }
    int marker = 0;
    VObject* reference = nullptr;
    const VClass* cls = readHead(marker, reference);
    if (!cls) return reference;
    return readContents(cls, marker, into, context, realise);
}

const VClass* VArchiver::readHead(int& marker, VObject*& reference) {
    openReadWindow();
    // The usual heads in one piece: a null record ("0"), a back-reference
    // ("B", "O" and a known object number) and a record of a known class
    // ("B", "C", its number and the marker); anything else takes the
    // byte-by-byte way, which also reports what is wrong.
    if (rcur_ < rend_ && *rcur_ == '0') {
        ++rcur_;
        reference = nullptr;
        return nullptr;
    }
    if (rend_ - rcur_ >= 6 && rcur_[0] == 'B') {
        const char* p = rcur_;
        const int number = loadInt(p + 2);
        if (p[1] == 'O' && number >= 0 && number < int(readObjects_->size())) {
            reference = (*readObjects_)[static_cast<std::size_t>(number)];
            rcur_ += 6;
            return nullptr;
        }
        if (rend_ - rcur_ >= 7 && p[1] == 'C' && (p[6] == 'o' || p[6] == 't') && number >= 0 &&
            number < int(readClasses_->size())) {
            const VClass* cls = (*readClasses_)[static_cast<std::size_t>(number)];
            className_ = cls->name();
            marker = static_cast<unsigned char>(p[6]);
            rcur_ += 7;
            return cls;
        }
    }
    const VClass* cls = readHeadSlowly(marker, reference);
    openReadWindow();
    return cls;
}

const VClass* VArchiver::readHeadSlowly(int& marker, VObject*& reference) {
    closeWindow();
    reference = nullptr;
    bool started = depth_ > 0;
    const VClass* cls = nullptr;
    while (!cls) {
        int c = file_.getcBuffered();
        switch (c) {
            case 'A':
                text_ = true;
                started = true;
                continue;
            case 'B':
                text_ = false;
                started = true;
                continue;
            case '0':
                return nullptr;
            case 'O': {
                int number = -1;
                if (!getIntItem(number)) return nullptr;
                if (number < 0 || number >= int(readObjects_->size())) {
                    markDamaged();
                    return nullptr;
                }
                reference = (*readObjects_)[static_cast<std::size_t>(number)];
                return nullptr;
            }
            case 'c':
                cls = readClassLine();
                if (!cls) return nullptr;
                readClasses_->push_back(cls);
                break;
            case 'C': {
                int number = -1;
                if (!getIntItem(number)) return nullptr;
                if (number < 0 || number >= int(readClasses_->size())) {
                    error("VArchiver::getFrom():  Bad class index.");
                    markDamaged();
                    return nullptr;
                }
                cls = (*readClasses_)[static_cast<std::size_t>(number)];
                className_ = cls->name();
                break;
            }
            default:
                // The end of the data between top-level records is the end
                // of the file; anywhere else the record is cut or damaged.
                if (c >= 0 || started) markDamaged();
                return nullptr;
        }
    }
    marker = file_.getcBuffered();
    if (marker != 'o' && marker != 't') {
        markDamaged();
        className_ = "";
        return nullptr;
    }
    return cls;
}

// The object of a record (created through its class record unless `into`
// is given) and its contents.
VObject* VArchiver::readContents(const VClass* cls, int marker, VObject* into, VObject* context,
                                 bool realise) {
    VObject* object = into;
    if (!object) {
        // A class that is never stored (a window, a menu) cannot have been
        // written by this program: the file names it as it would an unknown
        // class, and creating it would put a screen object up.
        if (!factsOf(cls).stored) {
            setError(kUnknownClass);
            className_ = "";
            return nullptr;
        }
        object = cls->construct();
        if (!object) {
            // No instance to read the contents into; they cannot be skipped.
            markDamaged();
            className_ = "";
            return nullptr;
        }
        created_.push_back(object);
        // A top-level object belongs to the caller: no member may claim it.
        object->readMark_ = readSerial_ | kCreated | (depth_ == 0 ? kClaimed : 0);
    }
    if (marker == 'o') readObjects_->push_back(object);
    {
        // A getFrom may catch what a nested read throws; the depth stays right.
        struct Depth {
            int& depth;
            explicit Depth(int& d) : depth(d) { ++depth; }
            ~Depth() { --depth; }
        } nested(depth_);
        // The library's application views read with the context form, given
        // one or not.
        if (context || factsOf(into ? into->getIsA() : cls).appView)
            object->getFrom(*this, context, realise);
        else
            object->getFrom(*this);
    }
    className_ = "";
    return object;
}

// A class line: the name and its line end. A name is at most 50 characters;
// a longer line is read as its first 50, an unknown class like any other.
// Data that end inside the line are damage.
const VClass* VArchiver::readClassLine() {
    constexpr int kMaxName = 50;
    char line[kMaxName + 3];
    bool ended = false;
    int n = takeLine(line, kMaxName + 2, ended);
    if (!ended && n < kMaxName + 2) {
        markDamaged();
        return nullptr;
    }
    while (ended && n > 0 && line[n - 1] == '\r') --n;
    const bool tooLong = !ended || n > kMaxName;
    line[std::min(n, kMaxName)] = '\0';
    nameRead_ = line;
    className_ = nameRead_.c_str();
    const VClass* cls = tooLong ? nullptr : VClass::find(line);
    if (!cls) setError(kUnknownClass);
    return cls;
}

const VArchiver::ClassFacts& VArchiver::factsOf(const VClass* cls) {
    // A record's class and those of its parts alternate: a few places,
    // chosen by the address, keep each of them.
    const auto a = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(cls));
    ClassFacts& f = classFacts_[(a * 0x9E3779B97F4A7C15ull) >> (64 - kClassFactsBits)];
    if (f.cls != cls) {
        static const VClass* const appView = VClass::find("VAppView");
        f.cls = cls;
        f.appView = appView && cls->isA(*appView);
        f.stored = cls->storedInFiles();
    }
    return f;
}
