/*
 * Runs one pass of a bundle adjustment on a copy of a project and leaves the result in that copy.
 * Run calls Solve, which copies the project, gives stations that share a camera copies of their
 * own, scales the model to a working size, flattens it into BundleData and lets BundleEngine
 * iterate; WriteBack carries the numbers back, then the cameras are merged and the scale undone.
 * goodPhotos and goodPoints tie the two sides together: their indexes are the station and point
 * indexes of the data, so neither side may be reordered within a pass.
 */
#include "processing/bundle.h"

#include "features/object_point.h"
#include "features/marked_point.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "numerics/vector_random.h"
#include "platform/views/v_ord_collect.h"
#include "platform/mfc/c_exception.h"
#include "platform/win32/resources.h"
#include "processing/bundle_engine.h"
#include "resources/resource_ids.h"
#include "services/deep_copy.h"
#include "services/math_exception.h"
#include "services/progress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

VANTREL_DEFINE_CLASS(Bundle, Transform)

namespace {

ChangableCollection* PhotosOf(Project* p) {
    return p->GetPhotoCollection()->GetPhotographs();
}

// In state 2 with a station that has a camera (a station without one has
// nothing to be computed with and takes no part).
bool IsGoodPhoto(Photograph* p) {
    return p && p->GetOrientationState() == 2 && p->GetCameraStation() &&
           p->GetCameraStation()->GetCamera();
}

// The a-priori and posterior values are left alone; a caller that needs an a-priori value sets it
// after Load.
void Load(BundleQuantity& q, const RandomVariable& r) {
    q.value = r.getValue();
    q.variance = r.variance();
    q.fixed = r.fixed();
}

// The ten values of a camera in the engine's units (millimetres, raw
// distortion, the aspect as a ratio), as random variables.
void CameraValues(const Camera& c, RandomVariable out[kBundleCameraValues]) {
    RandomVariable f;
    Point2DRandom pp, format;
    VectorRandom k(4);
    c.GetFocalLength(f, 1);
    c.GetPrincipalPoint(pp, 1);
    c.GetFormatSize(format, 1);
    c.GetLensDistortion(k, 1);
    out[kBundleFocal] = f;
    out[kBundlePrincipalX] = pp.x();
    out[kBundlePrincipalY] = pp.y();
    out[kBundleFormatWidth] = format.x();
    out[kBundleFormatHeight] = format.y();
    for (int i = 0; i < 4; ++i) out[kBundleK1 + i] = k(i + 1);
    c.GetPixelAspect(out[kBundleAspect]);
}

// Writes the full set, so callers first read it with CameraValues and change the entries they mean
// to; the other values and their flags survive that way.
void SetCameraValues(Camera& c, const RandomVariable v[kBundleCameraValues]) {
    Point2DRandom pp(v[kBundlePrincipalX], v[kBundlePrincipalY]);
    Point2DRandom format(v[kBundleFormatWidth], v[kBundleFormatHeight]);
    VectorRandom k(4);
    for (int i = 0; i < 4; ++i) k(i + 1) = v[kBundleK1 + i];
    c.SetFocalLength(v[kBundleFocal], 1);
    c.SetPrincipalPoint(pp, 1);
    c.SetFormatSize(format, 1);
    c.SetLensDistortion(k, 1);
    c.SetPixelAspect(v[kBundleAspect]);
}

// A value back from the engine; with `variances` its posterior variance too.
void Store(RandomVariable& r, const BundleQuantity& q, bool variances) {
    // Without variances r keeps the variance it was read with, since the posterior is formed only
    // after the last pass has converged.
    r.Value() = q.value;
    if (variances) r.variance() = q.posterior;
}

}  // namespace

Bundle::Bundle() = default;

Bundle::Bundle(Project* inProject, const Options& options)
    : pass(options.pass),
      passes(options.passes),
      inProject(inProject),
      keepApproximations(options.keepApproximations),
      cameraCalibration(options.cameraCalibration),
      tolerance(options.tolerance),
      iterations(options.iterations),
      selfCalibration(options.selfCalibration),
      freeNetwork(options.freeNetwork) {}

Bundle::~Bundle() {
    // a pass releases its a-priori copies and its split cameras itself
    VANTREL_ASSERT(!origObjPnts);
    VANTREL_ASSERT(!stationCameras);
}

