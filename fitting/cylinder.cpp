/*
 * Keeps a cylinder's axis and radius in step with the marks that measure it. Marks come and go
 * through AddMark and RemoveMark and report edits through MarkChanged; these lead to Recompute,
 * which calls Fit once two usable marks exist and otherwise clears solved. A solved cylinder can
 * be turned into outline rings by GetOutline. Losing the last mark takes the cylinder out of its
 * collection, which may delete it, so a caller must not touch it afterwards. While
 * suspendRecompute is set no fit runs, and ResumeRecompute makes up for the ones held back.
 */
#include "fitting/cylinder.h"

#include "features/feature_archive.h"
#include "features/feature_collection.h"
#include "features/material.h"
#include "features/object_name.h"
#include "fitting/basic_affine.h"
#include "fitting/cylinder_mark.h"
#include "fitting/cylinder_point.h"
#include "fitting/fit_cylinder.h"
#include "model/archive_read.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "model/project.h"
#include "model/report_line.h"
#include "numerics/matrix_double.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "platform/mfc/c_exception.h"
#include "platform/views/v_archiver.h"
#include "platform/views/v_ord_collect.h"
#include "services/check_version.h"
#include "services/collection_checks.h"
#include "services/owning_ord_collect.h"
#include "services/work_reporter.h"

#include <cmath>
#include <memory>
#include <vector>

VANTREL_DEFINE_CLASS(Cylinder, Feature)

namespace {

// Least length of axis cross ray direction that still counts; at or below it the two are taken as
// parallel.
constexpr double kTiny = 1e-10;
constexpr double kPi = 3.141592653589793;
// "Unable to fit cylinder to points."
constexpr int kFitFailedText = 887;

// A mark counts for fitting when it is complete and lies on a photograph in
// use whose station is oriented.
bool Usable(const CylinderMark* mark) {
    if (!mark || mark->PointCount() != 4) return false;
    Photograph* photo = mark->GetPhotograph();
    if (!photo || photo->GetUse() == 0) return false;
    CameraStation* station = photo->GetCameraStation();
    return station && station->IsOriented();
}

// Looser than Usable: the photograph's use and the number of points do not matter here, so
// ComputeResiduals also accepts marks that UsableMarkCount leaves out.
bool OnOrientedStation(const CylinderMark* mark) {
    Photograph* photo = mark ? mark->GetPhotograph() : nullptr;
    CameraStation* station = photo ? photo->GetCameraStation() : nullptr;
    return station && station->IsOriented();
}

}  // namespace

Cylinder::Cylinder() : Feature(0) {}

Cylinder::Cylinder(Project* project, ChangeAgent* agent) : Feature(agent, 0) {
    id = project ? project->NextCylinderNumber() : 0;
}

Cylinder::~Cylinder() {
    // Both flags go up before anything is torn down: destroying makes RemoveMark return at once
    // and suspendRecompute does the same for Recompute, so no fit and no removal from the
    // collection can start from here.
    destroying = 1;
    suspendRecompute = 1;
    // Detached without undo records: a record naming this cylinder would
    // outlive it. Marks that point here without being listed (a damaged
    // file) let go too.
    for (VObject* m : *CylinderMark::AllInstances())
        if (m && !VArchiver::freedByDiscard(m)) static_cast<CylinderMark*>(m)->ForgetCylinder(this);
    VArchiver::deleteHeld(marks);
    marks = nullptr;
    VArchiver::deleteHeld(ownName);
}

bool Cylinder::free() {
    delete this;
    return true;
}

// With own zero this is the name shared by the group. Otherwise a private copy is built on first
// use from the group's name, a C and the number: group "Pipe" with id 7 gives "PipeC7". The
// cylinder keeps the copy, so the pointer is good until SetObjectName drops it.
ObjectName* Cylinder::GetObjectName(int own) {
    if (!own) return objectName;
    if (!ownName) {
        const ObjectName& group = objectName ? *objectName : defaultObjectName;
        ownName = new ObjectName(group);
        VString name;
        name.prints("%sC%d", group.GetName().gs(), id);
        ownName->SetName(name);
    }
    return ownName;
}

