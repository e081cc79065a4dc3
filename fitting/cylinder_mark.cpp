/*
 * Ties up to four edge points on a photograph to the cylinder they measure and turns them into
 * rays in object space. Changes of a point travel from here to the cylinder's MarkChanged, and
 * changes of cylinder go through SetCylinder, which records them for undo, or Detach, which does
 * not. Cylinder and mark refer to each other, so the mark's pointer is set or cleared before the
 * cylinder's list is changed. Each mark also stands on a registry of live marks, which cylinders
 * use to tell whether a listed mark still exists.
 */
#include "fitting/cylinder_mark.h"

#include "fitting/cylinder.h"
#include "fitting/cylinder_point.h"
#include "model/archive_read.h"
#include "model/camera_station.h"
#include "model/cylinder_change.h"
#include "model/photograph.h"
#include "model/report_line.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "platform/views/v_archiver.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"
#include "services/check_version.h"
#include "services/change_agent.h"
#include "services/changable_collection.h"
#include "services/collection_checks.h"

VANTREL_DEFINE_CLASS(CylinderMark, VObject)

LiveRegistry* CylinderMark::AllInstances() {
    // Built before the first mark and never destroyed, so that marks
    // destroyed at program end still find it.
    static auto* all = new LiveRegistry;
    return all;
}

CylinderMark::CylinderMark() {
    AllInstances()->add(this, registryPlace);
}

CylinderMark::~CylinderMark() {
    // In a discard the cylinder may be freed already, and a refit would
    // reach photographs and cameras freed too.
    if (cylinder && !VArchiver::discarding()) {
        // The pointer is cleared before the call, and c is not used after it: losing its last mark
        // may delete the cylinder.
        Cylinder* c = cylinder;
        cylinder = nullptr;
        c->RemoveMark(this);
    }
    AllInstances()->removeSame(this, registryPlace);
    // The mark owns its points: nobody else would free them.
    for (CylinderPoint*& p : points) {
        VArchiver::deleteHeld(p);
        p = nullptr;
    }
}

bool CylinderMark::free() {
    delete this;
    return true;
}

// Reaches the points present now; SetPoint passes the agent to those set later.
void CylinderMark::SetChangeAgent(ChangeAgent* agent) {
    changeAgent = agent;
    for (CylinderPoint* p : points)
        if (p) p->SetChangeAgent(agent);
}

// The new pointer is in place before either cylinder is told. The record is made before the old
// cylinder loses the mark, because that may take it out of its collection. A first assignment has
// no old cylinder and leaves no record.
void CylinderMark::SetCylinder(Cylinder* c) {
    Cylinder* old = cylinder;
    cylinder = c;
    if (old) {
        if (changeAgent)
            changeAgent->Record(new CylinderChange(
                old, nullptr, nullptr, this, &CylinderMark::UndoCylinderChange,
                &CylinderMark::ReleaseCylinderChange, &CylinderMark::MergeCylinderChange));
        old->RemoveMark(this);
    }
    if (c) c->AddMark(this);
}

// Goes back through SetCylinder, so undoing a move between two cylinders itself records a change
// when an agent is set.
void CylinderMark::UndoCylinderChange(ChangeRecord* record) {
    if (!record || !record->isA(CylinderChangeCls)) return;
    VObject* saved = static_cast<CylinderChange*>(record)->GetCylinder();
    SetCylinder(saved && saved->isA(CylinderCls) ? static_cast<Cylinder*>(saved) : nullptr);
}

// The mark takes ownership of the point. Passing the point already in the slot must not delete it,
// and null empties the slot. The cylinder is told last, when the slot and the point's pointer back
// agree.
void CylinderMark::SetPoint(int where, CylinderPoint* point) {
    VANTREL_ASSERT(where >= 0 && where <= 3);
    if (points[where] != point) delete points[where];
    points[where] = point;
    if (point) {
        point->SetCylinderMark(this);
        if (changeAgent) point->SetChangeAgent(changeAgent);
    }
    if (cylinder) cylinder->MarkChanged(this);
}

int CylinderMark::PointCount() const {
    int n = 0;
    for (CylinderPoint* p : points)
        if (p) ++n;
    return n;
}

