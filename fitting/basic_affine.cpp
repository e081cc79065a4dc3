/*
 * Holds the parameters of a transform (scale, a translation on each side of a rotation, type,
 * direction) and applies them to points forward or backward. Both ConvertPoint overloads load
 * workPoint and call Apply, which recomputes stale parameters through ComputeParameters and then
 * runs ApplyParameters. The slot methods edit the defining points that a subclass exposes through
 * DefinitionSlot, keep use counts and undo records, and mark the parameters stale, so the next
 * conversion recomputes them. The has... flags decide whether a stored parameter takes part at
 * all. putTo and getFrom must keep the same field order.
 */
#include "fitting/basic_affine.h"

#include "features/object_point.h"
#include "model/feature_change.h"
#include "numerics/matrix_double.h"
#include "numerics/point_3d_random.h"
#include "platform/views/v_archiver.h"
#include "services/check_version.h"
#include "services/change_agent.h"

#include <cmath>

VANTREL_DEFINE_CLASS(BasicAffine, Transform)

namespace {

// Below this magnitude a scale cannot be inverted.
constexpr double kSmallestScale = 1e-10;

}  // namespace

BasicAffine::BasicAffine() {
    Reset();
}

// The rotation is duplicated because each transform owns its matrix, while the change agent
// pointer is shared. Members left out of the list take their header defaults.
BasicAffine::BasicAffine(const BasicAffine& other)
    : Transform(other),
      changeAgent(other.changeAgent),
      postTranslation(other.postTranslation),
      hasRotation(other.hasRotation),
      hasTranslations(other.hasTranslations),
      hasScale(other.hasScale),
      rotation(other.rotation ? std::make_unique<MatrixDouble>(*other.rotation) : nullptr),
      scale(other.scale),
      type(other.type),
      preTranslation(other.preTranslation) {
    // The other's result is its own work point.
    result = nullptr;
}

BasicAffine::~BasicAffine() = default;

// Leaves needsUpdate and the change agent alone, so a reset by itself does not cause a
// recomputation.
void BasicAffine::Reset() {
    scale = 1.0;
    hasScale = 0;
    preTranslation = Point3DDouble(0.0, 0.0, 0.0);
    postTranslation = Point3DDouble(0.0, 0.0, 0.0);
    hasTranslations = 0;
    rotation.reset();
    hasRotation = 0;
    type = kNone;
    inverse = 0;
}

void BasicAffine::SetScale(double s) {
    scale = s;
    hasScale = 1;
}

int BasicAffine::GetScale(double& s) const {
    if (!hasScale) return 0;
    s = scale;
    return 1;
}

void BasicAffine::SetTranslations(const Point3DDouble& pre, const Point3DDouble& post) {
    preTranslation = pre;
    postTranslation = post;
    hasTranslations = 1;
}

int BasicAffine::GetTranslations(Point3DDouble& pre, Point3DDouble& post) const {
    if (!hasTranslations) return 0;
    pre = preTranslation;
    post = postTranslation;
    return 1;
}

void BasicAffine::SetRotation(const MatrixDouble* R) {
    rotation.reset();
    hasRotation = 0;
    if (!R) return;
    rotation = std::make_unique<MatrixDouble>(*R);
    hasRotation = 1;
}

// The matrix stays owned by the transform, so the pointer must not be kept past a later
// SetRotation or Reset. R is left untouched when 0 is returned.
int BasicAffine::GetRotation(MatrixDouble*& R) const {
    if (!hasRotation || !rotation) return 0;
    R = rotation.get();
    return 1;
}

// Works in place and may have changed w already when it returns 0, so callers pass a scratch
// point. With type kNone the point passes unchanged whatever parameters are set, and kScaleOnly
// ignores rotation and translations.
int BasicAffine::ApplyParameters(Point3DDouble& w, bool withTranslations) const {
    if (type == kNone) return 1;
    const bool rotating = type != kScaleOnly;
    const bool translating = rotating && withTranslations && hasTranslations;
    // A rotation flag without its matrix can only come from a damaged file.
    if (rotating && hasRotation && !rotation) return 0;
    // Forward order is scale, pre, rotation, post. With scale 2, pre (1,0,0), post (0,0,3) and no
    // rotation, (1,1,1) becomes (2,2,2), (3,2,2), then (3,2,5).
    if (!inverse) {
        if (hasScale) w *= scale;
        if (translating) w += preTranslation;
        if (rotating && hasRotation) {
            Point3DDouble r;
            r.multiply(w, *rotation);
            w = r;
        }
        if (translating) w += postTranslation;
        return 1;
    }
    // The inverse undoes the steps in reverse order: (3,2,5) goes back through (3,2,2) and (2,2,2)
    // to (1,1,1).
    if (translating) w -= postTranslation;
    if (rotating && hasRotation) {
        // Inverts a copy, since the stored matrix must stay as it is for later calls.
        MatrixDouble Rinv(*rotation);
        if (!Rinv.invert()) return 0;
        Point3DDouble r;
        r.multiply(w, Rinv);
        w = r;
    }
    if (translating) w -= preTranslation;
    if (hasScale) {
        // Written as a negated >= so that a NaN scale is refused along with tiny ones; a plain <
        // would let NaN through.
        if (!(std::fabs(scale) >= kSmallestScale)) return 0;
        w *= 1.0 / scale;
    }
    return 1;
}

// The flag is cleared only after the parameters were computed, and result is set only on success.
// It points at workPoint, so the next conversion overwrites what it shows.
int BasicAffine::Apply() {
    if (needsUpdate) {
        if (!ComputeParameters()) return 0;
        needsUpdate = 0;
    }
    if (!ApplyParameters(workPoint, true)) return 0;
    result = &workPoint;
    return 1;
}

