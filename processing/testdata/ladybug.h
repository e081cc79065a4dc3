#pragma once

// The BAL Ladybug problem (bal_project.h) as the processing sees it, for the
// tests and benchmarks of the whole chain on real data: the project with its
// photographs in use, its stations cleared for an orientation from the marks
// alone, the two passes of processing, the same least-squares problem as
// plain data for the Ceres reference, the pixel RMS of a solution and the
// agreement of two sets of stations after a similarity fit. Tests and
// benchmarks only.

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "numerics/vector_random.h"
#include "processing/bundle.h"
#include "processing/bundle_data.h"
#include "processing/bundle_engine.h"
#include "processing/overall_orientation.h"
#include "processing/project_variances.h"
#include "processing/testdata/bal_project.h"

#include <Eigen/Dense>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ladybug {

inline Photograph* PhotoAt(Project* p, int i) {
    return static_cast<Photograph*>(p->GetPhotoCollection()->GetPhotographs()->idAt(i));
}
inline int PhotoCount(Project* p) {
    return p->GetPhotoCollection()->GetPhotographs()->count();
}

// The project with every photograph and point in use, as after the audit.
inline std::unique_ptr<Project> Load(bool full) {
    std::unique_ptr<Project> p = bal_project::Load(bal_project::LadybugPath(full));
    if (!p) return p;
    for (int i = 0; i < PhotoCount(p.get()); ++i)
        PhotoAt(p.get(), i)->SetOrientationState(Photograph::kWellOriented);
    return p;
}

// Every station at the origin, unturned and not oriented: only the marks
// are left to orient from.
inline void ClearStations(Project* p) {
    const Point3DRandom zero(RandomVariable(0.0), RandomVariable(0.0), RandomVariable(0.0));
    for (int i = 0; i < PhotoCount(p); ++i) {
        CameraStation* cs = PhotoAt(p, i)->GetCameraStation();
        cs->SetPosition(zero, 0);
        cs->SetAngles(zero);
        cs->SetOriented(0);
    }
}

// Moves `share` of the marks, chosen at random, by `pixels` in a random
// direction.
inline void MoveMarks(Project* p, double share, double pixels, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    for (int i = 0; i < PhotoCount(p); ++i)
        for (VObject* o : *PhotoAt(p, i)->GetMarkedPoints()) {
            if (uni(rng) >= share) continue;
            auto* m = static_cast<MarkedPoint*>(o);
            Point2DRandom pos;
            m->GetPosition(pos);
            const double a = 2 * 3.14159265358979323846 * uni(rng);
            pos.x().Value() += pixels * std::cos(a);
            pos.y().Value() += pixels * std::sin(a);
            m->SetPosition(pos);
        }
}

// Every mark's stored variance (both coordinates, pixels squared) set to
// `variance`, as a project file written elsewhere may store them.
inline void SetMarkVariances(Project* p, double variance) {
    for (int i = 0; i < PhotoCount(p); ++i)
        for (VObject* o : *PhotoAt(p, i)->GetMarkedPoints()) {
            auto* m = static_cast<MarkedPoint*>(o);
            Point2DRandom pos;
            m->GetPosition(pos);
            pos.x().variance() = variance;
            pos.y().variance() = variance;
            m->SetPosition(pos);
        }
}

// Every station moved by up to `share` of the project's size along each
// axis and turned by up to `share` radians about each.
inline void PerturbStations(Project* p, double share, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    const double size = p->GetApproximateSize();
    for (int i = 0; i < PhotoCount(p); ++i) {
        CameraStation* cs = PhotoAt(p, i)->GetCameraStation();
        Point3DRandom pos = cs->GetPosition(), ang = cs->GetAngles();
        for (int j = 1; j <= 3; ++j) {
            pos(j).Value() += share * size * uni(rng);
            ang(j).Value() += share * uni(rng);
        }
        cs->SetPosition(pos, 0);
        cs->SetAngles(ang);
    }
}

// The overall orientation of every photograph: the oriented copy, or null.
inline std::unique_ptr<Project> Orient(Project* p, int* oriented = nullptr) {
    OverallOrientation o(p, 1);
    const int ok = o.Run();
    if (oriented) *oriented = o.GetAbsOriented().count();
    return std::unique_ptr<Project>(ok ? static_cast<Project*>(o.GetResult()) : nullptr);
}

struct Passes {
    int ok = 0;               // the last pass converged
    int passes = 0;           // passes that ran
    int selfCalibration = 0;  // of the second pass
    double end[2] = {0, 0};   // total error at the end of each
    int iterations[2] = {0, 0};
    double seconds[2] = {0, 0};  // wall time of each
    std::unique_ptr<Project> result;
};

