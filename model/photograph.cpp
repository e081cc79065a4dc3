/*
 * Models one photograph: its image file, camera, station and marks, and the geometry that leads
 * from a pixel to a ray in space. Marks live in change-recording collections whose undo comes back
 * through CollectionUndone. Camera, station and marks refer back to the photograph, so the
 * setters, the destructor and the consistency check keep both ends in step. The fiducial transform
 * is made when first asked for and kept until FiducialsChanged drops it together with what the
 * marks have cached. ImageToPhotoByFiducials turns a pixel into photo coordinates; ProjectPoint
 * makes a ray of those and needs both a camera and a station.
 */
#include "model/photograph.h"

#include "platform/views/v_archiver.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "fitting/cylinder_mark.h"
#include "model/archive_read.h"
#include "model/assignment_change.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "model/fiducial_point.h"
#include "model/fiducial.h"
#include "imaging/image.h"
#include "model/report_line.h"
#include "platform/mfc/c_exception.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/resources.h"
#include "services/assertion.h"
#include "services/check_version.h"
#include "services/change_agent.h"
#include "services/collection_checks.h"
#include "services/messages.h"
#include "services/user_terminated_exception.h"

#include <cmath>
#include <vector>

VANTREL_DEFINE_CLASS(Photograph, VObject)

namespace {

LiveRegistry& Members() {
    static LiveRegistry members;
    return members;
}

// The size of the image file, reading its header when needed; false for a
// file that is missing or no image, so that the photograph keeps the size
// it stored. The user quitting the read goes on to the caller.
bool ImageSize(Image& image, int& width, int& height) {
    try {
        image.GetSize(width, height);
    } catch (const UserTerminatedException&) {
        // Handlers are tried in order, and this one stands first so that quitting is not taken for
        // an unreadable file.
        throw;
    } catch (const CException&) {
        return false;
    }
    // A header that reads without error but gives a zero size counts as unreadable; the size is a
    // divisor in later calculations.
    return width > 0 && height > 0;
}

MarkedPoint* AsMark(VObject* o) {
    return static_cast<MarkedPoint*>(o);
}

// The members of a collection, so that callbacks may change it meanwhile.
std::vector<VObject*> MembersOf(const VOrdCollect* c) {
    // Nulls are left out, so callers need not test the members.
    std::vector<VObject*> out;
    if (!c) return out;
    for (VObject* m : *c)
        if (m) out.push_back(m);
    return out;
}

void DeleteMembers(VOrdCollect* c) {
    if (!c) return;
    // The collection is emptied before its members are deleted, so that no destructor meets a list
    // that still names its object. The copy is needed because nothing else lists them afterwards.
    std::vector<VObject*> members = MembersOf(c);
    c->removeAll();
    for (VObject* m : members) VArchiver::deleteHeld(m);
}

}  // namespace

// Each collection reports its undone changes to CollectionUndone. The photograph enters the
// registry last, and the destructor asserts that it can take it out again. The constructor with a
// path delegates here and so gets both.
Photograph::Photograph() : fiducialMarks(std::make_unique<ChangableCollection>()) {
    cylinderMarks.SetClient(this, &Photograph::CollectionUndone);
    surfaceMarks.SetClient(this, &Photograph::CollectionUndone);
    epipolarMarks.SetClient(this, &Photograph::CollectionUndone);
    markedPoints.SetClient(this, &Photograph::CollectionUndone);
    fiducialMarks->SetClient(this, &Photograph::CollectionUndone);
    Members().add(this, registryPlace);
}

Photograph::Photograph(const char* path) : Photograph() {
    SetFileName(path);
}

Photograph::~Photograph() {
    // A detaching edit is not recorded, since undo could only hand back a
    // deleted photograph.
    const bool discarding = VArchiver::discarding();
    // The registry is asked before the station is touched, as the station may have been destroyed
    // already. The back pointer is compared too: a station that now belongs to another photograph
    // must keep that link. While the archiver is discarding, neither station nor camera is
    // touched.
    if (cameraStation && !discarding && CameraStation::Registry().findSame(cameraStation) &&
        cameraStation->GetPhotograph() == this) {
        ChangeAgent* agent = cameraStation->GetChangeAgent();
        cameraStation->SetChangeAgent(nullptr);
        cameraStation->SetPhotograph(nullptr);
        cameraStation->SetChangeAgent(agent);
    }
    if (camera && !discarding && Camera::Registry().findSame(camera))
        camera->RemovePhotograph(this);
    DeleteImage();
    VArchiver::letGo(fileName);
    fileName.reset();
    {
        // The points that keep other marks are told once every mark of this
        // photograph is gone.
        ObjectPoint::MarkNoticeHold hold;
        DeleteMembers(&markedPoints);
        DeleteMembers(&epipolarMarks);
        DeleteMembers(&surfaceMarks);
    }
    DeleteMembers(&cylinderMarks);
    VArchiver::letGo(fiducialMarks);
    DeleteMembers(fiducialMarks.get());
    fiducialMarks.reset();
    LiveRegistry& members = Members();
    const bool removed = members.removeSame(this, registryPlace);
    VANTREL_ASSERT(removed);
}

int Photograph::Free() {
    delete this;
    return 1;
}

// Two photographs of one image file are equal. Where one certain photograph is meant, the code
// therefore searches by identity, with findSame or indexOfSame.
bool Photograph::isEqual(const VObject* other) const {
    if (!other || !other->isA(PhotographCls)) return false;
    return !(GetFileName() != static_cast<const Photograph*>(other)->GetFileName());
}

void Photograph::AllPhotographs(VOrdCollect& out) {
    Members().CopyTo(out);
}

const LiveRegistry& Photograph::Registry() {
    return Members();
}

// Image file and size.

const VString& Photograph::GetFileName() const {
    static const VString none;
    return fileName ? *fileName : none;
}

void Photograph::SetFileName(const char* path) {
    // The open image belongs to the former file and is dropped below. The stored width and height
    // stay until the header of the new file has been read.
    fileName = std::make_unique<VString>(path ? path : "");
    DeleteImage();
}

void Photograph::DeleteImage() {
    delete image;
    image = nullptr;
}

void Photograph::OpenImage() {
    // Nothing is read yet: the header on the first size query.
    if (!image && fileName && !fileName->empty()) image = new Image(*fileName, 0);
}

