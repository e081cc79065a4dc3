/*
 * Estimates where a point lies in space from the rays of its marks on photographs, and keeps that
 * estimate in step with control data, undo records, features and observers. Coordinates are
 * computed on demand: asking for the approximation collects the rays, intersects them in pairs and
 * stores a weighted mean, unless the point is processed or a control point. Setters that undo must
 * reverse record the old state before they change a field. Notices about marks can be held back
 * and sent once per point. Maintenance code at the end repairs the links to marks and reads and
 * writes the versioned record.
 */
#include "features/object_point.h"

#include "platform/views/v_archiver.h"

#include "features/feature.h"
#include "features/feature_collection.h"
#include "features/geom_point.h"
#include "features/material.h"
#include "features/marked_point.h"
#include "features/object_name.h"
#include "model/archive_read.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "model/control_change.h"
#include "model/photograph.h"
#include "model/approximation_change.h"
#include "model/position_change.h"
#include "model/project.h"
#include "model/report_line.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_2d_random.h"
#include "numerics/vector_random.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_string.h"
#include "services/assertion.h"
#include "services/check_version.h"
#include "services/change_agent.h"
#include "services/changable_collection.h"
#include "services/collection_checks.h"
#include "services/object_point_reg_chng.h"
#include "services/property_change.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {

// The points told when the last hold ends, in the order they changed; a
// point deleted meanwhile leaves a null in its place.
struct HeldMarkNotices {
    // Number of holds now open; notices are queued while it is above zero.
    int depth = 0;
    std::vector<ObjectPoint*> order;
    // Index of a waiting point in `order`. It keeps a point from being queued twice and lets the
    // destructor find its slot.
    std::unordered_map<const ObjectPoint*, std::size_t> place;
};

HeldMarkNotices& heldMarkNotices() {
    static HeldMarkNotices held;
    return held;
}

}  // namespace

VANTREL_DEFINE_CLASS(ObjectPoint, VObject)
VANTREL_DEFINE_POOLED_STORAGE(ObjectPoint)

namespace {

LiveRegistry& allObjectPoints() {
    // Never destroyed: points may outlive the end of main in static objects.
    static auto* list = new LiveRegistry;
    return *list;
}

using V3 = std::array<double, 3>;

V3 Sub(const V3& a, const V3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
V3 Cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const V3& a, const V3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double Norm(const V3& a) {
    return std::sqrt(Dot(a, a));
}

// What the intersection needs of one mark, taken once: a plain value, so
// that marks attached or detached meanwhile do not disturb the walk.
struct RaySnapshot {
    V3 station;    // S
    V3 direction;  // the mark's ray, not normalised
    V3 viewAxis;   // -r3: the camera looks along it
};

V3 V3Of(const Point3DRandom& p) {
    return {p.x().Value(), p.y().Value(), p.z().Value()};
}

// The midpoint of the common perpendicular of two rays and its length.
bool IntersectRays(const RaySnapshot& r1, const RaySnapshot& r2, V3& point, double& miss) {
    // With d from station 1 to station 2 and n = a x b, t is the step along ray 1 to the foot of
    // the perpendicular, and h * n is half the gap. Example: S1 (0,0,0), a (1,0,0), S2 (3,-1,2), b
    // (0,1,0) give n (0,0,1), t = 3, e = 2, h = 1, so the point is (3,0,1) and the miss 2.
    const V3& a = r1.direction;
    const V3& b = r2.direction;
    V3 d = Sub(r2.station, r1.station);
    V3 n = Cross(a, b);
    double nn = Dot(n, n);
    // Parallel rays have no single common perpendicular, and the zero would be a divisor below.
    if (nn == 0.0) return false;
    V3 c = Cross(d, b);
    double t = Dot(c, n) / nn;
    double e = Dot(d, n);
    double h = 0.5 * e / nn;
    miss = std::fabs(e / std::sqrt(nn));
    for (int i = 0; i < 3; ++i) point[i] = r1.station[i] + t * a[i] + h * n[i];
    if (!std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2]) ||
        !std::isfinite(miss))
        return false;
    // A crossing behind either camera is refused, as a photograph cannot show it. A point exactly
    // in the camera's plane still passes.
    for (const RaySnapshot* r : {&r1, &r2})
        if (Dot(Sub(point, r->station), r->viewAxis) < 0.0) return false;
    return true;
}

// The rays of the marks whose photographs take part, taken once.
template <class TakesPart>
bool CollectRays(VOrdCollect* markedPoints, TakesPart takesPart, std::vector<RaySnapshot>& rays) {
    // Emptied first, so that a caller reusing its vector never sees rays of an earlier call.
    rays.clear();
    if (!markedPoints) return false;
    std::vector<VObject*> marks(markedPoints->begin(), markedPoints->end());
    for (VObject* m : marks) {
        auto* mark = static_cast<MarkedPoint*>(m);
        Photograph* photo = mark ? mark->GetPhotograph() : nullptr;
        // A null mark reaches the test as a null photograph. The test must refuse null and a
        // photograph without a station, because mark, photo and station are used below without
        // further checks.
        if (!takesPart(photo)) continue;
        // A mark whose photo coordinates cannot be had gives no ray.
        const Point3DDouble* direction = mark->GetRayDirection();
        if (!direction) continue;
        CameraStation* station = photo->GetCameraStation();
        const MatrixDouble& r = station->GetRotationMatrix();
        RaySnapshot ray;
        ray.station = V3Of(station->GetPosition());
        ray.direction = {direction->x(), direction->y(), direction->z()};
        // The matrix counts from 1. Its third row, negated, is the direction the camera looks in.
        ray.viewAxis = {-r(3, 1), -r(3, 2), -r(3, 3)};
        rays.push_back(ray);
    }
    // One ray alone fixes no point, so fewer than two count as failure.
    return rays.size() >= 2;
}

