#pragma once

// A buffered file stream: the stream's buffer holds one block of the file
// (1024 bytes after open). Modes of open: 0 create or truncate (write),
// 2 read, 4 write, 6 read and write, 12 a new temporary file "%2.2d%2.2d.tmp"
// in the current directory, 7 to 11 the standard handles.

#include "platform/views/v_path_string.h"
#include "platform/views/v_stream.h"

#include <cstring>
#include <memory>

class VFile : public VStream {
    VANTREL_CLASS(VFile)
  public:
    VFile();
    explicit VFile(const char* name);
    explicit VFile(const VString& name);
    VFile(const VFile&) = delete;
    VFile& operator=(const VFile&) = delete;
    ~VFile() override;

    bool open(int mode);
    bool open(int mode, const char* name);
    // Flushes and closes; false when the flush or the close failed.
    bool close();
    bool isOpen() const { return handle_ >= 0; }

    int getc() override;
    bool putc(int c) override;
    int read(void* data, int n) override;
    int write(const void* data, int n) override;
    long seek(long offset) override;
    long tell() const override { return bufferStart_ + position_; }
    long size() override;
    bool setLength(long length) override;
    VStream* split(long) override { return nullptr; }
    // The archive's short items go straight in and out of the buffer of an
    // open file: hasData and hasRoom tell whether n bytes lie in (reading)
    // or fit in (writing) the buffer at the position, at() is where they
    // are, and the commit moves past them as read or write would.
    bool hasData(int n) const { return readable_ && n <= length_ - position_; }
    bool hasRoom(int n) const { return n <= writeCapacity_ - position_; }
    // The bytes that lie in the buffer at the position, and the room there.
    int dataLeft() const { return readable_ ? length_ - position_ : 0; }
    int room() const { return writeCapacity_ - position_; }
    const char* at() const { return buffer_ + position_; }
    char* at() { return buffer_ + position_; }
    void commitRead(int n) { position_ += n; }
    void commitWrite(int n) {
        position_ += n;
        if (position_ > length_) length_ = position_;
        flags_ |= kDirty;
        if (fileSize_ >= 0 && bufferStart_ + length_ > fileSize_)
            fileSize_ = bufferStart_ + length_;
    }
    // The same as getc, read and write, without a call when the bytes are
    // in the buffer.
    int getcBuffered() {
        if (handle_ >= 0 && position_ < length_ && access() != 4)
            return static_cast<unsigned char>(buffer_[position_++]);
        return getc();
    }
    int readBuffered(void* data, int n) {
        if (handle_ >= 0 && n > 0 && n <= length_ - position_ && access() != 4) {
            std::memcpy(data, buffer_ + position_, static_cast<std::size_t>(n));
            position_ += n;
            return n;
        }
        return read(data, n);
    }
    int writeBuffered(const void* data, int n) {
        if (handle_ >= 0 && n > 0 && n <= capacity_ - position_ && access() != 2) {
            std::memcpy(buffer_ + position_, data, static_cast<std::size_t>(n));
            position_ += n;
            if (position_ > length_) length_ = position_;
            flags_ |= kDirty;
            if (fileSize_ >= 0 && bufferStart_ + length_ > fileSize_)
                fileSize_ = bufferStart_ + length_;
            return n;
        }
        return write(data, n);
    }

    // Writes the buffered bytes to the file; false on failure.
    bool flush();

    const VPathString& name() const { return name_; }
    void setName(const char* name);
    // A second directory in which opening for reading or writing is retried.
    void setAlternateDirectory(const char* directory);
    // The buffer's capacity (0: every transfer goes straight to the handle).
    void setBufferSize(int capacity);
    int handle() const { return handle_; }

  private:
    bool refill();
    void setupBuffer();
    // After a change of handle, access or capacity.
    void updateSpans() {
        readable_ = handle_ >= 0 && access() != 4;
        writeCapacity_ = handle_ >= 0 && access() != 2 ? capacity_ : 0;
    }

    VPathString name_;
    int handle_ = -1;
    long fileSize_ = -1;
    long osPosition_ = 0;
    long bufferStart_ = 0;
    std::unique_ptr<VString> alternateDirectory_;
    bool standardHandle_ = false;
    // What hasData and hasRoom test: the buffer of an open file that may be
    // read, and the capacity of one that may be written (0 otherwise).
    bool readable_ = false;
    int writeCapacity_ = 0;
};

VANTREL_CLASS_RECORD(VFile);
