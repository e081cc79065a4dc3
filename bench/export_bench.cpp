// OBJ export of a large project (300 photographs, 30,000 points, 20,000
// faces in 20 objects and 10 materials) against a bare formatted loop that
// writes the same numbers to a file in the same run. Reports the ratio
// (export time / bare loop time) and the bare loop's time (raw_ms).
#include "exchange/g3d_obj_writer.h"
#include "features/feature_collection.h"
#include "features/marked_point.h"
#include "features/material.h"
#include "features/object_name.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "platform/views/v_ord_collect.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// These sizes are tied together: 30000 points over 298 strips give 100 points a strip in integer
// division, and the 20000 faces reach exactly up to the last point.
constexpr int kPhotos = 300;
constexpr int kPoints = 30000;
constexpr int kFaces = 20000;
constexpr int kObjects = 20;
constexpr int kMaterials = 10;

// Owns the project and its temporary folder, and keeps the same geometry as plain numbers, so that
// BareLoop can write it without touching the project's classes.
struct Scene {
    fs::path dir;
    std::unique_ptr<Project> project;
    std::vector<double> xyz;   // per point
    std::vector<int> corners;  // per face, three point numbers
    std::vector<int> object;   // per face
    ~Scene() {
        // The project goes before the folder that holds its photographs' files. Setting
        // KEEP_EXPORT to any value leaves the folder for inspection, and the error code keeps a
        // failed removal from throwing out of the destructor.
        project.reset();
        std::error_code ec;
        if (!std::getenv("KEEP_EXPORT")) fs::remove_all(dir, ec);
    }
};

// The grid is 200 points wide with a step of 0.01, and the height cycles through seven levels.
// Point 405 lies at x 0.05, y 0.02 and z 0.006.
double PointCoordinate(int i, int axis) {
    return axis == 0   ? (i % 200) * 0.01
           : axis == 1 ? std::floor(i / 200.0) * 0.01
                       : 0.001 * (i % 7);
}

// Points in a grid, each marked on the three photographs of its strip;
// faces of three neighbours of a strip, all marked on its photographs.
std::unique_ptr<Scene> MakeScene() {
    auto s = std::make_unique<Scene>();
    // The process number keeps runs at the same time out of each other's folder.
    s->dir = fs::temp_directory_path() / ("export_bench_" + std::to_string(::getpid()));
    fs::create_directories(s->dir);
    s->project = std::make_unique<Project>();
    Project& p = *s->project;
    std::vector<Photograph*> photos;
    for (int i = 0; i < kPhotos; ++i) {
        const fs::path file = s->dir / ("img" + std::to_string(i) + ".tif");
        // The file is a one-byte placeholder with no picture to read a size from, so the size is
        // set by hand below.
        std::ofstream(file) << "x";
        auto* photo = new Photograph(file.c_str());
        photo->SetImageSize(4000, 3000);
        p.GetPhotoCollection()->AddPhotograph(photo);
        photos.push_back(photo);
    }
    std::vector<Material*> materials;
    for (int m = 0; m < kMaterials; ++m) {
        auto* material = new Material();
        material->SetName(VString(("Colour" + std::to_string(m)).c_str()));
        p.GetMaterials()->add(material);
        materials.push_back(material);
    }
    std::vector<ObjectName*> names;
    for (int o = 0; o < kObjects; ++o) {
        auto* name = new ObjectName(VString(("Part" + std::to_string(o)).c_str()));
        name->SetSmooth(o % 2);
        p.GetObjectNames()->add(name);
        names.push_back(name);
    }
    std::vector<ObjectPoint*> points;
    for (int i = 0; i < kPoints; ++i) {
        auto* point = new ObjectPoint(p.GetObjectPoints(), p.NextPointId(), nullptr);
        p.GetObjectPoints()->add(point);
        // Points 0 to 99 fall on strip 0, 100 to 199 on strip 1, and so on. The last 200 points
        // would give 298 and 299, and the remainder wraps them to strips 0 and 1. As the strip
        // stays below 298, strip + 2 is still a valid photograph.
        const int strip = (i / (kPoints / (kPhotos - 2))) % (kPhotos - 2);
        for (int k = 0; k < 3; ++k) {
            // Within a group of three, the marks lie at (0, 0), (10, 0) and (0, 10), so a face
            // over the group is a real triangle in the photograph and not a line or a single spot.
            auto* mark = new MarkedPoint(Point2DRandom(RandomVariable((i % 3) == 1 ? 10.0 : 0.0),
                                                       RandomVariable((i % 3) == 2 ? 10.0 : 0.0)),
                                         nullptr, MarkedPoint::NormalMark);
            photos[static_cast<std::size_t>(strip) + static_cast<std::size_t>(k)]->AddMarkedPoint(
                mark);
            mark->SetObjectPoint(point);
        }
        points.push_back(point);
    }
    for (int i = 0; i < kPoints; ++i) {
        double c[3];
        for (int a = 0; a < 3; ++a) c[a] = PointCoordinate(i, a);
        points[static_cast<std::size_t>(i)]->SetApproximation(
            Point3DRandom(RandomVariable(c[0]), RandomVariable(c[1]), RandomVariable(c[2])));
        points[static_cast<std::size_t>(i)]->SetProcessed(1);
        // Stored in point order, so point i starts at 3 * i, which is how BareLoop finds it.
        s->xyz.insert(s->xyz.end(), c, c + 3);
    }
    for (int f = 0; f < kFaces; ++f) {
        // Integer division makes two successive faces use the same three points: faces 4 and 5
        // both give 6, for points 6, 7 and 8. The last face, 19999, gives 29997, so the highest
        // corner is the last point.
        const int a = (f * 3 / 2) / 3 * 3;  // corners a, a+1, a+2 share a strip
        VOrdCollect corners;
        for (int k = 0; k < 3; ++k)
            corners.add(points[static_cast<std::size_t>(a) + static_cast<std::size_t>(k)]);
        // Has to stay the same formula as for the marks above, or the face would be given a
        // photograph that does not show its points.
        const int strip = (a / (kPoints / (kPhotos - 2))) % (kPhotos - 2);
        auto* face = new SurfaceElement(&corners, photos[static_cast<std::size_t>(strip)]);
        // The two faces on the same points go to neighbouring objects, so those points are written
        // once for each object. Because 10 divides 20, the faces of one object share one material.
        face->SetObjectName(names[static_cast<std::size_t>(f % kObjects)]);
        face->SetMaterial(materials[static_cast<std::size_t>(f % kMaterials)]);
        p.GetFeatures()->add(face);
        // The corners are read back from the face, so the bare loop follows the order the face
        // holds. Subtracting 1 turns an id into an index into xyz, which relies on ids counting up
        // from 1 in the order the points were made.
        for (int k = 0; k < 3; ++k)
            s->corners.push_back(static_cast<int>(face->GetObjectPoint(k)->GetId() - 1));
        s->object.push_back(f % kObjects);
    }
    return s;
}

