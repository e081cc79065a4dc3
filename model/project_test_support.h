#pragma once

// Test support for the project file: a writer of golden archive bytes that
// spells every record out by hand (class references, object numbers, ints,
// doubles and strings as the archive encodes them in binary mode), a scratch
// folder, and the settings the consistency check reads.

#include "features/feature.h"
#include "features/geom_point.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "fitting/cylinder_mark.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "model/fiducial.h"
#include "model/fiducial_point.h"
#include "model/photograph.h"
#include "platform/testsupport/golden_bytes.h"
#include "platform/testsupport/scoped_install.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/v_archiver.h"
#include "services/preferences.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <optional>
#include <sstream>
#include <string>

namespace project_test {

class Gold {
  public:
    // A record head of the class: the name at its first use, its number after.
    // Returns the object number of the record (-1 for an unshared one).
    int Record(const std::string& cls, bool unshared = false) {
        return bytes_.record(cls, unshared);
    }
    Gold& Null() {
        bytes_.null();
        return *this;
    }
    Gold& Ref(int object) {
        bytes_.reference(object);
        return *this;
    }
    Gold& Int(int v) {
        bytes_.integer(v);
        return *this;
    }
    Gold& Double(double v) {
        bytes_.real(v);
        return *this;
    }
    Gold& Char(char c) {
        bytes_.character(c);
        return *this;
    }
    // A string's contents: the length, then the characters and the NUL.
    Gold& Text(const std::string& s) {
        bytes_.text(s);
        return *this;
    }
    // A VString record.
    int String(const std::string& s) {
        int n = Record("VString");
        Text(s);
        return n;
    }
    // The slot array record of an ordered collection with `count` members
    // (the members' records follow).
    void Slots(int count) {
        Record("VObjArray");
        Int(count);
    }
    // An ordered collection record head with `count` members to follow.
    int OrdCollect(int count) {
        int n = Record("VOrdCollect");
        Int(count);
        Slots(count);
        return n;
    }
    int Changable(int count, const std::string& cls = "ChangableCollection") {
        int n = Record(cls);
        Double(1.0);
        Int(count);
        Slots(count);
        return n;
    }
    int Point3D(double x, double y, double z) {
        int n = Record("Point3DDouble");
        Double(1.0).Double(1.0).Double(1.0).Int(1).Int(3).Double(x).Double(y).Double(z);
        return n;
    }
    int RandomPoint3D(double x, double y, double z) {
        int n = Record("Point3DRandom");
        Double(1.0).Double(1.0).Double(1.0).Int(1).Int(3);
        for (double v : {x, y, z}) {
            Record("RandomVariable");
            Double(1.0).Double(v).Double(0.0).Int(0);
        }
        return n;
    }
    int Colour(int r, int g, int b) {
        int n = Record("Colour");
        Double(1.0)
            .Char(static_cast<char>(r))
            .Char(static_cast<char>(g))
            .Char(static_cast<char>(b));
        return n;
    }
    // The constructor's default material and object name.
    int DefaultMaterial() {
        int n = Record("Material");
        Double(1.1);
        String("White");
        Int(0);
        Null();
        Colour(0, 0, 0);
        Colour(255, 255, 255);
        Colour(0, 0, 0);
        Colour(0, 0, 0);
        Double(0.0);
        return n;
    }
    int Name(const std::string& name, int smooth) {
        int n = Record("ObjectName");
        Double(1.0);
        String(name);
        Int(smooth);
        return n;
    }
    // An empty camera layout of version 1.4.
    int EmptyLayout() {
        int n = Record("CameraLayout");
        Double(1.4);
        String("");
        Null();
        Changable(0);
        Null();
        Changable(0);
        return n;
    }
    const std::string& Bytes() const { return bytes_.bytes(); }

