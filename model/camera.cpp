/*
 * Holds a camera's interior geometry and keeps its fiducials, photographs and undo records in step
 * with it. The focal length, format and principal point setters record a snapshot, assign, refresh
 * the marks of the listed photographs and then notify observers; CopyFrom goes through them, and
 * undo goes through CopyFrom. Each live camera, undo copies included, is on one registry, which
 * the ownership checks search. Fiducials are owned, photographs are only listed. The reader takes
 * fields in the order the writer puts them and converts older records at the end.
 */
#include "model/camera.h"

#include "platform/views/v_archiver.h"

#include "model/archive_read.h"
#include "model/camera_change.h"
#include "model/fiducial_point.h"
#include "model/fiducial.h"
#include "model/photograph.h"
#include "model/report_line.h"
#include "numerics/point_2d_double.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/resources.h"
#include "services/assertion.h"
#include "services/check_version.h"
#include "services/change_agent.h"
#include "services/collection_checks.h"

#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

VANTREL_DEFINE_CLASS(Camera, VObject)

namespace {

// A function-local static is built on first use, so even a camera constructed during static
// initialisation finds the registry ready.
LiveRegistry& Members() {
    static LiveRegistry members;
    return members;
}

// Value times k, variance times k squared.
RandomVariable Scaled(const RandomVariable& r, double k) {
    // The fixed flag passes through unchanged. With k = 1e-3, a value of 50 with variance 0.01
    // becomes 0.05 with variance 1e-8.
    return RandomVariable(r.getValue() * k, r.variance() * k * k, r.fixed());
}

Point2DRandom Scaled(const Point2DRandom& p, double k) {
    return Point2DRandom(Scaled(p.x(), k), Scaled(p.y(), k));
}

// Metre-form factors of K1, K2, P1, P2.
constexpr double kMetreForm[4] = {1e6, 1e12, 1e3, 1e3};

// Searches by identity through the lists of all live cameras. Undo copies count as owners too,
// because they register themselves like any other camera.
bool IsOwnedByAnyCamera(const Fiducial* f) {
    for (VObject* c : Camera::Registry()) {
        VOrdCollect* list = static_cast<Camera*>(c)->GetFiducials();
        if (list && list->findSame(f)) return true;
    }
    return false;
}

}  // namespace

Camera::Camera()
    : photographs(std::make_unique<VOrdCollect>()),
      lensDistortion(std::make_unique<VectorRandom>(4)),
      principalPoint(RandomVariable(0.0175), RandomVariable(0.012)),
      formatSize(RandomVariable(0.035), RandomVariable(0.024)),
      focalLength(0.05) {
    Members().add(this, registryPlace);
}

Camera::~Camera() {
    DeleteFiducialList();
    VArchiver::letGo(photographs);
    LiveRegistry& members = Members();
    const bool removed = members.removeSame(this, registryPlace);
    VANTREL_ASSERT(removed);
}

void Camera::AllCameras(VOrdCollect& out) {
    Members().CopyTo(out);
}

const LiveRegistry& Camera::Registry() {
    return Members();
}

// The members are copied out and the list emptied before the first deletion, so the list never
// holds a pointer to a deleted fiducial. Afterwards the list pointer is null, whereas
// DeleteFiducials keeps an empty list.
void Camera::DeleteFiducialList() {
    VArchiver::letGo(fiducials);
    if (!fiducials) return;
    std::vector<VObject*> members(fiducials->begin(), fiducials->end());
    fiducials->removeAll();
    for (VObject* f : members) VArchiver::deleteHeld(f);
    fiducials.reset();
}

void Camera::NotifyObservers() {
    registration.Notify(this);
}