void Cylinder::SetObjectName(ObjectName* name) {
    // The cached name was built from the previous group's name; dropping it makes GetObjectName
    // build a new one.
    delete ownName;
    ownName = nullptr;
    Feature::SetObjectName(name);
}

void Cylinder::SetMaterial(Material* m) {
    if (m && m->GetDiffuseType() != Material::FixedColor) m = nullptr;
    Feature::SetMaterial(m);
}

void Cylinder::GetAxis(Point3DDouble out[2]) const {
    out[0] = axisEnds[0];
    out[1] = axisEnds[1];
}

void Cylinder::SetAxis(const Point3DDouble ends[2]) {
    axisEnds[0] = ends[0];
    axisEnds[1] = ends[1];
}

void Cylinder::NotifyObservers() {
    registration.Notify(this);
}

// Lists the mark but does not set the mark's own pointer; CylinderMark::SetCylinder does that
// before calling here. A mark already listed changes nothing and causes no refit. If the fit
// throws a CException, the mark stays listed, solved is 0 and the observers are not told.
void Cylinder::AddMark(CylinderMark* mark) {
    if (!mark) return;
    if (!marks) marks = new VOrdCollect;
    if (marks->findSame(mark)) return;
    marks->add(mark);
    try {
        Recompute();
        NotifyObservers();
    } catch (CException&) {
    }
}

void Cylinder::RemoveMark(CylinderMark* mark) {
    // The destructor detaches the marks itself, so a call arriving during it must not alter the
    // list or reach the collection.
    if (destroying || !marks) return;
    marks->removeSame(mark);
    if (marks->count() > 0) {
        try {
            Recompute();
            NotifyObservers();
        } catch (CException&) {
        }
        return;
    }
    // The last step: without a change agent the collection deletes us.
    if (FeatureCollection* collection = GetOwner()) collection->removeSame(this);
}

// An incomplete mark does not count as usable, so it starts no refit, but observers are told of
// the edit either way. Unlike in AddMark, an exception from the fit goes on to the caller.
void Cylinder::MarkChanged(CylinderMark* mark) {
    if (mark && mark->PointCount() == 4) Recompute();
    NotifyObservers();
}

int Cylinder::UsableMarkCount() const {
    int n = 0;
    if (marks)
        for (VObject* m : *marks)
            if (Usable(static_cast<CylinderMark*>(m))) ++n;
    return n;
}

// Works on a copy of the list, because removing from the list while walking it would disturb the
// walk. The marks keep their cylinder pointer, and neither a refit nor the last-mark rule of
// RemoveMark applies.
template <class Test>
void Cylinder::DropMarksWhere(Test drop) {
    if (!marks) return;
    std::vector<VObject*> listed(marks->begin(), marks->end());
    for (VObject* m : listed)
        if (drop(m)) marks->removeSame(m);
}

void Cylinder::ForgetMarksOfOthers() {
    DropMarksWhere([this](VObject* m) {
        // The class is tested before the cast, so null entries and objects of another class are
        // dropped without being read as marks.
        return !m || !m->isA(CylinderMarkCls) ||
               static_cast<CylinderMark*>(m)->GetCylinder() != this;
    });
}

void Cylinder::Recompute() {
    if (suspendRecompute) return;
    // While a damaged read is discarded, a mark of the list may be gone
    // already: only live ones are looked at.
    DropMarksWhere([](VObject* m) { return m && !CylinderMark::AllInstances()->findSame(m); });
    // One mark cannot start a fit. The axis and radius keep their last values here, so solved is
    // what tells whether they hold.
    if (UsableMarkCount() < 2) {
        solved = 0;
        return;
    }
    Fit();
}

// Failure has two forms: an exception clears solved and is passed on, while a Solve that returns 0
// clears solved and reports the failure text. Under a FitReportBatch such reports are gathered
// into one.
void Cylinder::Fit() {
    int ok = 0;
    try {
        WorkReporter::Busy busy;
        FitCylinder fit(this);
        ok = fit.Solve();
    } catch (...) {
        solved = 0;
        throw;
    }
    solved = ok ? 1 : 0;
    if (!ok) WorkReporter::Failure(kFitFailedText);
}

