/*
 * Ties a mark to its fiducial and its photograph, and tells the photograph when the position or
 * the fiducial changes. The constructor that takes a fiducial enters the mark in that fiducial's
 * list and the destructor takes it out, but SetFiducial leaves the lists alone. CheckIntegrity
 * tests both links in turn, first the fiducial, then the photograph, and either mends them or asks
 * the caller to delete the mark.
 */
#include "model/fiducial_point.h"

#include "platform/views/v_archiver.h"

#include "model/archive_read.h"
#include "model/fiducial.h"
#include "model/photograph.h"
#include "model/report_line.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"
#include "services/check_version.h"

VANTREL_DEFINE_CLASS(FiducialPoint, PhotoPoint)

namespace {
LiveRegistry& Members() {
    static LiveRegistry members;
    return members;
}
}  // namespace

FiducialPoint::FiducialPoint() {
    Members().add(this, registryPlace);
}

// The fiducial pointer stays null, so the copy is in no fiducial's list.
FiducialPoint::FiducialPoint(const FiducialPoint& other) : PhotoPoint(other) {
    Members().add(this, registryPlace);
}

FiducialPoint::FiducialPoint(const Point2DRandom& p, Fiducial* f, ChangeAgent* agent)
    : PhotoPoint(p, agent), fiducial(f) {
    if (fiducial) fiducial->AddMark(this);
    Members().add(this, registryPlace);
}

// The mark leaves the list only if its fiducial is still on the live registry, and not while the
// archiver is discarding objects.
FiducialPoint::~FiducialPoint() {
    // The fiducial may have gone first (its camera deleted before the
    // photograph's marks).
    if (fiducial && !VArchiver::discarding() && Fiducial::Registry().findSame(fiducial))
        fiducial->RemoveMark(this);
    LiveRegistry& members = Members();
    const bool removed = members.removeSame(this, registryPlace);
    VANTREL_ASSERT(removed);
}

void FiducialPoint::AllFiducialPoints(VOrdCollect& out) {
    Members().CopyTo(out);
}

const LiveRegistry& FiducialPoint::Registry() {
    return Members();
}

void FiducialPoint::SetPosition(const Point2DRandom& p) {
    // The base call comes first, so that the photograph already finds the new position when it is
    // told.
    PhotoPoint::SetPosition(p);
    NotifyPhotograph();
}

// A caller that wants both sides of the link to agree must also use AddMark and RemoveMark;
// otherwise CheckIntegrity reports the mark as unlisted.
void FiducialPoint::SetFiducial(Fiducial* f) {
    fiducial = f;
    NotifyPhotograph();
}

void FiducialPoint::NotifyPhotograph() {
    if (photograph) photograph->FiducialsChanged(1);
}

int FiducialPoint::Free() {
    delete this;
    return 1;
}

// Returns 0 only when a check with repair 0 finds something; a repair returns 1. deleteMe can
// become 1 only in repair.
int FiducialPoint::CheckIntegrity(Project*, VOrdCollect* messages, int repair, int& deleteMe) {
    int result = 1;
    deleteMe = 0;
    if (!fiducial) {
        if (repair) {
            // Out of the collection without recording: the caller deletes the
            // mark, and a recorded removal would delete it a second time.
            if (photograph) {
                // Kept in a local because the member is cleared before the photograph is notified.
                // The notice comes last, when the mark is already out of the collection.
                Photograph* photo = photograph;
                if (ChangableCollection* marks = photo->GetFiducialMarks())
                    marks->RemoveSilently(this);
                photograph = nullptr;
                photo->FiducialsChanged(1);
            }
            deleteMe = 1;
            AppendReportLine(messages, 812);
        } else {
            AppendReportLine(messages, 811);
            result = 0;
        }
    } else {
        VOrdCollect* list = fiducial->GetMarks();
        // A fiducial without a list counts as not listing the mark; AddMark creates the list when
        // needed.
        if (!list || !list->findSame(this)) {
            if (repair) {
                fiducial->AddMark(this);
                AppendReportLine(messages, 814);
            } else {
                AppendReportLine(messages, 813);
                result = 0;
            }
        }
    }
    // A mark about to be deleted needs no further repair. One with neither link gives two lines in
    // a check (811 and 815) but a single one in repair (812).
    if (deleteMe) return result;
    if (photograph) {
        ChangableCollection* marks = photograph->GetFiducialMarks();
        if (marks && marks->findSame(this)) return result;
        if (repair) {
            photograph->AttachFiducialMark(this, 0);
            AppendReportLine(messages, 817);
        } else {
            AppendReportLine(messages, 818);
            result = 0;
        }
        return result;
    }
    if (repair) {
        // Leaves the list at once, even if the step above has just added it, so the fiducial keeps
        // no pointer to a mark due for deletion.
        if (fiducial) fiducial->RemoveMark(this);
        deleteMe = 1;
        AppendReportLine(messages, 816);
    } else {
        AppendReportLine(messages, 815);
        result = 0;
    }
    return result;
}

void FiducialPoint::putTo(VArchiver& archive) {
    // The mark's own version stands before the photo point's record, which carries a version of
    // its own.
    archive.putDouble(1.1);
    PhotoPoint::putTo(archive);
    archive.putObject(fiducial);
}

void FiducialPoint::getFrom(VArchiver& archive) {
    double version = CheckStoredVersion(archive, &FiducialPointCls, 1.0, 1.1);
    PhotoPoint::getFrom(archive);
    // A record before 1.1 ends with the photo point's part, so the fiducial stays as it was, null
    // in a new mark.
    if (archive.isDamaged() || version < 1.1) return;
    // Only the pointer is read. The fiducial's list comes with the fiducial's own record, so
    // nothing is added to it here.
    fiducial = ReadReference<Fiducial>(archive, FiducialCls);
}