void Bundle::SetProgressCallback(VObject* client, ProgressMethod callback) {
    progressClient = client;
    progressCallback = callback;
}

int Bundle::CountGoodPoints(Project* project) {
    int n = 0;
    for (VObject* o : *project->GetObjectPoints())
        if (o && static_cast<ObjectPoint*>(o)->GetState() == 2) ++n;
    return n;
}

int Bundle::CallProgress(int iteration, double error) {
    if (!progressClient || !progressCallback) return 1;
    return (progressClient->*progressCallback)(iteration, error);
}

int Bundle::Run() {
    const int converged = Solve();
    // outProject is null when Solve refused the input before copying. A failed run is recorded
    // too, with 0, while the control-frame flag changes only on success: 0 after a free network, 1
    // otherwise.
    if (outProject) {
        outProject->SetProcessed(converged, 1);
        if (converged) outProject->SetControlFrameFlag(freeNetwork ? 0 : 1);
    }
    return converged;
}

int Bundle::Solve() {
    VANTREL_ASSERT(!(cameraCalibration && selfCalibration));
    if (!inProject) return 0;
    const int goodPhotoCount = inProject->GetPhotoCollection()->CountWithStation(1);
    goodPointCount = CountGoodPoints(inProject);
    if (goodPointCount < 3 || goodPhotoCount == 0) return 0;
    // A size that is not a positive number would scale by infinity or mirror
    // the model: refused before anything is made.
    double scale = 1.0;
    if (!BundleWorkingScale(inProject->GetApproximateSize(), &scale)) return 0;

    std::string name = win32::loadString(ids::kProcess3DTask);
    if (passes > 1) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, " - #%d", pass);
        name += suffix;
    }
    int converged = 0;
    {
        // Five steps are announced on the last pass and three on the others, which skip the
        // variances and with them steps 4 and 5.
        Progress task(name.c_str(), 1, pass == passes ? 5 : 3, 1);
        try {
            if (inProject->GetPhotoCollection()->CountWithStation(0) == 2) {
                DeepCopy copier;
                outProject = static_cast<Project*>(copier.Copy(inProject));
            } else {
                outProject = inProject->DeepCopy();
            }
            result = outProject;
            if (outProject) {
                outProject->UpdateCylinders(0);
                calibCamera = outProject->GetDefaultCamera();
                // nothing to calibrate without a default camera
                if (cameraCalibration && !calibCamera) throw MathException(MathException::kNumeric);
                // The order matters. FillData gives each distinct camera one entry, so the split
                // has to come first for stations to have cameras of their own; scaling comes
                // before it too, because stations and points are read in working units.
                SplitSharedCameras();
                task.Step(1);
                ScaleToWorkingSize(1);
                BundleData data;
                FillData(data);
                task.Step(2);
                BundleEngine engine(data);
                // The hooks must be in place before Iterate, and the second one borrows data and
                // engine, so it is good only within this block.
                engine.callback = [this](int i, double e) { return CallProgress(i, e); };
                engine.beforeFirstIteration = [this, &data, &engine]() {
                    if (!keepApproximations) RecomputeApproximations(data, engine);
                    // The copy follows the recomputation, so it holds the points the iteration
                    // starts from.
                    CopyObjectPoints();
                };
                const int ok = engine.Iterate();
                totalError = engine.LastError();
                iterationsDone = engine.IterationsDone();
                // Also done without convergence, so outProject then shows the last values reached.
                // The variances stay as they were.
                WriteBack(data, false);
                task.Step(3);
                // The posterior variances are formed once, after a last pass that converged; the
                // second WriteBack stores the same values again, now with their variances.
                if (ok && pass == passes) {
                    task.Step(4);
                    engine.ComputeVariances();
                    WriteBack(data, true);
                    task.Step(5);
                }
                // Merging waits for the last WriteBack, which stores into the stations' own
                // cameras; afterwards the copies are gone. Only a converged model is then scaled
                // back.
                MergeStationCameras();
                if (ok) {
                    ScaleToWorkingSize(0);
                    outProject->UpdateCylinders(1);
                }
                converged = ok;
            }
        } catch (CException&) {
            // An error inside counts as not converged. The clean-up after this block runs on that
            // path too.
            converged = 0;
        }
    }
    if (origObjPnts) {
        origObjPnts->freeAll();
        delete origObjPnts;
        origObjPnts = nullptr;
    }
    // Does nothing after the normal path, where the cameras are merged already; after an exception
    // it gives the stations their shared camera back.
    MergeStationCameras();
    return converged;
}