void Cylinder::ResumeRecompute() {
    suspendRecompute = 0;
    Recompute();
}

void Cylinder::UpdateAll(VOrdCollect* features, int resume) {
    if (!features) return;
    // Must outlive the loop below, so that the failures of the whole run are shown once.
    FitReportBatch batch;
    // The cylinders are picked out first, so the refits do not run inside a walk over the
    // features.
    std::vector<Cylinder*> cylinders;
    for (VObject* f : *features)
        if (f && f->isA(CylinderCls)) cylinders.push_back(static_cast<Cylinder*>(f));
    for (Cylinder* c : cylinders) {
        if (resume)
            c->ResumeRecompute();
        else
            c->SuspendRecompute();
    }
}

// Compares the distance between each ray and the axis line with the radius. With the axis from
// (0,0,0) to (0,0,10), radius 2 and a ray from (3,-5,0) along (0,1,0), the cross product is
// (-10,0,0), the distance 30 / 10 = 3 and the residual 1. Dividing by the length of the cross
// product makes the result independent of the length of the ray's direction. The stored axis is
// used whatever solved says; with fewer than two marks on oriented stations all outputs are zero.
void Cylinder::ComputeResiduals(int& worstIndex, double& maxResidual, double& rms, int& markCount) {
    worstIndex = 0;
    maxResidual = 0.0;
    rms = 0.0;
    markCount = 0;
    if (!marks || marks->count() < 2) return;
    std::vector<CylinderMark*> usable;
    for (VObject* m : *marks)
        if (OnOrientedStation(static_cast<CylinderMark*>(m)))
            usable.push_back(static_cast<CylinderMark*>(m));
    if (usable.size() < 2) return;
    markCount = static_cast<int>(usable.size());
    const Point3DDouble P = axisEnds[0];
    const Point3DDouble D = axisEnds[1] - axisEnds[0];
    int n = 0;
    double sum = 0.0;
    for (CylinderMark* mark : usable) {
        if (mark->PointCount() != 4) continue;
        for (int slot = 0; slot < 4; ++slot) {
            Point3DDouble origin, direction;
            if (!mark->GetRay(slot, origin, direction)) continue;
            const Point3DDouble g = D.cross(direction);
            const double gl = g.norm();
            // A ray parallel to the axis, or an axis of no length, has no usable common normal,
            // and the division would blow up. Skipped rays take no number in worstIndex.
            if (gl <= kTiny) continue;
            const double d = std::fabs(g.dot(P - origin)) / gl;
            const double res = std::fabs(d - radius);
            if (res > maxResidual) {
                maxResidual = res;
                worstIndex = n;
            }
            sum += res * res;
            ++n;
        }
    }
    if (n > 0) rms = std::sqrt(sum / n);
}

double Cylinder::MaxIntersectionAngle() {
    if (!marks || marks->count() < 2) return 0.0;
    Point3DDouble mid = axisEnds[0];
    mid += axisEnds[1];
    mid *= 0.5;
    std::vector<CameraStation*> stations;
    for (VObject* m : *marks) {
        Photograph* photo = m ? static_cast<CylinderMark*>(m)->GetPhotograph() : nullptr;
        CameraStation* s = photo ? photo->GetCameraStation() : nullptr;
        if (!s) continue;
        bool seen = false;
        // Photographs may share a station; it is kept once, so the test below counts distinct
        // stations.
        for (CameraStation* t : stations) seen = seen || t == s;
        if (!seen) stations.push_back(s);
    }
    if (stations.size() < 2) return 0.0;
    double best = 0.0;
    for (std::size_t i = 0; i < stations.size(); ++i)
        for (std::size_t j = i + 1; j < stations.size(); ++j) {
            Point3DDouble u = Values(stations[i]->GetPosition()) - mid;
            Point3DDouble w = Values(stations[j]->GetPosition()) - mid;
            if (!u.normalize() || !w.normalize()) continue;
            double c = u.dot(w);
            // Rounding can push the dot product of two unit vectors just past 1, where acos gives
            // no number.
            c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
            double a = std::fabs(std::acos(c) * 57.2957804);
            // The angle between the two lines is wanted, not between the directions: 150 degrees
            // becomes 30.
            if (a > 90.0) a = 180.0 - a;
            if (a > best) best = a;
        }
    return best;
}