int BasicAffine::DefiningCoordinates(ObjectPoint* point, Point3DDouble& out) {
    Point3DRandom p;
    if (!point || !point->GetApproximation(p)) return 0;
    out = Point3DDouble(p.x().Value(), p.y().Value(), p.z().Value());
    return 1;
}

// Going through workPoint keeps p intact when ApplyParameters fails halfway.
int BasicAffine::ConvertPoint(Point3DDouble& p) {
    workPoint = p;
    if (!Apply()) return 0;
    p = workPoint;
    return 1;
}

int BasicAffine::ConvertPoint(Point3DRandom& p) {
    workPoint = Point3DDouble(p.x().Value(), p.y().Value(), p.z().Value());
    if (!Apply()) return 0;
    const Point3DDouble converted = workPoint;
    // The linear part L, row by row: the images of the unit vectors without
    // the translations. Each deviation then adds in quadrature through L, so
    // that none can cancel or turn negative.
    double variance[3] = {0.0, 0.0, 0.0};
    // With scale 2 and no rotation, the first unit vector becomes (2,0,0), so a deviation of 0.5
    // in x adds 4 * 0.25 = 1 to the x variance and gives a new deviation of 1. p is written only
    // after all three vectors have passed.
    for (int i = 1; i <= 3; ++i) {
        Point3DDouble e(0.0, 0.0, 0.0);
        e(i) = 1.0;
        if (!ApplyParameters(e, false)) return 0;
        const double sigma = p(i).stdDev();
        for (int j = 1; j <= 3; ++j) variance[j - 1] += e(j) * e(j) * sigma * sigma;
    }
    for (int j = 1; j <= 3; ++j) {
        p(j).Value() = converted(j);
        p(j).setStdDev(std::sqrt(variance[j - 1]));
    }
    return 1;
}

// Overwrites workPoint like any conversion, so an earlier result does not survive the check.
int BasicAffine::IsValid() {
    Point3DDouble scratch(1.0, 0.0, 0.0);
    return ConvertPoint(scratch);
}

// Without a change agent, definition changes still take effect but cannot be undone.
void BasicAffine::RecordChange(ObjectPoint* point, int index) {
    if (!changeAgent) return;
    changeAgent->Record(new FeatureChange(index, point, this, &BasicAffine::UndoChange,
                                          &BasicAffine::ReleaseChange, &BasicAffine::MergeChange));
}

void BasicAffine::ChangeUse(ObjectPoint* oldPoint, ObjectPoint* newPoint) {
    if (oldPoint) oldPoint->CountTransformUse(0);
    if (newPoint) newPoint->CountTransformUse(1);
}

void BasicAffine::ReplaceObjectPoint(ObjectPoint* oldPoint, ObjectPoint* newPoint) {
    // The walk stops at the first null slot address, so a subclass must number its slots from 0
    // without gaps. A point that stands in several slots is replaced in each, with one record and
    // one count change per slot.
    for (int i = 0; ObjectPoint** slot = DefinitionSlot(i); ++i) {
        if (*slot != oldPoint) continue;
        *slot = newPoint;
        ChangeUse(oldPoint, newPoint);
        RecordChange(oldPoint, i);
        DefinitionChanged();
    }
}

void BasicAffine::ReplaceObjectPointAt(ObjectPoint* point, int index) {
    ObjectPoint** slot = index >= 0 ? DefinitionSlot(index) : nullptr;
    if (!slot) return;
    // Must come before the store, because the record needs the point that still stands in the
    // slot.
    RecordChange(*slot, index);
    ChangeUse(*slot, point);
    *slot = point;
    DefinitionChanged();
}

int BasicAffine::UsesPoint(ObjectPoint* point) {
    for (int i = 0; ObjectPoint** slot = DefinitionSlot(i); ++i)
        if (point && *slot == point) return 1;
    return 0;
}

// Restores through ReplaceObjectPointAt, so the undo adjusts the counts and leaves a record of its
// own. A stored point that is not an ObjectPoint empties the slot.
void BasicAffine::UndoChange(ChangeRecord* record) {
    if (!record || !record->isA(FeatureChangeCls)) return;
    auto* change = static_cast<FeatureChange*>(record);
    VObject* point = change->GetPoint();
    ReplaceObjectPointAt(
        point && point->isA(ObjectPointCls) ? static_cast<ObjectPoint*>(point) : nullptr,
        change->GetIndex());
}

// The direction is not written, and postTranslation goes before preTranslation. The rotation flag
// and the matrix are separate entries, and the matrix entry is null when there is none.
void BasicAffine::putTo(VArchiver& archive) {
    archive.putDouble(1.0);
    archive.putInt(hasScale);
    archive.putDouble(scale);
    archive.putInt(hasTranslations);
    archive.putObject(&postTranslation);
    archive.putObject(&preTranslation);
    archive.putInt(hasRotation);
    archive.putObject(rotation.get());
    archive.putInt(type);
}

// Leaves needsUpdate and the direction as they were, so a transform still marked stale calls
// ComputeParameters at its next Apply.
void BasicAffine::getFrom(VArchiver& archive) {
    CheckStoredVersion(archive, &BasicAffineCls, 1.0, 1.0);
    archive.getInt(hasScale);
    archive.getDouble(scale);
    archive.getInt(hasTranslations);
    archive.getObject(&postTranslation);
    archive.getObject(&preTranslation);
    archive.getInt(hasRotation);
    auto matrix = std::make_unique<MatrixDouble>(3, 3);
    matrix->zero();
    // A null record leaves no matrix, so that the record is written again
    // as it was read.
    if (archive.getObject(matrix.get()) == matrix.get())
        rotation = std::move(matrix);
    else
        rotation.reset();
    archive.getInt(type);
}
