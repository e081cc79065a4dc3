/*
 * Writes a photogrammetric project out as one plain text file laid out in a fixed sequence of
 * sections separated by blank lines. Write drives everything: it opens the file, puts out the
 * settings and the default camera, then the photographs, control points, approximate points,
 * marks, features and finally which feature is seen on which photograph. The helpers above it turn
 * values with a variance into printed numbers and deviations. The sections refer to each other by
 * number, so the photograph and feature lists are built once and must keep their order until the
 * last section is written.
 */
#include "processing/bundle_store.h"

#include "features/feature.h"
#include "features/feature_collection.h"
#include "features/line.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "model/safe_text_file.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "numerics/random_variable.h"
#include "numerics/vector_random.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"
#include "services/preferences.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kDegree = 0.017453292519943295;

// The sign carries the fixed flag, so one column holds both facts: a variance of 0.0004 prints as
// 0.02 when free and as -0.02 when fixed. A negative variance is clamped to zero before the root,
// which would otherwise give NaN. A fixed value with zero variance yields negative zero.
double SignedDeviation(const RandomVariable& v) {
    const double sd = std::sqrt(std::max(v.variance(), 0.0));
    return v.fixed() ? -sd : sd;
}

// The nine calibration values of a camera in the order of the file: focal
// length, principal point x and y, format width and height in millimetres,
// then K1, K2, P1, P2 as the camera keeps them (the millimetre form), not
// scaled to metres.
std::vector<RandomVariable> CameraValues(const Camera* camera) {
    // Sized up front so that a null camera still gives nine default entries, and WriteCamera can
    // index 0 to 8 without checking.
    std::vector<RandomVariable> values(9);
    if (!camera) return values;
    RandomVariable focal;
    Point2DRandom principal, format;
    VectorRandom lens(4);
    camera->GetFocalLength(focal, 1);
    camera->GetPrincipalPoint(principal, 1);
    camera->GetFormatSize(format, 1);
    camera->GetLensDistortion(lens, 1);
    values[0] = focal;
    values[1] = principal.x();
    values[2] = principal.y();
    values[3] = format.x();
    values[4] = format.y();
    // The vector counts from 1, so lens(1) to lens(4) land in values[5] to values[8].
    for (int i = 0; i < 4; ++i) values[5 + i] = lens(i + 1);
    return values;
}

// The distortion coefficients are tiny: they keep their digits in
// exponent form.
void WriteCamera(SafeTextFile& out, const Camera* camera, const char* numberFormat, int n,
                 const char* lengths) {
    const std::vector<RandomVariable> v = CameraValues(camera);
    // A null numberFormat leaves out the leading number. When present, it is repeated before the
    // deviation row, so that both rows of the camera start with the same n.
    if (numberFormat) out.Write(numberFormat, n);
    out.Write(lengths, v[0].getValue(), v[1].getValue(), v[2].getValue(), v[3].getValue(),
              v[4].getValue());
    out.Write(" %.10e %.10e %.10e %.10e\n", v[5].getValue(), v[6].getValue(), v[7].getValue(),
              v[8].getValue());
    if (numberFormat) out.Write(numberFormat, n);
    // The second row mirrors the first column by column, with deviations in place of values.
    out.Write("%8.5lf %8.5lf %8.5lf %8.6lf %8.6lf", SignedDeviation(v[0]), SignedDeviation(v[1]),
              SignedDeviation(v[2]), SignedDeviation(v[3]), SignedDeviation(v[4]));
    out.Write(" %.10e %.10e %.10e %.10e\n", SignedDeviation(v[5]), SignedDeviation(v[6]),
              SignedDeviation(v[7]), SignedDeviation(v[8]));
}

void WritePoint(SafeTextFile& out, ObjectPoint* point) {
    Point3DRandom p;
    point->GetPosition(p);
    out.Write("%8ld %10.5lf %10.5lf %10.5lf %10.6lf %10.6lf %10.6lf\n", point->GetId(),
              p.x().getValue(), p.y().getValue(), p.z().getValue(), SignedDeviation(p.x()),
              SignedDeviation(p.y()), SignedDeviation(p.z()));
}

}  // namespace

// A null path becomes an empty string, since constructing a string from a null pointer is
// undefined.
BundleStore::BundleStore(Project* p, const char* path) : project(p), fileName(path ? path : "") {}

