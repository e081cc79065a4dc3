/*
 * Orients a project's photographs in a deep copy, which becomes the result on success and is
 * deleted on failure. Photographs with enough control are resected first. The others join in a
 * chain: a base is chosen, solved relatively against its partners, and each partner is scaled or
 * resected on the points already known. A photograph moves from unOrientedPhotos to
 * absOrientedPhotos, waiting in orientedPhotos while its scale is open, and each join rebuilds the
 * tie points that the next one is fitted to. A chain that began in a frame of its own is refined
 * by small adjustments as it grows, and is fitted to the control points or the project's size at
 * the end.
 */
#include "processing/overall_orientation.h"

#include "features/geom_point.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "fitting/affine_3_point.h"
#include "fitting/affine_station.h"
#include "fitting/basic_affine.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
#include "model/project.h"
#include "numerics/extents.h"
#include "numerics/matrix_double.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "platform/mfc/c_exception.h"
#include "platform/win32/resources.h"
#include "processing/bundle.h"
#include "processing/bundle_data.h"
#include "processing/bundle_engine.h"
#include "processing/point_resection.h"
#include "processing/project_variances.h"
#include "processing/relative_orientation.h"
#include "processing/resect.h"
#include "processing/work_pool.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/progress.h"
#include "services/user_terminated_exception.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

VANTREL_DEFINE_CLASS(OverallOrientation, Transform)