void Bundle::SplitSharedCameras() {
    VOrdCollect* cameras = outProject->GetCameras();
    if (!cameras) return;
    for (VObject* o : *cameras) {
        auto* camera = static_cast<Camera*>(o);
        if (!camera) continue;
        VOrdCollect* stations = outProject->StationsUsingCamera(camera);
        if (!stations) continue;
        // A camera with one station is used directly. One with three stations gets three copies,
        // and none of the three uses the original until the merge, which needs the split to know
        // who shared it.
        if (stations->count() > 1) {
            if (!stationCameras) stationCameras = new std::vector<Split>;
            Split split{camera, {}};
            for (VObject* s : *stations) {
                auto* station = static_cast<CameraStation*>(s);
                auto* copy = new Camera();
                camera->NumberFiducials();
                copy->CopyFrom(*camera);
                station->SetCamera(copy);
                split.stations.push_back(station);
            }
            stationCameras->push_back(split);
        }
        delete stations;
    }
}

void Bundle::MergeStationCameras() {
    if (!stationCameras) return;
    for (Split& split : *stationCameras) {
        const double n = double(split.stations.size());
        if (selfCalibration && n > 0) {
            // the plain mean of the adjusted copies, values and variances
            RandomVariable mean[kBundleCameraValues];
            // Starting from the shared camera keeps what the loops below do not overwrite, such as
            // the fixed flags.
            CameraValues(*split.shared, mean);
            double value[kBundleCameraValues] = {}, variance[kBundleCameraValues] = {};
            for (CameraStation* st : split.stations) {
                RandomVariable v[kBundleCameraValues];
                CameraValues(*st->GetCamera(), v);
                for (int j = 0; j < kBundleCameraValues; ++j) {
                    value[j] += v[j].getValue();
                    variance[j] += v[j].variance();
                }
            }
            for (int j = 0; j < kBundleCameraValues; ++j) {
                // Two focal lengths 50.0 and 50.2 with variances 0.04 and 0.02 become 50.1 with
                // 0.03: the variances are averaged, not reduced as for a mean of independent
                // values.
                mean[j].Value() = value[j] / n;
                mean[j].variance() = variance[j] / n;
            }
            SetCameraValues(*split.shared, mean);
        }
        for (CameraStation* st : split.stations) {
            Camera* copy = st->GetCamera();
            // The station moves to the shared camera before its copy is deleted, so it is not left
            // pointing to a freed one. The comparison keeps the shared camera itself from being
            // deleted here.
            st->SetCamera(split.shared);
            if (copy != split.shared) delete copy;
        }
    }
    delete stationCameras;
    stationCameras = nullptr;
    calibCamera = outProject ? outProject->GetDefaultCamera() : nullptr;
}

void Bundle::ScaleToWorkingSize(int toWorking) {
    // The scale is computed on the way in and remembered, so the call with 1 must come before the
    // call with 0. FillData uses the same value to bring the input's station positions into
    // working units.
    if (toWorking) {
        if (!BundleWorkingScale(outProject->GetApproximateSize(), &workingScale))
            workingScale = 1.0;
    }
    // A scale this near 1 is set to exactly 1, and both directions then leave the model alone.
    if (std::fabs(1.0 - workingScale) < 1e-10) {
        workingScale = 1.0;
        return;
    }
    // Lengths take the factor and variances its square. With a scale of 0.1 a coordinate of 50
    // with variance 4 becomes 5 with 0.04, and on the way back f is 10.
    const double f = toWorking ? workingScale : 1.0 / workingScale;
    VOrdCollect* points = outProject->AllObjectPoints();
    // Moving a station makes its marks reset their points: the points are
    // stored after the stations, with their processed flags kept.
    std::vector<int> processed;
    for (VObject* o : *points) processed.push_back(static_cast<ObjectPoint*>(o)->IsProcessed());
    for (VObject* o : *PhotosOf(outProject)) {
        auto* photo = static_cast<Photograph*>(o);
        CameraStation* st = photo ? photo->GetCameraStation() : nullptr;
        if (!st) continue;
        Point3DRandom pos = st->GetPosition();
        for (int i = 1; i <= 3; ++i) {
            pos(i).Value() *= f;
            pos(i).variance() *= f * f;
        }
        st->SetPosition(pos, 0);
    }
    std::size_t i = 0;
    for (VObject* o : *points) {
        auto* pt = static_cast<ObjectPoint*>(o);
        Point3DRandom p;
        pt->GetPosition(p);
        for (int j = 1; j <= 3; ++j) {
            p(j).Value() *= f;
            p(j).variance() *= f * f;
        }
        pt->SetApproximation(p);
        pt->SetProcessed(processed[i++]);
    }
    delete points;
}