// Opens the image on demand and brings the stored size up to date. An unreadable file still gives
// an image object and leaves the stored size alone; null comes back only when there is neither an
// image nor a file name.
Image* Photograph::GetImage() {
    OpenImage();
    if (!image) return nullptr;
    // A PhotoCD file holds several resolutions: the stored size chooses one.
    // Without a stored size the file's own default is taken.
    if (image->IsPhotoCD() && imageW && imageH) image->SetPhotoCDResolution(imageW, imageH);
    int w = 0, h = 0;
    if (ImageSize(*image, w, h)) {
        // The fiducial transform and the marks' cached coordinates were made for other pixels, so
        // they are dropped, and the offset starts again at zero.
        if (w != imageW || h != imageH) {
            FiducialsChanged(1);
            offset2D = Point2DDouble(0.0, 0.0);
        }
        imageW = w;
        imageH = h;
    }
    return image;
}

void Photograph::SetImage(Image* newImage) {
    // Without this test the same image would be deleted and then kept. Any other image passes into
    // the photograph's ownership.
    if (newImage == image) return;
    DeleteImage();
    image = newImage;
    int w = 0, h = 0;
    if (image && ImageSize(*image, w, h)) {
        imageW = w;
        imageH = h;
    }
}

bool Photograph::IsPhotoCD() {
    OpenImage();
    return image && image->IsPhotoCD() != 0;
}

// Camera.

int Photograph::HasFiducials() const {
    return camera && camera->HasFiducials() ? 1 : 0;
}

// Answers 1 when the camera was taken and 0 when the change was refused. The moves of the fiducial
// marks are first collected and only then carried out, so a refusal leaves the links as they were.
// With byKey a mark goes to the fiducial of the same key, otherwise to the one at the same place
// in the list.
int Photograph::SetCamera(Camera* newCamera, int byKey) {
    struct Move {
        FiducialPoint* mark;
        Fiducial* from;
        Fiducial* to;
    };
    std::vector<Move> moves;
    // When there are no marks, or one of the two cameras is missing, nothing has to be paired and
    // the marks keep their fiducials.
    if (camera && newCamera && newCamera != camera && fiducialMarks && fiducialMarks->count() > 0) {
        VOrdCollect* oldList = camera->GetFiducials();
        VOrdCollect* newList = newCamera->GetFiducials();
        for (VObject* m : MembersOf(fiducialMarks.get())) {
            auto* mark = static_cast<FiducialPoint*>(m);
            Fiducial* from = mark->GetFiducial();
            int oldIndex = oldList && from ? oldList->indexOfSame(from) : -1;
            if (oldIndex < 0) {
                // Not one of the old camera's: the mark keeps its fiducial.
                ShowStringMessage(866);
                continue;
            }
            Fiducial* to = nullptr;
            if (newList) {
                if (byKey) {
                    // A mark whose fiducial has key 7 at the third place goes to the new fiducial
                    // with key 7, wherever that stands in its list. A key of 0 or less matches
                    // nothing and so leads to the refusal below.
                    const int key = from->GetKey();
                    for (VObject* f : *newList)
                        if (!to && f && key > 0 && static_cast<Fiducial*>(f)->GetKey() == key)
                            to = static_cast<Fiducial*>(f);
                } else {
                    to = static_cast<Fiducial*>(newList->idAt(oldIndex));
                }
            }
            // The new camera lacks a fiducial that this mark needs: refuse
            // the change and keep every link.
            if (!to) return 0;
            moves.push_back({mark, from, to});
        }
    }
    if (camera != newCamera) {
        if (camera) camera->RemovePhotograph(this);
        if (newCamera) newCamera->AddPhotograph(this);
    }
    for (const Move& move : moves) {
        move.from->RemoveMark(move.mark);
        move.to->AddMark(move.mark);
        move.mark->SetFiducial(move.to);
    }
    camera = newCamera;
    return 1;
}

// Only fiducial marks restrict the choice. With marks present, a change from type 0 to 0 or from 1
// to 1 is allowed, and so is any change to 3, 4, 5 or 7; from 0 to 1 is not.
int Photograph::CanUseCamera(Camera* newCamera, Camera* oldCamera) const {
    if (!newCamera || !oldCamera || FiducialMarkCount() == 0) return 1;
    const int n = newCamera->GetCameraType(), o = oldCamera->GetCameraType();
    if ((n == 0 && o == 0) || (n == 1 && o == 1)) return 1;
    return n == 3 || n == 4 || n == 5 || n == 7 ? 1 : 0;
}

// Camera station.

void Photograph::SetCameraStation(CameraStation* station, int notifyMarks) {
    // Recorded before the assignment, since the record takes the station from the member.
    RecordStationAssignment();
    cameraStation = station;
    registration.Notify(this);
    if (notifyMarks) InvalidateMarkRays();
}

// Nothing is recorded here, because undo could only bring back a pointer to a station that is
// gone. A call for a station other than the current one changes nothing.
void Photograph::StationDestroyed(CameraStation* station, int notifyMarks) {
    if (cameraStation != station) return;
    cameraStation = nullptr;
    registration.Notify(this);
    if (notifyMarks) InvalidateMarkRays();
}

// The cheap tests come first; the last one may have to compute the fiducial transform.
bool Photograph::IsUsable() {
    return camera && cameraStation && use != 0 && FiducialTestPasses() == 1;
}

void Photograph::SetUse(Use value) {
    const int old = use;
    use = value;
    // Only a change between zero and nonzero matters to the rays: 1 to 2 leaves them alone, 1 to 0
    // or back invalidates them.
    if ((old == 0) != (value == 0)) InvalidateMarkRays();
}

// Marks.

void Photograph::Adopt(ChangableCollection& collection, MarkedPoint* mark) {
    // The mark gets its agent and its photograph before it is added, so that whoever is told of
    // the addition finds a complete mark.
    mark->SetChangeAgent(changeAgent);
    mark->SetPhotograph(this);
    collection.add(mark);
}

void Photograph::AddMarkedPoint(MarkedPoint* mark) {
    Adopt(markedPoints, mark);
}

void Photograph::AddEpipolarMark(MarkedPoint* mark) {
    Adopt(epipolarMarks, mark);
}

void Photograph::AddSurfaceMark(MarkedPoint* mark) {
    Adopt(surfaceMarks, mark);
}

void Photograph::AddCylinderMark(CylinderMark* mark) {
    // A mark already listed is not added again; undoing one of two entries would detach a mark
    // that is still in the collection.
    if (!mark || cylinderMarks.findSame(mark)) return;
    mark->SetChangeAgent(changeAgent);
    mark->SetPhotograph(this);
    cylinderMarks.add(mark);
}