// Gives 1 when mine is larger and -1 when it is smaller: Compare(5, 3) is 1. The ids pass through
// double without loss.
int Compare(double mine, double others) {
    if (mine == others) return 0;
    return others < mine ? 1 : -1;
}

}  // namespace

ObjectPoint::ObjectPoint() : markedPoints(new VOrdCollect) {
    allObjectPoints().add(this, registryPlace);
}

// Delegates to the default constructor, so the point is registered once and has its mark list. A
// null agent means that its changes are not recorded.
ObjectPoint::ObjectPoint(ChangableCollection* owner, long pointId, ChangeAgent* agent)
    : ObjectPoint() {
    ownerCollection = owner;
    id = static_cast<int>(pointId);
    changeAgent = agent;
}

ObjectPoint::~ObjectPoint() {
    // Collections that an archive discard has already freed are dropped first; otherwise they
    // would be walked and deleted again below.
    if (VArchiver::freedByDiscard(featureCollection)) featureCollection = nullptr;
    if (VArchiver::freedByDiscard(markedPoints)) markedPoints = nullptr;
    if (featureCollection) {
        // Walks a copy, since a feature letting go of the point may call RemoveFeature and so
        // change the list.
        std::vector<VObject*> features(featureCollection->begin(), featureCollection->end());
        if (!VArchiver::discarding())
            for (VObject* f : features)
                if (f) static_cast<Feature*>(f)->RemoveObjectPoint(this);
        delete featureCollection;
    }
    // A mark left behind must not keep a pointer to a point that is gone.
    if (markedPoints && VArchiver::discarding()) {
        // During a discard no mark is looked at; only the list itself goes.
        delete markedPoints;
        markedPoints = nullptr;
    }
    if (markedPoints) {
        for (VObject* m : *markedPoints) {
            auto* mark = static_cast<MarkedPoint*>(m);
            // A mark already linked to another point keeps that link.
            if (mark && mark->GetObjectPoint() == this) mark->ForgetObjectPoint();
        }
        delete markedPoints;
    }
    allObjectPoints().removeSame(this, registryPlace);
    HeldMarkNotices& held = heldMarkNotices();
    if (auto at = held.place.find(this); at != held.place.end()) {
        // The slot is set to null rather than erased, so that the indexes kept for the other
        // waiting points stay right. Dropping the map entry lets a new point at the same address
        // be queued afresh.
        held.order[at->second] = nullptr;
        held.place.erase(at);
    }
}

LiveRegistry* ObjectPoint::AllInstances() {
    return &allObjectPoints();
}

// Deletes the point at once, so it must have come from new and may not be touched after the call.
bool ObjectPoint::free() {
    delete this;
    return true;
}

// True from two photographs on, whatever their orientation or use, since filter 0 lets all of them
// through.
bool ObjectPoint::IsReferenced() {
    return NumPhotographs(0) > 1;
}

// Called back with a record to restore what it holds. Each branch first records the state it is
// about to replace; for control records SetControl does that itself. Records of other classes are
// ignored.
void ObjectPoint::ApplyChange(ChangeRecord* record) {
    if (record->isA(ControlChangeCls)) {
        auto* change = static_cast<ControlChange*>(record);
        SetControl(change->GetWord(), static_cast<GeomPoint*>(change->GetControl()));
    } else if (record->isA(PositionChangeCls)) {
        // The restoring edit records its own inverse, so that undo can redo.
        RecordPositionChange();
        SetApproximation(static_cast<PositionChange*>(record)->GetPosition());
        registration.Notify(this);
    } else if (record->isA(ApproximationChangeCls)) {
        auto* change = static_cast<ApproximationChange*>(record);
        RecordApproximationChange();
        // The fields are set directly, because SetApproximation would force the flag to 1 and the
        // record may hold a state without an approximation.
        position = change->GetPosition();
        approximation = change->GetApproximation();
        processed = change->GetProcessed();
        missCacheValid = 0;
        angleCacheValid = 0;
        ObjectPointRegChng notice(ObjectPointRegChng::kPointChanged);
        registration.NotifyChange(this, &notice);
        NotifyFeatures();
    }
}

// Saves the coordinates together with both flags, even when no approximation stands.
// RecordPositionChange, in contrast, records nothing for a point without one.
void ObjectPoint::RecordApproximationChange() {
    if (changeAgent)
        changeAgent->Record(new ApproximationChange(
            position, approximation, processed, this, &ObjectPoint::ApplyChange,
            &ObjectPoint::ReleaseChange, &ObjectPoint::CanMergeChange));
}

void ObjectPoint::ReleaseChange(ChangeRecord*) {}

