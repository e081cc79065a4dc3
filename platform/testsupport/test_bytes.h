#pragma once

// Bytes as the archive and the binary files write them, spelt out by hand for
// golden files: little-endian ints and IEEE doubles.

#include <string>

namespace testsupport {

using Bytes = std::string;

// A 32-bit int, little-endian.
Bytes le(int value);
// An IEEE double, little-endian.
Bytes leDouble(double value);
// The contents of a file; empty when it cannot be read.
Bytes readFile(const std::string& path);
// Writes the bytes as the whole file; false when it cannot.
bool writeFile(const std::string& path, const Bytes& bytes);

}  // namespace testsupport