CylinderMark* Photograph::FindCylinderMark(Cylinder* cylinder) const {
    if (!cylinder) return nullptr;
    for (VObject* m : cylinderMarks)
        if (m && static_cast<CylinderMark*>(m)->GetCylinder() == cylinder)
            return static_cast<CylinderMark*>(m);
    return nullptr;
}

int Photograph::RemoveCylinderMark(Cylinder* cylinder) {
    CylinderMark* mark = FindCylinderMark(cylinder);
    if (!mark) return 0;
    // Detached before the removal: without an agent the removal deletes it.
    mark->SetPhotograph(nullptr);
    // The mark is told while it still exists, with its photograph already gone.
    mark->PointsChanged();
    cylinderMarks.removeSame(mark);
    return 1;
}

void Photograph::ReplaceCylinder(Cylinder* oldCylinder, Cylinder* newCylinder) {
    if (CylinderMark* mark = FindCylinderMark(oldCylinder)) mark->SetCylinder(newCylinder);
}

void Photograph::EnsureFiducialMarks() {
    if (fiducialMarks) return;
    fiducialMarks = std::make_unique<ChangableCollection>(changeAgent);
    fiducialMarks->SetClient(this, &Photograph::CollectionUndone);
}

FiducialPoint* Photograph::AddFiducialMark(const Point2DDouble& position, Fiducial* fiducial) {
    Point2DRandom p{RandomVariable(position.x()), RandomVariable(position.y())};
    // The position arrives without an uncertainty; the marking precision becomes the standard
    // deviation of both coordinates.
    p.x().setStdDev(markingPrecision);
    p.y().setStdDev(markingPrecision);
    auto* mark = new FiducialPoint(p, fiducial, changeAgent);
    EnsureFiducialMarks();
    fiducialMarks->add(mark);
    mark->SetPhotograph(this);
    FiducialsChanged(1);
    return mark;
}

// Takes over a mark that exists already. The transform is dropped in any case; notify decides only
// whether the rays of the marks are invalidated as well.
void Photograph::AttachFiducialMark(FiducialPoint* mark, int notify) {
    EnsureFiducialMarks();
    mark->SetChangeAgent(changeAgent);
    mark->SetPhotograph(this);
    fiducialMarks->add(mark);
    FiducialsChanged(notify);
}

void Photograph::RemovePhotoPoint(PhotoPoint* point) {
    if (!point) return;
    if (point->isA(MarkedPointCls)) {
        // A mark that is in none of the three collections is left alone. The null photograph set
        // below is also what tells CollectionUndone, after an undo, that the mark had been
        // removed.
        for (ChangableCollection* c : {&markedPoints, &epipolarMarks, &surfaceMarks}) {
            if (!c->findSame(point)) continue;
            // Detached before the removal: without an agent it deletes it.
            point->SetPhotograph(nullptr);
            c->removeSame(point);
            return;
        }
    } else if (point->isA(FiducialPointCls)) {
        if (!fiducialMarks) return;
        fiducialMarks->removeSame(point);
        FiducialsChanged(1);
    }
}

int Photograph::FiducialMarkCount() const {
    return fiducialMarks ? fiducialMarks->count() : 0;
}

int Photograph::IsFiducialMarked(const Fiducial* fiducial) const {
    if (!fiducialMarks) return 0;
    for (VObject* m : *fiducialMarks)
        if (m && static_cast<FiducialPoint*>(m)->GetFiducial() == fiducial) return 1;
    return 0;
}

// The caller deletes the list but not the marks in it. Fiducial and cylinder marks are not
// included.
VOrdCollect* Photograph::AllMarks() {
    auto* all =
        new VOrdCollect(markedPoints.count() + epipolarMarks.count() + surfaceMarks.count() + 1);
    for (const ChangableCollection* c : {&markedPoints, &epipolarMarks, &surfaceMarks})
        for (VObject* m : *c) all->add(m);
    return all;
}

bool Photograph::ListsMark(const VObject* mark) const {
    for (const ChangableCollection* c : {&markedPoints, &epipolarMarks, &surfaceMarks})
        if (c->findSame(mark)) return true;
    return false;
}

void Photograph::ReplaceObjectPoint(ObjectPoint* oldPoint, ObjectPoint* newPoint) {
    // A photograph holds at most one mark of a point; a damaged project may
    // hold more, and each of them is moved.
    for (ChangableCollection* c : {&markedPoints, &epipolarMarks, &surfaceMarks})
        for (VObject* m : MembersOf(c))
            if (AsMark(m)->RefersTo(oldPoint)) AsMark(m)->SetObjectPoint(newPoint);
}

MarkedPoint* Photograph::NearestMarkedPoint(const Point2DDouble& position, double& distance) {
    MarkedPoint* best = nullptr;
    // Stays at 1e50, with a null answer, when there are no marks. The comparison below is strict,
    // so the first of equally near marks wins; offsets of 3 and 4 pixels give a distance of 5.
    distance = 1e50;
    for (VObject* m : markedPoints) {
        if (!m) continue;
        const Point2DRandom& p = AsMark(m)->Position();
        const double dx = p.x().getValue() - position.x(), dy = p.y().getValue() - position.y();
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < distance) {
            distance = d;
            best = AsMark(m);
        }
    }
    return best;
}

// Gives the share of the image, in whole percent, covered by the rectangle around the passing
// marks. Marks at (100, 100) and (599, 499) in an image of 1000 by 800 span 500 by 400 pixels,
// hence 25. An empty filter gives 0; a null filter passes each mark that has an object point.
int Photograph::MarkedPointRange(VOrdCollect* filter) {
    if (markedPoints.count() == 0 || (filter && filter->count() == 0) || imageW == 0 || imageH == 0)
        return 0;
    int highX = -1, highY = -1, lowX = imageW, lowY = imageH;
    int passed = 0;
    for (VObject* m : markedPoints) {
        if (!m || !MarkPassesFilter(AsMark(m), filter)) continue;
        const Point2DRandom& p = AsMark(m)->Position();
        const int x = static_cast<int>(p.x().getValue());
        const int y = static_cast<int>(p.y().getValue());
        highX = std::max(highX, x);
        highY = std::max(highY, y);
        lowX = std::min(lowX, x);
        lowY = std::min(lowY, y);
        ++passed;
    }
    if (passed == 0 || highX < lowX || highY < lowY) return 0;
    // Adding one counts the pixels on both borders, so that a single mark covers one pixel and not
    // none.
    const float area = float(highX - lowX + 1) * float(highY - lowY + 1);
    const float image = float(imageH) * float(imageW);
    return static_cast<int>(area / image * 100.0f);
}