// Only a position can be merged, and only into a pending position or none. In a run of small moves
// the first record already holds the starting place, so the later ones add nothing to undo.
int ObjectPoint::CanMergeChange(ChangeRecord* newRecord, ChangeRecord* pending) {
    // The pending position keeps the older state; a pending control record
    // does not hold coordinates, so a position after it is kept.
    return newRecord && newRecord->isA(PositionChangeCls) &&
                   (!pending || pending->isA(PositionChangeCls))
               ? 1
               : 0;
}

// Tells the features but not the registered observers, and records nothing: callers that need
// those do them themselves, as ApplyChange and SetControl do. The caches go because they were
// worked out for the old coordinates.
void ObjectPoint::SetApproximation(const Point3DRandom& p) {
    position = p;
    approximation = 1;
    missCacheValid = 0;
    angleCacheValid = 0;
    NotifyFeatures();
}

bool ObjectPoint::GetApproximation(Point3DRandom& out) {
    const Point3DRandom* known = Approximation();
    if (!known) return false;
    out = *known;
    return true;
}

// The pointer leads into this point, so it is good only while the point lives and shows later
// changes. Null means that the rays gave nothing; the flag then stays 0 and the next call tries
// again.
const Point3DRandom* ObjectPoint::Approximation() {
    if (!approximation) ComputeApproximation();
    return approximation ? &position : nullptr;
}

// A cheap forecast that intersects nothing: processed and control points pass at once, others need
// two usable photographs. True therefore does not promise that GetApproximation will succeed.
bool ObjectPoint::HasApproximation(int requireOriented) {
    if (processed || IsControl()) return true;
    int usable = 0;
    if (!markedPoints) return false;
    for (VObject* m : *markedPoints) {
        auto* mark = static_cast<MarkedPoint*>(m);
        Photograph* photo = mark ? mark->GetPhotograph() : nullptr;
        if (!photo || !photo->IsUsable()) continue;
        if (requireOriented && !photo->GetCameraStation()->IsOriented()) continue;
        // Two photographs decide it: the usability test of the rest is not cheap.
        if (++usable == 2) return true;
    }
    return false;
}

// Fills in coordinates only for points that are neither processed nor control, as those two keep
// what they have. On failure the point is also marked as not used.
void ObjectPoint::ComputeApproximation() {
    if (processed) {
        VANTREL_ASSERT(approximation);
        return;
    }
    if (IsControl()) return;
    // Works on a copy: ApproximateFromRays writes only the three values, so the deviations are
    // kept, and a failure leaves the stored position as it was.
    Point3DRandom p(position);
    double maxMiss = 0.0;
    int pairFailed = 0;
    if (ApproximateFromRays(p, maxMiss, pairFailed)) {
        position = p;
        approximation = 1;
    } else {
        approximation = 0;
        processed = 0;
        state = kNotUsed;
    }
}

// The filter for CollectRays. It answers false for null and makes sure that a station exists,
// which CollectRays relies on. A camera with fiducials takes part only once two of its marks are
// measured on the photograph.
bool ObjectPoint::TakesPartInIntersection(Photograph* photo) {
    if (!photo || !photo->GetCameraStation() || !photo->GetCamera()) return false;
    if (photo->GetOrientationState() == 0 || photo->GetUse() == 0) return false;
    if (!photo->GetCameraStation()->IsOriented()) return false;
    return !photo->GetCamera()->HasFiducials() || photo->FiducialMarkCount() >= 2;
}

// Averages the crossings of all pairs, each weighted by the inverse of its miss. Crossings at x =
// 0 with miss 1 and at x = 4 with miss 3 weigh 1 and 1/3, so x becomes (4/3) / (4/3) = 1, nearer
// to the better pair.
bool ObjectPoint::ApproximateFromRays(Point3DRandom& p, double& maxMiss, int& pairFailed) {
    maxMiss = 0.0;
    std::vector<RayPair> pairs;
    if (!IntersectRayPairs(pairs, pairFailed)) return false;
    V3 sum{0.0, 0.0, 0.0};
    double weights = 0.0;
    for (const RayPair& pair : pairs) {
        maxMiss = std::max(maxMiss, pair.miss);
        // The floor avoids dividing by zero when two rays meet exactly. Such a pair gets the
        // weight 1e40 and in practice decides the result alone.
        double w = 1.0 / std::max(pair.miss, 1e-40);
        sum[0] += w * pair.point.x();
        sum[1] += w * pair.point.y();
        sum[2] += w * pair.point.z();
        weights += w;
    }
    // The sum of weights cannot be zero here, since at least one pair with a finite miss was
    // found.
    p.x().Value() = sum[0] / weights;
    p.y().Value() = sum[1] / weights;
    p.z().Value() = sum[2] / weights;
    return true;
}

// Tries each pair once: four rays make six pairs. pairFailed becomes 1 if any pair fails, even
// when others succeed and the answer is true. False with pairFailed still 0 means that there were
// fewer than two rays.
bool ObjectPoint::IntersectRayPairs(std::vector<RayPair>& pairs, int& pairFailed) {
    pairs.clear();
    pairFailed = 0;
    std::vector<RaySnapshot> rays;
    if (!CollectRays(markedPoints, &ObjectPoint::TakesPartInIntersection, rays)) return false;
    for (std::size_t i = 0; i < rays.size(); ++i)
        for (std::size_t j = i + 1; j < rays.size(); ++j) {
            V3 point;
            double miss = 0.0;
            if (!IntersectRays(rays[i], rays[j], point, miss)) {
                pairFailed = 1;
                continue;
            }
            pairs.push_back({Point3DDouble(point[0], point[1], point[2]), miss});
        }
    return !pairs.empty();
}