int BundleStore::Write() {
    VANTREL_ASSERT(project);
    SafeTextFile out(fileName);
    // Failure to open is reported by exception, while a failure at the end is reported through the
    // return value, so callers must handle both.
    if (!out.Open()) AfxThrowFileException(CFileException::genericException, -1, fileName.c_str());

    const Preferences& prefs = Preferences::Global();
    const char* description = project->GetDescription() ? project->GetDescription()->gs() : "";
    out.Write(project->IsProcessed() ? "Bundle Soln %s\n" : "%s\n", description);
    out.Write(" %lf %d\n", prefs.GetReal("Tolerance", 1.0, "Process"),
              prefs.GetInt("Iterations", 15, "Process"));
    out.Write("%8.5f %8.5f %8.5f %8.5f %8.5f %8.5f %8.5f %8.5f %8.5f\n",
              prefs.GetReal("pw", 1.0, "Process"), prefs.GetReal("sw", 0.1, "Process"),
              prefs.GetReal("su", 10.0, "Process"), prefs.GetReal("sxw", 10.0, "Process"),
              prefs.GetReal("syw", 10.0, "Process"), prefs.GetReal("szw", 10.0, "Process"),
              prefs.GetReal("swk", 20.0, "Process"), prefs.GetReal("swp", 20.0, "Process"),
              prefs.GetReal("swo", 20.0, "Process"));
    WriteCamera(out, project->GetDefaultCamera(), nullptr, 0, "%7.4lf %7.4lf %7.4lf %7.5lf %7.5lf");

    // Photographs without a station take no part and no number.
    std::vector<Photograph*> photos;
    // The position in this vector is the photograph's number in the file, counted from 0. The
    // marks and visibility sections reuse it, so the vector must not be reordered or filtered
    // later.
    for (VObject* o : *project->GetPhotoCollection()->GetPhotographs())
        if (o && static_cast<Photograph*>(o)->GetCameraStation())
            photos.push_back(static_cast<Photograph*>(o));
    for (int n = 0; n < static_cast<int>(photos.size()); ++n) {
        Photograph* photo = photos[n];
        CameraStation* station = photo->GetCameraStation();
        const Point3DRandom position = station->GetPosition();
        const Point3DRandom angles = station->GetAngles();
        // Each photograph gets a name row, a position and angle row, a deviation row, a blank line
        // and two camera rows, all but the blank one led by n.
        out.Write("%4d %s\n", n, photo->GetFileName().gs());
        // Angles are kept in radians and printed in degrees, in the order z, y, x: 1.5707963
        // becomes 90.
        out.Write("%4d %8.3lf %8.3lf %8.3lf %8.3lf %8.3lf %8.3lf\n", n, position.x().getValue(),
                  position.y().getValue(), position.z().getValue(), angles.z().getValue() / kDegree,
                  angles.y().getValue() / kDegree, angles.x().getValue() / kDegree);
        // Dividing by the positive kDegree keeps the sign, so a fixed angle still shows as
        // negative.
        out.Write("%4d %8.4lf %8.4lf %8.4lf %8.4lf %8.4lf %8.4lf\n", n,
                  SignedDeviation(position.x()), SignedDeviation(position.y()),
                  SignedDeviation(position.z()), SignedDeviation(angles.z()) / kDegree,
                  SignedDeviation(angles.y()) / kDegree, SignedDeviation(angles.x()) / kDegree);
        out.Write("\n");
        WriteCamera(out, station->GetCamera(), "%4d ", n, "%7.3lf %7.3lf %7.3lf %7.5lf %7.5lf");
    }

    // The returned collection is owned here and is walked three times: for control points, for
    // approximate points and for one-point features.
    std::unique_ptr<VOrdCollect> points(project->AllObjectPoints());
    out.Write("\n");
    for (VObject* o : *points)
        if (o && static_cast<ObjectPoint*>(o)->IsControl())
            WritePoint(out, static_cast<ObjectPoint*>(o));
    out.Write("\n");
    // This test is independent of the control test, so a point that meets both is written in both
    // sections.
    for (VObject* o : *points)
        if (o && static_cast<ObjectPoint*>(o)->HasApproximation(0))
            WritePoint(out, static_cast<ObjectPoint*>(o));

    out.Write("\n");
    for (int n = 0; n < static_cast<int>(photos.size()); ++n) {
        std::unique_ptr<VOrdCollect> marks(photos[n]->AllMarks());
        for (VObject* o : *marks) {
            auto* mark = static_cast<MarkedPoint*>(o);
            if (!mark) continue;
            const Point2DRandom& p = mark->Position();
            ObjectPoint* point = mark->GetObjectPoint();
            // A mark not tied to an object point is still written, with 0 as its point id.
            out.Write("%4d %8ld %9.4lf %9.4lf %8.5lf %8.5lf\n", n, point ? point->GetId() : 0L,
                      p.x().getValue(), p.y().getValue(), SignedDeviation(p.x()),
                      SignedDeviation(p.y()));
        }
    }

    // Features: the lines, then every point as a one-point feature.
    std::vector<std::vector<ObjectPoint*>> features;
    if (FeatureCollection* collection = project->GetFeatures())
        for (VObject* o : *collection) {
            auto* feature = static_cast<Feature*>(o);
            if (!feature || !feature->isA(LineCls) || !feature->GetPoints() ||
                feature->GetPoints()->count() < 2)
                continue;
            // Only the first two points of a line are used. Either may be null; the entry is kept
            // and shows id 0.
            features.push_back({static_cast<ObjectPoint*>(feature->GetPoints()->idAt(0)),
                                static_cast<ObjectPoint*>(feature->GetPoints()->idAt(1))});
        }
    // Points that belong to a line are added here too. With one line and three points, the line is
    // feature 1 and the points are 2, 3 and 4.
    for (VObject* o : *points)
        if (o) features.push_back({static_cast<ObjectPoint*>(o)});
    out.Write("\n");
    // Feature numbers start at 1, unlike photograph numbers, hence k + 1 here and in the
    // visibility section.
    for (std::size_t k = 0; k < features.size(); ++k) {
        const auto& f = features[k];
        if (f.size() == 2)
            out.Write("%4d %4d %8ld %8ld \n", int(k + 1), 2, f[0] ? f[0]->GetId() : 0L,
                      f[1] ? f[1]->GetId() : 0L);
        else
            out.Write("%4d %4d %8ld \n", int(k + 1), 1, f[0]->GetId());
    }
    out.Write("\n");
    for (int n = 0; n < static_cast<int>(photos.size()); ++n)
        for (std::size_t k = 0; k < features.size(); ++k) {
            // A feature counts as seen only if all its points have a mark on the photograph, so a
            // line with one end marked, or with a null end, gives no row.
            bool seen = true;
            for (ObjectPoint* point : features[k])
                if (!point || !point->GetMarkOn(photos[n])) seen = false;
            if (seen) out.Write("%4d %4d\n", n, int(k + 1));
        }
    out.Write("\n");
    // Returns 1 only when Finish succeeds, so a 0 means the output must not be relied on.
    return out.Finish() ? 1 : 0;
}