// Readiness is decided in steps, each able to override the one before. Six referenced points
// suffice, and so do enough control points; flags set without enough control points take readiness
// back; finally, a camera with fiducials needs at least two of their marks.
void Photograph::CountMarkedPoints(int& referenced, int& control, int& fiducialMarkCount,
                                   int& ready) {
    referenced = 0;
    control = 0;
    for (VObject* m : markedPoints) {
        ObjectPoint* op = m ? AsMark(m)->GetObjectPoint() : nullptr;
        if (!op) continue;
        if (op->IsReferenced()) ++referenced;
        if (op->IsControl()) ++control;
    }
    ready = referenced >= 6 ? 1 : 0;
    // Four control points, and one more for each of the three flags that is set: with two flags 6
    // are needed.
    int needed = 4;
    for (int bit : {kSolveFocal, kSolvePrincipalPoint, kSolveAspect})
        if (inverseFlags & bit) ++needed;
    if (control >= needed) {
        ready = 1;
    } else if (inverseFlags) {
        ready = 0;
    }
    // Here -1 says that fiducials do not apply, unlike 0, which says that none is marked.
    fiducialMarkCount = -1;
    if (camera && camera->HasFiducials() && fiducialMarks) {
        fiducialMarkCount = fiducialMarks->count();
        if (fiducialMarkCount < 2) ready = 0;
    }
}

int Photograph::SharedPointCount(Photograph* other) {
    if (!other) return 0;
    int shared = 0;
    for (VObject* m : markedPoints) {
        ObjectPoint* op = m ? AsMark(m)->GetObjectPoint() : nullptr;
        if (op && op->GetMarkOn(other)) ++shared;
    }
    return shared;
}

int Photograph::MarkPassesFilter(MarkedPoint* mark, VOrdCollect* filter) {
    if (!mark || !mark->GetObjectPoint()) return 0;
    return !filter || filter->findSame(mark->GetObjectPoint()) ? 1 : 0;
}

// Notices to the marks.

void Photograph::InvalidateMarkRays() {
    for (ChangableCollection* c : {&markedPoints, &epipolarMarks, &surfaceMarks})
        for (VObject* m : MembersOf(c)) AsMark(m)->InvalidateRay(1);
    for (VObject* m : MembersOf(&cylinderMarks)) static_cast<CylinderMark*>(m)->PointsChanged();
}

void Photograph::ClearMarkCoordinates() {
    for (ChangableCollection* c : {&markedPoints, &epipolarMarks, &surfaceMarks})
        for (VObject* m : MembersOf(c)) AsMark(m)->ClearCachedCoordinates();
}

void Photograph::FiducialsChanged(int notify) {
    // The flag falls first, so that a mark that recomputes while it is being told does not get the
    // former transform.
    fiducialTransformValid = 0;
    ClearMarkCoordinates();
    if (notify) InvalidateMarkRays();
}

// Undo.

void Photograph::SetChangeAgent(ChangeAgent* agent) {
    // Collections and marks each keep a pointer of their own, so both levels are set; a mark left
    // out would go on recording with the former agent.
    changeAgent = agent;
    for (ChangableCollection* c : {&markedPoints, &epipolarMarks, &surfaceMarks}) {
        c->SetChangeAgent(agent);
        for (VObject* m : *c)
            if (m) AsMark(m)->SetChangeAgent(agent);
    }
    cylinderMarks.SetChangeAgent(agent);
    for (VObject* m : cylinderMarks)
        if (m) static_cast<CylinderMark*>(m)->SetChangeAgent(agent);
    // Fiducial marks read from a file have no agent of their own yet.
    if (fiducialMarks) {
        fiducialMarks->SetChangeAgent(agent);
        for (VObject* m : *fiducialMarks)
            if (m) static_cast<PhotoPoint*>(m)->SetChangeAgent(agent);
    }
}

void Photograph::RecordStationAssignment() {
    if (!changeAgent) return;
    changeAgent->Record(new AssignmentChange(cameraStation, this, &Photograph::ApplyChange,
                                             &Photograph::ReleaseChange,
                                             &Photograph::CanMergeChange));
}

void Photograph::ApplyChange(ChangeRecord* record) {
    if (!record || !record->isA(AssignmentChangeCls)) return;
    VObject* saved = static_cast<AssignmentChange*>(record)->GetAssigned();
    // Goes through the normal setter, which records the reverse step and invalidates the rays. A
    // saved null stands for having had no station.
    SetCameraStation(
        saved && saved->isA(CameraStationCls) ? static_cast<CameraStation*>(saved) : nullptr, 1);
}

void Photograph::ReleaseChange(ChangeRecord*) {}

// Each assignment stays an undo step of its own, unlike the position changes of a PhotoPoint,
// which are merged.
int Photograph::CanMergeChange(ChangeRecord*, ChangeRecord*) {
    return 0;
}

// Called after a change of a collection was undone. The call does not say whether an addition or a
// removal was undone; the photograph of the mark does: set means an undone addition, null an
// undone removal. This works because marks are attached when added and detached before they are
// removed.
void Photograph::CollectionUndone(ChangableCollection* collection, VObject* member) {
    if (!member) return;
    if (!collection) {
        if (member->isA(CylinderMarkCls)) static_cast<CylinderMark*>(member)->PointsChanged();
        return;
    }
    if (collection == fiducialMarks.get()) {
        FiducialsChanged(1);
    } else if (collection == &markedPoints || collection == &epipolarMarks ||
               collection == &surfaceMarks) {
        // An undone addition leaves the photograph, an undone removal comes
        // back to it (for every kind of mark, so that no mark keeps a stale
        // photograph).
        if (member->isA(MarkedPointCls)) {
            auto* mark = AsMark(member);
            mark->SetPhotograph(mark->GetPhotograph() ? nullptr : this);
            mark->InvalidateRay(1);
        }
    } else if (collection == &cylinderMarks) {
        if (member->isA(CylinderMarkCls)) {
            auto* mark = static_cast<CylinderMark*>(member);
            if (mark->GetPhotograph()) {
                mark->SetPhotograph(nullptr);
            } else {
                // The agent is set again because it may have changed while the mark was out of the
                // collection, where SetChangeAgent does not reach it.
                mark->SetChangeAgent(changeAgent);
                mark->SetPhotograph(this);
            }
        }
    }
}

// Geometry.

int Photograph::PixelScale(double& sx, double& sy) const {
    // The scale is the camera's format divided by the pixels: a width of 36 over 3600 pixels gives
    // 0.01. An image without a size would lead to a division by zero.
    if (!camera || imageW == 0 || imageH == 0) return 0;
    Point2DRandom format;
    camera->GetFormatSize(format, 1);
    sx = format.x().getValue() / imageW;
    sy = format.y().getValue() / imageH;
    return 1;
}