// An alternative to the pairwise mean that uses all rays together and withstands a wrong mark. It
// changes neither the stored position nor its flags, and writes `out` only on success.
bool ObjectPoint::IntersectRaysRobustly(Point3DDouble& out) {
    constexpr int kRounds = 4;
    std::vector<RaySnapshot> rays;
    if (!CollectRays(markedPoints, &ObjectPoint::TakesPartInIntersection, rays)) return false;
    const std::size_t n = rays.size();
    std::vector<V3> unit(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double l = Norm(rays[i].direction);
        // Written as a negated test so that a NaN length is refused as well as a zero one.
        if (!(l > 0.0)) return false;
        for (int k = 0; k < 3; ++k) unit[i][std::size_t(k)] = rays[i].direction[std::size_t(k)] / l;
    }
    // Each round: the point nearest all rays by least squares, each ray
    // weighted by its inverse squared distance (so that its angle counts,
    // as on the photograph) and down-weighted by its angle's size against
    // the middle one (a wrong mark pulls little).
    std::vector<double> weight(n, 1.0), angle(n, 0.0);
    V3 x{0.0, 0.0, 0.0};
    for (int round = 0; round < kRounds; ++round) {
        double A[3][3] = {}, b[3] = {};
        for (std::size_t i = 0; i < n; ++i) {
            const V3& d = unit[i];
            const V3& s = rays[i].station;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    // The factor I - d d^T removes the part along the ray, so a ray restrains the
                    // point only sideways. A ray along x from (5,2,0) gives the diagonal (0,1,1)
                    // and adds (0,2,0) to b: y should be 2 and z 0, while x stays free.
                    const double m =
                        weight[i] * ((r == c ? 1.0 : 0.0) - d[std::size_t(r)] * d[std::size_t(c)]);
                    A[r][c] += m;
                    b[r] += m * s[std::size_t(c)];
                }
        }
        const double det = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) -
                           A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
                           A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
        const double scale = A[0][0] + A[1][1] + A[2][2];
        // Nearly parallel rays leave the system without a firm solution. The limit grows with the
        // cube of the trace, so it does not depend on the size of the weights: with all of them
        // times 0.01, both sides shrink by 1e-6.
        if (!(std::fabs(det) > 1e-15 * scale * scale * scale)) return false;
        V3 next;
        // Cramer's rule: column k is replaced by b, and the quotient of the determinants is
        // coordinate k.
        for (int k = 0; k < 3; ++k) {
            double M[3][3];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) M[r][c] = c == k ? b[r] : A[r][c];
            next[std::size_t(k)] = (M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) -
                                    M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
                                    M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0])) /
                                   det;
        }
        x = next;
        for (std::size_t i = 0; i < n; ++i) {
            const V3 v = Sub(x, rays[i].station);
            const double along = Dot(v, unit[i]);
            const double across = Norm(Cross(v, unit[i]));
            // The angle between the ray and the direction to the point; 10 along and 0.1 across
            // give about 0.01 radians. A point behind the start of the ray gets a half turn, the
            // worst value.
            angle[i] = along > 0.0 ? std::atan2(across, along) : 3.14159265358979;
        }
        // nth_element reorders its input, so it gets a copy: `angle` must stay in step with
        // `rays`.
        std::vector<double> sorted(angle);
        std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(n / 2), sorted.end());
        // For an even count this is the upper of the two middle values, such as the third smallest
        // of four. The floor keeps the division below sound when the rays meet exactly.
        const double middle = std::max(sorted[n / 2], 1e-9);
        for (std::size_t i = 0; i < n; ++i) {
            const V3 v = Sub(x, rays[i].station);
            const double d2 = std::max(Dot(v, v), 1e-300);
            // A ray at the middle angle has r = 0.5 and keeps 1 / 1.25 = 0.8 of its weight; one at
            // ten times that angle has r = 5 and keeps 1 / 26, about 0.04.
            const double r = angle[i] / (2.0 * middle);
            weight[i] = 1.0 / (d2 * (1.0 + r * r));
        }
    }
    if (!std::isfinite(x[0]) || !std::isfinite(x[1]) || !std::isfinite(x[2])) return false;
    // In front of the stations that agree on it.
    int front = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (Dot(Sub(x, rays[i].station), rays[i].viewAxis) > 0.0) ++front;
    // More than half must see the point in front: both of two rays, three of four. A few wrong
    // marks can thus be outvoted.
    if (2 * front <= int(n)) return false;
    out = Point3DDouble(x[0], x[1], x[2]);
    return true;
}