// Rings are built around the axis in object space, then converted, scaled and flipped. Zero sides
// gives just the axis, and a negative count fails. The caller owns the two lists, which are handed
// over at the very end, so a failure leaves both null; axisOut may be written by then.
int Cylinder::GetOutline(int sides, OwningOrdCollect** starts, OwningOrdCollect** ends,
                         Point3DDouble axisOut[2], double ringRadius, BasicAffine* transform,
                         double scale, int flipZ, int useGivenRadius) {
    VANTREL_ASSERT(*starts == nullptr && *ends == nullptr);
    if (!useGivenRadius) ringRadius = radius;
    if (!solved) return 0;
    // Must run after the transform, since scale and flip apply to converted coordinates.
    auto finish = [&](Point3DDouble& p) {
        p *= scale;
        if (flipZ) p.z() = -p.z();
    };
    axisOut[0] = axisEnds[0];
    axisOut[1] = axisEnds[1];
    if (transform && (!transform->ConvertPoint(axisOut[0]) || !transform->ConvertPoint(axisOut[1])))
        return 0;
    finish(axisOut[0]);
    finish(axisOut[1]);
    if (sides == 0) return 1;
    if (sides < 0) return 0;
    const Point3DDouble base = axisEnds[0];
    const Point3DDouble offset = axisEnds[1] - axisEnds[0];
    Point3DDouble a = offset;
    if (!a.normalize()) return 0;
    MatrixDouble R(3, 3);
    R.zero();
    // Close to the z axis, within about 1.8 degrees, the rotation axis built below from x and y
    // nearly vanishes. The cylinder is treated as upright instead, with a half turn about x when
    // it points down.
    if (std::fabs(a.z()) > 0.9995) {
        const double sign = a.z() > 0.0 ? 1.0 : -1.0;
        R(1, 1) = 1.0, R(2, 2) = sign, R(3, 3) = sign;
    } else {
        Point3DDouble u(-a.y(), a.x(), 0.0);
        u.normalize();
        // Rotation about u by the angle between z and the axis. The third row comes out as the
        // axis itself and the first two span the plane of the ring: for a = (0.6,0,0.8), u is
        // (0,1,0) and the rows are (0.8,0,-0.6), (0,1,0) and (0.6,0,0.8).
        const double c = a.z(), s = std::sqrt(1.0 - a.z() * a.z());
        R(1, 1) = (1 - c) * u.x() * u.x() + c;
        R(2, 2) = (1 - c) * u.y() * u.y() + c;
        R(3, 3) = c;
        R(1, 2) = R(2, 1) = (1 - c) * u.x() * u.y();
        R(1, 3) = -s * u.y();
        R(3, 1) = s * u.y();
        R(2, 3) = s * u.x();
        R(3, 2) = -s * u.x();
    }
    auto ring = [&](double t) {
        Point3DDouble c(ringRadius * std::cos(t), ringRadius * std::sin(t), 0.0);
        Point3DDouble r;
        r.multiply(c, R);
        return r;
    };
    double step = 2.0 * kPi / sides;
    // Fixes the sense of the ring relative to the axis: a positive triple product means the points
    // turn right-handed about offset, and the step is then reversed. With 4 sides the step goes
    // from 90 to -90 degrees.
    if (ring(0.0).cross(ring(step)).dot(offset) > 0.0) step = -step;
    // Held by smart pointers until both rings are complete, so the early return in the loop frees
    // them.
    auto s = std::make_unique<OwningOrdCollect>();
    auto e = std::make_unique<OwningOrdCollect>();
    for (int k = 0; k < sides; ++k) {
        auto S = std::make_unique<Point3DDouble>(ring(k * step));
        *S += base;
        // Copied before S is converted, so both points start in object space; entry k of one list
        // faces entry k of the other.
        auto E = std::make_unique<Point3DDouble>(*S);
        *E += offset;
        if (transform && (!transform->ConvertPoint(*S) || !transform->ConvertPoint(*E))) return 0;
        finish(*S);
        finish(*E);
        s->add(S.release());
        e->add(E.release());
    }
    *starts = s.release();
    *ends = e.release();
    return 1;
}