namespace {

// The same least count serves for a base's referenced points, for the points a pair shares, and
// for the known points, marks and inliers of a resection.
constexpr int kMinShared = 6;

Photograph* PhotoOf(const VOrdCollect& list, int i) {
    return static_cast<Photograph*>(list.idAt(i));
}

// The middle value (the upper one of an even count); the list must not be
// empty.
double MedianOf(std::vector<double> values) {
    // The list is taken by value because nth_element reorders it. For {4, 1, 3, 2} the index is 2
    // and the result is 3.
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The extent of the object the points describe. A point more than ten
// times as far from the middle of the points as the median point lies in
// the background, seen with nearly parallel rays and placed anywhere up to
// infinity: counted in, it would scale the object itself down to nothing.
void ObjectExtents(const std::vector<Point3DDouble>& positions, Extents& box) {
    box.Reset();
    if (positions.empty()) return;
    std::vector<double> axis[3];
    for (const Point3DDouble& p : positions)
        for (int j = 0; j < 3; ++j) axis[j].push_back(j == 0 ? p.x() : j == 1 ? p.y() : p.z());
    // The median is taken on each axis by itself, so the middle need not be one of the points, but
    // a few very distant points hardly move it.
    const Point3DDouble middle(MedianOf(axis[0]), MedianOf(axis[1]), MedianOf(axis[2]));
    std::vector<double> distances;
    for (const Point3DDouble& p : positions) {
        const Point3DDouble d = p - middle;
        distances.push_back(Norm(d));
    }
    // With distances 1, 2, 3 and 50 the median is 3 and the limit 30, so the point at 50 stays out
    // of the box.
    const double limit = 10.0 * MedianOf(distances);
    // The limit is zero when more than half of the points lie at the middle. All points count
    // then, since keeping only the coinciding ones would leave a box without size.
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (!(limit > 0.0) || distances[i] <= limit) box.Add(positions[i]);
}

// The unit direction of the optical axis of a photograph's station.
bool AxisOf(Photograph* photo, Point3DDouble& axis) {
    // The axis is taken as the ray through image coordinates (0, 0), projected out of the camera
    // with the station's present angles.
    Point2DRandom centre{RandomVariable(0.0), RandomVariable(0.0)};
    Point3DRandom origin, direction;
    photo->ProjectPoint(centre, origin, direction);
    axis = Values(direction);
    const double n = Norm(axis);
    // Written as a negated comparison so that a NaN length is refused along with zero, before the
    // division.
    if (!(n > 0.0)) return false;
    axis *= 1.0 / n;
    return true;
}

// Overwrites only the values of the present position, so whatever else its random variables hold
// is written back with them.
void SetStationPosition(CameraStation* cs, const Point3DDouble& p) {
    Point3DRandom pos = cs->GetPosition();
    pos.x().Value() = p.x();
    pos.y().Value() = p.y();
    pos.z().Value() = p.z();
    cs->SetPosition(pos, 0);
}

// A station's angles and position as the engine's station, each observed
// at its present value with the given variance.
BundleStation StationData(CameraStation* cs, double variance) {
    BundleStation bs;
    const Point3DRandom angles = cs->GetAngles(), position = cs->GetPosition();
    // The points count their coordinates from 1, the engine's station from 0. The camera index is
    // not set here and is left to the caller.
    for (int j = 0; j < 3; ++j) {
        bs.value[kBundleOmega + j].value = angles(j + 1).Value();
        bs.value[kBundleX + j].value = position(j + 1).Value();
    }
    // With the a-priori value equal to the present one, an adjustment starts without a misclosure
    // on the station, and the variance alone says how firmly it is held there.
    for (BundleQuantity& q : bs.value) {
        q.apriori = q.value;
        q.variance = variance;
    }
    return bs;
}

// The angles and position of an adjusted station, their deviations kept.
void SetStationValues(CameraStation* cs, const BundleStation& bs) {
    Point3DRandom angles = cs->GetAngles(), position = cs->GetPosition();
    for (int j = 0; j < 3; ++j) {
        angles(j + 1).Value() = bs.value[kBundleOmega + j].value;
        position(j + 1).Value() = bs.value[kBundleX + j].value;
    }
    cs->SetAngles(angles);
    cs->SetPosition(position, 0);
}

// Joins the numbers of one or two lists, each followed by a space, as in "3 7 ". A null second
// list is skipped.
std::string PhotoNumbers(const VOrdCollect& a, const VOrdCollect* b) {
    std::string s;
    for (const VOrdCollect* list : {&a, b}) {
        if (!list) continue;
        for (VObject* o : *list)
            s += std::to_string(static_cast<Photograph*>(o)->GetNumber()) + " ";
    }
    return s;
}

}  // namespace

// Only the pointer is kept here; the copy is made in Run, so the project must still exist when Run
// is called.
OverallOrientation::OverallOrientation(Project* project, int orientAll_)
    : orientAll(orientAll_), sourceProject(project) {
    VANTREL_ASSERT(project);  // "proj"
}

OverallOrientation::~OverallOrientation() = default;

// The step is the total less what is still unoriented: with 10 steps and 4 photographs left it is
// step 6. Photographs waiting for their scale count as done until ReturnPending puts them back.
// Does nothing while no progress is shown.
void OverallOrientation::Advance() {
    if (progress) progress->Step(progress->GetNumSteps() - unOrientedPhotos.count());
}

// Returns 1 with the oriented copy in result, or 0 with the copy deleted. A termination by the
// user also gives 0. Any other exception that gets this far is passed on after the same cleanup.
int OverallOrientation::Run() {
    workProject = nullptr;
    try {
        workProject = sourceProject->DeepCopy();
    } catch (const CException&) {
        workProject = nullptr;
    }
    // Reached both when the copy threw and when it came back null.
    if (!workProject) {
        ShowStringMessage(ids::kCopyFailed);
        return 0;
    }
    workProject->UpdateCylinders(0);
    result = workProject;
    pool = std::make_unique<WorkPool>();
    int ok = 0;
    try {
        Setup();
        // Read once per run and handed to both places that fill marks, so the resections and the
        // refinements weigh a mark alike.
        markDeviation = ProjectVariances(4, 0, 0).MarkDeviation();
        ownFrame = 0;
        refinedCount = 0;
        // Both maps are keyed by pointers to points of the work copy. A further run makes another
        // copy, so entries left from an earlier one would refer to points of the wrong project.
        refined.clear();
        referencedPoints.clear();
        tiePoints.removeAll();
        keptTiePoints.removeAll();
        // Must come before the control resections: these kept points are the ones common to
        // photographs that were oriented at the start. OrientInChains collects the later ones
        // separately and excludes these, so no point is in both lists.
        CollectTiePoints(keptTiePoints, absOrientedPhotos, nullptr);
        // At least one step, so that a run with nothing left to orient does not set up a progress
        // of zero steps.
        progress = std::make_unique<Progress>(ids::kOrientationTask, 1,
                                              std::max(1, unOrientedPhotos.count()));
        // A failed control resection ends the run. When control has oriented every photograph
        // there is no chain, and the frame needs no fit at the end.
        ok = ResectOnControl();
        if (ok && unOrientedPhotos.count() > 0) ok = OrientInChains();
    } catch (const UserTerminatedException&) {
        ok = 0;
    } catch (...) {
        // Not handled here, but the copy is not left behind.
        progress.reset();
        pool.reset();
        DiscardCopy();
        throw;
    }
    progress.reset();
    pool.reset();
    if (ok) {
        // Only the project's processed flag: every station keeps the
        // oriented state the run left it in, so that one the run did not
        // orient (a photograph to use without adjusting whose station was
        // never oriented, or one that cannot be processed) stays unoriented.
        std::vector<std::pair<CameraStation*, int>> oriented;
        for (VObject* o : *workProject->GetCameraLayout()->GetStations())
            if (auto* station = static_cast<CameraStation*>(o))
                oriented.emplace_back(station, station->IsOriented());
        workProject->SetProcessed(1, 0);
        for (auto [station, flag] : oriented)
            if (station->IsOriented() != flag) station->SetOriented(flag);
        return 1;
    }
    DiscardCopy();
    return 0;
}

// Both pointers name the same copy, so it is deleted once and both are cleared.
void OverallOrientation::DiscardCopy() {
    delete workProject;
    workProject = nullptr;
    result = nullptr;
}

// Repeats until no photograph is unoriented or waiting. A base is tried once between relaxations,
// and each of the two relaxations can happen only once, so the loop ends. The angle limit is given
// up before the scale limit, and only if it turned a photograph away.
int OverallOrientation::OrientInChains() {
    CollectTiePoints(tiePoints, absOrientedPhotos, &keptTiePoints);
    // Assumes a frame given by stations already oriented. ChooseNextBase clears it when the chain
    // starts from nothing or from a single photograph, which is what makes AbsoluteOrientation do
    // its work.
    frameFixed = 1;
    narrowAngleSeen = 0;
    maxAxisCosine = kMaxAxisCosine;
    scaleRefusedSeen = 0;
    maxScaleError = kMaxScaleError;
    triedBases.removeAll();
    for (;;) {
        if (unOrientedPhotos.count() == 0 && orientedPhotos.count() == 0) {
            AbsoluteOrientation();
            return 1;
        }
        if (ChooseNextBase()) {
            if (!OrientAgainstBase()) return 0;
            ReturnPending();
            // Refined whenever the oriented set has grown by a quarter: the
            // work stays a small multiple of one adjustment of the whole.
            if (ownFrame && absOrientedPhotos.count() >= 3 &&
                absOrientedPhotos.count() > refinedCount + refinedCount / 4)
                RefineOriented();
            // Stepped again because ReturnPending may just have raised the number of unoriented
            // photographs.
            Advance();
        } else if (narrowAngleSeen) {
            // Every angle is accepted from now on.
            narrowAngleSeen = 0;
            maxAxisCosine = 1.0;
            ++relaxations;
            // Bases already used may have partners that the old limit refused, so all of them
            // become candidates again.
            triedBases.removeAll();
            if (absOrientedPhotos.count() == 1) scaleFree = 1;
        } else if (scaleRefusedSeen && maxScaleError < kRelaxedScaleError) {
            scaleRefusedSeen = 0;
            maxScaleError = kRelaxedScaleError;
            triedBases.removeAll();
        } else {
            ReportFailure();
            return 0;
        }
    }
}

// Gives a station to each photograph that has a camera but none, then sorts the photographs into
// the lists. The stations come first because the sorting reads their oriented flags.
void OverallOrientation::Setup() {
    orientedPhotos.removeAll();
    unOrientedPhotos.removeAll();
    absOrientedPhotos.removeAll();
    VOrdCollect* photos = workProject->GetPhotoCollection()->GetPhotographs();
    for (VObject* o : *photos) {
        auto* photo = static_cast<Photograph*>(o);
        if (photo->GetCameraStation() || !photo->GetCamera()) continue;
        CameraStation* station = workProject->GetCameraLayout()->NewStation(photo->GetCamera());
        station->SetCamera(photo->GetCamera());
        photo->SetCameraStation(station, 1);
        station->SetPhotograph(photo);
    }
    for (VObject* o : *photos) {
        auto* photo = static_cast<Photograph*>(o);
        int referenced = 0, control = 0, fiducials = 0, ready = 0;
        photo->CountMarkedPoints(referenced, control, fiducials, ready);
        CameraStation* station = photo->GetCameraStation();
        // Such a photograph enters no list and keeps the flag of its station, so the run neither
        // uses nor changes it.
        if (!ready || !station) continue;
        const int use = photo->GetUse();
        // An oriented station is kept as given if not everything is to be oriented anew, or if its
        // use is 2. Use 1 is oriented by this run, and its flag is cleared first. Use 0 is left
        // out and its flag cleared. Use 2 with an unoriented station enters no list.
        if (use != 0 && station->IsOriented() && (orientAll == 0 || use == 2)) {
            absOrientedPhotos.add(photo);
        } else if (use == 1) {
            unOrientedPhotos.add(photo);
            station->SetOriented(0);
        } else if (use == 0) {
            station->SetOriented(0);
        }
    }
}

// The caller takes the photograph out of its former list and collects the tie points again
// afterwards; neither is done here.
void OverallOrientation::JoinOriented(Photograph* photo) {
    absOrientedPhotos.add(photo);
    photo->GetCameraStation()->SetOriented(1);
    photo->SetOrientationState(Photograph::kWellOriented);
}

// Resects each unoriented photograph with four or more control points and moves it to the oriented
// ones. Those with fewer are left to the chain. One failure is reported and ends the whole run
// with 0.
int OverallOrientation::ResectOnControl() {
    // Walks backwards, so removing the photograph at i leaves the indices still to come unchanged.
    for (int i = unOrientedPhotos.count() - 1; i >= 0; --i) {
        Photograph* photo = PhotoOf(unOrientedPhotos, i);
        int referenced = 0, control = 0, fiducials = 0, ready = 0;
        photo->CountMarkedPoints(referenced, control, fiducials, ready);
        if (!ready || control < 4) continue;
        int ok = 0;
        try {
            // The photograph's own flags decide which camera parameters are solved along with its
            // station.
            const int f = photo->GetInverseFlags();
            Resect resect(workProject, photo, f & Photograph::kSolveFocal,
                          f & Photograph::kSolvePrincipalPoint, f & Photograph::kSolveAspect);
            ok = resect.Run();
        } catch (const CException&) {
            ok = 0;
        }
        if (!ok) {
            ShowStringMessage(ids::kResectFailed, photo->GetNumber());
            return 0;
        }
        const bool removed = unOrientedPhotos.removeSame(photo);
        VANTREL_ASSERT(removed);
        JoinOriented(photo);
        workProject->SetControlFrameFlag(1);
        Advance();
    }
    return 1;
}

// Picks the base for the next round and sets what the frame is worth. Returns 0 when no untried
// base has a partner.
int OverallOrientation::ChooseNextBase() {
    if (absOrientedPhotos.count() == 0) {
        if (!ChooseBase(unOrientedPhotos)) return 0;
        CameraStation* cs = basePhoto->GetCameraStation();
        const Point3DRandom zero(RandomVariable(0.0, 0.0), RandomVariable(0.0, 0.0),
                                 RandomVariable(0.0, 0.0));
        // Nothing is oriented yet, so the base itself defines the frame: it stands at the origin
        // with zero angles, and both get zero variance.
        cs->SetPosition(zero, 0);
        cs->SetAngles(zero);
        const bool removed = unOrientedPhotos.removeSame(basePhoto);
        VANTREL_ASSERT(removed);
        JoinOriented(basePhoto);
        Advance();
        frameFixed = 0;
        scaleFree = 1;
        // Lets OrientInChains refine the growing set. Chains that start from stations given or
        // resected on control are left unrefined.
        ownFrame = 1;
        return 1;
    }
    if (!ChooseBase(absOrientedPhotos)) return 0;
    // One station alone carries no scale, so the first partner may set the base length, and the
    // finished model still has to be fitted.
    if (absOrientedPhotos.count() == 1) {
        scaleFree = 1;
        frameFixed = 0;
    } else {
        scaleFree = 0;
    }
    return 1;
}

// Takes the untried candidate with the most partners, and among equals the one with the most
// referenced points: 3 partners with 40 points win over 2 partners with 200. The choice is left in
// basePhoto, null if there is none, and is entered in triedBases.
int OverallOrientation::ChooseBase(VOrdCollect& candidates) {
    // What each unoriented photograph shares with every other, as
    // Photograph::SharedPointCount counts it (its marks whose point is also
    // marked on the other), by one walk over its marks rather than one per
    // candidate.
    std::vector<std::unordered_map<const Photograph*, int>> sharedWith(
        std::size_t(unOrientedPhotos.count()));
    std::vector<const Photograph*> on;
    for (int k = 0; k < unOrientedPhotos.count(); ++k)
        for (VObject* m : *PhotoOf(unOrientedPhotos, k)->GetMarkedPoints()) {
            ObjectPoint* op = m ? static_cast<MarkedPoint*>(m)->GetObjectPoint() : nullptr;
            VOrdCollect* marks = op ? op->GetMarks() : nullptr;
            if (!marks) continue;
            on.clear();
            for (VObject* n : *marks) {
                const Photograph* photo =
                    n ? static_cast<MarkedPoint*>(n)->GetPhotograph() : nullptr;
                // A point marked twice on the same photograph adds that photograph only once, so
                // the count goes by the marks of photograph k.
                if (photo && std::find(on.begin(), on.end(), photo) == on.end())
                    on.push_back(photo);
            }
            for (const Photograph* photo : on) ++sharedWith[std::size_t(k)][photo];
        }
    // Starting at one partner and no points, a candidate with a single partner can still win on
    // its points, while one without partners cannot.
    int bestPartners = 1, bestShared = 0;
    basePhoto = nullptr;
    for (VObject* o : candidates) {
        auto* candidate = static_cast<Photograph*>(o);
        if (triedBases.findSame(candidate)) continue;
        int shared = 0;
        for (VObject* m : *candidate->GetMarkedPoints()) {
            ObjectPoint* op = static_cast<MarkedPoint*>(m)->GetObjectPoint();
            if (!op) continue;
            // The marks stay as they are while the orientation runs.
            const auto [it, added] = referencedPoints.emplace(op, false);
            // Asked once per point and then remembered for the whole run, as the same points come
            // up for many candidates and in each round.
            if (added) it->second = op->IsReferenced();
            if (it->second) ++shared;
        }
        int partners = 0;
        // A candidate with too few referenced points keeps zero partners and so cannot be chosen.
        if (shared >= kMinShared)
            for (int k = 0; k < unOrientedPhotos.count(); ++k) {
                // While nothing is oriented the candidates come from this same list, and a
                // photograph is not its own partner.
                if (PhotoOf(unOrientedPhotos, k) == candidate) continue;
                const auto& counts = sharedWith[std::size_t(k)];
                const auto it = counts.find(candidate);
                if (it != counts.end() && it->second >= kMinShared) ++partners;
            }
        if (partners > bestPartners || (partners == bestPartners && shared > bestShared)) {
            basePhoto = candidate;
            bestPartners = partners;
            bestShared = shared;
        }
    }
    if (basePhoto) triedBases.add(basePhoto);
    return basePhoto != nullptr;
}

// Orients the unoriented photographs against basePhoto and joins those whose scale can be found. A
// photograph that cannot be solved is passed over; only a CException gives 0, which ends the
// chain.
int OverallOrientation::OrientAgainstBase() {
    try {
        // The relative orientation of the base with every photograph that
        // shares enough points with it depends on the two photographs'
        // marks alone: they are solved first, on several threads, and
        // applied below in the order of the walk.
        std::vector<std::unique_ptr<RelativeOrientation>> pairs;
        std::unordered_map<const Photograph*, std::size_t> pairOf;
        for (int i = unOrientedPhotos.count() - 1; i >= 0; --i) {
            Photograph* photo = PhotoOf(unOrientedPhotos, i);
            if (basePhoto->SharedPointCount(photo) < kMinShared) continue;
            CameraStation* baseStation = basePhoto->GetCameraStation();
            CameraStation* orientStation = photo->GetCameraStation();
            VANTREL_ASSERT(baseStation && orientStation);
            auto ro = std::make_unique<RelativeOrientation>(baseStation, orientStation);
            if (!ro->Prepare()) continue;
            pairOf.emplace(photo, pairs.size());
            pairs.push_back(std::move(ro));
        }
        // One char per pair rather than a vector of bool: the threads write neighbouring elements,
        // and packed bits would share a byte.
        std::vector<char> solved(pairs.size(), 0);
        pool->Run(int(pairs.size()), [&](int k) {
            solved[std::size_t(k)] = char(pairs[std::size_t(k)]->Solve(false));
        });
        for (int i = unOrientedPhotos.count() - 1; i >= 0; --i) {
            if (i >= unOrientedPhotos.count()) continue;
            Photograph* photo = PhotoOf(unOrientedPhotos, i);
            const auto pair = pairOf.find(photo);
            if (pair == pairOf.end()) continue;
            Progress task(ids::kRelativeTask, 1, 2);
            task.Step(1);
            // Applied here, one after another, and not in the threads: the angle test and the
            // scaling below read the station that this sets, and a join changes the known points
            // for the photographs after it.
            const int applied = solved[pair->second] ? pairs[pair->second]->ApplyBest() : 0;
            task.Step(2);
            if (!applied) continue;
            Point3DDouble a1, a2;
            if (!AxisOf(basePhoto, a1) || !AxisOf(photo, a2)) continue;
            // Once relaxed (1.0), a cosine a little above 1 is still taken.
            const double c = std::fabs(Dot(a1, a2));
            // Nearly parallel axes are put off, not refused for good: the photograph stays
            // unoriented and the flag lets OrientInChains lift the limit once no base is left.
            // Through the absolute value opposite axes count as parallel.
            if (maxAxisCosine < 1.0 && c > maxAxisCosine) {
                narrowAngleSeen = 1;
                continue;
            }
            unOrientedPhotos.removeSame(photo);
            bool joined = false;
            if (scaleFree) {
                JoinOriented(photo);
                // The first partner's distance from the base, as the relative orientation left it,
                // becomes the unit of the model. Those after it have to be scaled to it.
                scaleFree = 0;
                joined = true;
            } else if (ScaleToKnownPoints(photo) || ResectOnKnownPoints(photo)) {
                JoinOriented(photo);
                joined = true;
            } else {
                // Oriented relative to this base, but with an unknown distance from it. It waits
                // for more known points while the walk goes on.
                orientedPhotos.add(photo);
            }
            if (joined) CollectTiePoints(tiePoints, absOrientedPhotos, &keptTiePoints);
            // A photograph that has just joined may have made points known that a waiting one
            // needs for its scale.
            JoinPending();
            Advance();
        }
    } catch (const UserTerminatedException&) {
        throw;
    } catch (const CException&) {
        return 0;
    }
    return 1;
}

// Tries the waiting photographs again, and repeats after any success, since each join can bring
// new known points. Each repeat follows the removal of at least one photograph, so the recursion
// ends.
void OverallOrientation::JoinPending() {
    bool any = false;
    for (int i = orientedPhotos.count() - 1; i >= 0; --i) {
        Photograph* photo = PhotoOf(orientedPhotos, i);
        if (!ScaleToKnownPoints(photo) && !ResectOnKnownPoints(photo)) continue;
        const bool removed = orientedPhotos.removeSame(photo);
        VANTREL_ASSERT(removed);
        JoinOriented(photo);
        any = true;
    }
    if (any) {
        CollectTiePoints(tiePoints, absOrientedPhotos, &keptTiePoints);
        JoinPending();
    }
}

// Must run before another base is chosen: a waiting station is placed relative to basePhoto, and
// ScaleToKnownPoints would otherwise stretch it from the wrong station.
void OverallOrientation::ReturnPending() {
    for (int i = orientedPhotos.count() - 1; i >= 0; --i) {
        Photograph* photo = PhotoOf(orientedPhotos, i);
        photo->GetCameraStation()->SetOriented(0);
        const bool removed = orientedPhotos.removeSame(photo);
        VANTREL_ASSERT(removed);
        unOrientedPhotos.add(photo);
    }
    VANTREL_ASSERT(orientedPhotos.count() == 0);
}

// Fills the list with the points that have two or more marks on the given photographs, leaving out
// the excluded ones, and rebuilds knownSet from both lists. KnownPoints answers from that set, so
// this has to follow every change of the oriented photographs.
void OverallOrientation::CollectTiePoints(VOrdCollect& points, const VOrdCollect& photos,
                                          const VOrdCollect* exclude) {
    points.removeAll();
    // Sets beside the lists: a large project has tens of thousands of marks.
    std::unordered_set<const VObject*> excluded, seen, taken;
    if (exclude) excluded.insert(exclude->begin(), exclude->end());
    for (VObject* p : photos)
        for (VObject* m : *static_cast<Photograph*>(p)->GetMarkedPoints()) {
            ObjectPoint* op = static_cast<MarkedPoint*>(m)->GetObjectPoint();
            if (!op || excluded.count(op)) continue;
            // For a point with three marks the first enters it in seen, the second adds it to the
            // list, and the third is stopped by taken.
            if (seen.insert(op).second) continue;
            if (taken.insert(op).second) points.add(op);
        }
    knownSet.clear();
    for (const VOrdCollect* list : {&keptTiePoints, &tiePoints})
        knownSet.insert(list->begin(), list->end());
}

void OverallOrientation::KnownPoints(Photograph* photo, VOrdCollect& known) const {
    // The photograph's marks against a set: searching every tie point's
    // marks for one on the photograph took most of the orientation's time.
    known.removeAll();
    for (VObject* m : *photo->GetMarkedPoints()) {
        ObjectPoint* op = static_cast<MarkedPoint*>(m)->GetObjectPoint();
        if (op && knownSet.count(op)) known.add(op);
    }
}

// Gives a point's place in the frame of the oriented stations. A control point is intersected from
// its rays rather than read from its stored coordinates, so that AbsoluteOrientation can compare
// the two.
bool OverallOrientation::ModelPosition(ObjectPoint* point, Point3DDouble& out) {
    Point3DRandom p;
    if (point->IsControl()) {
        // The rays alone: the control state stays as it is, so nothing is
        // recorded for undo and no notice goes out.
        double miss = 0.0;
        int pairFailed = 0;
        if (!point->ApproximateFromRays(p, miss, pairFailed)) return false;
    } else if (!point->GetApproximation(p)) {
        return false;
    }
    out = Values(p);
    return true;
}

double OverallOrientation::PointError(Photograph* photo, ObjectPoint* point) {
    Point3DDouble model;
    if (!ModelPosition(point, model)) return kNoError;
    return ErrorAt(photo, point, model);
}

// The distance on the image between the projected position and the measured mark: projected at
// (103, 204) and measured at (100, 200) it is 5. Without a mark or a projection it is kNoError.
double OverallOrientation::ErrorAt(Photograph* photo, ObjectPoint* point,
                                   const Point3DDouble& model) {
    MarkedPoint* mark = point->GetMarkOn(photo);
    if (!mark) return kNoError;
    // Projected as a point of its own, so the given point is not touched.
    ObjectPoint probe;
    probe.SetApproximation(Point3DRandom(RandomVariable(model.x()), RandomVariable(model.y()),
                                         RandomVariable(model.z())));
    Point2DDouble projected;
    if (!probe.ProjectOnto(photo, projected)) return kNoError;
    Point2DRandom measured;
    mark->GetPosition(measured);
    return std::hypot(projected.x() - measured.x().Value(), projected.y() - measured.y().Value());
}

// Prefers the position from the last refinement and intersects the point anew only when there is
// none. Returns false when neither gives a position.
bool OverallOrientation::KnownPosition(ObjectPoint* point, Point3DDouble& out) const {
    const auto it = refined.find(point);
    if (it != refined.end()) {
        out = it->second;
        return true;
    }
    return ModelPosition(point, out);
}

double OverallOrientation::FitScale(const Point3DDouble& base, const Point3DDouble& station,
                                    const std::vector<Point3DDouble>& points,
                                    const std::vector<Point3DDouble>& directions) {
    // The station lies at B + s v; each known point X should lie on its ray
    // from there: minimise the sum of |(X - B - s v) x d|^2 over s.
    const Point3DDouble v = station - base;
    double num = 0.0, den = 0.0;
    for (std::size_t i = 0; i < points.size() && i < directions.size(); ++i) {
        Point3DDouble d = directions[i];
        const double n = Norm(d);
        if (!(n > 0.0)) continue;
        d *= 1.0 / n;
        // With a = (X - B) x d and c = v x d the miss is a - s c, so the best s is the sum of a.c
        // over the sum of c.c. For B at the origin, v = (1, 0, 0), X = (2, 0, 5) and d = (0, 0,
        // 1), a is (0, -2, 0) and c is (0, -1, 0), giving s = 2.
        const Point3DDouble a = (points[i] - base).cross(d);
        const Point3DDouble c = v.cross(d);
        num += Dot(a, c);
        den += Dot(c, c);
    }
    // Zero when there are no usable rays or all of them run along the base: moving the station
    // along the base then changes no miss.
    if (!(den > 0.0)) return 0.0;
    const double s = num / den;
    // Zero stands for no scale. A negative one would put the station on the other side of the base
    // and is refused too.
    return std::isfinite(s) && s > 0.0 ? s : 0.0;
}

// Pairs the known points with their rays from the photograph and fits the base length to them. The
// photograph must have been oriented relative to the present basePhoto, from whose position the
// scale is measured.
double OverallOrientation::ScaleFactor(Photograph* photo, const VOrdCollect& points) const {
    std::vector<Point3DDouble> known, directions;
    for (VObject* o : points) {
        auto* op = static_cast<ObjectPoint*>(o);
        MarkedPoint* mark = op->GetMarkOn(photo);
        Point3DDouble X;
        Point2DRandom image;
        if (!mark || !KnownPosition(op, X) || !mark->GetImageCoordinates(image)) continue;
        Point3DRandom origin, direction;
        photo->ProjectPoint(image, origin, direction);
        // Both lists grow together, so a point and its ray keep the same index for FitScale.
        known.push_back(X);
        directions.push_back(Values(direction));
    }
    return FitScale(Values(basePhoto->GetCameraStation()->GetPosition()),
                    Values(photo->GetCameraStation()->GetPosition()), known, directions);
}

// Moves the photograph along the line from the base until its rays meet the known points best,
// leaving its angles alone. Returns 0 with the old position in place if there are fewer than three
// known points, no scale, or too large an error.
int OverallOrientation::ScaleToKnownPoints(Photograph* photo) {
    VOrdCollect known;
    KnownPoints(photo, known);
    if (known.count() < 3) return 0;
    Progress task(ids::kScalingTask, 1, 1);
    const double s = ScaleFactor(photo, known);
    task.Step(1);
    if (!(s > 0.0)) return 0;
    CameraStation* cs = photo->GetCameraStation();
    const Point3DDouble B = Values(basePhoto->GetCameraStation()->GetPosition());
    const Point3DDouble S = Values(cs->GetPosition());
    // The new position is B + s (S - B): with B = (1, 0, 0), S = (2, 0, 0) and s = 3 the station
    // goes to (4, 0, 0).
    Point3DDouble scaled = S - B;
    scaled *= s;
    scaled += B;
    SetStationPosition(cs, scaled);
    // The points stay intersected from the oriented stations alone.
    if (!(MedianKnownError(photo, known) <= MaxScaleError(photo))) {
        // Remembered so that OrientInChains can try again with the wider limit. The old position
        // is put back because the resection or a later attempt starts from it.
        scaleRefusedSeen = 1;
        SetStationPosition(cs, S);
        return 0;
    }
    return 1;
}

// The median keeps a minority of wrong points from deciding. A point without a position enters as
// kNoError instead of being dropped, and an empty list gives kNoError.
double OverallOrientation::MedianKnownError(Photograph* photo, const VOrdCollect& known) const {
    std::vector<double> errors;
    for (VObject* o : known) {
        auto* op = static_cast<ObjectPoint*>(o);
        Point3DDouble X;
        errors.push_back(KnownPosition(op, X) ? ErrorAt(photo, op, X) : kNoError);
    }
    return errors.empty() ? kNoError : MedianOf(std::move(errors));
}

// Used when scaling fails: finds angles and position afresh from the known points, without relying
// on the relative orientation. The small problem has one camera, one station and one point per
// mark.
int OverallOrientation::ResectOnKnownPoints(Photograph* photo) {
    VOrdCollect known;
    KnownPoints(photo, known);
    CameraStation* cs = photo->GetCameraStation();
    Camera* camera = cs ? cs->GetCamera() : nullptr;
    if (known.count() < kMinShared || !camera) return 0;
    BundleData data;
    data.cameras.emplace_back();
    Bundle::FillCamera(*camera, data.cameras[0]);
    // Kept to undo the resection: if its result is refused, a waiting photograph still needs its
    // relative orientation for a later scaling.
    const Point3DRandom angles = cs->GetAngles(), position = cs->GetPosition();
    data.stations.push_back(StationData(cs, BundleQuantity::kFreeVariance));
    for (VObject* o : known) {
        auto* op = static_cast<ObjectPoint*>(o);
        Point3DDouble X;
        MarkedPoint* mark = op->GetMarkOn(photo);
        BundleMark mk;
        if (!mark || !KnownPosition(op, X) ||
            !Bundle::FillMark(photo, camera, mark, mk, &markDeviation))
            continue;
        BundlePoint bp;
        bp.value[0].value = X.x();
        bp.value[1].value = X.y();
        bp.value[2].value = X.z();
        // The index the point is about to get; the mark has to take it before the point is added.
        mk.point = int(data.points.size());
        mk.station = 0;
        data.points.push_back(bp);
        data.marks.push_back(mk);
    }
    // Counted again, because known points without a position or a usable mark were dropped on the
    // way.
    if (data.marks.size() < std::size_t(kMinShared)) return 0;
    PointResection::Result r;
    try {
        r = PointResection::Resect(data, {});
    } catch (const UserTerminatedException&) {
        throw;
    } catch (const CException&) {
        return 0;
    }
    if (!r.ok || r.inliers < kMinShared) return 0;
    SetStationValues(cs, data.stations[0]);
    // The result has to pass the same limit as a scaled station, and angles and position are put
    // back together.
    if (!(MedianKnownError(photo, known) <= MaxScaleError(photo))) {
        cs->SetAngles(angles);
        cs->SetPosition(position, 0);
        return 0;
    }
    return 1;
}

// The limit in pixels, as a share of the longer image side: a share of 0.01 on an image of 4000 by
// 3000 would allow 40 pixels.
double OverallOrientation::MaxScaleError(Photograph* photo) const {
    int w = 0, h = 0;
    photo->GetImageSize(w, h);
    // Without an image size: that of 3600 pixels.
    const int side = std::max(w, h) > 0 ? std::max(w, h) : 3600;
    return maxScaleError * side;
}

// The refinement's adjustment: the stations of the photographs oriented so
// far with their cameras, and the tie points they see with their marks.
struct OverallOrientation::Refinement {
    BundleData data;
    // The index of a photograph's station in data.stations; a photograph missing here takes no
    // part in the adjustment.
    std::unordered_map<const Photograph*, int> stationOf;
    // Runs parallel to data.cameras, one entry per camera even if several stations use it.
    std::vector<Camera*> cameras;
    // Runs parallel to data.points, as does isNew, so the adjusted values can be carried back by
    // index.
    std::vector<ObjectPoint*> points;
    std::vector<char> isNew;  // a point the last refinement did not place
};

// Adjusts the oriented stations and their tie points together. If a step fails, nothing is written
// back and refinedCount stays, so the next growth of the set tries again. The flag again limits
// the repeat to one.
void OverallOrientation::RefineOriented(bool again) {
    constexpr int kIterations = 10;
    Refinement r;
    // The stations are held to where they are by weak a-priori weights
    // rather than by a free network's conditions: with no other weight on
    // the stations, eliminating them ahead of the datum conditions loses
    // every digit of the datum block.
    r.data.freeNetwork = 0;
    r.data.iterations = kIterations;
    r.data.tolerance = 1e-3;
    // The stations must be loaded first: the points look up their marks' stations and cameras
    // there.
    if (!RefinementStations(r) || !RefinementPoints(r) || !AdjustRefinement(r, pool.get())) return;
    StoreRefinement(r);
    // A photograph the refined points do not fit was oriented wrongly (a
    // relative orientation or scale that a few wrong marks led astray): it
    // is resected on them, and the whole refined once more.
    if (!again && ResectUnfitted()) RefineOriented(true);
}

bool OverallOrientation::RefinementStations(Refinement& r) const {
    BundleData& data = r.data;
    std::unordered_map<Camera*, int> cameraOf;
    for (VObject* o : absOrientedPhotos) {
        auto* photo = static_cast<Photograph*>(o);
        CameraStation* cs = photo->GetCameraStation();
        Camera* camera = cs ? cs->GetCamera() : nullptr;
        if (!camera) continue;
        // A camera gets the next free index on its first station, and later stations with the same
        // camera reuse it.
        auto [it, added] = cameraOf.emplace(camera, int(data.cameras.size()));
        if (added) {
            BundleCamera bc;
            Bundle::FillCamera(*camera, bc);
            data.cameras.push_back(bc);
            r.cameras.push_back(camera);
        }
        // weighed below, once the stations' spread is known
        BundleStation bs = StationData(cs, BundleQuantity::kFreeVariance);
        bs.camera = it->second;
        r.stationOf.emplace(photo, int(data.stations.size()));
        data.stations.push_back(bs);
    }
    if (data.stations.size() < 3) return false;
    // A deviation of a radian, and of ten times the stations' spread.
    double centre[3] = {0, 0, 0}, spread = 0.0;
    for (const BundleStation& bs : data.stations)
        for (int j = 0; j < 3; ++j)
            centre[j] += bs.value[kBundleX + j].value / double(data.stations.size());
    for (const BundleStation& bs : data.stations)
        for (int j = 0; j < 3; ++j) {
            const double d = bs.value[kBundleX + j].value - centre[j];
            // The mean square distance of the stations from their centre. For stations at 0, 1 and
            // 2 on one axis it is 2/3, so the variance set below is about 66.7, a deviation of
            // about 8.2.
            spread += d * d / double(data.stations.size());
        }
    // Stations all in one place would give a variance of zero, which holds them fixed instead of
    // weakly.
    if (!(spread > 0.0) || !std::isfinite(spread)) return false;
    for (BundleStation& bs : data.stations)
        for (int j = 0; j < 3; ++j) {
            bs.value[kBundleOmega + j].variance = 1.0;
            bs.value[kBundleX + j].variance = 100.0 * spread;
        }
    return true;
}

bool OverallOrientation::RefinementPoints(Refinement& r) const {
    BundleData& data = r.data;
    auto loadFree = [&](BundleQuantity& q, double value) {
        q.value = q.apriori = value;
        q.variance = BundleQuantity::kFreeVariance;
        q.fixed = 0;
    };
    for (const VOrdCollect* list : {&keptTiePoints, &tiePoints})
        for (VObject* o : *list) {
            auto* op = static_cast<ObjectPoint*>(o);
            VOrdCollect* marks = op->GetMarks();
            if (!marks) continue;
            // Where this point's marks begin, so that they can be taken off again if the point is
            // not kept.
            const std::size_t first = data.marks.size();
            for (VObject* m : *marks) {
                auto* mark = static_cast<MarkedPoint*>(m);
                if (!mark) continue;
                const auto st = r.stationOf.find(mark->GetPhotograph());
                if (st == r.stationOf.end()) continue;
                BundleMark mk;
                Camera* camera =
                    r.cameras[std::size_t(data.stations[std::size_t(st->second)].camera)];
                if (!Bundle::FillMark(mark->GetPhotograph(), camera, mark, mk, &markDeviation))
                    continue;
                // The index the point will have if it is kept. A rejected point adds nothing to
                // r.points, and its marks are cut off below, so the next point can use the same
                // index.
                mk.point = int(r.points.size());
                mk.station = st->second;
                data.marks.push_back(mk);
            }
            // One ray does not fix a point in space, so the point and its mark are both left out.
            if (data.marks.size() - first < 2) {
                data.marks.resize(first);
                continue;
            }
            BundlePoint bp;
            Point3DDouble X;
            // A point without a position has no refined value either, so it is marked new and
            // AdjustRefinement places it before the first iteration.
            if (!KnownPosition(op, X)) X = Point3DDouble(0.0, 0.0, 0.0);
            loadFree(bp.value[0], X.x());
            loadFree(bp.value[1], X.y());
            loadFree(bp.value[2], X.z());
            data.points.push_back(bp);
            r.points.push_back(op);
            r.isNew.push_back(refined.count(op) == 0 ? 1 : 0);
        }
    return r.points.size() >= 3;
}

bool OverallOrientation::AdjustRefinement(Refinement& r, WorkPool* pool) {
    BundleData& data = r.data;
    try {
        // Rounds of iterations; after each, the marks far off the fit are
        // left out of the next (a wrong mark pulls a least-squares fit away
        // from what the good ones say).
        constexpr int kRounds = 3;
        for (int round = 0; round < kRounds; ++round) {
            // A new engine for each round, since the marks may have changed. The data carry over,
            // so a later round starts from the values of the one before.
            BundleEngine engine(data);
            engine.UsePool(pool);
            if (round == 0) {
                // A point new to the refinement starts where its marks fit best.
                std::vector<ObjectPoint::RayPair> pairs;
                std::vector<std::array<double, 3>> candidates;
                for (std::size_t i = 0; i < r.points.size(); ++i) {
                    if (!r.isNew[i]) continue;
                    Bundle::StartCandidates(r.points[i], pairs, candidates);
                    // A new point that cannot be intersected within the limit is set aside, and
                    // StoreRefinement then keeps no position for it.
                    if (!engine.IntersectPoint(int(i), candidates, Bundle::kIntersectionLimit))
                        data.points[i].good = 0;
                }
            }
            engine.Iterate();
            // Stops early when no mark was left out, as another round would have the same marks.
            // After the last round none are removed, so the values stored belong to the marks
            // used.
            if (round + 1 == kRounds || !LeaveOutFarMarks(engine, data)) break;
        }
    } catch (const UserTerminatedException&) {
        throw;
    } catch (const CException&) {
        // An adjustment that cannot be made leaves the chain as it is.
        return false;
    }
    return true;
}

void OverallOrientation::StoreRefinement(const Refinement& r) {
    // Sets when the next refinement is due: after one with 3 photographs it is due at 4, after one
    // with 8 at 11, as a quarter is counted in whole numbers.
    refinedCount = absOrientedPhotos.count();
    for (VObject* o : absOrientedPhotos) {
        auto* photo = static_cast<Photograph*>(o);
        const auto st = r.stationOf.find(photo);
        if (st == r.stationOf.end()) continue;
        SetStationValues(photo->GetCameraStation(), r.data.stations[std::size_t(st->second)]);
    }
    for (std::size_t i = 0; i < r.points.size(); ++i) {
        if (!r.data.points[i].good) {
            // Without an entry KnownPosition falls back to intersecting the point from its rays.
            refined.erase(r.points[i]);
            continue;
        }
        const BundlePoint& bp = r.data.points[i];
        refined[r.points[i]] =
            Point3DDouble(bp.value[0].value, bp.value[1].value, bp.value[2].value);
    }
}

// Resects each oriented photograph whose median error on the known points is above the limit.
// Returns whether any was replaced, which is what makes a second refinement worthwhile.
bool OverallOrientation::ResectUnfitted() {
    bool moved = false;
    VOrdCollect known;
    for (VObject* o : absOrientedPhotos) {
        auto* photo = static_cast<Photograph*>(o);
        KnownPoints(photo, known);
        if (MedianKnownError(photo, known) <= MaxScaleError(photo)) continue;
        // The resection stands first in the expression, so it is still made after an earlier
        // photograph has set moved.
        moved = ResectOnKnownPoints(photo) || moved;
    }
    return moved;
}

bool OverallOrientation::LeaveOutFarMarks(const BundleEngine& engine, BundleData& data) {
    // Fifty standard deviations: a mark that far off a fit is wrong, or its
    // point was placed from wrong marks; a photograph oriented wrongly has
    // most of its marks a few tens of deviations off, and is resected after.
    constexpr double kFar2 = 50.0 * 50.0;
    // Squared misclosures are divided by their variances: with variances of 1, a misclosure of
    // (30, 40) gives 2500 and is kept, while (31, 40) gives 2561 and is left out. Marks without a
    // misclosure are kept.
    std::vector<BundleMark> kept;
    std::vector<int> count(data.points.size(), 0);
    for (const BundleMark& mk : data.marks) {
        double F[2];
        if (data.points[std::size_t(mk.point)].good && engine.MarkMisclosure(mk, F) &&
            F[0] * F[0] / std::max(mk.varX, BundleQuantity::kSmallestVariance) +
                    F[1] * F[1] / std::max(mk.varY, BundleQuantity::kSmallestVariance) >
                kFar2)
            continue;
        kept.push_back(mk);
        ++count[std::size_t(mk.point)];
    }
    // False tells AdjustRefinement that the fit would only repeat itself.
    if (kept.size() == data.marks.size()) return false;
    data.marks.swap(kept);
    // A point left with fewer than two marks is no longer determined by them and is set aside.
    for (std::size_t p = 0; p < data.points.size(); ++p)
        if (count[p] < 2) data.points[p].good = 0;
    return true;
}

// Brings a model with a free frame to the object's frame, by what the control allows: none gives
// the size only, one adds the place, two add a direction, and three the full rotation. A failure
// here shows a message and leaves the stations as they are, but does not fail the run.
void OverallOrientation::AbsoluteOrientation() {
    if (frameFixed) return;
    Extents box;
    VOrdCollect controls;
    std::vector<Point3DDouble> model;
    CollectControl(box, controls, model);
    const int n = controls.count();
    if (n <= 1) {
        const double diagonal = box.GetSize();
        if (!(diagonal > 1e-10)) {
            ShowStringMessage(ids::kNoScale);
            return;
        }
        // Without a second control point the scale comes from the project's stated size: 10
        // against a model diagonal of 2.5 gives 4.
        const double s = workProject->GetApproximateSize() / diagonal;
        if (n == 0) {
            ScaleStations(s);
            return;
        }
        // One control point: the model scaled about it and moved onto it.
        auto* op = static_cast<ObjectPoint*>(controls.idAt(0));
        Point3DRandom target;
        op->GetPosition(target);
        BasicAffine transform;
        transform.SetScale(s);
        // Minus the scaled model position, so that the scaled control point falls on the origin
        // and the second translation puts it on its target.
        Point3DDouble pre = model[0];
        pre *= -s;
        transform.SetTranslations(pre, Values(target));
        // One point says nothing about direction, so the model is not turned.
        MatrixDouble identity(3, 3);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) identity(i, j) = i == j ? 1.0 : 0.0;
        transform.SetRotation(&identity);
        ApplyToStations(transform);
        return;
    }
    BasicAffine transform;
    if (!(n == 2 ? TwoPoint(controls, model, transform) : ThreePoint(controls, model, transform))) {
        ShowStringMessage(ids::kNoControlFit);
        return;
    }
    ApplyToStations(transform);
}

