#pragma once

// Writes a graph of objects to a file and reads it back: the encoding of the
// project file, the camera file and deep copies. Each record names the
// object's class and numbers shared objects so that an object reached twice
// is written once; the object's own putTo writes its fields through the
// typed operations below, and getFrom reads them back in the same order.
//
// A class's contents, as its putTo/getFrom write and read them:
//
//   void Point::putTo(VArchiver& a) {
//       a.putDouble(1.0);            // the class's version first
//       a.putInt(count);
//       a.putObject(owner);          // a nested (shared) object record
//   }
//   void Point::getFrom(VArchiver& a) {
//       double version = CheckStoredVersion(a, &PointCls, 1.0, 1.0);
//       a.getInt(count);
//       owner = static_cast<Owner*>(a.getObject());
//   }
//
// Damaged input: the typed gets return false and leave the variable as it was
// when the data run out; the archive is then marked damaged, every later
// operation refuses, and the top-level getObject answers null and deletes
// what it created. A getFrom that meets data it cannot accept (a size that
// does not match, a count the file cannot hold) calls markDamaged() (or
// checkCount()) and returns.

#include "platform/views/v_file.h"
#include "platform/views/v_object.h"
#include "platform/views/v_string.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class VContainer;

class VArchiver : public VObject {
    VANTREL_CLASS(VArchiver)
  public:
    enum Mode { kCreate = 0, kRead = 2, kWrite = 4, kReadWrite = 6, kTemporary = 12 };

    // Error codes of setError. kDamaged is this archive's own: the data ran
    // out inside a record or cannot be what a class wrote; it is not shown.
    enum Error {
        kNoError = 0,
        kUnknownClass = 1,
        kNotInPosition = 2,
        kOldClassCode = 3,
        kOldObject = 4,
        kNoCallback = 5,
        kDamaged = 100,
    };

    // With an empty name and a nonzero memory flag, an in-memory archive
    // that is open at once; otherwise the name is the file's and nothing is
    // opened.
    explicit VArchiver(const char* name = "", int memoryFlag = 1);
    ~VArchiver() override;
    VArchiver(const VArchiver&) = delete;
    VArchiver& operator=(const VArchiver&) = delete;

    // Modes 0, 2, 4, 6 and 12; returns whether the archive is open.
    bool open(int mode);
    bool open(int mode, const char* name);
    void close();
    void rewind();
    // True while no write failed (test it after close).
    bool ok() const { return !failed_; }
    bool isOpen() const { return open_; }

    // One object record; 1 on success, 0 when refused.
    int putObject(const VObject* object, bool unshared = false);
    // The record of a part of the object being written that it holds by
    // value (an element, a coordinate): no other record can refer to it, so
    // it takes its number without being entered for back-references.
    int putPart(const VObject* part);
    // One object record: the object read (created through its class record
    // unless `into` is given), or null. A record of a class marked not stored
    // in files is refused as an unknown class: nothing is created.
    VObject* getObject(VObject* into = nullptr, VObject* context = nullptr, bool realise = true) {
        // A record inside another one's contents: no top-level bookkeeping.
        if (depth_ > 0 && usable() && readObjects_) return readRecord(into, context, realise);
        return getTopObject(into, context, realise);
    }