void Bundle::FillData(BundleData& data) {
    data.selfCalibration = selfCalibration;
    data.cameraCalibration = cameraCalibration;
    data.freeNetwork = freeNetwork;
    data.iterations = iterations;
    data.tolerance = tolerance;
    goodPhotos.clear();
    inGoodPhotos.clear();
    ChangableCollection* outList = PhotosOf(outProject);
    ChangableCollection* inList = PhotosOf(inProject);
    // Input and output photographs are paired by their index in the two lists, which relies on the
    // copy keeping the input's order.
    for (int i = 0; i < outList->count(); ++i) {
        auto* p = static_cast<Photograph*>(outList->idAt(i));
        if (!IsGoodPhoto(p)) continue;
        goodPhotos.push_back(p);
        inGoodPhotos.push_back(static_cast<Photograph*>(inList->idAt(i)));
    }
    std::map<Camera*, int> cameraIndex;
    // A camera is entered once and found again by its address. The first call decides its a-priori
    // values; later calls just get the index back.
    auto addCamera = [&](Camera* cam, Camera* apriori) {
        auto it = cameraIndex.find(cam);
        if (it != cameraIndex.end()) return it->second;
        BundleCamera bc;
        RandomVariable v[kBundleCameraValues], a[kBundleCameraValues];
        CameraValues(*cam, v);
        CameraValues(apriori ? *apriori : *cam, a);
        for (int j = 0; j < kBundleCameraValues; ++j) {
            Load(bc.value[j], v[j]);
            bc.value[j].apriori = a[j].getValue();
        }
        data.cameras.push_back(bc);
        return cameraIndex[cam] = int(data.cameras.size()) - 1;
    };
    if (cameraCalibration && calibCamera)
        data.calibCamera = addCamera(calibCamera, inProject->GetDefaultCamera());
    std::vector<Camera*> markCamera;
    for (std::size_t k = 0; k < goodPhotos.size(); ++k) {
        CameraStation* st = goodPhotos[k]->GetCameraStation();
        CameraStation* in = inGoodPhotos[k] ? inGoodPhotos[k]->GetCameraStation() : nullptr;
        // Without an input station the output's own values serve as the a-priori ones.
        if (!in) in = st;
        Camera* cam = st->GetCamera();
        BundleStation bs;
        bs.camera = addCamera(cam, in->GetCamera() ? in->GetCamera() : cam);
        Point3DRandom ang = st->GetAngles(), pos = st->GetPosition();
        Point3DRandom inAng = in->GetAngles(), inPos = in->GetPosition();
        for (int j = 0; j < 3; ++j) {
            Load(bs.value[kBundleOmega + j], ang(j + 1));
            bs.value[kBundleOmega + j].apriori = inAng(j + 1).getValue();
            Load(bs.value[kBundleX + j], pos(j + 1));
            // the input's station in working units
            bs.value[kBundleX + j].apriori = inPos(j + 1).getValue() * workingScale;
        }
        data.stations.push_back(bs);
        // In calibration the marks are converted with the camera being calibrated, whatever camera
        // the station has.
        markCamera.push_back(cameraCalibration && calibCamera ? calibCamera : cam);
    }
    std::unordered_map<const Photograph*, int> photoIndex;
    for (std::size_t k = 0; k < goodPhotos.size(); ++k) photoIndex.emplace(goodPhotos[k], int(k));
    std::vector<std::pair<int, MarkedPoint*>> onPhotos;
    goodPoints.clear();
    goodPointIndex.clear();
    ChangableCollection* points = outProject->GetObjectPoints();
    for (int i = 0; i < points->count(); ++i) {
        auto* pt = static_cast<ObjectPoint*>(points->idAt(i));
        if (!pt || pt->GetState() != 2) continue;
        BundlePoint bp;
        Point3DRandom p;
        pt->GetPosition(p);
        for (int j = 0; j < 3; ++j) Load(bp.value[j], p(j + 1));
        const int index = int(data.points.size());
        data.points.push_back(bp);
        goodPoints.push_back(pt);
        // This is the position in the project's list, which also counts empty slots and points
        // left out, unlike the index into data.points.
        goodPointIndex.push_back(i);
        // The point's own marks, in the order of the photographs: searching
        // every photograph for a mark of every point cost a pass 5 %.
        onPhotos.clear();
        if (VOrdCollect* marks = pt->GetMarks())
            for (VObject* o : *marks) {
                auto* m = static_cast<MarkedPoint*>(o);
                if (!m) continue;
                const auto it = photoIndex.find(m->GetPhotograph());
                if (it != photoIndex.end()) onPhotos.emplace_back(it->second, m);
            }
        // Stable, so that of two marks on one photograph the first in the point's list stays in
        // front. Marks on photographs 2, 0 and 2 become 0, 2, 2, and the last is skipped below,
        // even if FillMark refused the one before it.
        std::stable_sort(onPhotos.begin(), onPhotos.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t j = 0; j < onPhotos.size(); ++j) {
            // one mark a photograph, as a search for it would find
            if (j > 0 && onPhotos[j].first == onPhotos[j - 1].first) continue;
            const int k = onPhotos[j].first;
            BundleMark mk;
            if (!FillMark(goodPhotos[std::size_t(k)], markCamera[std::size_t(k)],
                          onPhotos[j].second, mk))
                continue;
            mk.point = index;
            mk.station = k;
            data.marks.push_back(mk);
        }
    }
}