void Photograph::ResetFiducialTransform() {
    auto reset = [](std::unique_ptr<MatrixDouble>& m, int rows, int cols, bool identity) {
        // The matrices are made once and then reused. Starting again from identity and zero means
        // that an attempt that stops for want of marks leaves no numbers of the former ones.
        if (!m) m = std::make_unique<MatrixDouble>(rows, cols);
        m->zero();
        if (identity)
            for (int i = 1; i <= rows; ++i) (*m)(i, i) = 1.0;
    };
    reset(imagePhotoRot, 2, 2, true);
    reset(photoImageRot, 2, 2, true);
    reset(imagePhotoTrans, 2, 1, false);
    reset(photoImageTrans, 2, 1, false);
}

// Answers 1 with a valid transform, which is then kept; a failure is not remembered, so the next
// call tries again. The general fit takes three or more well spread marks, the simpler one exactly
// two marks of a camera with exactly two fiducials. Three marks in one corner of the image give no
// transform.
int Photograph::MakeFiducialTransform() {
    if (fiducialTransformValid) return 1;
    if (!camera || !camera->HasFiducials() || !fiducialMarks) return 0;
    ResetFiducialTransform();
    const int n = fiducialMarks->count();
    if (n <= 1) return 0;
    if (!camera->GetFiducials()) return 0;
    const int m = camera->GetFiducials()->count();
    int made = 0;
    if (n > 2 && FiducialMarksSpread()) {
        made = AffineFromFiducials();
    } else if (m == 2 && n == 2) {
        made = SimilarityFromTwoFiducials();
    }
    if (!made || !InvertFiducialTransform()) return 0;
    fiducialTransformValid = 1;
    return 1;
}

int Photograph::FiducialMarksSpread() {
    // The marks must span a third of the image in both directions: 1000 by 800 pixels in an image
    // of 3000 by 2400. A fit to marks close together would magnify their errors across the rest of
    // the image.
    double highX = 0.0, highY = 0.0, lowX = imageW, lowY = imageH;
    for (VObject* m : *fiducialMarks) {
        if (!m) continue;
        const Point2DRandom& p = static_cast<PhotoPoint*>(m)->Position();
        highX = std::max(highX, p.x().getValue());
        highY = std::max(highY, p.y().getValue());
        lowX = std::min(lowX, p.x().getValue());
        lowY = std::min(lowY, p.y().getValue());
    }
    return highX - lowX >= imageW / 3.0 && highY - lowY >= imageH / 3.0 ? 1 : 0;
}

int Photograph::AffineFromFiducials() {
    // Least squares for X = a0 x + a1 y + a2 and Y = b0 x + b1 y + b2, where x and y are pixels
    // and X and Y are positions of fiducials. Both equations share one normal matrix, so a single
    // inversion serves both.
    double Sxx = 0, Sxy = 0, Sx = 0, Syy = 0, Sy = 0, N = 0;
    double SXx = 0, SXy = 0, SX = 0, SYx = 0, SYy = 0, SY = 0;
    for (VObject* m : *fiducialMarks) {
        auto* mark = static_cast<FiducialPoint*>(m);
        // A mark without a fiducial has no target position and adds nothing, so fewer marks may
        // enter the sums than were counted before.
        if (!mark || !mark->isA(FiducialPointCls) || !mark->GetFiducial()) continue;
        const double x = mark->Position().x().getValue(), y = mark->Position().y().getValue();
        const double X = mark->GetFiducial()->Position().x();
        const double Y = mark->GetFiducial()->Position().y();
        Sxx += x * x;
        Sxy += x * y;
        Sx += x;
        Syy += y * y;
        Sy += y;
        N += 1.0;
        SXx += X * x;
        SXy += X * y;
        SX += X;
        SYx += Y * x;
        SYy += Y * y;
        SY += Y;
    }
    MatrixDouble normal(3, 3);
    const double rows[3][3] = {{Sxx, Sxy, Sx}, {Sxy, Syy, Sy}, {Sx, Sy, N}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) normal(i + 1, j + 1) = rows[i][j];
    // With fewer than three usable marks, or with all of them on one line, the matrix has no
    // inverse.
    if (!normal.invert()) return 0;
    const double rX[3] = {SXx, SXy, SX}, rY[3] = {SYx, SYy, SY};
    double a[3], b[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = b[i] = 0.0;
        for (int j = 0; j < 3; ++j) {
            a[i] += normal(i + 1, j + 1) * rX[j];
            b[i] += normal(i + 1, j + 1) * rY[j];
        }
    }
    (*imagePhotoRot)(1, 1) = a[0];
    (*imagePhotoRot)(1, 2) = a[1];
    (*imagePhotoRot)(2, 1) = b[0];
    (*imagePhotoRot)(2, 2) = b[1];
    (*imagePhotoTrans)(1, 1) = a[2];
    (*imagePhotoTrans)(2, 1) = b[2];
    return 1;
}

// Two marks give four equations, just enough for a rotation, one common scale and a shift in two
// directions.
int Photograph::SimilarityFromTwoFiducials() {
    auto* m0 = static_cast<FiducialPoint*>(fiducialMarks->idAt(0));
    auto* m1 = static_cast<FiducialPoint*>(fiducialMarks->idAt(1));
    if (!m0 || !m1 || !m0->isA(FiducialPointCls) || !m1->isA(FiducialPointCls) ||
        !m0->GetFiducial() || !m1->GetFiducial())
        return 0;
    const double x0 = m0->Position().x().getValue(), y0 = m0->Position().y().getValue();
    const double x1 = m1->Position().x().getValue(), y1 = m1->Position().y().getValue();
    const double X0 = m0->GetFiducial()->Position().x(), Y0 = m0->GetFiducial()->Position().y();
    const double X1 = m1->GetFiducial()->Position().x(), Y1 = m1->GetFiducial()->Position().y();
    const double dx = x0 - x1, dy = y0 - y1;
    const double d2 = dx * dx + dy * dy;
    // Two marks on one pixel give no transformation.
    if (!(d2 > 0.0)) return 0;
    const double c = x0 * y1 - x1 * y0;
    const double p = x1 * x1 + y1 * y1 - x0 * x1 - y0 * y1;
    const double q = x0 * x0 + y0 * y0 - x0 * x1 - y0 * y1;
    // A and B are the scale times the cosine and the sine of the rotation. Pixels (0, 0) and (10,
    // 0) with fiducials at (0, 0) and (1, 0) give A = 0.1, B = 0 and no shift.
    const double A = (dx * X0 + dy * Y0 - dx * X1 - dy * Y1) / d2;
    const double B = (dy * X0 - dx * Y0 - dy * X1 + dx * Y1) / d2;
    const double tx = (p * X0 + c * Y0 + q * X1 - c * Y1) / d2;
    const double ty = (-c * X0 + p * Y0 + c * X1 + q * Y1) / d2;
    (*imagePhotoRot)(1, 1) = A;
    (*imagePhotoRot)(1, 2) = B;
    (*imagePhotoRot)(2, 1) = -B;
    (*imagePhotoRot)(2, 2) = A;
    (*imagePhotoTrans)(1, 1) = tx;
    (*imagePhotoTrans)(2, 1) = ty;
    return 1;
}