// Answers -1 when no pair of rays meets. That result is not cached, so the next call tries again.
// The stored position is left alone, since the intersection writes to a copy.
double ObjectPoint::GetMaxMissDistance(int* pairFailed) {
    int scratch = 0;
    if (!pairFailed) pairFailed = &scratch;
    if (missCacheValid) return maxMissDistance;
    Point3DRandom p(position);
    double maxMiss = 0.0;
    if (!ApproximateFromRays(p, maxMiss, *pairFailed)) return -1.0;
    maxMissDistance = maxMiss;
    missCacheValid = 1;
    return maxMissDistance;
}

// The largest angle at which two rays meet at the point, in whole degrees, or -1 when it cannot be
// had. The fraction is cut off in the answer: 59.9 gives 59.
int ObjectPoint::GetMaxRayAngle(int* pairFailed) {
    int scratch = 0;
    if (!pairFailed) pairFailed = &scratch;
    if (angleCacheValid) return static_cast<int>(maxRayAngle);
    Point3DRandom p(position);
    // A control point is measured from its known coordinates; others are intersected anew.
    if (!IsControl()) {
        double maxMiss = 0.0;
        if (!ApproximateFromRays(p, maxMiss, *pairFailed)) return -1;
    }
    std::vector<V3> stations;
    if (markedPoints)
        for (VObject* m : *markedPoints) {
            auto* mark = static_cast<MarkedPoint*>(m);
            Photograph* photo = mark ? mark->GetPhotograph() : nullptr;
            // Less strict than TakesPartInIntersection: only the station's place matters here, so
            // neither the camera nor its fiducials are asked about.
            if (!photo || photo->GetOrientationState() == 0 || !photo->GetCameraStation() ||
                !photo->GetCameraStation()->IsOriented() || photo->GetUse() == 0)
                continue;
            stations.push_back(V3Of(photo->GetCameraStation()->GetPosition()));
        }
    if (stations.size() < 2) return -1;
    V3 point = V3Of(p);
    double largest = 0.0;
    for (std::size_t i = 0; i < stations.size(); ++i)
        for (std::size_t j = i + 1; j < stations.size(); ++j) {
            V3 u = Sub(point, stations[i]);
            V3 v = Sub(point, stations[j]);
            double nu = Norm(u), nv = Norm(v);
            // A point lying on a station has no direction from it.
            if (nu == 0.0 || nv == 0.0) continue;
            // Rounding can push the cosine slightly past 1, for which acos gives NaN.
            double c = std::clamp(Dot(u, v) / (nu * nv), -1.0, 1.0);
            double angle = std::fabs(std::acos(c)) * 57.2957795;
            // Two lines cross at no more than 90 degrees, so 120 counts as 60.
            if (angle > 90.0) angle = 180.0 - angle;
            largest = std::max(largest, angle);
        }
    maxRayAngle = largest;
    angleCacheValid = 1;
    return static_cast<int>(maxRayAngle);
}

// Takes the point into the camera's axes, projects it, applies the lens terms and lets the
// photograph convert the result. Fails without a station, a camera or an approximation; `out` is
// written only at the very end.
bool ObjectPoint::ProjectOnto(Photograph* photo, Point2DDouble& out) {
    VANTREL_ASSERT(photo);
    CameraStation* station = photo->GetCameraStation();
    Camera* camera = photo->GetCamera();
    if (!station || !camera) return false;
    Point3DRandom p;
    if (!GetApproximation(p)) return false;
    V3 d = Sub(V3Of(p), V3Of(station->GetPosition()));
    const MatrixDouble& r = station->GetRotationMatrix();
    double u = r(1, 1) * d[0] + r(1, 2) * d[1] + r(1, 3) * d[2];
    double v = r(2, 1) * d[0] + r(2, 2) * d[1] + r(2, 3) * d[2];
    double w = r(3, 1) * d[0] + r(3, 2) * d[1] + r(3, 3) * d[2];
    if (w == 0.0) return false;  // in the plane of the projection centre
    RandomVariable focal;
    camera->GetFocalLength(focal, 1);
    double f = focal.Value();
    // The camera looks along its negative third axis, so a point in front has a negative w, and
    // the minus sign keeps the picture upright. With f = 50, u = 1 and w = -10, x is 5.
    double x = -f * u / w;
    double y = -f * v / w;
    VectorRandom k(4);
    camera->GetLensDistortion(k, 1);
    double k1 = k(1).Value(), k2 = k(2).Value(), p1 = k(3).Value(), p2 = k(4).Value();
    double r2 = x * x + y * y;
    double rad = k1 * r2 + k2 * r2 * r2;
    // Radial and decentring terms, both taken at the undistorted place and subtracted. With k1 =
    // 1e-5, the others zero, x = 10 and y = 0: r2 = 100, rad = 0.001, and xd = 9.99.
    double xd = x - (x * rad + p1 * (r2 + 2.0 * x * x) + 2.0 * p2 * x * y);
    double yd = y - (y * rad + p2 * (r2 + 2.0 * y * y) + 2.0 * p1 * x * y);
    Point2DRandom q{RandomVariable(xd), RandomVariable(yd)};
    // Converts q in place.
    if (!photo->ImageToPhotoByFormat(q)) return false;
    out.x() = q.x().Value();
    out.y() = q.y().Value();
    return true;
}

