/*
 * Reads and writes a file through one buffered block. bufferStart_ is the file offset of the
 * buffer's first byte, length_ counts its valid bytes and position_ is the place within it, so the
 * stream stands at bufferStart_ + position_. osPosition_ tracks where the handle stands; transfers
 * compare it with bufferStart_ and seek only when the two differ. Reads refill the block, writes
 * mark it dirty, and flush() puts it on disk before its contents are replaced. Without an open
 * handle, the transfer calls fall back to the base stream.
 */
#include "platform/views/v_file.h"

#include "platform/win32/lfile.h"
#include "platform/win32/temp_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

VANTREL_DEFINE_CLASS(VFile, VStream)

namespace {
constexpr int kBlock = 1024;
int gTempCounter = 0;
}  // namespace

VFile::VFile() {
    setupBuffer();
}
VFile::VFile(const char* name) : name_(name) {
    setupBuffer();
}
VFile::VFile(const VString& name) : name_(name.view()) {
    setupBuffer();
}

VFile::~VFile() {
    // Closing writes the last block, but its result is lost here; a caller who needs it calls
    // close() first.
    close();
}

void VFile::setupBuffer() {
    setGrowable(false);
    // open() comes through here too, so a capacity set by setBufferSize() lasts only until the
    // next open.
    setCapacity(kBlock);
    length_ = position_ = 0;
    updateSpans();
}

void VFile::setName(const char* name) {
    name_.puts(name);
}

void VFile::setAlternateDirectory(const char* directory) {
    if (directory && *directory)
        alternateDirectory_ = std::make_unique<VString>(directory);
    else
        alternateDirectory_.reset();
}

void VFile::setBufferSize(int capacity) {
    flush();
    // The position moves into bufferStart_, so tell() stays the same: start 1024 and position 10
    // become start 1034 and position 0.
    bufferStart_ += position_;
    length_ = position_ = 0;
    setCapacity(capacity > 0 ? capacity : 0);
    updateSpans();
}

bool VFile::open(int mode, const char* name) {
    setName(name);
    return open(mode);
}

bool VFile::open(int mode) {
    if (handle_ >= 0) close();
    // -1 means not known yet; size() asks the handle when it is first needed.
    fileSize_ = -1;
    bufferStart_ = osPosition_ = 0;
    standardHandle_ = false;
    setupBuffer();
    flags_ &= ~kDirty;

    auto openAccess = [this](int access) {
        int handle = win32::_lopen(name_.gs(), access);
        if (handle < 0 && alternateDirectory_ && !name_.empty()) {
            VPathString other(name_.view());
            other.setDirectory(alternateDirectory_->view());
            handle = win32::_lopen(other.gs(), access);
            // name_ takes the path that worked, so name() and a later open() refer to the file in
            // the alternate directory.
            if (handle >= 0) name_ = other;
        }
        return handle;
    };

    switch (mode) {
        case 0:
            handle_ = name_.empty() ? -1 : win32::_lcreat(name_.gs(), 0);
            setAccess(4);
            fileSize_ = handle_ >= 0 ? 0 : -1;
            break;
        case 2:
            handle_ = openAccess(win32::OF_READ);
            setAccess(2);
            break;
        case 4:
            handle_ = openAccess(win32::OF_WRITE);
            setAccess(4);
            break;
        case 6:
            handle_ = openAccess(win32::OF_READWRITE);
            setAccess(6);
            break;
        case 12: {
            // A new file in the current directory named by the time and a
            // running counter; an existing name is never overwritten.
            setAccess(6);
            for (int attempt = 0; attempt < 100 && handle_ < 0; ++attempt) {
                char temp[16];
                // Seconds ending in 07 and a counter of 3 give 0703.tmp.
                std::snprintf(temp, sizeof temp, "%2.2d%2.2d.tmp",
                              static_cast<int>(std::time(nullptr) % 100), gTempCounter++ % 100);
                if (win32::FileExists(temp)) continue;
                handle_ = win32::_lcreat(temp, 0);
                if (handle_ >= 0) {
                    name_.puts(temp);
                    fileSize_ = 0;
                }
            }
            break;
        }
        case 7:
        case 8:
        case 9:
        case 10:
        case 11: {
            static const int kHandles[] = {4, 3, 0, 1, 2};
            static const int kAccess[] = {4, 6, 2, 4, 4};
            // Mode 9 gives index 2, so handle 0 with access 2; modes 7 and 8 give handles 4 and 3,
            // which become -1 and make the open fail.
            int h = kHandles[mode - 7];
            // Only the three standard streams exist here.
            handle_ = h <= 2 ? h : -1;
            standardHandle_ = handle_ >= 0;
            setAccess(kAccess[mode - 7]);
            break;
        }
        default:
            setAccess(mode);
            updateSpans();
            return false;
    }
    updateSpans();
    return handle_ >= 0;
}

