#pragma once

// Builds the expected bytes of archive records by hand, for the golden-file
// tests of the model's records: binary mode, little-endian ints and IEEE
// doubles, classes numbered by first appearance ("c" name CR LF, later "C"
// and the number), objects numbered as they are entered ("o").

#include "platform/views/v_archiver.h"
#include "platform/views/v_stream.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

class GoldBytes {
  public:
    std::string bytes;

    // A new shared object of the class; returns its object number.
    int Head(const std::string& cls) {
        bytes += 'B';
        auto it = classes_.find(cls);
        if (it != classes_.end()) {
            bytes += 'C';
            Int(it->second);
        } else {
            const int n = int(classes_.size());
            classes_[cls] = n;
            bytes += 'c';
            bytes += cls;
            bytes += "\r\n";
        }
        bytes += 'o';
        return objects_++;
    }
    void Null() { bytes += '0'; }
    void Ref(int object) {
        bytes += "BO";
        Int(object);
    }
    void Int(int v) {
        auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) bytes += char((u >> (8 * i)) & 0xFF);
    }
    void Double(double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i) bytes += char((u >> (8 * i)) & 0xFF);
    }
    // The VString record (length, characters, NUL; an empty text is 0).
    int String(const std::string& s) {
        int n = Head("VString");
        Int(int(s.size()));
        if (!s.empty()) {
            bytes += s;
            bytes += '\0';
        }
        return n;
    }
    int Random(double value, double variance = 0.0, int fixed = 0) {
        int n = Head("RandomVariable");
        Double(1.0);
        Double(value);
        Double(variance);
        Int(fixed);
        return n;
    }
    struct RV {
        double value, variance;
        int fixed;
    };
    // A random vector's levels: the point's own version (when a point), the
    // vector's, then the matrix head and one record per element.
    int RandomPoint(const std::string& cls, std::initializer_list<RV> elements) {
        int n = Head(cls);
        if (cls != "VectorRandom") Double(1.0);
        Double(1.0);
        Double(1.0);
        Int(1);
        Int(int(elements.size()));
        for (const RV& e : elements) Random(e.value, e.variance, e.fixed);
        return n;
    }
    int DoublePoint(const std::string& cls, std::initializer_list<double> values) {
        int n = Head(cls);
        Double(1.0);
        Double(1.0);
        Double(1.0);
        Int(1);
        Int(int(values.size()));
        for (double v : values) Double(v);
        return n;
    }
    // A VOrdCollect's contents: the count, then the slot array record; the
    // members are written by the caller after this.
    void ListHead(int count) {
        Int(count);
        Head("VObjArray");
        Int(count);
    }

  private:
    std::map<std::string, int> classes_;
    int objects_ = 0;
};

// Writes one root object in binary mode into memory and returns the bytes.
inline std::string WriteRecord(const VObject* root) {
    VArchiver archive("", 1);
    archive.putObject(root);
    const VStream& stream = archive.stream();
    return std::string(reinterpret_cast<const char*>(stream.bytes()), std::size_t(stream.length()));
}

// Reads one root object from bytes; null when the archive refuses them.
inline VObject* ReadRecord(const std::string& bytes) {
    VArchiver archive("", 1);
    archive.write(bytes.data(), int(bytes.size()));
    archive.rewind();
    return archive.getObject();
}