    // Typed items (binary or text form by the archive's mode). Puts return
    // false when refused or failed; gets return false and leave the
    // variable unchanged when refused or out of data. A binary item that
    // fits the window on the stream's buffer is stored or taken in place.
    bool putInt(int value) {
        if (wend_ - wcur_ >= 4) {
            storeInt(wcur_, value);
            wcur_ += 4;
            return true;
        }
        return putIntSlow(value);
    }
    bool getInt(int& value) {
        if (rend_ - rcur_ >= 4) {
            value = loadInt(rcur_);
            rcur_ += 4;
            return true;
        }
        return getIntSlow(value);
    }
    bool putDouble(double value) {
        if (wend_ - wcur_ >= 8) {
            storeDouble(wcur_, value);
            wcur_ += 8;
            return true;
        }
        return putDoubleSlow(value);
    }
    bool getDouble(double& value) {
        if (rend_ - rcur_ >= 8) {
            value = loadDouble(rcur_);
            rcur_ += 8;
            return true;
        }
        return getDoubleSlow(value);
    }
    // The stream forms the model's records use: a double item and an int item.
    VArchiver& operator<<(double value) {
        putDouble(value);
        return *this;
    }
    VArchiver& operator>>(double& value) {
        getDouble(value);
        return *this;
    }
    VArchiver& operator<<(int value) {
        putInt(value);
        return *this;
    }
    VArchiver& operator>>(int& value) {
        getInt(value);
        return *this;
    }
    bool putChar(char value) {
        if (wcur_ < wend_) {
            *wcur_++ = value;
            return true;
        }
        return putCharSlow(value);
    }
    bool getChar(char& value) {
        // The window is binary only: there a char is the byte itself.
        if (rcur_ < rend_) {
            value = *rcur_++;
            return true;
        }
        return getCharSlow(value);
    }
    bool putShort(std::int16_t value) { return putInt(value); }  // as an int, sign-extended
    bool getShort(std::int16_t& value) {                         // keeps the low 16 bits
        int v;
        if (!getInt(v)) return false;
        value = static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
        return true;
    }
    bool putUShort(std::uint16_t value) { return putInt(value); }  // as an int, zero-extended
    bool getUShort(std::uint16_t& value) {
        int v;
        if (!getInt(v)) return false;
        value = static_cast<std::uint16_t>(v & 0xFFFF);
        return true;
    }
    // A NUL-terminated string: the length, then the characters and the NUL.
    bool putString(const char* text);
    bool putString(const std::string& text) { return putString(text.c_str()); }
    bool putString(const VString& text) { return putString(text.isNull() ? nullptr : text.gs()); }
    // A stored length 0 yields an empty text (isNull true when asked). The
    // text ends at its first NUL. A damaged string (a length the data cannot
    // hold, no NUL at the end) marks the archive damaged and leaves the text
    // as it was.
    bool getString(std::string& text, bool* isNull = nullptr);
    bool getString(VString& text);
    // Into a buffer of `capacity` bytes; a longer string marks the archive
    // damaged and reads nothing into the buffer; a string cut short or
    // without its NUL leaves the buffer empty.
    bool getString(char* buffer, int capacity);
    bool putBytes(const void* data, int count);
    bool getBytes(void* data, int count);
    // The element block of a container (count times size bytes); getArray
    // first grows the container to its element count.
    bool putArray(const VContainer& container);
    bool getArray(VContainer& container);
    // Grows the container to `count` elements first (bounded by the data left).
    bool getArray(VContainer& container, int count);

    // Raw stream operations, whatever the mode.
    bool putc(int c);
    int getc();  // -1 at the end or when an error is set
    int write(const void* data, int n);
    int read(void* data, int n);
    int putLine(const char* text);
    int getLine(char* buffer, int max);

    void setText(bool text) {
        closeWindow();
        text_ = text;
    }
    bool isText() const { return text_; }
    void setReportErrors(bool report) { report_ = report; }
    // The class a top-level record must be of (null: any). A record of
    // another class is refused as damage, and what its read made is deleted
    // as for any damaged read: an object that does not own its parts (an
    // association) would otherwise leave them behind.
    void setTopClass(const VClass* cls) { topClass_ = cls; }

    // Stores the code; a nonzero code, when reporting is on, shows the text
    // or, without one, the message of the code.
    void setError(int code, const char* text = nullptr);
    int getError() const { return error_; }
    // The data cannot be what a class wrote: later operations refuse and the
    // top-level record reads as null. Not shown (the caller reports the file).
    void markDamaged();
    // The discard of a failed read owns every object that read made and
    // deletes each once, in any order. While it runs, a destructor frees what
    // its object holds only through deleteHeld and letGo, and runs no
    // behaviour (no notice, refit or undo record): what it would reach may
    // be freed already.
    static bool discarding();
    // True while a discard runs for an object the failed read made (compared
    // by address: it may be freed already).
    static bool freedByDiscard(const VObject* object);
    // Deletes an object its holder owns, unless the running discard frees it.
    static void deleteHeld(VObject* object) {
        if (!freedByDiscard(object)) delete object;
    }
    template <class T>
    static void letGo(std::unique_ptr<T>& held) {
        if (freedByDiscard(held.get())) static_cast<void>(held.release());
    }
    bool isDamaged() const { return error_ != 0; }

