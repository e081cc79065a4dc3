#pragma once

// Test support of the feature records: archive files written and read
// through a real file, and golden record bytes built by hand from the
// encoding rules (little-endian items, class names on first use, objects
// numbered in order of first appearance).

#include "numerics/numerics_test_support.h"
#include "platform/views/v_archiver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace ftrtest {

using Bytes = std::string;

inline Bytes Le(int v) {
    return numtest::le(v);
}

inline Bytes Le(double v) {
    Bytes b(8, '\0');
    std::memcpy(b.data(), &v, 8);  // the test machines are little-endian
    return b;
}

// Builds the expected bytes of one archive in writing order.
class Golden {
  public:
    // The head of a new object record of the class; an unshared record
    // ("t") takes no object number.
    Golden& Head(const char* cls, bool unshared = false) {
        auto it = classes_.find(cls);
        if (it == classes_.end()) {
            bytes_ += "Bc" + Bytes(cls) + "\r\n";
            int n = static_cast<int>(classes_.size());
            classes_[cls] = n;
        } else {
            bytes_ += "BC" + Le(it->second);
        }
        if (unshared) {
            bytes_ += "t";
        } else {
            bytes_ += "o";
            objects_++;
        }
        return *this;
    }
    // The number the next new object will get.
    int NextObject() const { return objects_; }
    Golden& D(double v) { return Raw(Le(v)); }
    Golden& I(int v) { return Raw(Le(v)); }
    Golden& C(unsigned char c) { return Raw(Bytes(1, static_cast<char>(c))); }
    Golden& Null() { return Raw("0"); }
    Golden& Ref(int object) { return Raw("BO" + Le(object)); }
    Golden& Raw(const Bytes& b) {
        bytes_ += b;
        return *this;
    }
    Golden& String(const char* text) {
        Head("VString");
        int n = static_cast<int>(std::strlen(text));
        I(n);
        if (n) Raw(Bytes(text) + Bytes(1, '\0'));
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
    const Bytes& bytes() const { return bytes_; }

  private:
    Bytes bytes_;
    std::map<std::string, int> classes_;
    int objects_ = 0;
};

// Archive files in a private folder.
class ArchiveFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("features_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "archive.zvr").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The bytes of an archive holding the object's record.
    Bytes Write(const VObject* object) {
        VArchiver a(path_.c_str(), 1);
        EXPECT_TRUE(a.open(VArchiver::kCreate));
        a.putObject(object);
        a.close();
        EXPECT_TRUE(a.ok());
        return Load();
    }
    Bytes Load() const {
        Bytes out;
        std::FILE* f = std::fopen(path_.c_str(), "rb");
        if (!f) return out;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
        return out;
    }
    void Store(const Bytes& bytes) const {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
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

    std::filesystem::path dir_;
    std::string path_;
};

}  // namespace ftrtest