int Photograph::InvertFiducialTransform() {
    *photoImageRot = *imagePhotoRot;
    if (!photoImageRot->invert()) return 0;
    // From X = M x + T follows x = R X - R T, where R is the inverse of M. The shift back is
    // therefore R applied to T, negated.
    const MatrixDouble& R = *photoImageRot;
    const MatrixDouble& T = *imagePhotoTrans;
    (*photoImageTrans)(1, 1) = -(R(1, 1) * T(1, 1) + R(1, 2) * T(2, 1));
    (*photoImageTrans)(2, 1) = -(R(2, 1) * T(1, 1) + R(2, 2) * T(2, 1));
    return 1;
}

// Turns a pixel into photo coordinates in place: the origin moves to the principal point and y
// turns upwards. Without fiducials, at a scale of 0.01 and with the principal point at (18, 12),
// pixel (1800, 600) becomes (18, 6) and then (0, 6). On failure p is unchanged.
int Photograph::ImageToPhotoByFiducials(Point2DRandom& p) {
    double sx = 0.0, sy = 0.0;
    if (!PixelScale(sx, sy)) return 0;
    const double x = p.x().getValue(), y = p.y().getValue();
    double u = 0.0, v = 0.0;
    if (camera->HasFiducials()) {
        if (!MakeFiducialTransform()) return 0;
        const MatrixDouble& R = *imagePhotoRot;
        const MatrixDouble& T = *imagePhotoTrans;
        u = R(1, 1) * x + R(1, 2) * y + T(1, 1);
        v = R(2, 1) * x + R(2, 2) * y + T(2, 1);
        RandomVariable aspect;
        camera->GetPixelAspect(aspect);
        u *= aspect.getValue();
    } else {
        u = x * sx;
        v = y * sy;
    }
    // Variances are in squared units, so they take the square of the scale.
    p.x().variance() *= sx * sx;
    p.y().variance() *= sy * sy;
    Point2DRandom pp;
    camera->GetPrincipalPoint(pp, 1);
    p.x().Value() = u - pp.x().getValue();
    p.y().Value() = pp.y().getValue() - v;
    return 1;
}

// Undoes the steps of ImageToPhotoByFiducials in reverse order: principal point, aspect, then
// transform or scale. With a scale of 0.01 and the principal point at (18, 12), photo point (0, 6)
// returns to pixel (1800, 600). The point is written only after the last test has passed.
int Photograph::ImageToPhotoByFormat(Point2DRandom& p) {
    if (!cameraStation || !camera) return 0;
    Point2DRandom pp;
    camera->GetPrincipalPoint(pp, 1);
    double u = p.x().getValue() + pp.x().getValue();
    const double v = pp.y().getValue() - p.y().getValue();
    double sx = 0.0, sy = 0.0;
    if (!PixelScale(sx, sy)) return 0;
    if (camera->HasFiducials()) {
        if (!MakeFiducialTransform()) return 0;
        RandomVariable aspect;
        camera->GetPixelAspect(aspect);
        if (aspect.getValue() == 0.0) return 0;
        u /= aspect.getValue();
        const MatrixDouble& R = *photoImageRot;
        const MatrixDouble& T = *photoImageTrans;
        p.x().Value() = R(1, 1) * u + R(1, 2) * v + T(1, 1);
        p.y().Value() = R(2, 1) * u + R(2, 2) * v + T(2, 1);
    } else {
        p.x().Value() = u / sx;
        p.y().Value() = v / sy;
    }
    p.x().variance() /= sx * sx;
    p.y().variance() /= sy * sy;
    return 1;
}

// Stops at the frame of the fiducials: neither the aspect nor the principal point is applied, and
// y is not turned round.
int Photograph::ImageToFiducialFrame(Point2DRandom& p) {
    double sx = 0.0, sy = 0.0;
    if (!camera || !camera->HasFiducials() || !PixelScale(sx, sy) || !MakeFiducialTransform())
        return 0;
    const double x = p.x().getValue(), y = p.y().getValue();
    const MatrixDouble& R = *imagePhotoRot;
    const MatrixDouble& T = *imagePhotoTrans;
    p.x().Value() = R(1, 1) * x + R(1, 2) * y + T(1, 1);
    p.y().Value() = R(2, 1) * x + R(2, 2) * y + T(2, 1);
    p.x().variance() *= sx * sx;
    p.y().variance() *= sy * sy;
    return 1;
}

int Photograph::FiducialTestPasses() {
    // What converting a pixel to photo coordinates needs, without converting
    // one: a camera, an image size and, with fiducials, their transform
    // (made once and kept until the marks or the camera change). It is asked
    // for every mark of every point, so it makes no random variables.
    if (!camera || imageW == 0 || imageH == 0) return 0;
    return camera->HasFiducials() ? MakeFiducialTransform() : 1;
}

