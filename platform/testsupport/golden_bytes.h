#pragma once

// The expected bytes of a binary archive, built in writing order from the
// encoding rules: a class by name at its first use ("Bc" name CR LF) and by
// number after ("BC" n), shared records ("o") numbered in order of first
// appearance, unshared ones ("t") not, references ("BO" n), null ("0"),
// little-endian ints and IEEE doubles, strings with their length and NUL.

#include "platform/testsupport/test_bytes.h"

#include <map>
#include <string>

namespace testsupport {

class GoldenBytes {
  public:
    // The head of a record of the class; answers its object number, -1 for an
    // unshared record.
    int record(const std::string& className, bool unshared = false);
    // The number the next shared record will get.
    int nextObject() const { return objects_; }

    GoldenBytes& integer(int value);
    GoldenBytes& real(double value);
    GoldenBytes& character(char c);
    GoldenBytes& null();
    GoldenBytes& reference(int object);
    // A string's contents: the length, then the characters and a NUL unless
    // empty.
    GoldenBytes& text(const std::string& s);
    GoldenBytes& raw(const Bytes& bytes);

    const Bytes& bytes() const { return bytes_; }
    Bytes& mutableBytes() { return bytes_; }

  private:
    Bytes bytes_;
    std::map<std::string, int> classes_;
    int objects_ = 0;
};

}  // namespace testsupport