void Camera::CopyFrom(const Camera& other) {
    if (&other == this) return;
    // Exactly the stored form: a round trip through the metre form could
    // change the last bits.
    *lensDistortion = *other.lensDistortion;
    // The 0 means metres, so the setters assign without scaling. If this camera has a change
    // agent, each of these three calls also records a snapshot.
    SetFocalLength(other.focalLength, 0);
    name = other.name;
    SetPrincipalPoint(other.principalPoint, 0);
    SetFormatSize(other.formatSize, 0);
    pixelAspect = other.pixelAspect;
    calibrated = other.calibrated;
    hasFiducials = other.hasFiducials;
    filmWithoutFiducials = other.filmWithoutFiducials;
    cameraType = other.cameraType;

    // The fiducials: the existing objects take the other's values in list
    // order, so that marks on photographs keep valid fiducials; only the
    // difference is added or deleted. A deleted fiducial's marks are
    // detached first.
    const int have = fiducials ? fiducials->count() : 0;
    const int want = other.fiducials ? other.fiducials->count() : 0;
    for (int i = 0; i < have && i < want; ++i) {
        auto* mine = static_cast<Fiducial*>(fiducials->idAt(i));
        auto* theirs = static_cast<Fiducial*>(other.fiducials->idAt(i));
        if (mine && theirs) {
            mine->CopyValuesFrom(*theirs);
            mine->GetKey() = theirs->GetKey();
        }
    }
    // Goes from the end so that the remaining indexes stay valid: with 4 fiducials here and 2
    // wanted, index 3 goes first, then index 2.
    for (int i = have - 1; i >= want; --i) {
        auto* gone = static_cast<Fiducial*>(fiducials->removeAt(i));
        if (!gone) continue;
        if (VOrdCollect* marks = gone->GetMarks()) {
            // Detaching a mark may alter the list being walked, so the loop uses a copy. Each mark
            // must still be in the registry of live marks before it is dereferenced, and is
            // detached only if it still refers to this fiducial.
            VOrdCollect snapshot(*marks);
            for (VObject* m : snapshot) {
                auto* mark = static_cast<FiducialPoint*>(m);
                if (mark && FiducialPoint::Registry().findSame(mark) && mark->GetFiducial() == gone)
                    mark->SetFiducial(nullptr);
            }
        }
        delete gone;
    }
    for (int i = have; i < want; ++i) {
        auto* theirs = static_cast<Fiducial*>(other.fiducials->idAt(i));
        if (!theirs) continue;
        auto* copy = new Fiducial(*theirs);
        // The other camera's marks are not this camera's.
        copy->ClearMarks();
        AddFiducial(copy);
    }
    // A null list and an empty list are distinct states, and these two lines carry over whichever
    // one the other camera has.
    if (!other.fiducials && fiducials && fiducials->count() == 0) fiducials.reset();
    if (other.fiducials && !fiducials) fiducials = std::make_unique<VOrdCollect>();
}

void Camera::GetFocalLength(RandomVariable& out, int inMillimetres) const {
    out = inMillimetres ? Scaled(focalLength, 1000.0) : focalLength;
}

void Camera::GetFormatSize(Point2DRandom& out, int inMillimetres) const {
    out = inMillimetres ? Scaled(formatSize, 1000.0) : formatSize;
}

void Camera::GetPrincipalPoint(Point2DRandom& out, int inMillimetres) const {
    out = inMillimetres ? Scaled(principalPoint, 1000.0) : principalPoint;
}

void Camera::GetLensDistortion(VectorRandom& out, int inMillimetres) const {
    VANTREL_ASSERT(lensDistortion);
    out = *lensDistortion;
    // The stored form is the millimetre one, so here the metre request is the one that scales, the
    // reverse of the readers above. A stored K1 of 2e-5 is returned as 2e-5 * 1e6 = 20.
    if (!inMillimetres)
        for (int i = 1; i <= 4; ++i) out(i) = Scaled(out(i), kMetreForm[i - 1]);
}

// The snapshot must come before the assignment to hold the old value, and the refresh and
// notification after it so that receivers see the new one. With inMillimetres set, 50 is stored as
// 0.05.
void Camera::SetFocalLength(const RandomVariable& f, int inMillimetres) {
    RecordChange();
    focalLength = inMillimetres ? Scaled(f, 1e-3) : f;
    RefreshPhotographMarks();
    NotifyObservers();
}

void Camera::SetFormatSize(const Point2DRandom& size, int inMillimetres) {
    RecordChange();
    formatSize = inMillimetres ? Scaled(size, 1e-3) : size;
    RefreshPhotographMarks();
    NotifyObservers();
}

// As the other two setters, but the photographs also clear their mark coordinates, before the
// observers are told.
void Camera::SetPrincipalPoint(const Point2DRandom& pp, int inMillimetres) {
    RecordChange();
    principalPoint = inMillimetres ? Scaled(pp, 1e-3) : pp;
    RefreshPhotographMarks();
    ClearPhotographMarkCaches();
    NotifyObservers();
}