bool VFile::flush() {
    if (!(flags_ & kDirty) || length_ <= 0 || handle_ < 0) return true;
    if (osPosition_ != bufferStart_) {
        long at = win32::_llseek(handle_, bufferStart_, win32::FILE_BEGIN);
        if (at != bufferStart_) return false;
        osPosition_ = at;
    }
    int written = win32::_lwrite(handle_, buffer_, length_);
    // After a short write the block stays dirty and osPosition_ counts the bytes that went out, so
    // the next flush seeks back to bufferStart_ and writes the whole block again.
    if (written != length_) {
        if (written > 0) osPosition_ += written;
        return false;
    }
    osPosition_ += written;
    if (fileSize_ >= 0 && osPosition_ > fileSize_) fileSize_ = osPosition_;
    flags_ &= ~kDirty;
    return true;
}

bool VFile::close() {
    if (handle_ < 0) {
        length_ = position_ = 0;
        return true;
    }
    bool ok = flush();
    // Standard handles belong to the process and stay open.
    if (!standardHandle_ && win32::_lclose(handle_) != 0) ok = false;
    handle_ = -1;
    updateSpans();
    standardHandle_ = false;
    length_ = position_ = 0;
    bufferStart_ = osPosition_ = 0;
    fileSize_ = -1;
    flags_ &= ~kDirty;
    return ok;
}

bool VFile::refill() {
    if (!flush()) return false;
    // The old block is used up, so the next one starts right behind it. At the end of the file the
    // buffer stays empty and bufferStart_ equals the old block's end, which keeps tell() right.
    bufferStart_ += length_;
    length_ = position_ = 0;
    if (osPosition_ != bufferStart_) {
        long at = win32::_llseek(handle_, bufferStart_, win32::FILE_BEGIN);
        if (at < 0) return false;
        osPosition_ = at;
    }
    int n = win32::_lread(handle_, buffer_, capacity_);
    if (n <= 0) return false;
    length_ = n;
    osPosition_ += n;
    return true;
}

int VFile::getc() {
    if (handle_ < 0) return VStream::getc();
    if (access() == 4) return -1;
    if (capacity_ == 0) {
        unsigned char c;
        if (osPosition_ != bufferStart_) osPosition_ = win32::_llseek(handle_, bufferStart_, 0);
        if (win32::_lread(handle_, &c, 1) != 1) return -1;
        ++osPosition_;
        ++bufferStart_;
        return c;
    }
    if (position_ >= length_ && !refill()) return -1;
    // The cast keeps a byte of 0xFF apart from the -1 of the end: it comes back as 255.
    return static_cast<unsigned char>(buffer_[position_++]);
}

bool VFile::putc(int c) {
    if (handle_ < 0) return VStream::putc(c);
    char byte = static_cast<char>(c);
    return write(&byte, 1) == 1;
}

int VFile::read(void* data, int n) {
    if (handle_ < 0) return VStream::read(data, n);
    if (access() == 4 || n <= 0) return 0;
    char* out = static_cast<char*>(data);
    if (capacity_ == 0) {
        if (osPosition_ != bufferStart_) osPosition_ = win32::_llseek(handle_, bufferStart_, 0);
        int got = win32::_lread(handle_, out, n);
        if (got > 0) {
            osPosition_ += got;
            bufferStart_ += got;
        }
        return got;
    }
    int copied = 0;
    while (copied < n) {
        if (position_ >= length_) {
            // Large reads go straight into the caller's memory.
            if (n - copied >= capacity_ && !(flags_ & kDirty)) {
                bufferStart_ += length_;
                length_ = position_ = 0;
                if (osPosition_ != bufferStart_) {
                    long at = win32::_llseek(handle_, bufferStart_, win32::FILE_BEGIN);
                    if (at < 0) return copied ? copied : -1;
                    osPosition_ = at;
                }
                // Only whole blocks bypass the buffer: with a capacity of 1024 and 3000 bytes to
                // go, 2048 are asked for directly and the other 952 come through refill(). A dirty
                // buffer takes the refill() path, which flushes first.
                int want = (n - copied) / capacity_ * capacity_;
                int got = win32::_lread(handle_, out + copied, want);
                if (got < 0) return copied ? copied : -1;
                if (got == 0) break;
                osPosition_ += got;
                bufferStart_ += got;
                copied += got;
                continue;
            }
            if (!refill()) {
                if (copied == 0 && length_ == 0 && osPosition_ >= 0) {
                    // End of file or a failed read; both end with what was copied.
                }
                break;
            }
        }
        int take = std::min(n - copied, length_ - position_);
        std::memcpy(out + copied, buffer_ + position_, static_cast<std::size_t>(take));
        position_ += take;
        copied += take;
    }
    return copied;
}

