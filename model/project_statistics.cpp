// The project's read-only computations: the transform in force, the
// bounding box of the model, the counts and statistics of the audit, and the
// camera-station listing.

#include "model/project.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "fitting/affine.h"
#include "fitting/affine_3_point.h"
#include "fitting/affine_station.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "model/safe_text_file.h"
#include "numerics/point_2d_random.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/mfc/c_exception.h"
#include "platform/win32/resources.h"
#include "services/assertion.h"
#include "services/progress.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// The cast is unchecked, so it is only for members of the point collections. Null stays null, and
// the callers test for it.
ObjectPoint* AsPoint(VObject* o) {
    return static_cast<ObjectPoint*>(o);
}
Photograph* AsPhoto(VObject* o) {
    return static_cast<Photograph*>(o);
}

}  // namespace

// The axes transform, when there is one, decides which kind is in force, even if that kind is the
// three-point one. Example: an axes transform of type kThreePoint yields `affine3PointTransform`,
// not itself. Null means that coordinates are used as they are.
BasicAffine* Project::GetActiveTransform() const {
    BasicAffine* deciding = affineAxesTransform.get();
    if (!deciding) deciding = affine3PointTransform;
    if (!deciding || deciding->GetType() == BasicAffine::kNone) return nullptr;
    // A file can name a kind whose transform it lacks: then none is in force.
    if (deciding->GetType() == BasicAffine::kThreePoint) return affine3PointTransform;
    return affineAxesTransform.get();
}

// A null `transform` gives the box in the model's own coordinates. If no point has a position, the
// box is returned as it was constructed.
Extents Project::ComputeExtents(BasicAffine* transform) const {
    Extents extents;
    int total = objectPoints.count() + epipolarPoints.count() + surfacePoints.count();
    // The range is kept at 1 or more, also for a project without points.
    Progress progress(33, 1, total > 0 ? total : 1, 0);
    int step = 0;
    Point3DRandom position;  // a control point's, or one converted
    for (const ChangableCollection* points : {&objectPoints, &epipolarPoints, &surfacePoints}) {
        bool ordinary = points == &objectPoints;
        for (VObject* o : *points) {
            ++step;
            ObjectPoint* p = AsPoint(o);
            const Point3DRandom* at = nullptr;
            // Only a control point of the ordinary collection gives its set position; the other
            // points give their approximation, which may be null.
            if (p && ordinary && p->IsControl()) {
                p->GetPosition(position);
                at = &position;
            } else if (p) {
                at = p->Approximation();
            }
            // A point without a position says nothing about the model's size.
            if (at && transform) {
                // The conversion works in place, so it is done on a copy: the point's own
                // approximation must not change. A control point's position is already in the
                // copy.
                if (at != &position) position = *at;
                transform->ConvertPoint(position);
                at = &position;
            }
            if (at) extents.Add(*at);
            progress.Step(step);
        }
    }
    return extents;
}

// Gives the largest absolute value among all station coordinates: stations at (1, -7, 2) and (3,
// 4, 5) give 7. The layout must exist; without stations the result is 0.
double Project::MaxStationCoordinate() const {
    VANTREL_ASSERT(cameraLayout);
    double largest = 0.0;
    if (!cameraLayout->GetStations()) return largest;
    for (VObject* o : *cameraLayout->GetStations()) {
        if (!o) continue;
        Point3DRandom p = static_cast<CameraStation*>(o)->GetPosition();
        for (double c : {p.x().Value(), p.y().Value(), p.z().Value()})
            if (std::fabs(c) > largest) largest = std::fabs(c);
    }
    return largest;
}

int Project::CountPointsOfKind() const {
    int n = 0;
    for (VObject* o : objectPoints)
        if (o && AsPoint(o)->NumPhotographs(4) != 0) ++n;
    return n;
}

// The same count as `CountPointsOfKind` with the control test added, so it is never the larger of
// the two.
int Project::CountKind4Points() const {
    int n = 0;
    for (VObject* o : objectPoints)
        if (o && AsPoint(o)->IsControl() && AsPoint(o)->NumPhotographs(4) != 0) ++n;
    return n;
}

int Project::HasFlaggedPoints() const {
    for (VObject* o : objectPoints)
        if (o && AsPoint(o)->IsControl()) return 1;
    return 0;
}