// Makes no undo record and neither refreshes marks nor notifies observers; a caller that needs
// these must do them itself. In metre form a K1 of 20 is divided by 1e6 and stored as 2e-5.
void Camera::SetLensDistortion(const VectorRandom& k, int inMillimetres) {
    *lensDistortion = k;
    if (!inMillimetres)
        for (int i = 1; i <= 4; ++i)
            (*lensDistortion)(i) = Scaled((*lensDistortion)(i), 1.0 / kMetreForm[i - 1]);
}

// A nonzero value only sets the flag; the list is made when the first fiducial is added.
void Camera::SetHasFiducials(int v) {
    hasFiducials = v;
    if (v == 0) DeleteFiducialList();
}

// There is no check for duplicates. Adding the same fiducial twice would lead to it being deleted
// twice, so the caller must pass one that no camera lists yet. The hasFiducials flag is left as it
// is.
void Camera::AddFiducial(Fiducial* fiducial) {
    if (!fiducials) fiducials = std::make_unique<VOrdCollect>();
    fiducials->add(fiducial);
}

int Camera::RemoveFiducial(Fiducial* fiducial) {
    if (!fiducials) return 0;
    return fiducials->removeSame(fiducial) ? 1 : 0;
}

// The list must exist here, unlike in DeleteFiducialList, which accepts a null one.
void Camera::DeleteFiducials() {
    VANTREL_ASSERT(fiducials);
    fiducials->freeAll();
}

// Adding a photograph that is already listed has no effect, so repeated calls leave one entry.
void Camera::AddPhotograph(Photograph* photograph) {
    if (!photographs) photographs = std::make_unique<VOrdCollect>();
    if (!photographs->findSame(photograph)) photographs->add(photograph);
}

void Camera::RemovePhotograph(Photograph* photograph) {
    if (photographs) photographs->removeSame(photograph);
}

void Camera::NumberFiducials() {
    if (!fiducials || fiducials->count() == 0) return;
    int key = 0;
    // A null entry still uses up a number, so a key always matches the position in the list.
    for (VObject* f : *fiducials) {
        ++key;
        if (f) static_cast<Fiducial*>(f)->GetKey() = key;
    }
}

void Camera::PrefixName(int n) {
    std::string old = name.str();
    std::size_t colon = old.find(':');
    // With n = 3, "12:Field" becomes "3:Field", since its colon is at index 2. "Wide:A" has its
    // colon at index 4, so it is kept whole and becomes "3:Wide:A". The dropped text need not be a
    // number.
    if (colon != std::string::npos && colon < 4) old.erase(0, colon + 1);
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%d:", n);
    name = VString(std::string(prefix) + old);
}

void Camera::SetStandardDeviations(double focal, double ppx, double ppy, double formatW,
                                   double formatH, double aspect, double k1, double k2, double p1,
                                   double p2) {
    // Lengths arrive in millimetres and are stored in metres, so 0.02 becomes 2e-5. The aspect has
    // no unit, and the distortion deviations are taken in the stored millimetre form, so neither
    // is scaled.
    focalLength.setStdDev(focal / 1000.0);
    principalPoint.x().setStdDev(ppx / 1000.0);
    principalPoint.y().setStdDev(ppy / 1000.0);
    formatSize.x().setStdDev(formatW / 1000.0);
    formatSize.y().setStdDev(formatH / 1000.0);
    pixelAspect.setStdDev(aspect);
    const double k[4] = {k1, k2, p1, p2};
    for (int i = 1; i <= 4; ++i) (*lensDistortion)(i).setStdDev(k[i - 1]);
}

// Gives pointers to the ten values in one fixed order. GetStoredDeviations and RestoreDeviations
// both index by it, so a change of order here applies to both alike. The pointers lead into the
// camera and its distortion vector and must not outlive them.
template <class Self>
auto Camera::DeviationValues(Self& self) {
    using Value = std::conditional_t<std::is_const_v<Self>, const RandomVariable, RandomVariable>;
    auto& k = *self.lensDistortion;
    return std::array<Value*, 10>{&self.focalLength,
                                  &self.principalPoint.x(),
                                  &self.principalPoint.y(),
                                  &self.formatSize.x(),
                                  &self.formatSize.y(),
                                  &self.pixelAspect,
                                  &k(1),
                                  &k(2),
                                  &k(3),
                                  &k(4)};
}