int VFile::write(const void* data, int n) {
    if (handle_ < 0) return VStream::write(data, n);
    if (access() == 2 || n <= 0) return 0;
    const char* in = static_cast<const char*>(data);
    if (capacity_ == 0) {
        if (osPosition_ != bufferStart_) osPosition_ = win32::_llseek(handle_, bufferStart_, 0);
        int put = win32::_lwrite(handle_, in, n);
        if (put > 0) {
            osPosition_ += put;
            bufferStart_ += put;
            if (fileSize_ >= 0 && bufferStart_ > fileSize_) fileSize_ = bufferStart_;
        }
        return put;
    }
    int copied = 0;
    while (copied < n) {
        // A full block is written only when another byte arrives, so filling the 1024th byte alone
        // causes no disk write.
        if (position_ >= capacity_) {
            if (!flush()) return copied ? copied : -1;
            bufferStart_ += length_;
            length_ = position_ = 0;
        }
        int take = std::min(n - copied, capacity_ - position_);
        std::memcpy(buffer_ + position_, in + copied, static_cast<std::size_t>(take));
        position_ += take;
        copied += take;
        // Overwriting inside the block must not shorten it: 2 bytes written at 100 in a block of
        // 1024 leave length_ at 1024.
        if (position_ > length_) length_ = position_;
        flags_ |= kDirty;
        if (fileSize_ >= 0 && bufferStart_ + length_ > fileSize_)
            fileSize_ = bufferStart_ + length_;
    }
    return copied;
}

long VFile::size() {
    if (handle_ < 0) return VStream::size();
    if (fileSize_ < 0) {
        if (!flush()) return -1;
        long end = win32::_llseek(handle_, 0, win32::FILE_END);
        if (end < 0) return -1;
        // The query moved the handle to the end; recording that lets the next transfer see the
        // mismatch and seek back.
        osPosition_ = end;
        fileSize_ = std::max(end, bufferStart_ + length_);
    }
    return fileSize_;
}

long VFile::seek(long offset) {
    if (handle_ < 0) return VStream::seek(offset);
    long end = size();
    if (end < 0) return -1;
    // A negative offset counts from the end, and the result is clamped to the file: with 5000
    // bytes, -1 gives 4999, 9000 gives 5000 and -6000 gives 0.
    long target = offset >= 0 ? std::min(offset, end) : std::max(end + offset, 0L);
    // A target inside the block, or just behind its last byte, needs only a new position_; dirty
    // bytes stay buffered.
    if (target >= bufferStart_ && target <= bufferStart_ + length_) {
        position_ = static_cast<int>(target - bufferStart_);
        return target;
    }
    if (!flush()) return -1;
    length_ = position_ = 0;
    long at = win32::_llseek(handle_, target, win32::FILE_BEGIN);
    if (at < 0) return -1;
    osPosition_ = at;
    bufferStart_ = at;
    return at;
}

bool VFile::setLength(long length) {
    if (handle_ < 0) return VStream::setLength(length);
    if (length < 0) return false;
    if (!flush()) return false;
    if (!win32::_lsetsize(handle_, length)) return false;
    fileSize_ = length;
    if (bufferStart_ + length_ > length) {
        // Bytes behind the new end must leave the buffer, or reads could still return them.
        // Cutting to 100 with a 1024-byte block at 0 keeps 100 bytes; with a block at 2048, keep
        // is -1948 and the buffer is emptied and placed at 100.
        long keep = length - bufferStart_;
        if (keep < 0) {
            length_ = position_ = 0;
            bufferStart_ = length;
        } else {
            length_ = static_cast<int>(keep);
        }
    }
    return seek(length) == length;
}
