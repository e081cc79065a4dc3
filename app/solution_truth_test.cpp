// Process on projects whose truth is known: points at known coordinates,
// cameras at known stations with a known lens, marks made by projecting the
// points with half a pixel of noise. Each project is processed through the
// main view's Process command and its dialogs as a person runs it, from the
// marks alone (no station is oriented), and the solution is compared with
// the truth: the cases a photogrammetrist meets, from a good ring of
// photographs to two photographs, a flat object, a facade taken with nearly
// parallel axes, a free network, objects of centimetres and of kilometres.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "app/app_test_support.h"
#include "features/feature_collection.h"
#include "features/object_point.h"
#include "fitting/cylinder.h"
#include "fitting/cylinder_mark.h"
#include "fitting/cylinder_point.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "numerics/vector_random.h"
#include "processing/testdata/project_scene.h"
#include "processing/testdata/synthetic.h"
#include "resources/resource_ids.h"

namespace t = vantrel::testing;

namespace {

using project_scene::PhotoAt;
using project_scene::PointAt;

constexpr int kProcessButton = 103;  // Audit Summary
constexpr int kProceedButton = 11;   // Processing Steps
constexpr int kOptimization = 51;
constexpr int kSelfCalibration = 52;
constexpr int kKeepFirstPass = 9801;  // the question after a failed second pass

double Distance(const double a[3], const double b[3]) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// The largest differences of a solved project from the truth.
struct Errors {
    double point = 0;     // point positions
    double station = 0;   // station positions
    double rotation = 0;  // elements of the station rotation matrices
    double shape = 0;     // distances from the first point, after the best common scale
};

Errors Compare(Project* solved, const BundleData& truth, const std::vector<int>& stations) {
    Errors e;
    const int n = static_cast<int>(truth.points.size());
    std::vector<std::vector<double>> at(n);
    for (int i = 0; i < n; ++i) {
        Point3DRandom p;
        PointAt(solved, i)->GetPosition(p);
        at[i] = {p.x().Value(), p.y().Value(), p.z().Value()};
        const double tr[3] = {truth.points[i].value[0].value, truth.points[i].value[1].value,
                              truth.points[i].value[2].value};
        e.point = std::max(e.point, Distance(at[i].data(), tr));
    }
    double sumTrue = 0, sumSolved = 0;
    std::vector<double> dTrue(n), dSolved(n);
    for (int i = 1; i < n; ++i) {
        const double t0[3] = {truth.points[0].value[0].value, truth.points[0].value[1].value,
                              truth.points[0].value[2].value};
        const double ti[3] = {truth.points[i].value[0].value, truth.points[i].value[1].value,
                              truth.points[i].value[2].value};
        dTrue[i] = Distance(t0, ti);
        dSolved[i] = Distance(at[0].data(), at[i].data());
        sumTrue += dTrue[i];
        sumSolved += dSolved[i];
    }
    for (int i = 1; i < n; ++i)
        e.shape = std::max(e.shape, std::fabs(dTrue[i] - dSolved[i] * sumTrue / sumSolved));
    for (int k : stations) {
        const BundleStation& s = truth.stations[k];
        CameraStation* station = PhotoAt(solved, k)->GetCameraStation();
        const Point3DRandom p = station->GetPosition();
        const double pos[3] = {p.x().Value(), p.y().Value(), p.z().Value()};
        const double tr[3] = {s.value[kBundleX].value, s.value[kBundleY].value,
                              s.value[kBundleZ].value};
        e.station = std::max(e.station, Distance(pos, tr));
        double m[3][3];
        synthetic::Rotation(s.value[kBundleOmega].value, s.value[kBundlePhi].value,
                            s.value[kBundleKappa].value, m);
        const MatrixDouble& r = station->GetRotationMatrix();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                e.rotation = std::max(e.rotation, std::fabs(r(i + 1, j + 1) - m[i][j]));
    }
    return e;
}

// Stations on a line ten metres in front of the object, all looking the
// same way but for a slight turn, as a facade is photographed; the marks are
// made again from them.
void Facade(synthetic::Scene& sc) {
    const int n = static_cast<int>(sc.truth.stations.size());
    for (int k = 0; k < n; ++k) {
        const double pos[3] = {-3.0 + 6.0 * k / (n - 1), -10.0, 1.0 + 0.2 * (k % 2)};
        const double target[3] = {pos[0] + 0.3, 0.0, 1.0};
        synthetic::LookAt(pos, target, 7.0, 0.14, sc.truth.stations[k]);
    }
    sc.truth.marks.clear();
    for (int p = 0; p < static_cast<int>(sc.truth.points.size()); ++p)
        for (int k = 0; k < n; ++k) {
            BundleMark mark;
            mark.point = p;
            mark.station = k;
            if (synthetic::MakeMark(sc.truth.stations[k], sc.truth.cameras[0], sc.truth.points[p],
                                    0, &mark))
                sc.truth.marks.push_back(mark);
        }
    sc.data.stations = sc.truth.stations;
    sc.data.marks = sc.truth.marks;
    std::mt19937 rng(5);
    std::normal_distribution<double> normal(0.0, 1.0);
    for (BundleMark& m : sc.data.marks) {
        m.a += 0.5 / project_scene::kImageW * normal(rng);
        m.b += 0.5 / project_scene::kImageH * normal(rng);
    }
}

// The whole scene k times larger; the marks stay as they are.
std::function<void(synthetic::Scene&)> Scaled(double k) {
    return [k](synthetic::Scene& sc) {
        for (BundleData* d : {&sc.data, &sc.truth}) {
            auto scale = [k](BundleQuantity& q) {
                q.value *= k;
                q.apriori *= k;
                q.variance *= k * k;
            };
            for (BundlePoint& p : d->points)
                for (BundleQuantity& q : p.value) scale(q);
            for (BundleStation& s : d->stations)
                for (int i = kBundleX; i <= kBundleZ; ++i) scale(s.value[i]);
        }
    };
}

// Eight photographs round a box of 60 points, six of them control points.
synthetic::Options Ring() {
    return {.stations = 8, .points = 60, .control = 6, .pixelNoise = 0.5};
}

struct Scenario {
    const char* name;
    synthetic::Options options;
    bool selfCalibration;
    std::function<void(synthetic::Scene&)> scene;  // changes the truth and the marks
    std::function<void(Project*)> project;         // changes the project before Process
    // Largest errors allowed, in metres at the ten-metre size of the scene
    // (a scaled scene scales them); 0 leaves one unchecked.
    double point, station, rotation, shape;
    std::function<void(Project* solved)> check = nullptr;
};

class SolutionTruth : public apptest::AppTest {
  protected:
    // The scenario's project from its marks alone, processed through the
    // dialogs; the solved project, or null when Process did not succeed.
    Project* Process(const Scenario& c, synthetic::Scene& sc) {
        sc = synthetic::Make(c.options);
        if (c.scene) c.scene(sc);
        XqView& v = Make();
        Project* p = project_scene::MakeProject(sc.data, c.options.size).release();
        for (int i = 0; i < c.options.control; ++i) PointAt(p, i)->SetControl(1, nullptr);
        if (c.project) c.project(p);
        v.SetProject(p);
        User().onDialog("AuditSummary", [](t::DialogDriver& d) { d.press(kProcessButton); });
        User().onDialog("ProcessOptions", [&](t::DialogDriver& d) {
            EXPECT_EQ("required", d.text(7));  // no station is oriented yet
            d.check(kOptimization, true);
            d.check(kSelfCalibration, c.selfCalibration);
            d.press(kProceedButton);
        });
        Fire(ids::kCmdProcess);
        t::drain();
        EXPECT_EQ(0, User().pendingHandlers());
        EXPECT_EQ(0, BoxCount(kKeepFirstPass));  // the second pass did not fail
        if (BoxCount(343) != 1 || !v.GetProject()->IsProcessed()) return nullptr;
        return v.GetProject();
    }
};

TEST_F(SolutionTruth, ProcessFromTheMarksAloneFindsTheTruth) {
    const synthetic::Options ring = Ring();
    auto with = [&ring](auto change) {
        synthetic::Options o = ring;
        change(o);
        return o;
    };
    auto lensUnknown = [](synthetic::Scene& sc) {
        for (BundleCamera& c : sc.data.cameras)
            for (int k : {kBundleK1, kBundleK2, kBundleP1, kBundleP2})
                c.value[k].value = c.value[k].apriori = 0.0;
    };
    auto aside = [](Photograph::Use use) {
        return [use](Project* p) {
            PhotoAt(p, 7)->SetUse(use);
            PhotoAt(p, 7)->GetCameraStation()->SetPosition(Point3DRandom(), 0);
        };
    };
    auto leftAlone = [](Project* solved) {
        Photograph* aside = PhotoAt(solved, 7);
        EXPECT_EQ(Photograph::kNotOriented, aside->GetOrientationState());
        EXPECT_EQ(0, aside->GetCameraStation()->IsOriented());
        const Point3DRandom at = aside->GetCameraStation()->GetPosition();
        EXPECT_EQ(0.0, at.x().Value());
        EXPECT_EQ(0.0, at.y().Value());
        EXPECT_EQ(0.0, at.z().Value());
    };
    const Scenario scenarios[] = {
        {"a ring of eight photographs, lens terms unknown: self-calibration finds them", ring, true,
         lensUnknown, nullptr, 0.006, 0.015, 0.002, 0.004,
         [](Project* solved) {
             VectorRandom lens(4);
             solved->GetDefaultCamera()->GetLensDistortion(lens, 1);
             EXPECT_NEAR(2e-5, lens(1).Value(), 0.5e-5);
         }},
        {"two photographs only", with([](auto& o) { o.stations = 2, o.points = 30; }), false,
         nullptr, nullptr, 0.05, 0.05, 0.005, 0.03},
        {"every point on one plane", with([](auto& o) { o.box[2] = 0.0; }), true, nullptr, nullptr,
         0.02, 0.04, 0.003, 0.02},
        {"a facade taken with nearly parallel axes", ring, true, Facade, nullptr, 0.02, 0.04, 0.003,
         0.02},
        {"no control: a free network, true up to scale", with([](auto& o) { o.control = 0; }), true,
         nullptr, nullptr, 0, 0, 0, 0.005},
        {"an object of ten centimetres", with([](auto& o) { o.size = 0.1; }), true, Scaled(0.01),
         nullptr, 0.006, 0.015, 0.002, 0.004},
        {"a site of ten kilometres", with([](auto& o) { o.size = 10000.0; }), true, Scaled(1000.0),
         nullptr, 0.006, 0.015, 0.002, 0.004},
        {"a focal length given wrong and solved by the resection",
         with([](auto& o) { o.points = 30, o.control = 12; }), true,
         [](synthetic::Scene& sc) {
             sc.data.cameras[0].value[kBundleFocal].value = 48.0;
             sc.data.cameras[0].value[kBundleFocal].apriori = 48.0;
         },
         [](Project* p) {
             for (int k = 0; k < 8; ++k)
                 PhotoAt(p, k)->SetInverseFlags(Photograph::kInverseOn | Photograph::kSolveFocal);
         },
         0.006, 0.1, 0.002, 0.006,
         [](Project* solved) {
             RandomVariable f;
             solved->GetDefaultCamera()->GetFocalLength(f, 1);
             EXPECT_NEAR(50.0, f.Value(), 0.3);
         }},
        // A photograph the user set aside, one to use without adjusting
        // whose station was never oriented, or one with too few marks takes
        // no part: its station, left where a new one is made, stays there,
        // and the others solve.
        {"a photograph marked Do not use, its station nowhere near", ring, true, nullptr,
         aside(Photograph::kNotUsed), 0.006, 0, 0.002, 0.004, leftAlone},
        {"a photograph to use without adjusting whose station was never oriented", ring, true,
         nullptr, aside(Photograph::kUseWithoutAdjusting), 0.006, 0, 0.002, 0.004, leftAlone},
        {"a photograph with too few marks to be processed, its station nowhere near", ring, true,
         [](synthetic::Scene& sc) {
             std::vector<BundleMark> kept;
             for (const BundleMark& m : sc.data.marks)
                 if (m.station != 7 || (m.point >= 10 && m.point < 15)) kept.push_back(m);
             sc.data.marks = kept;
         },
         [](Project* p) { PhotoAt(p, 7)->GetCameraStation()->SetPosition(Point3DRandom(), 0); },
         0.006, 0, 0.002, 0.004, leftAlone},
    };
    for (const Scenario& c : scenarios) {
        SCOPED_TRACE(c.name);
        synthetic::Scene sc;
        Project* solved = Process(c, sc);
        ASSERT_TRUE(solved);
        std::vector<int> stations;
        for (int k = 0; k < c.options.stations; ++k)
            if (PhotoAt(solved, k)->GetCameraStation()->IsOriented()) stations.push_back(k);
        const Errors e = Compare(solved, sc.truth, stations);
        const double unit = c.options.size / 10.0;
        if (c.point > 0) {
            EXPECT_LT(e.point, c.point * unit);
        }
        if (c.station > 0) {
            EXPECT_LT(e.station, c.station * unit);
        }
        if (c.rotation > 0) {
            EXPECT_LT(e.rotation, c.rotation);
        }
        if (c.shape > 0) {
            EXPECT_LT(e.shape, c.shape * unit);
        }
        // Every point takes part and is solved.
        int solvedPoints = 0, approximated = 0;
        solved->CountSolvedPoints(solvedPoints, approximated);
        EXPECT_EQ(c.options.points, solvedPoints);
        if (c.check) c.check(solved);
        ResetUser();
    }
}

// A cylinder marked on every photograph of the ring, its edges computed from
// the true stations: before Process no station is oriented and it cannot be
// fitted; Process fits it to the solved stations, onto its true axis and
// radius.
TEST_F(SolutionTruth, ACylinderMarkedOnThePhotographsIsFittedByProcess) {
    const synthetic::Options ring = Ring();
    const double base[3] = {0.5, -0.3, 0.0};
    double axis[3] = {0.1, 0.05, 1.0};
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (double& a : axis) a /= length;
    const double radius = 0.25;
    Scenario c{"a cylinder on the ring", ring, true, nullptr, nullptr, 0, 0, 0, 0};
    c.project = [&](Project* p) {
        const synthetic::Scene sc = synthetic::Make(ring);
        auto* cylinder = new Cylinder(p, nullptr);
        p->GetFeatures()->add(cylinder);
        cylinder->SetOwner(p->GetFeatures());
        for (int k = 0; k < ring.stations; ++k) {
            const BundleStation& s = sc.truth.stations[k];
            // The two generators that the station sees as the edges.
            double h[3], along = 0;
            for (int i = 0; i < 3; ++i) h[i] = s.value[kBundleX + i].value - base[i];
            for (int i = 0; i < 3; ++i) along += h[i] * axis[i];
            for (int i = 0; i < 3; ++i) h[i] -= along * axis[i];
            const double d = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
            const double u[3] = {h[0] / d, h[1] / d, h[2] / d};
            const double w[3] = {axis[1] * u[2] - axis[2] * u[1], axis[2] * u[0] - axis[0] * u[2],
                                 axis[0] * u[1] - axis[1] * u[0]};
            const double a = std::acos(radius / d);
            auto* mark = new CylinderMark;
            PhotoAt(p, k)->AddCylinderMark(mark);
            mark->SetCylinder(cylinder);
            const double at[4] = {0.2, 1.6, 0.2, 1.6};
            for (int slot = 0; slot < 4; ++slot) {
                const double side = slot < 2 ? 1.0 : -1.0;
                BundlePoint edge;
                for (int i = 0; i < 3; ++i)
                    edge.value[i].value = base[i] + at[slot] * axis[i] +
                                          radius * (std::cos(a) * u[i] + side * std::sin(a) * w[i]);
                BundleMark m;
                ASSERT_TRUE(synthetic::MakeMark(s, sc.truth.cameras[0], edge, 0, &m));
                mark->SetPoint(slot,
                               new CylinderPoint(
                                   Point2DRandom(RandomVariable(m.a * project_scene::kImageW, 1.0),
                                                 RandomVariable(m.b * project_scene::kImageH, 1.0)),
                                   nullptr));
            }
        }
        EXPECT_FALSE(cylinder->IsSolved());
    };
    synthetic::Scene sc;
    Project* solved = Process(c, sc);
    ASSERT_TRUE(solved);
    ASSERT_EQ(1, solved->GetFeatures()->count());
    auto* cylinder = static_cast<Cylinder*>(solved->GetFeatures()->idAt(0));
    ASSERT_TRUE(cylinder->IsSolved());
    EXPECT_NEAR(radius, cylinder->GetRadius(), 0.002);
    Point3DDouble ends[2];
    cylinder->GetAxis(ends);
    double dir[3], n = 0;
    for (int i = 1; i <= 3; ++i) dir[i - 1] = ends[1](i) - ends[0](i), n += dir[i - 1] * dir[i - 1];
    double cosine = 0;
    for (int i = 0; i < 3; ++i) cosine += dir[i] / std::sqrt(n) * axis[i];
    EXPECT_GT(std::fabs(cosine), std::cos(0.002));
    // Both ends on the true axis, at the marked heights.
    for (const Point3DDouble& end : ends) {
        double h[3], along = 0;
        for (int i = 0; i < 3; ++i) h[i] = end(i + 1) - base[i];
        for (int i = 0; i < 3; ++i) along += h[i] * axis[i];
        double off = 0;
        for (int i = 0; i < 3; ++i) off += (h[i] - along * axis[i]) * (h[i] - along * axis[i]);
        EXPECT_LT(std::sqrt(off), 0.005);
        EXPECT_TRUE(std::fabs(along - 0.2) < 0.02 || std::fabs(along - 1.6) < 0.02) << along;
    }
}

}  // namespace
