#include "features/marked_point.h"

#include "platform/views/v_archiver.h"

#include "features/object_point.h"
#include "model/archive_read.h"
#include "model/camera.h"
#include "model/feature_change.h"
#include "model/photograph.h"
#include "model/pointer_table.h"
#include "model/report_line.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"
#include "services/check_version.h"
#include "services/change_agent.h"

VANTREL_DEFINE_CLASS(MarkedPoint, PhotoPoint)
VANTREL_DEFINE_POOLED_STORAGE(MarkedPoint)

namespace {
LiveRegistry& allMarkedPoints() {
    static auto* list = new LiveRegistry(LiveRegistry::Liveness::kNotAnswered);
    return *list;
}

// Removes the mark from every mark list of the photograph without recording
// it: the project check deletes the mark itself.
void DetachSilently(Photograph* photo, MarkedPoint* mark) {
    photo->GetMarkedPoints()->RemoveSilently(mark);
    photo->GetEpipolarMarks()->RemoveSilently(mark);
    photo->GetSurfaceMarks()->RemoveSilently(mark);
}
}  // namespace

MarkedPoint::MarkedPoint() {
    allMarkedPoints().add(this, registryPlace);
}

MarkedPoint::MarkedPoint(const Point2DRandom& pixel, ChangeAgent* agent, Type markType)
    : PhotoPoint(pixel, agent), type(markType) {
    allMarkedPoints().add(this, registryPlace);
}

MarkedPoint::MarkedPoint(const MarkedPoint& other)
    : PhotoPoint(other),
      objectPoint(other.objectPoint),
      type(other.type),
      imageCoordinates(other.imageCoordinates
                           ? std::make_unique<Point2DRandom>(*other.imageCoordinates)
                           : nullptr),
      imageCoordinatesValid(other.imageCoordinatesValid),
      rayValid(other.rayValid),
      rayDirection(other.rayDirection ? std::make_unique<Point3DDouble>(*other.rayDirection)
                                      : nullptr) {
    // Joins the point's marks beside the original (a surface point's own
    // AddMark would take the original off its photograph).
    if (objectPoint) objectPoint->ObjectPoint::AddMark(this);
    allMarkedPoints().add(this, registryPlace);
}

MarkedPoint::~MarkedPoint() {
    // The point may leave its collection (and be deleted) now: not touched after.
    if (ObjectPoint* op = objectPoint; op && !VArchiver::discarding()) {
        objectPoint = nullptr;
        op->RemoveMark(this);
    }
    VArchiver::letGo(rayDirection);
    VArchiver::letGo(imageCoordinates);
    allMarkedPoints().removeSame(this, registryPlace);
}

LiveRegistry* MarkedPoint::AllInstances() {
    return &allMarkedPoints();
}

bool MarkedPoint::free() {
    delete this;
    return true;
}

void MarkedPoint::SetPhotograph(Photograph* photo) {
    // A mark that leaves its photograph is recorded before it goes: the
    // adjusted coordinates of a processed point cannot be had from the rays
    // again, so undo brings them back after the mark has returned.
    if (!photo && objectPoint && objectPoint->IsProcessed())
        objectPoint->RecordApproximationChange();
    PhotoPoint::SetPhotograph(photo);
    InvalidateRay(1);
}

void MarkedPoint::ApplyChange(ChangeRecord* record) {
    if (record->isA(FeatureChangeCls)) {
        auto* saved = static_cast<ObjectPoint*>(static_cast<FeatureChange*>(record)->GetPoint());
        if (saved) SetObjectPoint(saved);
        return;
    }
    PhotoPoint::ApplyChange(record);
}

void MarkedPoint::SetPosition(const Point2DRandom& p) {
    PhotoPoint::SetPosition(p);
    InvalidateRay(1);
    ClearCachedCoordinates();
}

void MarkedPoint::ReleaseChange(ChangeRecord*) {}

int MarkedPoint::CanMergeObjectPointChange(ChangeRecord*, ChangeRecord*) {
    return 0;
}

void MarkedPoint::RecordObjectPointChange() {
    if (!changeAgent) return;
    changeAgent->Record(new FeatureChange(0, objectPoint, this, &MarkedPoint::ApplyChange,
                                          &MarkedPoint::ReleaseChange,
                                          &MarkedPoint::CanMergeObjectPointChange));
}

void MarkedPoint::SetObjectPoint(ObjectPoint* op) {
    VANTREL_ASSERT(op);
    if (objectPoint && objectPoint != op) {
        // The adjusted coordinates of processed points cannot be had again
        // from their rays: recorded before the move, they come back after
        // it when it is undone.
        for (ObjectPoint* point : {objectPoint, op})
            if (point->IsProcessed()) point->RecordApproximationChange();
        RecordObjectPointChange();
        // Reset before the old point drops the mark: without an agent the
        // point leaves its collection, and is deleted, when this was its last.
        InvalidateRay(1);
        ObjectPoint* old = objectPoint;
        objectPoint = nullptr;
        old->RemoveMark(this);
    }
    objectPoint = op;
    op->AddMark(this);
    InvalidateRay(1);
    registration.Notify(this);
}

void MarkedPoint::SetPositionVariances(const Point2DRandom& p) {
    position.x().variance() = p.x().variance();
    position.y().variance() = p.y().variance();
}