// One adjustment pass over the project: the one place that constructs a
// Bundle here.
struct Pass {
    int ok = 0;
    double error = 0.0;  // total error at its end
    int iterations = 0;
    std::unique_ptr<Project> result;
};
inline Pass RunPass(Project* in, int self, int free, int keepApproximations, int iterations,
                    double tolerance, int passes, int pass) {
    Bundle bundle(in, {.selfCalibration = self,
                       .freeNetwork = free,
                       .keepApproximations = keepApproximations,
                       .iterations = iterations,
                       .tolerance = tolerance,
                       .passes = passes,
                       .pass = pass});
    Pass out;
    out.ok = bundle.Run();
    out.error = bundle.GetTotalError();
    out.iterations = bundle.GetIterationsDone();
    out.result.reset(static_cast<Project*>(bundle.GetResult()));
    return out;
}

// The adjustment passes of processing on an oriented project, with the
// default settings: a plain pass, then (when every photograph shows at
// least 25 good points) a self-calibrating one at a tenth of its
// tolerance, each after the a-priori deviations of its mode; a free
// network without three control points.
inline Passes Process(Project* project, int iterations = 15, double tolerance = 1.0) {
    Passes out;
    auto run = [&](Project* in, int self, double tol, int pass) {
        ProjectVariances(self ? 2 : 4, 0, 0).Load(in);
        const int free = in->CountKind4Points() >= 3 ? 0 : 1;
        const auto t0 = std::chrono::steady_clock::now();
        Pass r = RunPass(in, self, free, 0, iterations, tol, 2, pass);
        out.seconds[pass - 1] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        out.end[pass - 1] = r.error;
        out.iterations[pass - 1] = r.iterations;
        out.passes = pass;
        out.result = std::move(r.result);
        return r.ok;
    };
    if (!run(project, 0, tolerance, 1)) return out;
    int least = 0, most = 0, average = 0;
    out.result->GoodPointsPerPhoto(least, most, average);
    out.selfCalibration = least >= 25 ? 1 : 0;
    std::unique_ptr<Project> first = std::move(out.result);
    first->PromoteWeakToGood();
    out.ok = run(first.get(), out.selfCalibration, tolerance / 10, 2);
    return out;
}

// The least-squares problem of a pass over the project as plain data, in
// project units (the Ladybug photographs have cameras of their own and no
// fiducials): every photograph in use with a station, every point in state
// 2, the current values as the a-priori ones.
inline BundleData Data(Project* p, int self, int free,
                       std::vector<MarkedPoint*>* markOf = nullptr) {
    BundleData d;
    d.selfCalibration = self;
    d.freeNetwork = free;
    auto load = [](BundleQuantity& q, const RandomVariable& r) {
        q.value = q.apriori = r.getValue();
        q.variance = r.variance();
        q.fixed = r.fixed();
    };
    std::vector<Photograph*> photos;
    for (int i = 0; i < PhotoCount(p); ++i) {
        Photograph* photo = PhotoAt(p, i);
        CameraStation* cs = photo->GetCameraStation();
        if (photo->GetOrientationState() != 2 || !cs) continue;
        Camera* c = cs->GetCamera();
        BundleCamera bc;
        RandomVariable f, aspect;
        Point2DRandom pp, format;
        VectorRandom k(4);
        c->GetFocalLength(f, 1);
        c->GetPrincipalPoint(pp, 1);
        c->GetFormatSize(format, 1);
        c->GetLensDistortion(k, 1);
        c->GetPixelAspect(aspect);
        load(bc.value[kBundleFocal], f);
        load(bc.value[kBundlePrincipalX], pp.x());
        load(bc.value[kBundlePrincipalY], pp.y());
        load(bc.value[kBundleFormatWidth], format.x());
        load(bc.value[kBundleFormatHeight], format.y());
        for (int j = 0; j < 4; ++j) load(bc.value[kBundleK1 + j], k(j + 1));
        load(bc.value[kBundleAspect], aspect);
        d.cameras.push_back(bc);
        BundleStation bs;
        bs.camera = int(d.cameras.size()) - 1;
        const Point3DRandom ang = cs->GetAngles(), pos = cs->GetPosition();
        for (int j = 0; j < 3; ++j) {
            load(bs.value[kBundleOmega + j], ang(j + 1));
            load(bs.value[kBundleX + j], pos(j + 1));
        }
        d.stations.push_back(bs);
        photos.push_back(photo);
    }
    for (VObject* o : *p->GetObjectPoints()) {
        auto* op = static_cast<ObjectPoint*>(o);
        if (op->GetState() != 2) continue;
        BundlePoint bp;
        Point3DRandom x;
        op->GetPosition(x);
        for (int j = 0; j < 3; ++j) load(bp.value[j], x(j + 1));
        d.points.push_back(bp);
        for (std::size_t k = 0; k < photos.size(); ++k) {
            MarkedPoint* m = op->GetMarkOn(photos[k]);
            if (!m) continue;
            int w = 0, h = 0;
            photos[k]->GetImageSize(w, h);
            const BundleCamera& c = d.cameras[d.stations[k].camera];
            const double sx = c.value[kBundleFormatWidth].value / w;
            const double sy = c.value[kBundleFormatHeight].value / h;
            Point2DRandom px;
            m->GetPosition(px);
            BundleMark mk;
            mk.point = int(d.points.size()) - 1;
            mk.station = int(k);
            mk.a = px.x().getValue() / w;
            mk.b = px.y().getValue() / h;
            mk.varX = px.x().variance() * sx * sx;
            mk.varY = px.y().variance() * sy * sy;
            d.marks.push_back(mk);
            if (markOf) markOf->push_back(m);
        }
    }
    return d;
}

