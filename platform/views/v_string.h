#pragma once

// The library's text string: owned NUL-terminated characters, null when
// empty. Archived as one string item.

#include "platform/views/v_object.h"

#include <string>
#include <string_view>

class VString : public VObject {
    VANTREL_CLASS(VString)
  public:
    VString() = default;
    VString(const char* text);  // NOLINT: implicit like a text
    VString(std::string_view text);
    VString(const VString& other);
    VString(VString&& other) noexcept;
    VString& operator=(const VString& other);
    VString& operator=(VString&& other) noexcept;
    VString& operator=(const char* text);
    ~VString() override;

    // The characters; "" (never null) when empty.
    const char* gs() const { return text_ ? text_ : ""; }
    const char* c_str() const { return gs(); }
    std::string str() const { return std::string(gs(), length_); }
    std::string_view view() const { return std::string_view(gs(), length_); }
    // True when no characters are held.
    bool isNull() const { return text_ == nullptr; }
    bool empty() const { return length_ == 0; }
    int length() const { return length_; }
    int size() const { return length_; }

    void puts(const char* text);
    void puts(std::string_view text);
    // Formats printf-style (C locale numbers are the caller's concern).
    void prints(const char* format, ...);
    void append(std::string_view text);
    VString& operator+=(std::string_view text) {
        append(text);
        return *this;
    }
    void clear();
    char at(int index) const { return index >= 0 && index < length_ ? text_[index] : '\0'; }

    // C conversions: like atof and atol.
    double ToDouble() const;
    long ToLong() const;

    bool operator==(const VString& o) const { return view() == o.view(); }
    bool operator!=(const VString& o) const { return !(*this == o); }
    bool operator==(std::string_view o) const { return view() == o; }
    bool operator!=(std::string_view o) const { return view() != o; }
    bool operator==(const char* o) const { return view() == std::string_view(o ? o : ""); }
    bool operator!=(const char* o) const { return !(*this == o); }

    // Equal to another VString with the same characters.
    bool isEqual(const VObject* other) const override;
    // The sum of (c & 0x7F) over the characters at even positions.
    int hash() const override;
    // strcmp order against another VString.
    int compare(const VObject* other) const override;

    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;
    void getFrom(VArchiver& archive, VObject*, bool) override { getFrom(archive); }

    // Takes over a buffer allocated with new char[length + 1] (NUL at the end).
    void adopt(char* text, int length);

  private:
    char* text_ = nullptr;
    int length_ = 0;
};

VANTREL_CLASS_RECORD(VString);