void OverallOrientation::ApplyToStations(const BasicAffine& transform) {
    AffineStation converter(transform);
    converter.SetType(3);
    for (VObject* o : absOrientedPhotos) {
        CameraStation* cs = static_cast<Photograph*>(o)->GetCameraStation();
        CameraStation* converted = nullptr;
        VANTREL_ASSERT(converter.ConvertStation(cs, converted));
        // The values are copied into the existing station, which the photograph goes on using, and
        // the converted one is deleted.
        cs->SetPosition(converted->GetPosition(), 0);
        cs->SetTarget(converted->GetTarget());
        cs->SetRotationMatrix(converted->GetRotationMatrix());
        delete converted;
    }
}

// Measures the extent of all known tie points and picks at most three of the control points among
// them. The approximations are model positions in the order of controls; the control coordinates
// are read by the callers.
void OverallOrientation::CollectControl(Extents& box, VOrdCollect& controls,
                                        std::vector<Point3DDouble>& approximations) {
    controls.removeAll();
    approximations.clear();
    VOrdCollect found;
    std::vector<Point3DDouble> positions;
    for (const VOrdCollect* list : {&tiePoints, &keptTiePoints})
        for (VObject* o : *list) {
            auto* op = static_cast<ObjectPoint*>(o);
            Point3DDouble p;
            if (!KnownPosition(op, p)) continue;
            if (op->IsControl()) found.add(op);
            positions.push_back(p);
        }
    ObjectExtents(positions, box);
    // The box is already filled here, as the scaling by size needs it when there is no control.
    if (found.count() == 0) return;
    if (found.count() <= 3)
        controls.copyFrom(found);
    else if (!FarthestThree(found, controls))
        return;
    for (VObject* o : controls) {
        Point3DDouble p;
        const bool known = KnownPosition(static_cast<ObjectPoint*>(o), p);
        VANTREL_ASSERT(known);
        approximations.push_back(p);
    }
}

