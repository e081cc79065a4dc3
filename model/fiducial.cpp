/*
 * Keeps a fiducial's name and position, its list of marks and its place on the registry of live
 * fiducials. The link to a mark has two sides, the list here and the mark's own pointer, and
 * AddMark and RemoveMark change only the list. A new position travels through the marks to their
 * photographs. CheckIntegrity compares both sides of the link and, in repair, either claims a mark
 * or deletes the fiducial.
 */
#include "model/fiducial.h"

#include "platform/views/v_archiver.h"

#include "model/archive_read.h"
#include "model/camera.h"
#include "model/fiducial_point.h"
#include "model/photograph.h"
#include "model/report_line.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"
#include "services/check_version.h"
#include "services/collection_checks.h"

VANTREL_DEFINE_CLASS(Fiducial, VObject)

namespace {
LiveRegistry& Members() {
    // Built on first use, so a fiducial created during static initialization finds the registry
    // ready.
    static LiveRegistry members;
    return members;
}
}  // namespace

Fiducial::Fiducial() {
    Members().add(this, registryPlace);
}

Fiducial::Fiducial(const char* n, double x, double y) : position(x, y), name(n) {
    Members().add(this, registryPlace);
}

// The shared marks still point at the source; RelinkMarks turns them to this copy. The copy takes
// a registry place of its own.
Fiducial::Fiducial(const Fiducial& other)
    : VObject(other), key(other.key), position(other.position), name(other.name) {
    if (other.marks) marks = std::make_unique<VOrdCollect>(*other.marks);
    Members().add(this, registryPlace);
}

Fiducial::~Fiducial() {
    VArchiver::letGo(marks);
    marks.reset();
    LiveRegistry& members = Members();
    // Removed outside the assertion, so that the removal does not depend on what the macro expands
    // to.
    const bool removed = members.removeSame(this, registryPlace);
    VANTREL_ASSERT(removed);
}

void Fiducial::AllFiducials(VOrdCollect& out) {
    Members().CopyTo(out);
}

const LiveRegistry& Fiducial::Registry() {
    return Members();
}

void Fiducial::SetPosition(const Point2DDouble& p) {
    position = p;
    if (!marks) return;
    // Walks a copy, so that a change to the list during the notices cannot upset the loop.
    VOrdCollect snapshot(*marks);
    for (VObject* m : snapshot)
        if (m) static_cast<FiducialPoint*>(m)->NotifyPhotograph();
}

void Fiducial::CopyValuesFrom(const Fiducial& other) {
    name = other.name;
    // An unchanged position is not stored again, which spares the photographs a needless loss of
    // their transforms.
    if (position.x() != other.position.x() || position.y() != other.position.y())
        SetPosition(other.position);
}

void Fiducial::AddMark(FiducialPoint* mark) {
    if (!marks) marks = std::make_unique<VOrdCollect>();
    if (!marks->findSame(mark)) marks->add(mark);
}

int Fiducial::RemoveMark(FiducialPoint* mark) {
    if (!marks) return 0;
    return marks->removeSame(mark) ? 1 : 0;
}

void Fiducial::ClearMarks() {
    marks.reset();
}

void Fiducial::RelinkMarks() {
    if (!marks) return;
    VOrdCollect snapshot(*marks);
    for (VObject* m : snapshot)
        if (m) static_cast<FiducialPoint*>(m)->SetFiducial(this);
}

void Fiducial::RemoveFromAllCameras() {
    VOrdCollect cameras;
    Camera::Registry().CopyTo(cameras);
    for (VObject* c : cameras) static_cast<Camera*>(c)->RemoveFiducial(this);
}

int Fiducial::Free() {
    delete this;
    return 1;
}

// Drops the deletion flag, so it suits modes 0 and 1, in which the fiducial never deletes itself.
int Fiducial::CheckIntegrity(Project* project, VOrdCollect* messages, int mode) {
    int deleted = 0;
    return CheckIntegrity(project, messages, mode, deleted);
}

// Returns 0 only in mode 0, when something was found; the repair modes return 1. Mode 1 mends the
// list's count, mode 2 the links, and mode 0 looks at both.
int Fiducial::CheckIntegrity(Project*, VOrdCollect* messages, int mode, int& deleted) {
    deleted = 0;
    int result = 1;
    if (!marks) return 1;
    if (mode == 0 || mode == 1) {
        // Counts the entries by walking the list and compares that with the count the list
        // reports; a difference means the collection itself is inconsistent.
        int walked = CountByIteration(marks.get());
        int reported = ReportedCount(marks.get());
        if (walked != reported) {
            if (mode == 0) {
                AppendReportLine(messages, 823, name.gs(), walked, reported);
                result = 0;
            } else {
                RebuildCollection(marks.get());
                AppendReportLine(messages, 824, name.gs(), marks->count());
            }
        }
    }
    if (mode == 0 || mode == 2) {
        VOrdCollect snapshot(*marks);
        for (VObject* m : snapshot) {
            if (!m) continue;
            auto* mark = static_cast<FiducialPoint*>(m);
            Fiducial* f = mark->GetFiducial();
            if (f == this) continue;
            // The mark names another fiducial that also lists it, so this one is the intruder. If
            // that fiducial is null or does not list the mark, the mark is claimed for this one
            // below.
            if (f && f->marks && f->marks->findSame(mark)) {
                if (mode == 0) {
                    AppendReportLine(messages, 1013, name.gs());
                    result = 0;
                    continue;
                }
                AppendReportLine(messages, 1014, name.gs());
                // Cameras must drop the pointer before the object goes. The report above needs the
                // name, so it comes earlier still, and nothing may touch a member after the
                // delete.
                RemoveFromAllCameras();
                deleted = 1;
                delete this;
                return 1;
            }
            if (mode == 0) {
                AppendReportLine(messages, 825, name.gs());
                result = 0;
            } else {
                Photograph* photo = mark->GetPhotograph();
                // The photograph is set aside while the fiducial changes, so that SetFiducial
                // finds none to notify, and is then put back.
                mark->SetPhotograph(nullptr);
                mark->SetFiducial(this);
                mark->SetPhotograph(photo);
                AppendReportLine(messages, 826, name.gs());
            }
        }
    }
    return result;
}

void Fiducial::putTo(VArchiver& archive) {
    archive.putDouble(1.0);
    archive.putObject(&name);
    archive.putObject(&position);
    archive.putObject(marks.get());
}

void Fiducial::getFrom(VArchiver& archive) {
    CheckStoredVersion(archive, &FiducialCls, 1.0, 1.0);
    if (!ReadInto(archive, name) || !ReadInto(archive, position)) return;
    auto* list = ReadOwned<VOrdCollect>(archive, VOrdCollectCls);
    if (!list) return;
    // Owned from here on, so the early return below does not leak the list.
    marks.reset(list);
    for (VObject* m : *list) {
        // Other methods cast the entries to FiducialPoint without a check, so the class is tested
        // here. Null entries may stay, as those loops skip them.
        if (m && !m->isA(FiducialPointCls)) {
            // Nothing but marks may stand in the list.
            marks->removeAll();
            archive.markDamaged();
            return;
        }
    }
    // The key is not in the record, so it gets the value of a new fiducial.
    key = 0;
}
