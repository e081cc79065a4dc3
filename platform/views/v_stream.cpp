/*
 * Implements an in-memory byte stream over its own buffer, with a capacity, a length of valid
 * bytes and one position shared by reading and writing. The methods work by the rule 0 <=
 * position_ <= length_ <= capacity_. Writing past the capacity goes through growFor, which refuses
 * for a stream that is not growable, and then setCapacity, which replaces the buffer. After
 * writing, a caller has to seek back before it can read the same bytes.
 */
#include "platform/views/v_stream.h"

#include "platform/views/v_archiver.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

VANTREL_DEFINE_CLASS(VStream, VString)

VStream::VStream() : flags_(kGrowable) {}

VStream::VStream(int capacity) : flags_(kGrowable) {
    setCapacity(capacity > 0 ? capacity : 0);
}

// The bytes are the stream's own buffer, not the string's text.
VStream::VStream(const VStream& other)  // NOLINT(bugprone-copy-constructor-init)
    : VString(), length_(other.length_), position_(other.position_), flags_(other.flags_) {
    if (setCapacity(other.capacity_) && other.capacity_)
        std::memcpy(buffer_, other.buffer_, static_cast<std::size_t>(other.capacity_));
}

VStream& VStream::operator=(const VStream& other) {
    if (this == &other) return *this;
    if (setCapacity(other.capacity_) && other.capacity_)
        std::memcpy(buffer_, other.buffer_, static_cast<std::size_t>(other.capacity_));
    // After a failed setCapacity the old capacity still stands, so length and position are cut to
    // fit it.
    length_ = std::min(other.length_, capacity_);
    position_ = std::min(other.position_, length_);
    flags_ = other.flags_;
    return *this;
}

VStream::~VStream() {
    delete[] buffer_;
}

bool VStream::setCapacity(int capacity) {
    if (capacity < 0) return false;
    if (capacity == capacity_) return true;
    char* fresh = nullptr;
    if (capacity) {
        // The new buffer is obtained before the old one is released, so a failure leaves the
        // stream as it was.
        fresh = new (std::nothrow) char[static_cast<std::size_t>(capacity)];
        if (!fresh) return false;
        int keep = std::min(capacity, capacity_);
        if (keep) std::memcpy(fresh, buffer_, static_cast<std::size_t>(keep));
        // The added bytes are zeroed because putTo writes the whole capacity of a stream that is
        // not growable.
        std::memset(fresh + keep, 0, static_cast<std::size_t>(capacity - keep));
    }
    delete[] buffer_;
    buffer_ = fresh;
    capacity_ = capacity;
    // The length is cut before the position, which is bounded by it.
    if (length_ > capacity_) length_ = capacity_;
    if (position_ > length_) position_ = length_;
    return true;
}

void VStream::setGrowable(bool growable) {
    flags_ = growable ? (flags_ | kGrowable) : (flags_ & ~kGrowable);
}

// A single byte grows the buffer with room to spare, a longer block just to its need. From empty,
// repeated putc gives capacities 50, 75, 112, while a write of 200 bytes gives 200.
bool VStream::growFor(int n) {
    if (!isGrowable()) return false;
    // Summed in 64 bits, since position plus n can exceed an int.
    std::int64_t needed = std::int64_t(position_) + n;
    if (needed > 0x7fffffff) return false;
    std::int64_t target = needed;
    if (n == 1) {
        // Half of 1 is 0, so the proportional step could not get going from here.
        if (capacity_ <= 1)
            target = 50;
        else if (capacity_ < 32001)
            target = capacity_ + capacity_ / 2;
        else
            target = std::int64_t(capacity_) + 10000;
        // Near the largest size the step is cut to what is left.
        target = std::clamp<std::int64_t>(target, needed, 0x7fffffff);
    }
    return setCapacity(static_cast<int>(target));
}

int VStream::getc() {
    if (position_ >= length_) return -1;
    // The unsigned cast returns byte 0xFF as 255, distinct from the end mark -1.
    return static_cast<unsigned char>(buffer_[position_++]);
}

bool VStream::putc(int c) {
    if (position_ >= capacity_ && !growFor(1)) return false;
    buffer_[position_++] = static_cast<char>(c);
    if (position_ > length_) length_ = position_;
    return true;
}

bool VStream::ungetc(int c) {
    if (position_ <= 0 || c == 0xFF || c < 0) return false;
    // A file's position is relative to its buffer; only the buffered part can
    // take the byte back.
    buffer_[--position_] = static_cast<char>(c);
    return true;
}

int VStream::read(void* data, int n) {
    if (n <= 0) return 0;
    int count = std::min(n, length_ - position_);
    if (count <= 0) return 0;
    std::memcpy(data, buffer_ + position_, static_cast<std::size_t>(count));
    position_ += count;
    return count;
}