void Photograph::ProjectPoint(Point2DRandom& photoPoint, Point3DRandom& origin,
                              Point3DRandom& direction) {
    VANTREL_ASSERT(camera && cameraStation);
    // Dividing by 1000 brings the photo coordinates to the unit of the focal length used below.
    // The distortion is evaluated in this unit too, so its coefficients belong to it.
    const double x = photoPoint.x().getValue() / 1000.0, y = photoPoint.y().getValue() / 1000.0;
    const double r2 = x * x + y * y, r4 = r2 * r2;
    VectorRandom k(4);
    camera->GetLensDistortion(k, 0);
    const double K1 = k(1).getValue(), K2 = k(2).getValue();
    const double P1 = k(3).getValue(), P2 = k(4).getValue();
    const double radial = K1 * r2 + K2 * r4;
    const double xi = x + radial * x + P1 * (r2 + 2.0 * x * x) + 2.0 * P2 * x * y;
    const double yi = y + radial * y + P2 * (r2 + 2.0 * y * y) + 2.0 * P1 * x * y;
    // The caller's point is overwritten with the scaled and corrected coordinates, so it must not
    // be passed in a second time.
    photoPoint = Point2DRandom(RandomVariable(xi), RandomVariable(yi));
    RandomVariable focal;
    camera->GetFocalLength(focal, 0);
    const double f = focal.getValue();
    const MatrixDouble& R = cameraStation->GetRotationMatrix();
    // The indices are exchanged, so the transpose of the rotation is applied, which turns camera
    // axes into world axes. The image plane lies at -f because the camera looks along its negative
    // z axis.
    direction = Point3DRandom(RandomVariable(R(1, 1) * xi + R(2, 1) * yi - R(3, 1) * f),
                              RandomVariable(R(1, 2) * xi + R(2, 2) * yi - R(3, 2) * f),
                              RandomVariable(R(1, 3) * xi + R(2, 3) * yi - R(3, 3) * f));
    origin = cameraStation->GetPosition();
}

// Gives the place of the point on the image plane in space, station position included, and not a
// direction. Unlike ProjectPoint it applies no lens distortion and leaves its input alone.
void Photograph::PhotoPointToRay(Point3DDouble& out, const Point2DDouble& photoPoint) {
    VANTREL_ASSERT(camera && cameraStation);
    RandomVariable focal;
    camera->GetFocalLength(focal, 0);
    const double p[3] = {photoPoint.x() / 1000.0, photoPoint.y() / 1000.0, -focal.getValue()};
    const MatrixDouble& R = cameraStation->GetRotationMatrix();
    const Point3DRandom pos = cameraStation->GetPosition();
    double o[3];
    for (int j = 1; j <= 3; ++j)
        o[j - 1] = pos(j).getValue() + R(1, j) * p[0] + R(2, j) * p[1] + R(3, j) * p[2];
    out = Point3DDouble(o[0], o[1], o[2]);
}

// Consistency check.

int Photograph::CheckCameraBackPointer(VOrdCollect* messages, int pass) {
    // Without a camera there is nothing to check. Pass 3 adds a missing entry and answers 1;
    // another pass reports it and answers 0.
    if (!camera) return 1;
    VOrdCollect* list = camera->GetPhotographs();
    if (list && list->findSame(this)) return 1;
    if (pass == 3) {
        camera->AddPhotograph(this);
        AppendReportLine(messages, 878, number);
        return 1;
    }
    AppendReportLine(messages, 877, number);
    return 0;
}

// Repairs at once and so answers 1 whatever it finds; CheckIntegrity calls it only in pass 2.
int Photograph::CheckMarkBackPointer(VOrdCollect* messages, int) {
    for (VObject* m : markedPoints) {
        if (!m || AsMark(m)->GetPhotograph() == this) continue;
        AsMark(m)->SetPhotograph(this);
        AppendReportLine(messages, 876, win32::loadString(873).c_str());
    }
    if (HasFiducials() && fiducialMarks) {
        for (VObject* m : *fiducialMarks) {
            auto* mark = static_cast<PhotoPoint*>(m);
            if (!mark || mark->GetPhotograph() == this) continue;
            mark->SetPhotograph(this);
            AppendReportLine(messages, 876, win32::loadString(874).c_str());
        }
    }
    return 1;
}

// Pass 0 only reports. The later passes repair: 1 the counts of the collections, 2 the back
// pointers of the marks, 3 the camera's list, 4 the back pointer of the station. The photograph
// does not delete itself but asks for it through deleteMe, which the collection's check acts on.
int Photograph::CheckIntegrity(Project*, VOrdCollect* messages, int pass, int& deleteMe) {
    int result = 1;
    deleteMe = 0;
    if (pass == 0 || pass == 1) {
        struct Counted {
            VOrdCollect* collection;
            int errorLine, repairLine;
        };
        std::vector<Counted> checks = {{&markedPoints, 867, 868}};
        if (HasFiducials() && fiducialMarks) checks.push_back({fiducialMarks.get(), 869, 871});
        checks.push_back({&cylinderMarks, 1019, 1020});
        for (const Counted& c : checks) {
            // The members met by walking are compared with the count the collection claims; a
            // difference means damage within it, which pass 1 mends by a rebuild.
            const int walked = CountByIteration(c.collection);
            const int reported = ReportedCount(c.collection);
            if (walked == reported) continue;
            if (pass == 1) {
                RebuildCollection(c.collection);
                AppendReportLine(messages, c.repairLine, number, c.collection->count());
            } else {
                AppendReportLine(messages, c.errorLine, number, walked, reported);
                result = 0;
            }
        }
    }
    if ((pass == 0 || pass == 4) && cameraStation && cameraStation->GetPhotograph() != this) {
        if (pass == 4) {
            cameraStation->SetPhotograph(this);
            AppendReportLine(messages, 872, number);
        } else {
            AppendReportLine(messages, 870, number);
            result = 0;
        }
    }
    if ((pass == 0 || pass == 3) && !CheckCameraBackPointer(messages, pass)) result = 0;
    if (pass == 2) CheckMarkBackPointer(messages, pass);
    for (VObject* m : cylinderMarks) {
        auto* mark = static_cast<CylinderMark*>(m);
        if (!mark || mark->GetPhotograph() == this) continue;
        if (pass == 0) {
            AppendReportLine(messages, 1021);
            return 0;
        }
        if (pass == 2) {
            mark->SetPhotograph(this);
            AppendReportLine(messages, 1022);
        }
    }
    // Numbers begin at 1. Outside pass 0 a photograph without a valid number is kept if it holds
    // any mark, and proposed for deletion if it is empty.
    if (number < 1) {
        if (pass == 0) {
            AppendReportLine(messages, 1023);
            return 0;
        }
        const bool inUse = markedPoints.count() || epipolarMarks.count() || surfaceMarks.count() ||
                           cylinderMarks.count() || FiducialMarkCount();
        if (inUse) {
            AppendReportLine(messages, 1024);
        } else {
            AppendReportLine(messages, 1025);
            deleteMe = 1;
        }
    }
    return result;
}

// Archive record.

