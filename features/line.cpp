/*
 * Stores a two-point feature with its kind and computes the prism that represents it. MakeTube
 * takes the approximate end points, turns a circle to face along the axis, and emits matching
 * start and end rings. The geometry is built in model coordinates, and each result is converted
 * for output last. The ring lists are handed over only when all points have converted.
 */
#include "features/line.h"

#include "features/material.h"
#include "features/object_point.h"
#include "fitting/basic_affine.h"
#include "numerics/point_3d_double.h"
#include "services/assertion.h"
#include "services/check_version.h"
#include "services/owning_ord_collect.h"

#include <cmath>
#include <memory>

VANTREL_DEFINE_CLASS(Line, Feature)

Line::Line() : Feature(2) {}

Line::Line(ChangeAgent* agent, int lineKind) : Feature(agent, 2), kind(lineKind) {}

void Line::SetMaterial(Material* m) {
    if (m && m->GetDiffuseType() != Material::FixedColor) m = nullptr;
    Feature::SetMaterial(m);
}

namespace {
// The output form of a model point: the transform, the scale, the flip.
bool ConvertForOutput(Point3DDouble& p, BasicAffine* transform, double scale, int flipZ) {
    // The order matters: the transform sees unscaled model coordinates, and the flip comes last.
    // Without a transform, z = 2 with scale 10 and the flip gives -20.
    if (transform && !transform->ConvertPoint(p)) return false;
    p *= scale;
    if (flipZ) p.z() = -p.z();
    return true;
}
}  // namespace

bool Line::MakeTube(int sides, OwningOrdCollect** starts, OwningOrdCollect** ends,
                    Point3DDouble endPoints[2], double radius, BasicAffine* transform, double scale,
                    int flipZ) {
    VANTREL_ASSERT(*starts == NULL && *ends == NULL);
    ObjectPoint* first = GetObjectPoint(0);
    ObjectPoint* second = GetObjectPoint(1);
    Point3DRandom a0, a1;
    if (!first || !second || !AllPointsHaveApproximation() || !first->GetApproximation(a0) ||
        !second->GetApproximation(a1))
        return false;
    Point3DDouble e0(a0.x().Value(), a0.y().Value(), a0.z().Value());
    Point3DDouble e1(a1.x().Value(), a1.y().Value(), a1.z().Value());
    endPoints[0] = e0;
    endPoints[1] = e1;
    // Only the output copies are converted; e0 and e1 stay in model units for the rings, so the
    // radius is scaled along with them.
    if (!ConvertForOutput(endPoints[0], transform, scale, flipZ) ||
        !ConvertForOutput(endPoints[1], transform, scale, flipZ))
        return false;
    if (sides == 0) return true;

    Point3DDouble axis = e1 - e0;
    double length = axis.norm();
    // Coincident end points give no direction, and dividing by the length would fail.
    if (length < 1e-10) return false;
    double d[3] = {axis.x() / length, axis.y() / length, axis.z() / length};
    double r[3][3];
    // Within about 1.8 degrees of the z axis the horizontal part of d is too small to divide by
    // reliably. The ring then stays level, turned half round about x when the line points down,
    // which keeps the matrix a proper rotation.
    if (std::fabs(d[2]) > 0.9995) {
        double s = d[2] > 0.0 ? 1.0 : -1.0;
        const double m[3][3] = {{1, 0, 0}, {0, s, 0}, {0, 0, s}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
    } else {
        // Rotates about the horizontal axis perpendicular to d, so that z is carried onto d. For d
        // = (1, 0, 0), kx = 0, ky = 1, c = 0 and s = 1, and the third column becomes (1, 0, 0).
        double kl = std::sqrt(d[0] * d[0] + d[1] * d[1]);
        double kx = -d[1] / kl, ky = d[0] / kl;
        double c = d[2], s = std::sqrt(1.0 - c * c), t = 1.0 - c;
        const double m[3][3] = {{t * kx * kx + c, t * kx * ky, s * ky},
                                {t * kx * ky, t * ky * ky + c, -s * kx},
                                {-s * ky, s * kx, c}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
    }
    auto ring = [&](double theta) {
        double v[3] = {radius * std::cos(theta), radius * std::sin(theta), 0.0};
        return Point3DDouble(e0.x() + r[0][0] * v[0] + r[0][1] * v[1] + r[0][2] * v[2],
                             e0.y() + r[1][0] * v[0] + r[1][1] * v[1] + r[1][2] * v[2],
                             e0.z() + r[2][0] * v[0] + r[2][1] * v[1] + r[2][2] * v[2]);
    };
    double step = 2.0 * 3.141592653589793 / sides;
    Point3DDouble end0 = ring(0.0);
    end0 += axis;
    Point3DDouble end1 = ring(step);
    end1 += axis;
    // Tests the winding of the first two end-ring points about the axis and reverses it when
    // positive. With 4 sides the step of a quarter turn becomes minus a quarter turn.
    if ((end0 - e1).cross(end1 - e1).dot(axis) > 0.0) step = -step;

    auto startList = std::make_unique<OwningOrdCollect>();
    auto endList = std::make_unique<OwningOrdCollect>();
    double theta = 0.0;
    for (int i = 0; i < sides; ++i) {
        auto start = std::make_unique<Point3DDouble>(ring(theta));
        // Copied before the start is converted, because the axis is still in model units.
        auto end = std::make_unique<Point3DDouble>(*start);
        *end += axis;
        theta += step;
        if (!ConvertForOutput(*start, transform, scale, flipZ) ||
            !ConvertForOutput(*end, transform, scale, flipZ))
            return false;
        startList->add(start.release());
        endList->add(end.release());
    }
    *starts = startList.release();
    *ends = endList.release();
    return true;
}

void Line::putTo(VArchiver& archive) {
    archive << 1.1;
    Feature::putTo(archive);
    archive << kind;
}

void Line::getFrom(VArchiver& archive) {
    double version = CheckStoredVersion(archive, &LineCls, 1.0, 1.1);
    Feature::getFrom(archive);
    // Its point slots are what its operations index.
    if (maxElements != 2) archive.markDamaged();
    // A version 1.0 record has no kind, so the present value stays.
    if (version >= 1.1) archive >> kind;
}