    // Bytes left between the position and the end of the stream.
    std::int64_t bytesLeft();
    // True when `count` items of at least `minBytesEach` bytes can still be
    // in the stream (count >= 0); otherwise marks the archive damaged.
    bool checkCount(std::int64_t count, std::int64_t minBytesEach = 1);
    // True when a byte block of this size (as putBytes writes it in the
    // current mode) can still be in the stream; otherwise marks damaged.
    bool checkBlock(std::int64_t bytes);
    // A hint that about `count` object records follow (a container's
    // members), so that the tables grow once; what it reserves stays
    // bounded by the data left when reading.
    void expectObjects(int count);
    // Claims an object for an owner that deletes its members: true only for
    // an object that this read transfer created through its class record and
    // that no other owner (nor the caller, for the top-level object) has
    // claimed; otherwise the archive is marked damaged. A back-reference in a
    // damaged file could otherwise make an owner delete what it does not own
    // (an embedded member, the caller's object) or give one object two owners.
    bool claimCreated(VObject* object);
    // Deletes an object this read made that its reader no longer wants (an
    // old form converted), so that neither a reference back nor the discard
    // of a damaged read reaches it afterwards.
    void deleteCreated(VObject* object);
    // The number of objects this read transfer has made so far.
    std::size_t createdCount() const { return created_.size(); }
    // As claimCreated, for an object written in its owner's record: it must
    // be the first object made since `createdBefore` were, that is the
    // record just read. A reference back to an object made before belongs to
    // another record: the object would have two owners.
    bool claimOwned(VObject* object, std::size_t createdBefore);

    // The class of the object being written or read ("" between objects).
    const VString& currentClassName() const {
        classNameText_.puts(className_);
        return classNameText_;
    }
    VFile& stream() {
        closeWindow();
        return file_;
    }

  protected:
    // Called before and after each non-null record that putObject writes.
    virtual void beforePut(const VObject*) {}
    virtual void afterPut(const VObject*) {}

  private:
    bool usable() const { return open_ && error_ == 0; }
    bool writable() const { return usable() && !failed_; }