Camera::StoredDeviations Camera::GetStoredDeviations() const {
    StoredDeviations saved;
    const auto held = DeviationValues(*this);
    for (std::size_t i = 0; i < saved.size(); ++i) saved[i] = *held[i];
    return saved;
}

void Camera::RestoreDeviations(const StoredDeviations& saved) {
    const auto held = DeviationValues(*this);
    for (std::size_t i = 0; i < saved.size(); ++i) {
        // Variance and flag are written directly instead of through a standard deviation, whose
        // square root and square could change the last bits.
        held[i]->variance() = saved[i].variance();
        held[i]->fixed() = saved[i].fixed();
    }
}

void Camera::RefreshPhotographMarks() {
    if (!photographs) return;
    // The walk is over a copy of the list, so a photograph that is added or removed during the
    // calls cannot upset the iteration.
    VOrdCollect snapshot(*photographs);
    for (VObject* p : snapshot)
        if (p) static_cast<Photograph*>(p)->InvalidateMarkRays();
}

void Camera::ClearPhotographMarkCaches() {
    if (!photographs) return;
    VOrdCollect snapshot(*photographs);
    for (VObject* p : snapshot)
        if (p) static_cast<Photograph*>(p)->ClearMarkCoordinates();
}

// Sums only the numeric geometry; name, flags, fiducials and photographs stay as they are.
// Together with the scaling below it forms a mean: focal lengths 0.050 and 0.052 add up to 0.102,
// and times 0.5 that is 0.051.
Camera& Camera::operator+=(const Camera& other) {
    *lensDistortion += *other.lensDistortion;
    focalLength += other.focalLength;
    pixelAspect += other.pixelAspect;
    principalPoint += other.principalPoint;
    formatSize += other.formatSize;
    return *this;
}

Camera& Camera::operator*=(double s) {
    principalPoint.x() *= s;
    principalPoint.y() *= s;
    focalLength *= s;
    pixelAspect *= s;
    formatSize.x() *= s;
    formatSize.y() *= s;
    for (int i = 1; i <= 4; ++i) (*lensDistortion)(i) *= s;
    return *this;
}

// Does nothing without a change agent. The new copy has no agent itself, so the setters that its
// CopyFrom calls record nothing, which ends what would otherwise be endless recursion. Its
// photograph list is empty, so those setters touch no photograph either.
void Camera::RecordChange() {
    if (!changeAgent) return;
    auto* copy = new Camera;
    copy->CopyFrom(*this);
    changeAgent->Record(new CameraChange(copy, this, &Camera::UndoChange, &Camera::ReleaseChange,
                                         &Camera::MergeChange));
}

// Answers 1 for any new record that is a camera change; the pending record is not looked at.
int Camera::MergeChange(ChangeRecord* newRecord, ChangeRecord*) {
    return newRecord && newRecord->isA(CameraChangeCls) ? 1 : 0;
}

void Camera::UndoChange(ChangeRecord* record) {
    if (!record || !record->isA(CameraChangeCls)) return;
    // The saved camera is taken out of the record and owned here, so it is deleted on return. The
    // present state is recorded before the saved one is copied in, which makes the undo a recorded
    // change as well.
    std::unique_ptr<Camera> saved(static_cast<CameraChange*>(record)->TakeSavedCamera());
    RecordChange();
    if (saved) CopyFrom(*saved);
}

void Camera::ReleaseChange(ChangeRecord* record) {
    if (!record || !record->isA(CameraChangeCls)) return;
    delete static_cast<CameraChange*>(record)->TakeSavedCamera();
}

void Camera::AddFiducialFromString(int stringNumber) {
    char text[256];
    if (win32::LoadStringA(stringNumber, text, sizeof text) <= 0) return;
    char fidName[256];
    double x = 0.0, y = 0.0;
    // A name alone is enough: "A" gives a fiducial at 0, 0, and "A 2.5 3" one at 2.5, 3. The name
    // ends at the first white space, and the width 255 leaves room for the terminator. If the
    // string cannot be loaded, nothing is added.
    if (std::sscanf(text, "%255s %lf %lf", fidName, &x, &y) < 1) return;
    AddFiducial(new Fiducial(fidName, x, y));
}