bool Bundle::FillMark(Photograph* photo, Camera* cam, MarkedPoint* m, BundleMark& mk,
                      const Point2DRandom* deviation) {
    Point2DRandom px;
    m->GetPosition(px);
    // The variances are replaced before the conversion, so they have to be given in the same units
    // as the mark's position.
    if (deviation) {
        px.x().variance() = deviation->x().variance();
        px.y().variance() = deviation->y().variance();
    }
    // The photo coordinates follow the camera the equations use, so that an
    // adjusted principal point or format moves them.
    if (cam->HasFiducials()) {
        if (!photo->ImageToFiducialFrame(px)) return false;
        mk.fiducial = 1;
        mk.a = px.x().getValue();
        mk.b = px.y().getValue();
        mk.varX = px.x().variance();
        mk.varY = px.y().variance();
        return true;
    }
    int w = 0, h = 0;
    photo->GetImageSize(w, h);
    // A missing size would mean dividing by zero; the mark is refused, and FillData leaves it out
    // while the point stays.
    if (w <= 0 || h <= 0) return false;
    Point2DRandom format;
    cam->GetFormatSize(format, 1);
    const double sx = format.x().getValue() / w, sy = format.y().getValue() / h;
    mk.fiducial = 0;
    // The position is kept as a fraction of the image, the variance in the format's units. On an
    // image 1000 wide with a format width of 36, pixel 250 gives a = 0.25, and a variance of 1
    // becomes 0.036 * 0.036 = 0.001296.
    mk.a = px.x().getValue() / w;
    mk.b = px.y().getValue() / h;
    mk.varX = px.x().variance() * sx * sx;
    mk.varY = px.y().variance() * sy * sy;
    return true;
}

void Bundle::FillCamera(const Camera& camera, BundleCamera& out) {
    RandomVariable v[kBundleCameraValues];
    CameraValues(camera, v);
    for (int j = 0; j < kBundleCameraValues; ++j) {
        Load(out.value[j], v[j]);
        // A camera taken by itself has no input counterpart here, so its current values are also
        // its a-priori ones.
        out.value[j].apriori = v[j].getValue();
    }
}

void Bundle::StartCandidates(ObjectPoint* point, std::vector<ObjectPoint::RayPair>& pairs,
                             std::vector<std::array<double, 3>>& candidates) {
    int pairFailed = 0;
    candidates.clear();
    // Either source may yield nothing, so the list can stay empty. The robust meeting point comes
    // after those of the pairs.
    if (point->IntersectRayPairs(pairs, pairFailed))
        for (const ObjectPoint::RayPair& pair : pairs)
            candidates.push_back({pair.point.x(), pair.point.y(), pair.point.z()});
    Point3DDouble robust;
    if (point->IntersectRaysRobustly(robust))
        candidates.push_back({robust.x(), robust.y(), robust.z()});
}

