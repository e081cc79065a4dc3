#pragma once

// Test support of the feature records: archive files written and read
// through a real file, and golden record bytes built by hand from the
// encoding rules (little-endian items, class names on first use, objects
// numbered in order of first appearance).

#include "numerics/numerics_test_support.h"
#include "platform/testsupport/golden_bytes.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/testsupport/test_bytes.h"
#include "platform/views/v_archiver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace feature_test {

using Bytes = std::string;

inline Bytes Le(int v) {
    return numtest::le(v);
}

inline Bytes Le(double v) {
    return testsupport::leDouble(v);
}

// Builds the expected bytes of one archive in writing order.
class Golden {
  public:
    // The head of a new object record of the class; an unshared record
    // ("t") takes no object number.
    Golden& Head(const char* cls, bool unshared = false) {
        bytes_.record(cls, unshared);
        return *this;
    }
    // The number the next new object will get.
    int NextObject() const { return bytes_.nextObject(); }
    Golden& D(double v) {
        bytes_.real(v);
        return *this;
    }
    Golden& I(int v) {
        bytes_.integer(v);
        return *this;
    }
    Golden& C(unsigned char c) {
        bytes_.character(static_cast<char>(c));
        return *this;
    }
    Golden& Null() {
        bytes_.null();
        return *this;
    }
    Golden& Ref(int object) {
        bytes_.reference(object);
        return *this;
    }
    Golden& Raw(const Bytes& b) {
        bytes_.raw(b);
        return *this;
    }
    Golden& String(const char* text) {
        bytes_.record("VString");
        bytes_.text(text);
        return *this;
    }
    Golden& Random(double value, double variance, int fixed) {
        return Head("RandomVariable").D(1.0).D(value).D(variance).I(fixed);
    }
    // A Point3DRandom record (point, vector and matrix versions, 1 x 3).
    Golden& Point3R(double x, double y, double z, double variance = 0.0) {
        Head("Point3DRandom").D(1.0).D(1.0).D(1.0).I(1).I(3);
        return Random(x, variance, 0).Random(y, variance, 0).Random(z, variance, 0);
    }
    Golden& Point2R(double x, double y, double variance = 0.0) {
        Head("Point2DRandom").D(1.0).D(1.0).D(1.0).I(1).I(2);
        return Random(x, variance, 0).Random(y, variance, 0);
    }
    Golden& Point3D(double x, double y, double z) {
        return Head("Point3DDouble").D(1.0).D(1.0).D(1.0).I(1).I(3).D(x).D(y).D(z);
    }
    // The head of an ordered collection of n members (the members follow).
    Golden& List(int n) { return Head("VOrdCollect").I(n).Head("VObjArray").I(n); }
    Golden& Colour(unsigned char r, unsigned char g, unsigned char b) {
        return Head("Colour").D(1.0).C(r).C(g).C(b);
    }
    // Named as GoldenBytes names it; Bytes is the type.
    const Bytes& bytes() const { return bytes_.bytes(); }  // NOLINT(readability-identifier-naming)

  private:
    testsupport::GoldenBytes bytes_;
};

// Archive files in a private folder.
class ArchiveFiles : public ::testing::Test {
  protected:
    ArchiveFiles() : path_(folder_.file("archive.zvr")) {}

    // The bytes of an archive holding the object's record.
    Bytes Write(const VObject* object) {
        VArchiver a(path_.c_str(), 1);
        EXPECT_TRUE(a.open(VArchiver::kCreate));
        a.putObject(object);
        a.close();
        EXPECT_TRUE(a.ok());
        return Load();
    }
    Bytes Load() const { return testsupport::readFile(path_); }
    void Store(const Bytes& bytes) const { testsupport::writeFile(path_, bytes); }
    // The root record read from the bytes (the caller owns it), or null.
    VObject* Read(const Bytes& bytes) {
        Store(bytes);
        VArchiver a(path_.c_str(), 1);
        EXPECT_TRUE(a.open(VArchiver::kRead));
        VObject* root = a.getObject();
        a.close();
        return root;
    }

    // Every proper prefix of a record is refused cleanly (no crash, no leak).
    void ExpectEveryCutRefused(const Bytes& bytes) {
        for (std::size_t n = 0; n < bytes.size(); ++n)
            EXPECT_EQ(Read(bytes.substr(0, n)), nullptr) << n;
    }

    testsupport::TempFolder folder_{"features-test"};
    std::string path_;
};

}  // namespace feature_test