  private:
    testsupport::GoldenBytes bytes_;
};

// The items of an empty project of version 2.4 after the root record head.
// With `cameraList` the project has an empty camera list instead of none
// (a project without one fails the consistency check).
inline void EmptyProjectBody(Gold& g, const std::string& description = "", bool withLayout = true,
                             bool cameraList = false) {
    g.Double(2.4);
    g.String(description);
    if (withLayout)
        g.EmptyLayout();
    else
        g.Null();
    g.Record("FeatureCollection");
    g.Double(1.0).Double(1.0).Int(0);
    g.Slots(0);
    g.Changable(0);  // ordinary points
    g.Changable(0);  // epipolar points
    g.Changable(0);  // surface points
    g.Record("PhotoCollection");
    g.Double(1.1);
    g.Changable(0);
    g.Record("Units");
    g.Double(1.0).Int(1);
    g.Null().Null();         // transforms
    g.Int(0).Int(0).Int(0);  // processed, last point id, reserved
    if (cameraList) {
        g.Record("VOrdCollect", true);
        g.Int(0);
        g.Slots(0);
    } else {
        g.Null();  // project cameras
    }
    g.Int(0).Int(1);  // control frame, next cylinder id
    g.OrdCollect(1);
    g.DefaultMaterial();
    g.OrdCollect(1);
    g.Name("Default", 0);
    g.Null().Null();  // current material and name
    g.Double(1.0).Int(1);
}

inline std::string EmptyProjectFile(const std::string& description = "", bool cameraList = false) {
    Gold g;
    g.Record("Project");
    EmptyProjectBody(g, description, true, cameraList);
    return g.Bytes();
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A fresh folder for one test, removed afterwards; the settings file in it
// names it as the [General] path, so the check log lands there too.
class Scratch {
  public:
    Scratch() : dir_(folder_.path()), ini_(dir_ / "vtrl3.ini") {
        WriteFile(ini_, "[General]\npath=" + dir_.string() + "\n");
        preferences_ = std::make_unique<Preferences>(ini_.c_str());
        installed_.emplace(Preferences::Install, preferences_.get());
    }
    const std::filesystem::path& Dir() const { return dir_; }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string Log() const { return ReadFile(dir_ / "checklog.txt"); }

  private:
    testsupport::TempFolder folder_{"project_test"};
    std::filesystem::path dir_;
    std::filesystem::path ini_;
    std::unique_ptr<Preferences> preferences_;
    std::optional<testsupport::ScopedInstall<Preferences*>> installed_;
};

// Reads a whole archive from bytes; null when refused.
inline VObject* ReadBytes(const std::string& bytes) {
    VArchiver archive("", 1);
    archive.setReportErrors(false);
    archive.write(bytes.data(), static_cast<int>(bytes.size()));
    archive.rewind();
    return archive.getObject();
}

inline std::string WriteBytes(const VObject* object) {
    VArchiver archive("", 1);
    archive.putObject(object);
    const VStream& s = archive.stream();
    return std::string(reinterpret_cast<const char*>(s.bytes()),
                       static_cast<std::size_t>(s.length()));
}

// The live objects of every registered model class: equal counts before
// and after a damaged read show that its discard freed each object it made
// once, neither leaking nor deleting one twice.
struct LiveCounts {
    int photographs = Photograph::Registry().count();
    int cameras = Camera::Registry().count();
    int stations = CameraStation::Registry().count();
    int fiducials = Fiducial::Registry().count();
    int fiducialMarks = FiducialPoint::Registry().count();
    int features = Feature::AllInstances()->count();
    int geomPoints = GeomPoint::Registry().count();
    int objectPoints = ObjectPoint::AllInstances()->count();
    int marks = MarkedPoint::AllInstances()->count();
    int cylinderMarks = CylinderMark::AllInstances()->count();

    bool operator==(const LiveCounts&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const LiveCounts& c) {
        return out << "photographs " << c.photographs << ", cameras " << c.cameras << ", stations "
                   << c.stations << ", fiducials " << c.fiducials << ", fiducial marks "
                   << c.fiducialMarks << ", features " << c.features << ", geometric points "
                   << c.geomPoints << ", object points " << c.objectPoints << ", marks " << c.marks
                   << ", cylinder marks " << c.cylinderMarks;
    }
};

}  // namespace project_test