// Both results are reset here, so the caller need not set them. A processed point is not asked for
// an approximation and so falls in one count only; a point with neither falls in none, and the two
// need not add up to the number of points.
void Project::CountSolvedPoints(int& processedCount, int& approximated) const {
    processedCount = 0;
    approximated = 0;
    for (VObject* o : objectPoints) {
        if (!o) continue;
        if (AsPoint(o)->IsProcessed())
            ++processedCount;
        else if (AsPoint(o)->HasApproximation(0))
            ++approximated;
    }
}

int Project::CountFiducialPhotosNotReady() {
    int n = 0;
    for (VObject* o : *photoCollection.GetPhotographs()) {
        Photograph* photo = AsPhoto(o);
        if (!photo || photo->GetUse() == 0 || !photo->HasFiducials()) continue;
        Point2DRandom probe(RandomVariable(1.0), RandomVariable(1.0));
        // Readiness is found by trying: a point is put through the photograph's fiducial
        // transform, and only success or failure counts. The converted value is dropped.
        if (!photo->ImageToPhotoByFiducials(probe)) ++n;
    }
    return n;
}

// Counts marks, not distinct points: a point marked twice in one photograph adds two. An empty
// entry counts as a photograph with no points, which matches the divisor used for the average.
void Project::PointsPerPhotoStatistics(int& min, int& max, int& average) {
    min = max = average = 0;
    ChangableCollection* photos = photoCollection.GetPhotographs();
    // Leaves all three results at 0 and keeps the division below from dividing by zero.
    if (photos->count() == 0) return;
    min = objectPoints.count() + 1;
    Progress progress(18, 1, photos->count(), 0);
    long sum = 0;
    int step = 0;
    for (VObject* o : *photos) {
        ++step;
        int count = 0;
        if (Photograph* photo = AsPhoto(o))
            for (VObject* m : *photo->GetMarkedPoints()) {
                ObjectPoint* point = m ? static_cast<MarkedPoint*>(m)->GetObjectPoint() : nullptr;
                if (point && point->GetState() == 2) ++count;
            }
        if (count < min) min = count;
        if (count > max) max = count;
        sum += count;
        progress.Step(step);
    }
    // Integer division drops the fraction: counts of 3, 4 and 4 give 11 / 3 = 3.
    average = static_cast<int>(sum / photos->count());
}

// For each photograph in use whose camera has fiducials, takes the marked share of the camera's
// fiducials in percent. `min` and `max` drop the fraction while the average is rounded. Example: 3
// of 4 and 2 of 3 give 75 and 66.67, so min is 66, max is 75 and the mean of 70.83 becomes 71.
void Project::FiducialStatistics(int& min, int& max, int& average) {
    min = 101;
    max = 0;
    average = 0;
    int counted = 0;
    double sum = 0.0;
    for (VObject* o : *photoCollection.GetPhotographs()) {
        Photograph* photo = AsPhoto(o);
        if (!photo || photo->GetUse() == 0) continue;
        Camera* camera = photo->GetCamera();
        if (!camera || !camera->HasFiducials()) continue;
        ++counted;
        int marks = photo->FiducialMarkCount();
        // This changes the photograph: asking for the statistics also sets one with fewer than two
        // marks to not oriented.
        if (marks < 2) photo->SetOrientationState(Photograph::kNotOriented);
        VOrdCollect* fiducials = camera->GetFiducials();
        double percent =
            fiducials && fiducials->count() > 0 ? 100.0 * marks / fiducials->count() : 100.0;
        int whole = static_cast<int>(percent);
        if (whole > max) max = whole;
        if (whole < min) min = whole;
        sum += percent;
    }
    if (counted == 0) {
        // With no photograph counted, -1 tells "nothing to measure" from a true 0 percent, and the
        // division by zero is avoided.
        min = max = average = -1;
        return;
    }
    double mean = sum / counted;
    average = static_cast<int>(mean);
    // The sum holds unrounded values, so rounding happens once, here. An exact half goes down:
    // 70.5 gives 70.
    if (mean - average > 0.5) ++average;
}

double Project::AuditValue(ObjectPoint* point, int* problem) const {
    VANTREL_ASSERT(point);
    return point->GetMaxRayAngle(problem);
}