void Bundle::RecomputeApproximations(BundleData& data, BundleEngine& engine) {
    Progress task(ids::kProjectMarkedPointsTask, 1, goodPointCount > 0 ? goodPointCount : 1);
    int step = 0;
    std::vector<ObjectPoint::RayPair> pairs;
    std::vector<std::array<double, 3>> candidates;
    for (std::size_t i = 0; i < goodPoints.size(); ++i) {
        ObjectPoint* pt = goodPoints[i];
        if (!pt->IsControl()) {
            pt->ComputeApproximation();
            if (pt->GetState() != 2) {
                // The computation can take a point out of the good state. It keeps its slot, so
                // the point indexes in the marks stay right, and WriteBack passes over it.
                data.points[i].good = 0;
            } else {
                Point3DRandom p;
                pt->GetPosition(p);
                BundlePoint& bp = data.points[i];
                for (int j = 0; j < 3; ++j) Load(bp.value[j], p(j + 1));
                // The weighted mean of the pairs' meeting points follows the
                // pair whose rays are nearly parallel (it misses least): the
                // point starts where its marks fit best instead.
                StartCandidates(pt, pairs, candidates);
                // On success the new start also becomes the a-priori value; otherwise the a-priori
                // value is not touched.
                if (engine.IntersectPoint(int(i), candidates, kIntersectionLimit))
                    for (BundleQuantity& q : bp.value) q.apriori = q.value;
            }
        }
        task.Step(++step);
    }
}

void Bundle::CopyObjectPoints() {
    if (origObjPnts) {
        origObjPnts->freeAll();
        delete origObjPnts;
    }
    origObjPnts = new VOrdCollect;
    for (VObject* o : *outProject->GetObjectPoints()) {
        auto* copy = new ObjectPoint();
        Point3DRandom p;
        // An empty slot gets a copy with a default position, so that the indexes of both lists
        // agree.
        if (o) static_cast<ObjectPoint*>(o)->GetPosition(p);
        copy->SetApproximation(p);
        origObjPnts->add(copy);
    }
}

void Bundle::WriteBack(const BundleData& data, bool variances) {
    std::vector<int> processed;
    // The flags are read before the stations are stored, as that can change them, and are put back
    // after each point.
    for (ObjectPoint* pt : goodPoints) processed.push_back(pt->IsProcessed());
    for (std::size_t k = 0; k < goodPhotos.size(); ++k) {
        CameraStation* st = goodPhotos[k]->GetCameraStation();
        const BundleStation& bs = data.stations[k];
        Point3DRandom ang = st->GetAngles(), pos = st->GetPosition();
        for (int j = 0; j < 3; ++j) {
            Store(ang(j + 1), bs.value[kBundleOmega + j], variances);
            Store(pos(j + 1), bs.value[kBundleX + j], variances);
        }
        st->SetAngles(ang);
        st->SetPosition(pos, 0);
        if (selfCalibration) {
            Camera* cam = st->GetCamera();
            // The full set is read first, so the aspect, which the loop stops short of, is written
            // back unchanged.
            RandomVariable v[kBundleCameraValues];
            CameraValues(*cam, v);
            // a station's camera has no aspect unknown
            for (int j = 0; j < kBundleAspect; ++j)
                Store(v[j], data.cameras[bs.camera].value[j], variances);
            SetCameraValues(*cam, v);
        }
    }
    if (cameraCalibration && calibCamera) {
        RandomVariable v[kBundleCameraValues];
        CameraValues(*calibCamera, v);
        for (int j = 0; j < kBundleCameraValues; ++j)
            Store(v[j], data.cameras[data.calibCamera].value[j], variances);
        SetCameraValues(*calibCamera, v);
    }
    for (std::size_t i = 0; i < goodPoints.size(); ++i) {
        // A point dropped by RecomputeApproximations has no adjusted position and keeps the one it
        // has.
        if (!data.points[i].good) continue;
        Point3DRandom p;
        goodPoints[i]->GetPosition(p);
        for (int j = 0; j < 3; ++j) Store(p(j + 1), data.points[i].value[j], variances);
        goodPoints[i]->SetApproximation(p);
        goodPoints[i]->SetProcessed(processed[i]);
    }
}