// Takes the two control points farthest apart, then a third far from both. The distances are
// between control coordinates, not model positions. The caller passes more than three points, so
// the first two can be taken unchecked.
int OverallOrientation::FarthestThree(const VOrdCollect& found, VOrdCollect& controls) {
    auto position = [](VObject* o) {
        Point3DRandom p;
        static_cast<ObjectPoint*>(o)->GetPosition(p);
        return Values(p);
    };
    auto distance = [&](VObject* a, VObject* b) {
        const Point3DDouble d = position(a) - position(b);
        return Norm(d);
    };
    VObject *far1 = nullptr, *far2 = nullptr, *far3 = nullptr;
    double best = 0.0;
    for (int i = 0; i < found.count(); ++i)
        for (int j = i + 1; j < found.count(); ++j)
            if (const double d = distance(found.idAt(i), found.idAt(j)); d > best) {
                best = d;
                far1 = found.idAt(i);
                far2 = found.idAt(j);
            }
    // All at one place: no pair, and the two-point transform refuses.
    if (!far1 || !far2) {
        controls.add(found.idAt(0));
        controls.add(found.idAt(1));
        return 1;
    }
    best = 0.0;
    for (VObject* o : found) {
        if (o == far1 || o == far2) continue;
        // The product favours a point far from both ends: with ends at 0 and 10, a point at 5
        // scores 25 and one at 1 only 9. A point that coincides with an end scores 0 and is not
        // taken.
        if (const double p = distance(o, far1) * distance(o, far2); p > best) {
            best = p;
            far3 = o;
        }
    }
    controls.add(far1);
    controls.add(far2);
    // Every other point on one of the two: the two-point transform.
    if (far3) controls.add(far3);
    return 1;
}