// Every mark moved to where its point projects through its station and
// camera as they stand: the project's values become an exact solution.
inline void ExactMarks(Project* p) {
    std::vector<MarkedPoint*> markOf;
    BundleData d = Data(p, 0, 0, &markOf);
    BundleEngine engine(d);
    for (std::size_t i = 0; i < d.marks.size(); ++i) {
        const BundleMark& mk = d.marks[i];
        const BundleCamera& c = d.cameras[d.stations[mk.station].camera];
        double F[2], xc = 0, yc = 0;
        if (!engine.MarkMisclosure(mk, F) || !engine.CorrectedCoordinates(mk, &xc, &yc)) continue;
        // the corrected coordinates that close the equations, then the
        // photo coordinates whose radial correction gives them
        const double tx = xc - F[0], ty = yc - F[1];
        double x = tx, y = ty;
        for (int k = 0; k < 50; ++k) {
            const double r2 = x * x + y * y;
            const double R = 1 + c.value[kBundleK1].value * r2 + c.value[kBundleK2].value * r2 * r2;
            x = tx / R;
            y = ty / R;
        }
        Photograph* photo = markOf[i]->GetPhotograph();
        int w = 0, h = 0;
        photo->GetImageSize(w, h);
        Point2DRandom px;
        markOf[i]->GetPosition(px);
        px.x().Value() =
            (x + c.value[kBundlePrincipalX].value) / c.value[kBundleFormatWidth].value * w;
        px.y().Value() =
            (c.value[kBundlePrincipalY].value - y) / c.value[kBundleFormatHeight].value * h;
        markOf[i]->SetPosition(px);
    }
}

// The RMS of the marks' misclosures in pixels (over x and y).
inline double PixelRms(BundleData& d) {
    BundleEngine engine(d);
    double sum = 0.0;
    long n = 0;
    for (const BundleMark& m : d.marks) {
        double F[2];
        if (!engine.MarkMisclosure(m, F)) continue;
        // the marks' deviations are a pixel
        const double sx = std::sqrt(m.varX), sy = std::sqrt(m.varY);
        sum += F[0] * F[0] / (sx * sx) + F[1] * F[1] / (sy * sy);
        n += 2;
    }
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

inline double PixelRms(Project* p) {
    BundleData d = Data(p, 0, 0);
    return PixelRms(d);
}

inline std::vector<Eigen::Vector3d> Stations(const BundleData& d) {
    std::vector<Eigen::Vector3d> out;
    for (const BundleStation& s : d.stations)
        out.emplace_back(s.value[kBundleX].value, s.value[kBundleY].value, s.value[kBundleZ].value);
    return out;
}

// The largest distance between the stations `b` and `a` after the
// similarity that best carries `a` onto `b`.
inline double AfterSimilarity(const std::vector<Eigen::Vector3d>& a,
                              const std::vector<Eigen::Vector3d>& b) {
    if (a.size() != b.size() || a.size() < 3) return INFINITY;
    Eigen::Matrix3Xd A(3, a.size()), B(3, b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        A.col(Eigen::Index(i)) = a[i];
        B.col(Eigen::Index(i)) = b[i];
    }
    const Eigen::Matrix4d T = Eigen::umeyama(A, B, true);
    double worst = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Eigen::Vector3d m = T.topLeftCorner<3, 3>() * a[i] + T.topRightCorner<3, 1>();
        worst = std::max(worst, (m - b[i]).norm());
    }
    return worst;
}

}  // namespace ladybug
