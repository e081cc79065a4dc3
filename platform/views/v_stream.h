#pragma once

// A byte stream over a growable memory buffer. No operation throws: failures
// are returned (-1 from getc at the end, short counts, false).

#include "platform/views/v_string.h"

#include <cstdint>

class VStream : public VString {
    VANTREL_CLASS(VStream)
  public:
    enum Flags : std::uint16_t {
        kGrowable = 0x1,
        kAccessMask = 0x6,  // 2 read, 4 write, 6 read and write
        kDirty = 0x8,
    };

    VStream();                       // empty, growable
    explicit VStream(int capacity);  // growable with this capacity
    VStream(const VStream& other);
    VStream& operator=(const VStream& other);
    ~VStream() override;

    virtual int getc();
    virtual bool putc(int c);
    // Steps back one byte and stores c there (not at 0, not for 0xFF).
    bool ungetc(int c);
    virtual int read(void* data, int n);
    virtual int write(const void* data, int n);
    // The text and CR LF unless it already ends in CR or LF; returns the count.
    int putLine(const char* text);
    // Reads until a LF is stored or max bytes were read, terminates with NUL
    // (the buffer holds max + 1 bytes), removes trailing CR and LF; returns
    // the remaining length.
    int getLine(char* buffer, int max);
    virtual long seek(long offset);
    virtual long tell() const { return position_; }
    virtual long size() { return length_; }
    bool isEmpty() { return size() == 0; }
    bool atEnd() { return tell() == size(); }
    virtual bool setLength(long length);
    bool truncate() { return setLength(tell()); }
    // Moves the bytes from the offset on into a new stream; null for a file.
    virtual VStream* split(long offset);

    int capacity() const { return capacity_; }
    int length() const { return length_; }
    int position() const { return position_; }
    std::uint16_t flags() const { return flags_; }
    bool isGrowable() const { return flags_ & kGrowable; }
    void setGrowable(bool growable);
    int access() const { return flags_ & kAccessMask; }
    const char* bytes() const { return buffer_; }

    bool isEqual(const VObject* other) const override;
    int hash() const override;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;
    void getFrom(VArchiver& archive, VObject*, bool) override { getFrom(archive); }

  protected:
    // Grows the buffer for a write of n bytes at the position; false when it
    // cannot grow.
    bool growFor(int n);
    bool setCapacity(int capacity);
    void setAccess(int access) { flags_ = (flags_ & ~kAccessMask) | (access & kAccessMask); }

    char* buffer_ = nullptr;
    int capacity_ = 0;
    int length_ = 0;
    int position_ = 0;
    std::uint16_t flags_ = kGrowable;
};

VANTREL_CLASS_RECORD(VStream);