// A measured mark takes precedence over the computed projection, so a marked point needs no
// approximation here.
bool ObjectPoint::BestProjectionOnto(Photograph* photo, Point2DDouble& out) {
    if (MarkedPoint* mark = GetMarkOn(photo)) {
        // Read in place: a copy of the position costs an allocation, and
        // faces ask for their corners once per photograph.
        const Point2DRandom& pixel = mark->Position();
        out.x() = pixel.x().Value();
        out.y() = pixel.y().Value();
        return true;
    }
    return ProjectOnto(photo, out);
}

// A control point with a precision of its own uses that in place of the caller's value. One whose
// precision is practically zero takes the caller's.
void ObjectPoint::SetPrecision(double sd) {
    if (IsControl() && controlPoint && std::fabs(controlPoint->GetPrecision()) > 1e-10)
        sd = controlPoint->GetPrecision();
    position.x().setStdDev(sd);
    position.y().setStdDev(sd);
    position.z().setStdDev(sd);
}

// Copies only the variances and the fixed flags; the coordinates stay. Components count from 1.
void ObjectPoint::SetVariances(const Point3DRandom& p) {
    for (int i = 1; i <= 3; ++i) {
        position(i).variance() = p(i).variance();
        position(i).fixed() = p(i).fixed();
    }
}

void ObjectPoint::SetControl(int isControl, GeomPoint* gp) {
    // Recorded before the fields change, so that the record holds the old control state.
    RecordControlChange();
    control = isControl;
    controlPoint = gp;
    if (isControl) {
        if (gp && gp->GetPoint()) {
            // Starting from the stored position keeps its deviations; only the three values are
            // replaced.
            Point3DRandom p(position);
            p.x().Value() = gp->GetPoint()->x();
            p.y().Value() = gp->GetPoint()->y();
            p.z().Value() = gp->GetPoint()->z();
            SetApproximation(p);
        }
        // Set even when gp brings no coordinates: ComputeApproximation leaves control points
        // alone, so such a point stands on the coordinates it already has.
        approximation = 1;
    } else {
        // With both flags cleared, the next request for coordinates intersects the rays again.
        approximation = 0;
        processed = 0;
    }
    ObjectPointRegChng notice(ObjectPointRegChng::kControlChanged);
    registration.NotifyChange(this, &notice);
}

// Keeps the rule that ComputeApproximation asserts: a processed point has an approximation.
// Clearing the flag leaves the approximation standing.
void ObjectPoint::SetProcessed(int flag) {
    processed = flag;
    if (flag) approximation = 1;
}

void ObjectPoint::RecordControlChange() {
    if (!changeAgent) return;
    changeAgent->Record(new ControlChange(controlPoint, control, this, &ObjectPoint::ApplyChange,
                                          &ObjectPoint::ReleaseChange,
                                          &ObjectPoint::CanMergeChange));
}

void ObjectPoint::RecordPositionChange() {
    if (!changeAgent) return;
    Point3DRandom p;
    // May itself compute the coordinates. A point that has none leaves no record.
    if (!GetApproximation(p)) return;
    changeAgent->Record(new PositionChange(p, this, &ObjectPoint::ApplyChange,
                                           &ObjectPoint::ReleaseChange,
                                           &ObjectPoint::CanMergeChange));
}

// Forces a fresh intersection on the next request; control points are exempt. The flags are
// cleared before anyone is told, because an observer may ask for the coordinates straight away.
void ObjectPoint::ResetApproximation() {
    if (IsControl()) return;
    approximation = 0;
    processed = 0;
    missCacheValid = 0;
    angleCacheValid = 0;
    ObjectPointRegChng notice(ObjectPointRegChng::kPointChanged);
    registration.NotifyChange(this, &notice);
    NotifyFeatures();
}

void ObjectPoint::NotifyChanged() {
    ObjectPointRegChng notice(ObjectPointRegChng::kPointChanged);
    registration.NotifyChange(this, &notice);
}

bool ObjectPoint::HasMark(const MarkedPoint* mark) const {
    return markedPoints && markedPoints->findSame(mark) != nullptr;
}

// Adding a mark twice has no effect and sends no notice. The mark's own link to its point is not
// set here.
void ObjectPoint::AddMark(MarkedPoint* mark) {
    if (!markedPoints) markedPoints = new VOrdCollect;
    if (HasMark(mark)) return;
    markedPoints->add(mark);
    MarksChanged();
}

ObjectPoint::MarkNoticeHold::MarkNoticeHold() {
    ++heldMarkNotices().depth;
}

ObjectPoint::MarkNoticeHold::~MarkNoticeHold() {
    HeldMarkNotices& held = heldMarkNotices();
    // An inner hold leaves the queue to the outermost one.
    if (--held.depth > 0) return;
    // The queue is moved out and cleared before anyone is told, so that a hold opened by an
    // observer starts with an empty queue and does not disturb this walk.
    std::vector<ObjectPoint*> points = std::move(held.order);
    held.order.clear();
    held.place.clear();
    // An observer told here may change marks again: that is told at once.
    for (ObjectPoint* point : points)
        if (point) point->NotifyChanged();
}

void ObjectPoint::MarksChanged() {
    HeldMarkNotices& held = heldMarkNotices();
    if (held.depth == 0) {
        NotifyChanged();
        return;
    }
    // emplace fails for a point already waiting, so three marks added under one hold give a single
    // notice, at the place of the first change.
    if (held.place.emplace(this, held.order.size()).second) held.order.push_back(this);
}