// Fits the model to two control points: the scale from their distances, the rotation from their
// directions. The turn about the line through them is not determined by two points and is whatever
// RotationBetween gives.
int OverallOrientation::TwoPoint(const VOrdCollect& controls,
                                 const std::vector<Point3DDouble>& model, BasicAffine& transform) {
    Point3DRandom p1, p2;
    static_cast<ObjectPoint*>(controls.idAt(0))->GetPosition(p1);
    static_cast<ObjectPoint*>(controls.idAt(1))->GetPosition(p2);
    Point3DDouble m = model[0] - model[1];
    Point3DDouble c = Values(p1) - Values(p2);
    const double lm = Norm(m), lc = Norm(c);
    // Two points at practically one place, in the model or in the control, give neither a scale
    // nor a direction.
    if (lm < 1e-10 || lc < 1e-10) return 0;
    // A model distance of 2 against a control distance of 5 gives a scale of 2.5.
    const double s = lc / lm;
    m *= 1.0 / lm;
    c *= 1.0 / lc;
    MatrixDouble rotation(3, 3);
    Affine3Point::RotationBetween(m, c, rotation);
    transform.SetScale(s);
    // The first point is brought to the origin, so the rotation leaves it there and it lands
    // exactly on its control position.
    Point3DDouble pre = model[0];
    pre *= -s;
    transform.SetTranslations(pre, Values(p1));
    transform.SetRotation(&rotation);
    return 1;
}