// The same numbers as the export writes, with a bare loop of fprintf.
double BareLoop(const Scene& s, const std::string& path) {
    auto t0 = Clock::now();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0.0;
    // Axes are turned as x, z, -y: the point (0.05, 0.02, 0.006) is written as 0.05 0.006 -0.02.
    // OBJ counts vertices from 1, hence i + 1.
    for (int i = 0; i < kPoints; ++i)
        std::fprintf(f, "usemtl White\r\nv %g %g %g\r\np %i\r\n", s.xyz[3 * i], s.xyz[3 * i + 2],
                     -s.xyz[3 * i + 1], i + 1);
    // Each object's vertices once, in the order its faces use them, then
    // its faces.
    int base = kPoints + 1;
    // Maps a point to its place among the current object's vertices, with -1 for a point not used
    // yet.
    std::vector<int> local(kPoints, -1);
    for (int o = 0; o < kObjects; ++o) {
        std::vector<int> used;
        for (int f3 = 0; f3 < kFaces; ++f3) {
            if (s.object[f3] != o) continue;
            for (int k = 0; k < 3; ++k) {
                const int c = s.corners[3 * f3 + k];
                // The first use of a point fixes its place; later faces of the object find it set
                // and reuse the vertex.
                if (local[c] < 0) {
                    local[c] = static_cast<int>(used.size());
                    used.push_back(c);
                }
            }
        }
        for (int c : used)
            std::fprintf(f, "v %g %g %g\r\n", s.xyz[3 * c], s.xyz[3 * c + 2], -s.xyz[3 * c + 1]);
        // A second pass is needed because the vertices have to be numbered and written before the
        // faces that refer to them. In the first object, place 0 becomes vertex 30001, right after
        // the 30000 single points.
        for (int f3 = 0; f3 < kFaces; ++f3)
            if (s.object[f3] == o)
                std::fprintf(f, "f %i %i %i\r\n", base + local[s.corners[3 * f3]],
                             base + local[s.corners[3 * f3 + 1]],
                             base + local[s.corners[3 * f3 + 2]]);
        // OBJ numbers run on through the whole file, so the next object starts after these
        // vertices. The first object has 1000 faces with 3000 different corners, which moves the
        // base from 30001 to 33001.
        base += static_cast<int>(used.size());
        // Resetting just the entries in use restores the table for the next object without going
        // through all 30000.
        for (int c : used) local[c] = -1;
    }
    // Closing comes before the time is read, so writing out the buffered rest counts too.
    std::fclose(f);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_ExportObj(benchmark::State& state) {
    // Built once, outside the loop; each round then exports the same project to the same two
    // paths.
    auto scene = MakeScene();
    const std::string path = (scene->dir / "model.obj").string();
    const std::string bare = (scene->dir / "bare.obj").string();
    double total = 0.0, rawTotal = 0.0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // Constructing the writer is part of the measured time.
        G3DOBJWriter writer(scene->project.get(), 1, 0.0, path, 1, 0, 1, 0, 0, 0, 0, 0, 0, 13);
        writer.Write();
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(t);
        total += t;
        // The reference runs in the same round, right after the export, so both meet similar
        // conditions. Its time stays out of the benchmark's own figure, which comes from
        // SetIterationTime.
        rawTotal += BareLoop(*scene, bare);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["raw_ms"] = rawTotal / n * 1000.0;
    state.counters["ratio"] = rawTotal > 0 ? total / rawTotal : 0.0;
    // The sizes must be read before the scene goes out of scope, since its destructor removes the
    // folder. Side by side they show how far the two outputs are comparable.
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
    state.counters["bare_bytes"] = static_cast<double>(fs::file_size(bare));
}

// Manual time makes the library use the value from SetIterationTime instead of the whole loop
// body, which includes the bare loop.
BENCHMARK(BM_ExportObj)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // The export's busy state needs the event loop, not a display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