void ObjectPoint::LeaveOwnerCollection() {
    // Without an agent the collection deletes the point at once: the caller
    // must not touch it afterwards.
    if (ownerCollection) ownerCollection->removeSame(this);
}

void ObjectPoint::RemoveMark(MarkedPoint* mark) {
    // Only a mark the point held can leave it without marks.
    if (!markedPoints || !markedPoints->removeSame(mark)) return;
    // A point that loses its last mark leaves its collection instead of sending a notice. As it
    // may be deleted by that, nothing here may use it afterwards.
    if (markedPoints->count() == 0)
        LeaveOwnerCollection();
    else
        MarksChanged();
}

MarkedPoint* ObjectPoint::GetMarkOn(const Photograph* photo) const {
    if (!markedPoints) return nullptr;
    for (VObject* m : *markedPoints) {
        auto* mark = static_cast<MarkedPoint*>(m);
        if (mark && mark->GetPhotograph() == photo) return mark;
    }
    return nullptr;
}

// The caller owns the list and must delete it. It is never null, follows the order of the marks,
// and stays empty for an unknown filter.
VOrdCollect* ObjectPoint::GetPhotographs(int filter) const {
    auto* photos = new VOrdCollect;
    if (!markedPoints) return photos;
    for (VObject* m : *markedPoints) {
        auto* mark = static_cast<MarkedPoint*>(m);
        Photograph* photo = mark ? mark->GetPhotograph() : nullptr;
        if (!photo) continue;
        bool keep = false;
        switch (filter) {
            case 0:
                keep = true;
                break;
            case 1:
                keep = photo->GetCameraStation() != nullptr;
                break;
            case 2:
                keep = photo->GetOrientationState() == 2;
                break;
            case 3:
                keep = photo->GetOrientationState() != 0;
                break;
            case 4:
                keep = photo->GetUse() != 0;
                break;
            default:
                keep = false;
        }
        if (keep) photos->add(photo);
    }
    return photos;
}

int ObjectPoint::NumPhotographs(int filter) const {
    VOrdCollect* photos = GetPhotographs(filter);
    int n = photos->count();
    delete photos;
    return n;
}

// Joins the numbers with commas and no spaces, as in 3,7,12. A null or empty list gives an empty
// text.
void ObjectPoint::PhotoNumbersText(VString& out, const VOrdCollect* photos) {
    std::string text;
    if (photos)
        for (VObject* p : *photos) {
            if (!p) continue;
            // Room for a comma, a sign, ten digits and the closing zero.
            char number[16];
            std::snprintf(number, sizeof number, text.empty() ? "%d" : ",%d",
                          static_cast<Photograph*>(p)->GetNumber());
            text += number;
        }
    out = VString(text.c_str());
}

// Updates the point's side only, and ignores a feature already listed.
void ObjectPoint::AddFeature(Feature* feature) {
    if (!featureCollection) featureCollection = new VOrdCollect;
    if (!featureCollection->findSame(feature)) featureCollection->add(feature);
}

void ObjectPoint::RemoveFeature(Feature* feature) {
    if (featureCollection) featureCollection->removeSame(feature);
}

void ObjectPoint::NotifyFeatures() {
    if (!featureCollection) return;
    // The count is read again on each pass, since PointChanged may alter the list.
    for (int i = 0; i < featureCollection->count(); ++i)
        if (auto* f = static_cast<Feature*>(featureCollection->idAt(i))) f->PointChanged();
}

void ObjectPoint::SetMaterial(Material* m) {
    // A point shows no photograph: such a material stands for the default.
    if (m && m->GetDiffuseType() != Material::FixedColor) m = nullptr;
    material = m;
    PropertyChange notice;
    registration.NotifyChange(this, &notice);
}

void ObjectPoint::SetObjectName(ObjectName* name) {
    objectName = name;
    PropertyChange notice;
    registration.NotifyChange(this, &notice);
}

// The answer -10 lies outside the usual -1 to 1 and marks an object that is no ObjectPoint; the
// other comparisons use it too.
int ObjectPoint::CompareById(const VObject* other) const {
    if (!other || !other->isA(ObjectPointCls)) return -10;
    return Compare(id, static_cast<const ObjectPoint*>(other)->id);
}

// Filter 4 counts only photographs whose use is not zero.
int ObjectPoint::CompareByPhotoCount(const VObject* other) const {
    if (!other || !other->isA(ObjectPointCls)) return -10;
    return Compare(NumPhotographs(4), static_cast<const ObjectPoint*>(other)->NumPhotographs(4));
}

int ObjectPoint::CompareByMissDistance(const VObject* other) const {
    if (!other || !other->isA(ObjectPointCls)) return -10;
    // The const is cast away because the distance is computed on demand and cached in the point. A
    // point without one has -1 and so sorts before those with a real distance.
    auto* self = const_cast<ObjectPoint*>(this);
    auto* that = const_cast<ObjectPoint*>(static_cast<const ObjectPoint*>(other));
    return Compare(self->GetMaxMissDistance(), that->GetMaxMissDistance());
}