// Parses the start of the record by hand, without reading the whole camera: a line whose first
// character tells text from binary and whose third character begins the class name, one more
// character, then the version. On any mismatch or failed read it answers the name the camera
// already has.
const VString& Camera::ReadNameFromArchive(VArchiver& archive) {
    char line[51] = {};
    if (archive.getLine(line, 50) <= 0) return name;
    const bool text = line[0] == 'A';
    if (std::strlen(line) < 2 || std::strcmp(line + 2, CameraCls.name()) != 0) return name;
    if (archive.getc() < 0) return name;
    double version = 0.0;
    if (text) {
        archive.setText(true);
        if (!archive.getDouble(version)) return name;
    } else {
        unsigned char bytes[8];
        if (archive.read(bytes, 8) != 8) return name;
        std::uint64_t bits = 0;
        // The first byte is the lowest, so the bits are assembled in the same way whatever the
        // byte order of the machine.
        for (int i = 0; i < 8; ++i) bits |= std::uint64_t(bytes[i]) << (8 * i);
        std::memcpy(&version, &bits, 8);
    }
    // From 1.4 on the name directly follows the version; earlier records hold it further on, so
    // they are not read here. As a float, 1.3 is slightly below the double 1.3 and fails the test,
    // while 1.4 passes.
    if (static_cast<float>(version) > 1.3) archive.getObject(&name);
    return name;
}

// Mode 0 reports every kind of mismatch. Modes 1, 2 and 3 each repair one kind: the list counts,
// photographs that do not point back to this camera, and unlisted fiducials. The answer is 0 if
// mode 0 finds a mismatch or mode 3 leaves a fiducial unresolved.
int Camera::CheckIntegrity(Project*, VOrdCollect* messages, int mode) {
    int result = 1;
    const char* n = name.gs();
    if (mode == 0 || mode == 1) {
        if (hasFiducials && fiducials) {
            int walked = CountByIteration(fiducials.get());
            int reported = ReportedCount(fiducials.get());
            if (walked != reported) {
                if (mode == 0) {
                    AppendReportLine(messages, 777, n, walked, reported);
                    result = 0;
                } else {
                    RebuildCollection(fiducials.get());
                    AppendReportLine(messages, 778, n, fiducials->count());
                }
            }
        }
        int walked = CountByIteration(photographs.get());
        int count = ReportedCount(photographs.get());
        if (walked != count) {
            if (mode == 0) {
                AppendReportLine(messages, 779, n, walked, count);
                result = 0;
            } else {
                RebuildCollection(photographs.get());
                AppendReportLine(messages, 780, n, photographs->count());
            }
        }
    }
    if ((mode == 0 || mode == 2) && photographs) {
        // SetCamera can change the list being checked, so the loop runs over a copy.
        VOrdCollect snapshot(*photographs);
        for (VObject* p : snapshot) {
            auto* photo = static_cast<Photograph*>(p);
            if (!photo || photo->GetCamera() == this) continue;
            if (mode == 0) {
                AppendReportLine(messages, 781, n, photo->GetNumber());
                result = 0;
            } else {
                // The link is first cleared and then set, so the photograph leaves its former
                // camera before it joins this one.
                photo->SetCamera(nullptr, 0);
                photo->SetCamera(this, 0);
                AppendReportLine(messages, 782, photo->GetNumber(), n);
            }
        }
    }
    if ((mode == 0 || mode == 3) && hasFiducials) {
        if (!CheckFiducialMarks(messages, mode)) result = 0;
    }
    return result;
}