bool MarkedPoint::GetImageCoordinates(Point2DRandom& out) {
    if (!photograph) return false;
    Point2DRandom q(position);
    if (!photograph->ImageToPhotoByFiducials(q)) return false;
    if (imageCoordinates)
        *imageCoordinates = q;
    else
        imageCoordinates = std::make_unique<Point2DRandom>(q);
    imageCoordinatesValid = 1;
    out = q;
    return true;
}

const Point3DDouble* MarkedPoint::GetRayDirection() {
    if (rayValid) return rayDirection.get();
    if (!photograph || !photograph->GetCamera() || !photograph->GetCameraStation()) return nullptr;
    Point2DRandom coordinates;
    if (!GetImageCoordinates(coordinates)) return nullptr;
    Point3DRandom origin, direction;
    photograph->ProjectPoint(coordinates, origin, direction);
    if (!rayDirection) rayDirection = std::make_unique<Point3DDouble>(0.0, 0.0, 0.0);
    rayDirection->x() = direction.x().Value();
    rayDirection->y() = direction.y().Value();
    rayDirection->z() = direction.z().Value();
    rayValid = 1;
    return rayDirection.get();
}

void MarkedPoint::InvalidateRay(int resetPoint) {
    rayValid = 0;
    if (!resetPoint || !objectPoint) return;
    objectPoint->ResetApproximation();
    // A control point keeps its coordinates through the reset, and so its
    // observers would hear nothing: the mark left or rejoined a photograph,
    // or its photograph changed use.
    if (objectPoint->IsControl()) objectPoint->MarksChanged();
}

void MarkedPoint::ClearCachedCoordinates() {
    imageCoordinatesValid = 0;
    rayValid = 0;
}

void MarkedPoint::GetRelativeImagePosition(Point2DDouble& out) const {
    int width = 0, height = 0;
    if (photograph) photograph->GetImageSize(width, height);
    if (!photograph || !photograph->GetCamera() || width <= 0 || height <= 0) {
        out.x() = -100.0;
        out.y() = -100.0;
    } else if (photograph->GetCamera()->HasFiducials()) {
        out.x() = 0.0;
        out.y() = 0.0;
    } else {
        out.x() = position.x().Value() / width;
        out.y() = position.y().Value() / height;
    }
}

bool MarkedPoint::GetFiducialImageCoordinates(Point2DRandom& out) {
    if (photograph && photograph->GetCamera() && photograph->GetCamera()->HasFiducials()) {
        Point2DRandom q(position);
        // The present coordinates, never a stale or zeroed cache.
        if (photograph->MapThroughFiducials(q) && GetImageCoordinates(out)) return true;
    }
    out = Point2DRandom();
    return false;
}

bool MarkedPoint::CheckIntegrity(Project* project, VOrdCollect* report, int repair, int* deleteMe) {
    return CheckIntegrity(project, report, repair, deleteMe, nullptr);
}

bool MarkedPoint::CheckIntegrity(Project*, VOrdCollect* report, int repair, int* deleteMe,
                                 const Listings* listed) {
    int scratch = 0;
    if (!deleteMe) deleteMe = &scratch;
    *deleteMe = 0;
    bool sound = true;
    if (!objectPoint) {
        if (!repair) {
            AppendReportLine(report, 830);
            return false;
        }
        if (photograph) DetachSilently(photograph, this);
        *deleteMe = 1;
        AppendReportLine(report, 831);
        return true;
    }
    if (listed ? !listed->byPoint->Contains(registryPlace) : !objectPoint->HasMark(this)) {
        if (!repair) {
            AppendReportLine(report, 832);
            sound = false;
        } else {
            objectPoint->ObjectPoint::AddMark(this);
            AppendReportLine(report, 833);
        }
    }
    if (photograph) {
        if (listed ? !listed->byPhotograph->Contains(registryPlace)
                   : !photograph->ListsMark(this)) {
            if (!repair) {
                AppendReportLine(report, 836);
                sound = false;
            } else {
                photograph->AddMarkedPoint(this);
                AppendReportLine(report, 837);
            }
        }
    } else {
        if (!repair) {
            AppendReportLine(report, 834);
            sound = false;
        } else {
            ObjectPoint* op = objectPoint;
            objectPoint = nullptr;
            op->RemoveMark(this);
            *deleteMe = 1;
            AppendReportLine(report, 835);
        }
    }
    return sound;
}

void MarkedPoint::putTo(VArchiver& archive) {
    archive << 1.3;
    PhotoPoint::putTo(archive);
    archive.putObject(objectPoint);
    archive << static_cast<int>(type);
}

void MarkedPoint::getFrom(VArchiver& archive) {
    double version = CheckStoredVersion(archive, &MarkedPointCls, 1.0, 1.3);
    if (version < 1.1) {
        if (!ReadInto(archive, position)) return;
    } else {
        PhotoPoint::getFrom(archive);
    }
    if (archive.isDamaged()) return;
    objectPoint = ReadReference<ObjectPoint>(archive, ObjectPointCls);
    if (version >= 1.3) {
        // Kept as stored, so that the file is written back as it was read.
        int stored = NormalMark;
        archive >> stored;
        type = static_cast<Type>(stored);
    }
    // Rebuilds the point's list as stored; nothing is taken off a
    // photograph that is still being read.
    if (objectPoint) objectPoint->ObjectPoint::AddMark(this);
    imageCoordinatesValid = 0;
    rayValid = 0;
}