// Pass 0 reports and changes nothing, pass 1 repairs the list of marks, and pass 2 repairs the
// marks' pointers back to this cylinder. Leaving the project may delete the cylinder, so those
// branches return without reading a member again.
bool Cylinder::CheckIntegrity(Project* project, VOrdCollect* report, int pass) {
    auto leaveProject = [&] {
        FeatureCollection* features = project ? project->GetFeatures() : GetOwner();
        if (features) features->removeSame(this);
    };
    if (!ReportBadClassCode("Cylinder", classCode, kClassCode, pass, report)) {
        if (pass != 0) leaveProject();
        return false;
    }
    bool good = true;
    if (pass == 0 || pass == 1) {
        if (!marks || marks->count() == 0) {
            if (pass == 0) {
                AppendReportLine(report, 1030, id);
                good = false;
            } else {
                // Written before leaving the project, because id may be gone afterwards.
                AppendReportLine(report, 1062, id);
                leaveProject();
                return true;
            }
        } else {
            const int walked = CountByIteration(marks);
            const int reported = ReportedCount(marks);
            // A walk and the stored count that disagree mean a damaged list; repair rebuilds it.
            if (walked != reported) {
                if (pass == 0) {
                    AppendReportLine(report, 1031, id, walked, reported);
                    good = false;
                } else {
                    RebuildCollection(marks);
                    AppendReportLine(report, 1032, id, marks->count());
                }
            }
        }
    }
    if ((pass == 0 || pass == 2) && good && marks) {
        // Gathered first, since SetCylinder changes lists of marks. This cylinder already lists
        // the mark, so its AddMark returns early, while the former cylinder loses the mark and may
        // refit or go.
        std::vector<CylinderMark*> strays;
        for (VObject* m : *marks)
            if (m && static_cast<CylinderMark*>(m)->GetCylinder() != this)
                strays.push_back(static_cast<CylinderMark*>(m));
        for (CylinderMark* mark : strays) {
            if (pass == 0) {
                AppendReportLine(report, 1033);
                good = false;
            } else {
                mark->SetCylinder(this);
                AppendReportLine(report, 1034);
            }
        }
    }
    return good;
}

// The order of fields is the file format and must match getFrom. The version comes first because
// the reader chooses the fields by it.
void Cylinder::putTo(VArchiver& archive) {
    archive.putDouble(1.3);
    archive.putInt(static_cast<int>(classCode));
    Feature::putTo(archive);
    archive.putObject(marks);
    archive.putObject(&axisEnds[0]);
    archive.putObject(&axisEnds[1]);
    archive.putDouble(radius);
    archive.putInt(id);
    archive.putInt(solved);
}

// The fields grew by version: the Feature part came with 1.1, solved with 1.2 and the class code
// with 1.3. A damaged archive ends the read early, leaving the remaining members as they were.
void Cylinder::getFrom(VArchiver& archive) {
    const double version = CheckStoredVersion(archive, &CylinderCls, 1.0, 1.3);
    if (version >= 1.3) {
        int code = static_cast<int>(classCode);
        archive.getInt(code);
        classCode = static_cast<std::uint32_t>(code);
    }
    if (version >= 1.1) Feature::getFrom(archive);
    if (archive.isDamaged()) return;
    VOrdCollect* list = GetOwnedList(archive, CylinderMarkCls);
    if (archive.isDamaged()) return;
    delete marks;
    marks = list;
    if (!ReadInto(archive, axisEnds[0]) || !ReadInto(archive, axisEnds[1])) return;
    archive.getDouble(radius);
    archive.getInt(id);
    // A file older than 1.2 holds no such flag, so its cylinder counts as unsolved until a fit
    // succeeds.
    solved = 0;
    if (version >= 1.2) archive.getInt(solved);
}