// Gives the largest miss distance as a percentage of the model's size: a miss of 0.02 with an
// `approximateSize` of 4 gives 0.5. A negative miss is passed on as -1, so the caller must test
// the sign before using the value. `approximateSize` must not be zero.
double Project::AuditPercent(ObjectPoint* point, int* problem) const {
    VANTREL_ASSERT(point);
    double miss = point->GetMaxMissDistance(problem);
    if (miss < 0.0) return -1.0;
    return miss / approximateSize * 100.0;
}

// Returns 1 for a complete listing and 0 when the transform is invalid, a station cannot be
// converted or the file cannot be finished. A file that does not open raises a file exception
// instead.
int Project::WriteStationListing(const char* path) {
    BasicAffine* transform = GetActiveTransform();
    std::unique_ptr<AffineStation> converter;
    if (transform) {
        // Tested before the writer exists, so an invalid transform fails without touching the
        // file.
        if (!transform->IsValid()) return 0;
        converter = std::make_unique<AffineStation>(*transform);
    }
    SafeTextFile writer(path ? path : "");
    if (!writer.Open()) AfxThrowFileException(CFileException::genericException, -1, path);

    bool ok = true;
    VString abbreviation;
    VString fullName;
    units.GetNames(abbreviation, fullName);
    // The loaded text is itself the format, so resources 902 and 903 must each keep a conversion
    // that fits one string. The heading below goes through "%s" instead, and a percent sign in it
    // is printed as it stands.
    writer.Write(win32::loadString(902).c_str(), description->gs());
    writer.Write(win32::loadString(903).c_str(), abbreviation.gs());
    writer.Write("%s", win32::loadString(41).c_str());

    int counter = 0;
    if (cameraLayout && cameraLayout->GetStations())
        for (VObject* o : *cameraLayout->GetStations()) {
            // Empty entries are counted too, so the number given to a station without a photograph
            // follows its place in the list: the third entry becomes 103.
            ++counter;
            auto* station = static_cast<CameraStation*>(o);
            if (!station) continue;
            // The converted copy has no photograph: the number is the
            // station's own.
            Photograph* photo = station->GetPhotograph();
            // Owns the converted copy until the end of this round; `station` points into it from
            // here on, so it must not be released earlier.
            std::unique_ptr<CameraStation> converted;
            if (converter) {
                CameraStation* out = nullptr;
                if (!converter->ConvertStation(station, out)) {
                    // A listing that stops short would pass for a complete one.
                    ok = false;
                    break;
                }
                converted.reset(out);
                station = out;
            }
            Point3DRandom position = station->GetPosition();
            Point3DDouble target = station->GetTarget();
            // Only these local copies are changed to the project's units; the station keeps its
            // metres. Focal length and format are written as the camera gives them.
            units.RandomPointFromMetres(position);
            units.PointFromMetres(target);
            double focal = 0.0;
            double width = 0.0;
            double height = 0.0;
            if (Camera* camera = station->GetCamera()) {
                RandomVariable f;
                Point2DRandom format2;
                camera->GetFocalLength(f, 1);
                camera->GetFormatSize(format2, 1);
                focal = f.Value();
                width = format2.x().Value();
                height = format2.y().Value();
            }
            double diagonal = std::sqrt(width * width + height * height);
            // Scales the focal length to a diagonal of sqrt(1872). A 36 by 24 format has just that
            // diagonal, so a focal length of 50 stays 50; with 18 by 12 the diagonal is half as
            // long and 50 becomes 100. Without a camera or a format the result is 0.
            double focal35 = diagonal > 0.0 ? focal * std::sqrt(1872.0) / diagonal : 0.0;
            // The roll is the twist with its sign changed (0.0 - t: a twist of 0
            // lists as 0.000, not -0.000).
            int number = photo ? photo->GetNumber() : counter + 100;
            writer.Write(
                "%3d %8.3lf %8.3lf %8.3lf   %8.3lf %8.3lf %8.3lf   %8.3lf  %8.3lf  "
                "%8.3lf  %8.3lf  %8.3lf\n",
                number, position.x().Value(), position.y().Value(), position.z().Value(),
                target.x(), target.y(), target.z(), 0.0 - station->GetTwist(), focal35, focal,
                width, height);
        }
    // `Finish` stands first so that it also runs after a listing was cut short; with the tests
    // swapped it would be skipped.
    if (!writer.Finish() || !ok) return 0;
    return 1;
}