void Photograph::putTo(VArchiver& archive) {
    // The order here is the order in which getFrom reads, so a new field needs both methods and a
    // higher version.
    archive.putDouble(2.1);
    archive.putObject(cameraStation);
    archive.putObject(&markedPoints);
    archive.putObject(&epipolarMarks);
    archive.putObject(&surfaceMarks);
    archive.putObject(&cylinderMarks);
    archive.putObject(fileName.get());
    archive.putInt(orientationState);
    archive.putInt(imageW);
    archive.putInt(imageH);
    archive.putObject(fiducialMarks.get());
    archive.putObject(camera);
    archive.putInt(number);
    archive.putInt(quality);
    archive.putDouble(offset2D.x());
    archive.putDouble(offset2D.y());
    archive.putInt(inverseFlags);
    archive.putInt(use);
}

namespace {

// Reads a mark collection into the member; each member must be of the class
// and one this read made for the photograph alone.
bool ReadMarks(VArchiver& archive, ChangableCollection& c, const VClass& cls) {
    if (!ReadInto(archive, c)) return false;
    // The rest of the class casts the members without a test and deletes them as its own. A member
    // of another class, or one that cannot be claimed, therefore makes the whole list unusable and
    // the archive damaged.
    for (int i = 0; i < c.count(); ++i) {
        VObject* m = c.idAt(i);
        if (!m || !m->isA(cls) || !archive.claimCreated(m)) {
            c.removeAll();
            archive.markDamaged();
            return false;
        }
    }
    return true;
}

}  // namespace

void Photograph::LinkOldFiducialMark(Fiducial* fiducial, bool upperHalf) {
    // The half of the image in which a mark lies decides its fiducial. With a height of 2400, y =
    // 300 is in the upper half and y = 1500 in the lower. Only the first two marks are considered,
    // and the first that fits is linked both ways.
    if (!fiducial || !fiducialMarks || fiducialMarks->count() == 0) return;
    const int half = imageH / 2;
    FiducialPoint* chosen = nullptr;
    for (int i = 0; i < 2 && i < fiducialMarks->count() && !chosen; ++i) {
        auto* mark = static_cast<FiducialPoint*>(fiducialMarks->idAt(i));
        if (!mark) continue;
        const double y = mark->Position().y().getValue();
        if (upperHalf ? y < half : y >= half) chosen = mark;
    }
    if (!chosen) return;
    chosen->SetFiducial(fiducial);
    fiducial->AddMark(chosen);
}

void Photograph::getFrom(VArchiver& archive) {
    // A field is read only from versions that hold it; one that is absent keeps the value it had
    // or is derived from the station. A failed read ends the method at once, since the bytes after
    // it could no longer be matched to fields.
    const double v = CheckStoredVersion(archive, &PhotographCls, 1.0, 2.1);
    if (archive.isDamaged()) return;
    CameraStation* station = ReadReference<CameraStation>(archive, CameraStationCls);
    if (archive.isDamaged()) return;
    cameraStation = station;
    if (station) station->SetPhotograph(this);
    if (!ReadMarks(archive, markedPoints, MarkedPointCls)) return;
    if (v >= 1.7 && (!ReadMarks(archive, epipolarMarks, MarkedPointCls) ||
                     !ReadMarks(archive, surfaceMarks, MarkedPointCls)))
        return;
    if (v >= 1.8 && !ReadMarks(archive, cylinderMarks, CylinderMarkCls)) return;
    auto* path = ReadOwned<VString>(archive, VStringCls);
    if (archive.isDamaged()) return;
    fileName.reset(path);
    DeleteImage();
    if (!archive.getInt(orientationState)) return;
    if (v >= 1.4) {
        if (!archive.getInt(imageW) || !archive.getInt(imageH)) return;
    } else if (station && station->GetCamera()) {
        int w = 0, h = 0;
        station->GetCamera()->GetLegacyImageSize(w, h);
        // An old record can only take its size from the camera.
        if (w <= 0 || h <= 0) {
            archive.markDamaged();
            return;
        }
        imageW = w;
        imageH = h;
    }
    if (v > 1.0) {
        EnsureFiducialMarks();
        if (!ReadMarks(archive, *fiducialMarks, PhotoPointCls)) return;
        int dropped = 0;
        // Records between 1.1 and 1.3 hold one more number here, read only to keep the following
        // fields in step.
        if (v > 1.1 && v < 1.3 && !archive.getInt(dropped)) return;
    }
    fiducialTransformValid = 0;
    if (v < 1.3) {
        for (VObject* m : markedPoints) AsMark(m)->SetPhotograph(this);
        if (fiducialMarks) {
            for (int i = 0; i < fiducialMarks->count(); ++i) {
                // Records before 1.3 may hold fiducial marks as plain photo points. Each is
                // replaced in its place by a FiducialPoint at the same position, still without a
                // fiducial, and the old object is deleted only after the list has let go of it.
                auto* old = static_cast<PhotoPoint*>(fiducialMarks->idAt(i));
                if (old->isA(FiducialPointCls)) continue;
                auto* mark = new FiducialPoint(old->Position(), nullptr, nullptr);
                mark->SetPhotograph(this);
                fiducialMarks->replaceAt(i, mark);
                archive.deleteCreated(old);
            }
        }
    }
    // Before 1.4 the links between marks and fiducials are rebuilt from the station's camera.
    // Without a station there is no camera to link to, so the marks are deleted.
    if (v < 1.4 && fiducialMarks && fiducialMarks->count() > 0) {
        Camera* stationCamera = station ? station->GetCamera() : nullptr;
        if (!station) {
            DeleteMembers(fiducialMarks.get());
        } else if (stationCamera && stationCamera->HasFiducials() &&
                   stationCamera->GetFiducials()) {
            if (imageH == 0) {
                archive.markDamaged();
                return;
            }
            VOrdCollect* fids = stationCamera->GetFiducials();
            LinkOldFiducialMark(static_cast<Fiducial*>(fids->idAt(0)), true);
            LinkOldFiducialMark(static_cast<Fiducial*>(fids->idAt(1)), false);
        }
    }
    // Version 1.4 itself holds the image size but not the camera, so it takes the camera from the
    // station, as older records do.
    if (v > 1.4) {
        camera = ReadReference<Camera>(archive, CameraCls);
        if (archive.isDamaged() || !archive.getInt(number)) return;
    } else if (station) {
        SetCamera(station->GetCamera(), 0);
    }
    if (v >= 1.9 && !archive.getInt(quality)) return;
    if (v >= 2.0) {
        double ox = 0.0, oy = 0.0;
        if (!archive.getDouble(ox) || !archive.getDouble(oy)) return;
        offset2D = Point2DDouble(ox, oy);
    }
    if (v >= 2.1 && (!archive.getInt(inverseFlags) || !archive.getInt(use))) return;
    if (camera && v < 1.6) camera->AddPhotograph(this);
}
