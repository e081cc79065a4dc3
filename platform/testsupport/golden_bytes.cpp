/*
 * Builds the expected archive by appending to one byte string, with running class and object
 * numbers that make the order of calls matter.
 */
#include "platform/testsupport/golden_bytes.h"

namespace testsupport {

int GoldenBytes::record(const std::string& className, bool unshared) {
    auto it = classes_.find(className);
    if (it == classes_.end()) {
        // The size before the insertion is the number, so classes count from 0 in order of first
        // use.
        const int number = static_cast<int>(classes_.size());
        classes_[className] = number;
        bytes_ += "Bc" + className + "\r\n";
    } else {
        bytes_ += "BC" + le(it->second);
    }
    bytes_ += unshared ? 't' : 'o';
    // Shared, unshared and shared records in turn answer 0, -1 and 1.
    return unshared ? -1 : objects_++;
}

GoldenBytes& GoldenBytes::integer(int value) {
    return raw(le(value));
}

GoldenBytes& GoldenBytes::real(double value) {
    return raw(leDouble(value));
}

GoldenBytes& GoldenBytes::character(char c) {
    bytes_ += c;
    return *this;
}

GoldenBytes& GoldenBytes::null() {
    return character('0');
}

GoldenBytes& GoldenBytes::reference(int object) {
    return raw("BO" + le(object));
}

GoldenBytes& GoldenBytes::text(const std::string& s) {
    integer(static_cast<int>(s.size()));
    // "ab" gives 02 00 00 00 61 62 00; an empty string gives just the four zero bytes of its
    // length.
    if (!s.empty()) bytes_ += s + std::string(1, '\0');
    return *this;
}

GoldenBytes& GoldenBytes::raw(const Bytes& bytes) {
    bytes_ += bytes;
    return *this;
}

}  // namespace testsupport