int ObjectPoint::CompareByRayAngle(const VObject* other) const {
    if (!other || !other->isA(ObjectPointCls)) return -10;
    auto* self = const_cast<ObjectPoint*>(this);
    auto* that = const_cast<ObjectPoint*>(static_cast<const ObjectPoint*>(other));
    // Compares whole degrees, so 59.2 and 59.9 count as equal.
    return Compare(self->GetMaxRayAngle(), that->GetMaxRayAngle());
}

bool ObjectPoint::CheckIntegrity(Project* project, VOrdCollect* report, int stage, int* deleteMe) {
    // The short form also checks that the marks link back to this point.
    return CheckIntegrity(project, report, stage, deleteMe, false);
}

// Works in stages: 0 only reports and answers whether the point is sound, 1 repairs the list or
// asks for deletion, 2 relinks marks that name another point. ownMarksOnly skips the link check of
// stage 0.
bool ObjectPoint::CheckIntegrity(Project* project, VOrdCollect* report, int stage, int* deleteMe,
                                 bool ownMarksOnly) {
    int scratch = 0;
    if (!deleteMe) deleteMe = &scratch;
    *deleteMe = 0;
    bool sound = true;
    if (!markedPoints) {
        if (stage == 0) {
            AppendReportLine(report, 849, id);
            return false;
        }
        if (stage == 1) {
            markedPoints = new VOrdCollect;
            AppendReportLine(report, 850, id);
        }
        if (!markedPoints) return true;
    }
    // Counts by walking and compares with the number the list itself reports; a difference means
    // that the list is damaged.
    int walked = CountByIteration(markedPoints);
    int count = ReportedCount(markedPoints);
    if (walked != count) {
        if (stage == 0) {
            AppendReportLine(report, 851, id, walked, count);
            sound = false;
        } else if (stage == 1) {
            RebuildCollection(markedPoints);
            count = markedPoints->count();
            // Makes the two counts agree, so that a list found empty after the rebuild is still
            // handled below.
            walked = count;
            AppendReportLine(report, 852, id, count);
        }
    }
    if (walked == count && count == 0) {
        if (stage == 0) {
            AppendReportLine(report, 853, id);
            return false;
        }
        if (stage == 1) {
            AppendReportLine(report, 854, id);
            // The features go first, as they refer to the point. The point does not delete itself
            // but asks the caller to through deleteMe.
            DeleteFeaturesUsing(project, report);
            *deleteMe = 1;
            return true;
        }
    }
    if (stage == 0 && !ownMarksOnly) {
        for (VObject* m : *markedPoints) {
            if (m && static_cast<MarkedPoint*>(m)->GetObjectPoint() != this) {
                AppendReportLine(report, 855, id);
                sound = false;
            }
        }
    } else if (stage == 2) {
        // Relinking a mark changes the list being walked: walk a copy.
        std::vector<VObject*> marks(markedPoints->begin(), markedPoints->end());
        for (VObject* m : marks) {
            auto* mark = static_cast<MarkedPoint*>(m);
            if (!mark || mark->GetObjectPoint() == this) continue;
            mark->SetObjectPoint(this);
            AppendReportLine(report, 856, id);
        }
    }
    return sound;
}

void ObjectPoint::DeleteFeaturesUsing(Project* project, VOrdCollect* report) {
    VANTREL_ASSERT(project && project->GetFeatures());
    FeatureCollection* features = project->GetFeatures();
    // Gathered first and removed afterwards, because removing during the walk would change the
    // collection being walked.
    std::vector<Feature*> using_;
    for (VObject* m : *features) {
        auto* f = static_cast<Feature*>(m);
        int index = -1;
        if (f && f->FindIndex(this, &index)) using_.push_back(f);
    }
    for (Feature* f : using_) {
        features->removeSame(f);
        AppendReportLine(report, 857, id);
    }
    if (changeAgent) changeAgent->Commit();
}

// The order of the fields must match getFrom, and the number written must stay within the range
// accepted there. Marks, features and the cached values are not part of this record.
void ObjectPoint::putTo(VArchiver& archive) {
    archive << 1.4;
    archive.putPart(&position);
    archive << control << transformUseCount << approximation << state << id << processed;
    archive.putObject(controlPoint);
    archive.putObject(material);
    archive.putObject(objectName);
}

void ObjectPoint::getFrom(VArchiver& archive) {
    // Later versions add fields, so the comparisons decide what is read. A 1.1 record holds the
    // position, an integer that is dropped, four fields and the id, but no processed flag and no
    // references.
    double version = CheckStoredVersion(archive, &ObjectPointCls, 1.0, 1.4);
    if (!ReadInto(archive, position)) return;
    if (version < 1.2) {
        int discarded = 0;
        archive >> discarded;
    }
    archive >> control >> transformUseCount >> approximation >> state;
    if (version > 1.0) archive >> id;
    if (version > 1.1) archive >> processed;
    if (version > 1.2) controlPoint = ReadReference<GeomPoint>(archive, GeomPointCls);
    if (version >= 1.4) {
        material = ReadReference<Material>(archive, MaterialCls);
        objectName = ReadObjectNameReference(archive, storedNameString);
    }
    // A processed point always has its coordinates (a damaged file may say
    // otherwise).
    if (processed) approximation = 1;
    // The cached values are not stored, and any from before the read belong to other coordinates.
    missCacheValid = 0;
    angleCacheValid = 0;
}