int OverallOrientation::ThreePoint(const VOrdCollect& controls,
                                   const std::vector<Point3DDouble>& model,
                                   BasicAffine& transform) {
    if (controls.count() < 3) return TwoPoint(controls, model, transform);
    // The temporary points outlive the transform that refers to them.
    ObjectPoint temp[3];
    Point3DDouble targets[3];
    for (int i = 0; i < 3; ++i) {
        Point3DRandom stored;
        static_cast<ObjectPoint*>(controls.idAt(i))->GetPosition(stored);
        // The control position is saved before the same variable is overwritten with the model
        // values for the temporary point.
        targets[i] = Values(stored);
        stored.x().Value() = model[i].x();
        stored.y().Value() = model[i].y();
        stored.z().Value() = model[i].z();
        temp[i].SetApproximation(stored);
    }
    Affine3Point three;
    three.SetObjectPoints(&temp[0], &temp[1], &temp[2]);
    three.SetTargetPoints(targets[0], targets[1], targets[2]);
    // Evaluated once, so that its parameters are fixed.
    if (!three.IsValid()) return 0;
    double s = 1.0;
    Point3DDouble pre, post;
    MatrixDouble* rotation = nullptr;
    // Each part is passed on only if the fit provides it; otherwise the transform keeps what it
    // started with.
    if (three.GetScale(s)) transform.SetScale(s);
    if (three.GetTranslations(pre, post)) transform.SetTranslations(pre, post);
    if (three.GetRotation(rotation) && rotation) transform.SetRotation(rotation);
    return 1;
}