int VStream::write(const void* data, int n) {
    if (n <= 0) return 0;
    // The result of growFor is not needed, because the count is cut to the room there is: 10 bytes
    // offered to a fixed stream with 3 left store 3.
    if (std::int64_t(position_) + n > capacity_) growFor(n);
    int count = std::min(n, capacity_ - position_);
    if (count <= 0) return 0;
    std::memcpy(buffer_ + position_, data, static_cast<std::size_t>(count));
    position_ += count;
    if (position_ > length_) length_ = position_;
    return count;
}

int VStream::putLine(const char* text) {
    int n = text ? static_cast<int>(std::strlen(text)) : 0;
    int written = n ? write(text, n) : 0;
    if (written < 0) return written;
    // Text already ending in CR or LF gets no second line end; null or empty text writes just the
    // pair.
    if (n == 0 || (text[n - 1] != '\r' && text[n - 1] != '\n')) {
        static const char kEnd[2] = {'\r', '\n'};
        int e = write(kEnd, 2);
        if (e > 0) written += e;
    }
    return written;
}

// The buffer must have room for max + 1 bytes, as the terminator may land at buffer[max]. The line
// end is consumed but stripped from the result.
int VStream::getLine(char* buffer, int max) {
    int n = 0;
    while (n < max) {
        int c = getc();
        if (c < 0) break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n')) buffer[--n] = '\0';
    // 0 stands for an empty line as well as for the end of the stream.
    return n;
}

long VStream::seek(long offset) {
    long end = length_;
    // A negative offset counts back from the end. At length 100, -10 goes to 90, -200 to 0 and 500
    // to 100.
    long target = offset >= 0 ? std::min(offset, end) : std::max(end + offset, 0L);
    position_ = static_cast<int>(target);
    return target;
}

bool VStream::setLength(long length) {
    if (length < 0 || length > 0x7fffffff) return false;
    // The capacity becomes exactly the length, so spare room from earlier growth is given up.
    if (!setCapacity(static_cast<int>(length))) return false;
    length_ = static_cast<int>(length);
    if (position_ > length_) position_ = length_;
    return true;
}

VStream* VStream::split(long offset) {
    // Constructed through the class record, so the tail has the class of this stream.
    auto* tail = static_cast<VStream*>(getIsA()->construct());
    if (!tail) return nullptr;
    if (offset < 0) offset = 0;
    // A cut at or past the end gives an empty tail and leaves this stream unchanged.
    if (offset >= length_) return tail;
    int cut = static_cast<int>(offset);
    tail->setGrowable(true);
    // With length 10 and position 7, a cut at 4 gives a tail of 6 bytes at position 3, and this
    // stream keeps 4 bytes with its position at 4.
    tail->write(buffer_ + cut, length_ - cut);
    tail->position_ = position_ > cut ? position_ - cut : 0;
    length_ = cut;
    setCapacity(cut);
    // Repeated here because setCapacity returns before its own cut when the allocation fails.
    if (position_ > cut) position_ = cut;
    return tail;
}

bool VStream::isEqual(const VObject* other) const {
    if (!other || !other->isA(VStreamCls)) return false;
    auto* o = static_cast<const VStream*>(other);
    if (o->length_ != length_) return false;
    if (!buffer_ || !o->buffer_) return true;
    return std::memcmp(buffer_, o->buffer_, static_cast<std::size_t>(length_)) == 0;
}

int VStream::hash() const {
    unsigned sum = 0;
    // Byte order and the top bit do not count: "ab" and "ba" both give 195.
    for (int i = 0; i < length_; ++i)
        sum = (sum + (static_cast<unsigned char>(buffer_[i]) & 0x7F)) & 0x7fffffff;
    return static_cast<int>(sum);
}

void VStream::putTo(VArchiver& archive) {
    archive.putInt(position_);
    archive.putInt(length_);
    archive.putUShort(flags_);
    // A growable stream stores just its valid bytes. A fixed one stores its full capacity, because
    // getFrom takes the capacity from this number.
    int n = isGrowable() ? length_ : capacity_;
    archive.putInt(n);
    if (n > 0) archive.putBytes(buffer_, n);
}

void VStream::getFrom(VArchiver& archive) {
    int position = 0, length = 0, n = 0;
    std::uint16_t flags = 0;
    if (!archive.getInt(position) || !archive.getInt(length) || !archive.getUShort(flags) ||
        !archive.getInt(n))
        return;
    // The sizes are checked before n is used to allocate, and they must fit one another: position
    // 5 with length 4 is damage.
    if (n < 0 || length < 0 || length > n || position < 0 || position > length ||
        !archive.checkBlock(n)) {
        archive.markDamaged();
        return;
    }
    if (!setCapacity(n)) {
        archive.markDamaged();
        return;
    }
    if (n > 0 && !archive.getBytes(buffer_, n)) return;
    // These are set last, so a failed read of the bytes does not bring in the stored length,
    // position or flags.
    length_ = length;
    position_ = position;
    flags_ = flags;
}