int Camera::CheckFiducialMarks(VOrdCollect* messages, int mode) {
    // With no fiducials, no photographs or another mode there is nothing to check, which counts as
    // success.
    if (!hasFiducials || !photographs || photographs->count() == 0 || (mode != 0 && mode != 3))
        return 1;
    // Stays true if no other live camera has its hasFiducials flag set.
    bool onlyOne = true;
    for (VObject* c : Members())
        if (c != this && static_cast<Camera*>(c)->HasFiducials()) onlyOne = false;

    // The fiducials that this camera's photographs' marks refer to and this
    // camera does not list, in the order met.
    std::vector<Fiducial*> missing;
    for (VObject* p : *photographs) {
        if (!p) continue;
        ChangableCollection* marks = static_cast<Photograph*>(p)->GetFiducialMarks();
        if (!marks) continue;
        for (VObject* m : *marks) {
            if (!m) continue;
            Fiducial* f = static_cast<FiducialPoint*>(m)->GetFiducial();
            if (!f || (fiducials && fiducials->findSame(f))) continue;
            bool seen = false;
            // Many marks can refer to the same fiducial; it must be listed once, or it would be
            // adopted more than once.
            for (Fiducial* s : missing) seen = seen || s == f;
            if (!seen) missing.push_back(f);
        }
    }

    // Only a fiducial that no camera owns may be adopted: one owned by
    // another camera (or a template, or an undo copy) would be deleted twice.
    int answer = 1;
    // If no other camera uses fiducials, the adopted ones are reported in one summary line and the
    // answer is 1. Otherwise each fiducial gets its own line, and one that is not adopted makes
    // the answer 0. AddFiducial creates the list when needed, so the count is read only after an
    // adoption.
    if (onlyOne && mode == 3) {
        int adopted = 0;
        for (Fiducial* f : missing) {
            if (IsOwnedByAnyCamera(f)) continue;
            AddFiducial(f);
            ++adopted;
        }
        if (adopted) AppendReportLine(messages, 786, name.gs(), fiducials->count());
        return 1;
    }
    for (Fiducial* f : missing) {
        if (mode == 3 && !IsOwnedByAnyCamera(f)) {
            AddFiducial(f);
            AppendReportLine(messages, 784, name.gs(), f->GetName().gs());
        } else {
            AppendReportLine(messages, 783, name.gs(), f->GetName().gs());
            answer = 0;
        }
    }
    return answer;
}

// The object is gone on return, so the caller must not use its pointer again. The camera must have
// been created with new.
int Camera::Free() {
    delete this;
    return 1;
}

// The order of these calls is the file format, and getFrom must read in the same order. A new
// field needs a higher version here, a higher upper limit in getFrom and a version test around its
// read.
void Camera::putTo(VArchiver& archive) {
    archive.putDouble(1.8);
    archive.putObject(&name);
    archive.putObject(&focalLength);
    archive.putObject(&formatSize);
    archive.putObject(&principalPoint);
    archive.putObject(&pixelAspect);
    archive.putObject(lensDistortion.get());
    archive.putObject(fiducials.get());
    archive.putInt(calibrated);
    archive.putInt(cameraType);
    archive.putInt(hasFiducials);
    archive.putInt(filmWithoutFiducials);
    archive.putObject(photographs.get());
}