// Scales about the origin and leaves the angles alone, which is enough when no control ties the
// model to a place or direction.
void OverallOrientation::ScaleStations(double s) {
    for (VObject* o : absOrientedPhotos) {
        CameraStation* cs = static_cast<Photograph*>(o)->GetCameraStation();
        Point3DDouble p = Values(cs->GetPosition());
        p *= s;
        SetStationPosition(cs, p);
    }
}

void OverallOrientation::ReportFailure() {
    const std::string notOriented = PhotoNumbers(unOrientedPhotos, &orientedPhotos);
    const std::string oriented = PhotoNumbers(absOrientedPhotos, nullptr);
    // Photographs still waiting for their scale count as not oriented, in the number as in the
    // list.
    const int notCount = unOrientedPhotos.count() + orientedPhotos.count();
    // The string table's format with its four values, in the warning box.
    const std::string& format = win32::loadString(ids::kOrientationIncomplete);
    // Room for the format, both lists of numbers and the two counts.
    std::vector<char> text(format.size() + oriented.size() + notOriented.size() + 64);
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    // The format comes from the string table, so its placeholders must match these types in this
    // order: number, text, number, text.
    std::snprintf(text.data(), text.size(), format.c_str(), absOrientedPhotos.count(),
                  oriented.c_str(), notCount, notOriented.c_str());
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    // Passed as an argument and not as the format, so a percent sign in the text is shown as it
    // is.
    ShowWarning("%s", text.data());
}