    // The window on the stream's buffer in which binary items go in or come
    // out in place: [wcur_, wend_) is room to write, [rcur_, rend_) data to
    // read; at most one is open, only in binary mode on an archive that is
    // usable (and for writing not failed). The stream's position stays at
    // the window's base until the window is committed; everything that
    // uses the stream itself closes the window first.
    void openWriteWindow() {
        if (wcur_ || !writable() || text_) return;
        if (rcur_) closeWindow();
        const int room = file_.room();
        if (room <= 0) return;
        wbase_ = wcur_ = file_.at();
        wend_ = wcur_ + room;
    }
    void openReadWindow() {
        if (rcur_ || !usable() || text_) return;
        if (wcur_) closeWindow();
        const int data = file_.dataLeft();
        if (data <= 0) return;
        rbase_ = rcur_ = std::as_const(file_).at();
        rend_ = rcur_ + data;
    }
    // Moves the stream's position to the window's; the window stays open.
    void commitWindow() {
        if (wcur_) {
            if (wcur_ != wbase_) file_.commitWrite(static_cast<int>(wcur_ - wbase_));
            wbase_ = wcur_;
        } else if (rcur_) {
            file_.commitRead(static_cast<int>(rcur_ - rbase_));
            rbase_ = rcur_;
        }
    }
    void closeWindow() {
        commitWindow();
        wbase_ = wcur_ = wend_ = nullptr;
        rbase_ = rcur_ = rend_ = nullptr;
    }
    // A write failed or was refused: later puts refuse.
    void setFailed() {
        failed_ = 1;
        closeWindow();
    }
    bool putIntSlow(int value);
    bool getIntSlow(int& value);
    bool putDoubleSlow(double value);
    bool getDoubleSlow(double& value);
    bool putCharSlow(char value);
    bool getCharSlow(char& value);
    // Little-endian whatever the machine.
    static void storeInt(char* p, int value) {
        auto u = static_cast<std::uint32_t>(value);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, &u, 4);
        } else {
            for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(u >> (8 * i));
        }
    }
    static int loadInt(const char* p) {
        std::uint32_t u;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&u, p, 4);
        } else {
            auto b = reinterpret_cast<const unsigned char*>(p);
            u = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                std::uint32_t(b[3]) << 24;
        }
        return static_cast<int>(u);
    }
    static void storeDouble(char* p, double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, 8);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, &bits, 8);
        } else {
            for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(bits >> (8 * i));
        }
    }
    static double loadDouble(const char* p) {
        std::uint64_t bits = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&bits, p, 8);
        } else {
            auto b = reinterpret_cast<const unsigned char*>(p);
            for (int i = 0; i < 8; ++i) bits |= std::uint64_t(b[i]) << (8 * i);
        }
        double value;
        std::memcpy(&value, &bits, 8);
        return value;
    }
    // The typed items when the fast form does not apply (text mode, the
    // buffer's edge, a refused or failed archive).
    bool putIntItem(int value);
    bool getIntItem(int& value);
    bool putDoubleItem(double value);
    bool getDoubleItem(double& value);
    bool putCharItem(char value);
    bool getCharItem(char& value);
    void endTransfer();
    bool putRaw(const void* data, int n);
    bool getRaw(void* data, int n);
    int takeLine(char* buffer, int max, bool& ended);
    bool getTextLine(char* buffer, int max);
    template <class Place>
    bool readString(int& n, Place place);
    enum class Numbering { kShared, kUnshared, kPart };
    int putRecord(const VObject* object, Numbering numbering);
    VObject* getTopObject(VObject* into, VObject* context, bool realise);
    VObject* readRecord(VObject* into, VObject* context, bool realise);
    // The head of a record: its class and marker ('o' or 't'), or null with
    // `reference` set to a back-referenced object (or null for a null record).
    const VClass* readHead(int& marker, VObject*& reference);
    const VClass* readHeadSlowly(int& marker, VObject*& reference);
    VObject* readContents(const VClass* cls, int marker, VObject* into, VObject* context,
                          bool realise);
    void putHead(const VClass* cls, bool unshared);
    const VClass* readClassLine();
    // What a read asks of a record's class: whether it is one of the
    // library's application views and whether it is stored in files.
    struct ClassFacts {
        const VClass* cls = nullptr;
        bool appView = false;
        bool stored = false;
    };
    const ClassFacts& factsOf(const VClass* cls);
    void discardCreated();

    int failed_ = 0;
    VFile file_;
    bool open_ = false;
    bool text_ = false;
    bool memory_ = false;
    bool report_ = true;
    int error_ = 0;
    const char* className_ = "";  // a record's name, or nameRead_
    std::string nameRead_;
    mutable VString classNameText_;

    // Write tables: class record and object addresses to their numbers
    // (hash tables keyed by address).
    class NumberTable;
    std::unique_ptr<NumberTable> writeClasses_;
    std::unique_ptr<NumberTable> writeObjects_;
    // An emptied object table that the thread's next archive takes over, so
    // that a series of archives does not build its storage each time.
    static std::unique_ptr<NumberTable>& spareObjectTable();
    // Read tables: the n-th entry is number n.
    std::unique_ptr<std::vector<const VClass*>> readClasses_;
    std::unique_ptr<std::vector<VObject*>> readObjects_;
    std::vector<VObject*> created_;  // every object this read transfer made
    // The serial of the current read transfer in the objects' read marks
    // (shifted left by 2; bit 1: created by it, bit 0: claimed in it).
    unsigned readSerial_ = 0;
    // The class of the previous record written and its number: records of
    // one class tend to follow each other.
    const VClass* lastClass_ = nullptr;
    int lastClassNumber_ = 0;
    // The facts of the classes of the latest instances read.
    static constexpr int kClassFactsBits = 5;
    ClassFacts classFacts_[1 << kClassFactsBits];
    const VClass* topClass_ = nullptr;
    int depth_ = 0;
    int writeDepth_ = 0;
    bool writing_ = false;  // a write transfer has begun

    char* wbase_ = nullptr;
    char* wcur_ = nullptr;
    char* wend_ = nullptr;
    const char* rbase_ = nullptr;
    const char* rcur_ = nullptr;
    const char* rend_ = nullptr;
};

VANTREL_CLASS_RECORD(VArchiver);