// On 0 the outputs are untouched. The direction is passed on as ProjectPoint gives it, so callers
// should not count on unit length.
int CylinderMark::GetRay(int slot, Point3DDouble& origin, Point3DDouble& direction) const {
    if (slot < 0 || slot > 3 || !points[slot] || !photograph) return 0;
    CameraStation* station = photograph->GetCameraStation();
    if (!station || !station->IsOriented() || !photograph->GetCamera()) return 0;
    Point2DRandom p = points[slot]->Position();
    // Converts p in place; the projection below needs the converted position.
    if (!photograph->ImageToPhotoByFiducials(p)) return 0;
    Point3DRandom o, v;
    photograph->ProjectPoint(p, o, v);
    origin = Point3DDouble(o.x().Value(), o.y().Value(), o.z().Value());
    direction = Point3DDouble(v.x().Value(), v.y().Value(), v.z().Value());
    return 1;
}

void CylinderMark::PointsChanged() {
    if (cylinder) cylinder->MarkChanged(this);
}

// Out of the photograph's list without deleting: the caller deletes the mark.
void CylinderMark::LeavePhotograph() {
    if (!photograph) return;
    photograph->GetCylinderMarks()->RemoveSilently(this);
}

// Returns 0 when a problem was found but not repaired. In repair, a mark that cannot be kept first
// leaves its cylinder and its photograph's list, and then deleteMe leaves the deletion to the
// caller.
int CylinderMark::CheckIntegrity(Project* project, VOrdCollect* report, int pass, int& deleteMe) {
    deleteMe = 0;
    if (!ReportBadClassCode("CylinderMark", classCode, kClassCode, pass, report)) {
        deleteMe = 1;
        return 0;
    }
    int result = 1;
    if (!cylinder) {
        if (pass == 0) {
            AppendReportLine(report, 1003);
            result = 0;
        } else {
            LeavePhotograph();
            deleteMe = 1;
            AppendReportLine(report, 1004);
            return 1;
        }
    } else {
        VOrdCollect* list = cylinder->GetMarks();
        if (!list || !list->findSame(this)) {
            if (pass == 0) {
                AppendReportLine(report, 1005);
                result = 0;
            } else {
                // The mark's own pointer is taken as right and the cylinder's list is completed
                // from it, which can also start a refit.
                cylinder->AddMark(this);
                AppendReportLine(report, 1006);
            }
        }
    }
    if (photograph) {
        ChangableCollection* marks = photograph->GetCylinderMarks();
        if (!marks || !marks->findSame(this)) {
            if (pass == 0) {
                AppendReportLine(report, 1009);
                result = 0;
            } else {
                photograph->AddCylinderMark(this);
                AppendReportLine(report, 1010);
            }
        }
    } else if (pass == 0) {
        AppendReportLine(report, 1007);
        result = 0;
    } else {
        // Without a photograph there is just the cylinder to leave.
        Detach();
        deleteMe = 1;
        AppendReportLine(report, 1008);
        return result;
    }
    // A mark still being marked has empty slots; only points that fail their
    // own check make it bad.
    bool bad = false;
    for (CylinderPoint* p : points) {
        if (!p) continue;
        int pointDelete = 0;
        // A point fails by its own result or by asking to be deleted; one such point costs the
        // whole mark when repairing.
        if (!p->CheckIntegrity(project, report, pass, pointDelete) || pointDelete) bad = true;
    }
    if (bad) {
        if (pass == 0) {
            AppendReportLine(report, 1011);
            result = 0;
        } else {
            Detach();
            LeavePhotograph();
            deleteMe = 1;
            AppendReportLine(report, 1012);
        }
    }
    return result;
}

// Clears the pointer first and works through a local copy, since RemoveMark may end in the
// deletion of the cylinder. No undo record is made, unlike SetCylinder with null.
void CylinderMark::Detach() {
    if (!cylinder) return;
    Cylinder* c = cylinder;
    cylinder = nullptr;
    c->RemoveMark(this);
}

// Four point entries are written in slot order, empty slots included, so getFrom can read a fixed
// number.
void CylinderMark::putTo(VArchiver& archive) {
    archive.putDouble(1.1);
    archive.putInt(static_cast<int>(classCode));
    archive.putObject(cylinder);
    archive.putObject(photograph);
    for (CylinderPoint* p : points) archive.putObject(p);
}

void CylinderMark::getFrom(VArchiver& archive) {
    const double version = CheckStoredVersion(archive, &CylinderMarkCls, 1.0, 1.1);
    if (version >= 1.1) {
        int code = static_cast<int>(classCode);
        archive.getInt(code);
        classCode = static_cast<std::uint32_t>(code);
    }
    cylinder = ReadReference<Cylinder>(archive, CylinderCls);
    photograph = ReadReference<Photograph>(archive, PhotographCls);
    for (CylinderPoint*& p : points) {
        // Checked before each slot, so reading stops at the first damage and later slots keep
        // their value.
        if (archive.isDamaged()) return;
        p = ReadOwned<CylinderPoint>(archive, CylinderPointCls);
    }
}
