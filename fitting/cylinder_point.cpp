/*
 * Passes changes of an edge point's position on to its mark, which tells the cylinder to refit.
 * During a move these messages are held back and EndMove sends one at the end. The point and its
 * mark refer to each other, and CheckIntegrity tests that link from the point's side.
 */
#include "fitting/cylinder_point.h"

#include "fitting/cylinder_mark.h"
#include "model/archive_read.h"
#include "model/photograph.h"
#include "platform/views/v_archiver.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_string.h"
#include "model/report_line.h"
#include "services/check_version.h"
#include "services/collection_checks.h"

VANTREL_DEFINE_CLASS(CylinderPoint, PhotoPoint)

bool CylinderPoint::free() {
    delete this;
    return true;
}

void CylinderPoint::SetPosition(const Point2DRandom& p) {
    PhotoPoint::SetPosition(p);
    // The position is stored first, as the refit started here reads it. While moving is set, no
    // refit runs for the steps in between.
    if (cylinderMark && !moving) cylinderMark->PointsChanged();
}

void CylinderPoint::EndMove() {
    // Cleared before the mark is told, so the point no longer counts as moving during the refit.
    moving = 0;
    if (cylinderMark) cylinderMark->PointsChanged();
}

// A point is good when one of its mark's four slots holds it. Otherwise pass 0 reports it, and
// other passes take it off its photograph and set deleteMe; the result is 0 in both cases, since
// the point itself is not mended.
int CylinderPoint::CheckIntegrity(Project* /*project*/, VOrdCollect* report, int pass,
                                  int& deleteMe) {
    deleteMe = 0;
    if (!ReportBadClassCode("CylinderPoint", classCode, kClassCode, pass, report)) {
        deleteMe = 1;
        return 0;
    }
    auto fixedLine = [&](const char* text) {
        if (report) report->add(new VString(text));
    };
    auto leavePhotograph = [&] {
        if (photograph) photograph->RemovePhotoPoint(this);
        deleteMe = 1;
    };
    if (cylinderMark) {
        bool held = false;
        CylinderPoint* const* slots = cylinderMark->GetPoints();
        for (int i = 0; slots && i < 4; ++i) held = held || slots[i] == this;
        if (held) return 1;
        if (pass == 0) {
            fixedLine("e A CylinderPoint's CylinderMark does not refer back");
            return 0;
        }
        leavePhotograph();
        AppendReportLine(report, 1036);
        return 0;
    }
    if (pass == 0) {
        fixedLine("e CylinderPoint has no associated CylinderMark");
        return 0;
    }
    leavePhotograph();
    AppendReportLine(report, 1035);
    return 0;
}

void CylinderPoint::putTo(VArchiver& archive) {
    archive.putDouble(1.1);
    archive.putInt(static_cast<int>(classCode));
    archive.putObject(cylinderMark);
    PhotoPoint::putTo(archive);
}

// The class code exists from version 1.1 on. The mark is read before the base part, in the order
// putTo writes them.
void CylinderPoint::getFrom(VArchiver& archive) {
    const double version = CheckStoredVersion(archive, &CylinderPointCls, 1.0, 1.1);
    if (version >= 1.1) {
        int code = static_cast<int>(classCode);
        archive.getInt(code);
        classCode = static_cast<std::uint32_t>(code);
    }
    cylinderMark = ReadReference<CylinderMark>(archive, CylinderMarkCls);
    if (archive.isDamaged()) return;
    PhotoPoint::getFrom(archive);
}