// Each failed read returns at once, so a damaged archive leaves the camera partly filled, with the
// conversions at the end not done.
void Camera::getFrom(VArchiver& archive) {
    const double v = CheckStoredVersion(archive, &CameraCls, 1.0, 1.8);
    if (archive.isDamaged()) return;
    if (v > 1.3 && !ReadInto(archive, name)) return;
    if (v < 1.6) {
        if (!archive.getInt(legacyImageWidth) || !archive.getInt(legacyImageHeight)) return;
    }
    if (!ReadInto(archive, focalLength)) return;
    // Before 1.6 a record held the image size in pixels and the pixel size instead of the format
    // size. These locals keep the pixel size until the conversion below.
    RandomVariable pixelW, pixelH;
    if (v < 1.6 && (!ReadInto(archive, pixelW) || !ReadInto(archive, pixelH))) return;
    if (v >= 1.6 && !ReadInto(archive, formatSize)) return;
    if (!ReadInto(archive, principalPoint)) return;
    // Records up to 1.3 hold the name at this point; from 1.4 on it was already read at the start.
    if (v < 1.4 && !ReadInto(archive, name)) return;
    if (v >= 1.8 && !ReadInto(archive, pixelAspect)) return;
    if (!ReadInto(archive, *lensDistortion)) return;
    if (v >= 1.6) {
        // The old fiducials go first, so if the stored list is null the camera ends up with none.
        DeleteFiducialList();
        auto* list = ReadOwned<VOrdCollect>(archive, VOrdCollectCls);
        if (archive.isDamaged()) return;
        if (list) {
            // Every member must be a fiducial this read made for us alone.
            for (int i = 0; i < list->count(); ++i) {
                VObject* f = list->idAt(i);
                if (f && (!f->isA(FiducialCls) || !archive.claimCreated(f))) {
                    // The list stays ours, emptied: deleting it here would
                    // leave it in the archive's table of what it created,
                    // which the discard of this damaged read deletes. The
                    // fiducials are left to that discard.
                    list->removeAll();
                    fiducials.reset(list);
                    archive.markDamaged();
                    return;
                }
            }
            fiducials.reset(list);
        }
    }
    int storedType = 0;
    if (v >= 1.1) {
        if (!archive.getInt(calibrated) || !archive.getInt(storedType)) return;
    }
    // Values that are no longer used must still be read, or the following fields would be taken
    // from the wrong place. Version 1.3 has two numbers and a point here; 1.2, 1.4 and 1.5 have
    // one number.
    if (v == 1.3) {
        double dropped = 0.0;
        Point2DDouble droppedPoint(0.0, 0.0);
        if (!archive.getDouble(dropped) || !archive.getDouble(dropped) ||
            !ReadInto(archive, droppedPoint))
            return;
    } else if (v >= 1.2 && v < 1.6) {
        double dropped = 0.0;
        if (!archive.getDouble(dropped)) return;
    }
    if (v >= 1.6) {
        if (!archive.getInt(hasFiducials) || !archive.getInt(filmWithoutFiducials)) return;
    }
    if (v > 1.6) {
        if (!photographs) photographs = std::make_unique<VOrdCollect>();
        if (!ReadInto(archive, *photographs)) return;
        for (VObject* p : *photographs) {
            if (p && !p->isA(PhotographCls)) {
                // Other methods cast the members to Photograph unchecked, so the list is emptied
                // before a foreign object could reach them.
                photographs->removeAll();
                archive.markDamaged();
                return;
            }
        }
    }

    // Conversions of older records.
    if (v < 1.6) {
        // Turns pixels into metres: 3500 pixels of 1e-5 m give a width of 0.035 m, and a principal
        // point at pixel 1750 becomes 0.0175 m. A pixel height of zero leaves the aspect as it
        // was, which avoids a division by zero.
        formatSize = Point2DRandom(RandomVariable(pixelW.getValue() * legacyImageWidth),
                                   RandomVariable(pixelH.getValue() * legacyImageHeight));
        principalPoint.x() = Scaled(principalPoint.x(), pixelW.getValue());
        principalPoint.y() = Scaled(principalPoint.y(), pixelH.getValue());
        if (pixelH.getValue() != 0.0) pixelAspect.Value() = pixelW.getValue() / pixelH.getValue();
    }
    bool added = false;
    auto addTwo = [&] {
        AddFiducialFromString(573);
        AddFiducialFromString(574);
        added = true;
    };
    auto addFour = [&] {
        for (int id = 576; id <= 579; ++id) AddFiducialFromString(id);
        added = true;
    };
    // These records store no type or calibration flag, so they are taken as calibrated digital
    // cameras.
    if (v < 1.1) {
        calibrated = 1;
        cameraType = kDigital;
    } else if (v <= 1.4) {
        // The type numbers changed meaning between versions. Up to 1.4 a stored 1 means four
        // fiducials and 2 means two; in 1.5 a stored 1 means two and 2 means four. Other numbers
        // keep the two-fiducial type, but no fiducials are added.
        cameraType = kTwoFiducials;
        if (storedType == 0) {
            cameraType = kDigital;
        } else if (storedType == 1) {
            cameraType = kFourFiducials;
            addFour();
        } else if (storedType == 2) {
            addTwo();
        }
    } else if (v == 1.5) {
        cameraType = kTwoFiducials;
        if (storedType == 0) {
            cameraType = kDigital;
        } else if (storedType == 1) {
            addTwo();
        } else if (storedType == 2) {
            cameraType = kFourFiducials;
            addFour();
        } else if (storedType == 3) {
            cameraType = kUserFiducials2;
            addTwo();
        }
    } else {
        // A type outside the templates cannot have been written.
        if (storedType < 0 || storedType > 7) {
            archive.markDamaged();
            return;
        }
        cameraType = storedType;
    }
    if (v < 1.6) {
        // Older records have no such flag, so it follows from whether a branch above called for
        // template fiducials.
        hasFiducials = added ? 1 : 0;
        filmWithoutFiducials = 0;
    }
}
