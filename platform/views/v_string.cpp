/*
 * Holds text in one owned heap buffer, with the rule that an empty string has a null text_ and
 * length_ 0. Copying, assigning, appending and formatting all end in puts(std::string_view), which
 * replaces the buffer, while the moves and adopt() take over an existing one. Readers go through
 * gs() or view(), so they need no null check.
 */
#include "platform/views/v_string.h"

#include "platform/views/v_archiver.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

VANTREL_DEFINE_CLASS(VString, VObject)

VString::VString(const char* text) {
    puts(text);
}
VString::VString(std::string_view text) {
    puts(text);
}
VString::VString(const VString& other) : VObject(other) {
    puts(other.view());
}
// The source is left null with length 0, a valid empty string, so its destructor frees nothing.
VString::VString(VString&& other) noexcept
    : VObject(other),
      text_(std::exchange(other.text_, nullptr)),
      length_(std::exchange(other.length_, 0)) {}

VString& VString::operator=(const VString& other) {
    if (this != &other) puts(other.view());
    return *this;
}

VString& VString::operator=(VString&& other) noexcept {
    if (this != &other) {
        delete[] text_;
        text_ = std::exchange(other.text_, nullptr);
        length_ = std::exchange(other.length_, 0);
    }
    return *this;
}

VString& VString::operator=(const char* text) {
    puts(text);
    return *this;
}

VString::~VString() {
    delete[] text_;
}

void VString::clear() {
    delete[] text_;
    text_ = nullptr;
    length_ = 0;
}

void VString::puts(const char* text) {
    puts(std::string_view(text ? text : ""));
}

void VString::puts(std::string_view text) {
    if (text.empty()) {
        clear();
        return;
    }
    // The copy is finished before the old buffer is freed, so text may point into this string's
    // own characters.
    char* fresh = new char[text.size() + 1];
    std::memcpy(fresh, text.data(), text.size());
    fresh[text.size()] = '\0';
    delete[] text_;
    text_ = fresh;
    length_ = static_cast<int>(text.size());
}

void VString::adopt(char* text, int length) {
    delete[] text_;
    text_ = text;
    length_ = text ? length : 0;
    // A zero-length buffer is freed at once, which keeps the rule that empty means null and
    // isNull() agrees with empty().
    if (text_ && length_ == 0) {
        delete[] text_;
        text_ = nullptr;
    }
}

void VString::append(std::string_view text) {
    if (text.empty()) return;
    std::string joined(view());
    joined.append(text);
    puts(joined);
}

void VString::prints(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the second pass needs its own copy, taken beforehand.
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n <= 0) {
        va_end(again);
        clear();
        return;
    }
    // Formatting into a separate string lets an argument point at this string's own characters,
    // which stay alive until puts() has copied the result.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(static_cast<std::size_t>(n));
    puts(text);
}

double VString::ToDouble() const {
    return std::atof(gs());
}
long VString::ToLong() const {
    return std::atol(gs());
}

bool VString::isEqual(const VObject* other) const {
    if (!other || !other->isA(VStringCls)) return false;
    return *this == *static_cast<const VString*>(other);
}

// "abc" gives 97 + 99 = 196, as the character at index 1 is skipped; strings differing only at odd
// positions therefore collide.
int VString::hash() const {
    unsigned sum = 0;
    for (int i = 0; i < length_; i += 2) sum += static_cast<unsigned char>(text_[i]) & 0x7F;
    return static_cast<int>(sum & 0x7fffffff);
}

int VString::compare(const VObject* other) const {
    if (!other || !other->isA(VStringCls)) return VObject::compare(other);
    int c = std::strcmp(gs(), static_cast<const VString*>(other)->gs());
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

void VString::putTo(VArchiver& archive) {
    archive.putString(*this);
}

void VString::getFrom(VArchiver& archive) {
    clear();
    archive.getString(*this);
}
