/*
 * Solves the station of one photograph on private copies and carries the answer back at the end.
 * The constructor fills the working project; Run checks that a solution is possible and calls
 * Solve, which goes through ClosedForm to ChooseTriples and BestOfTriples and, with more than
 * three control points, on to a Bundle that reports to OnIteration. The closed form leaves its
 * result in cameraStation, where the bundle finds its starting values; the bundle's own answer
 * sits in a separate result project. The indexes in triples refer to the working photograph's mark
 * list, so that list must stay unchanged between choosing and using them.
 */
#include "processing/resect.h"

#include "features/geom_point.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/fiducial_point.h"
#include "model/fiducial.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
#include "model/project.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "platform/mfc/c_exception.h"
#include "processing/bundle.h"
#include "processing/project_variances.h"
#include "processing/three_point_resection.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/progress.h"
#include "services/work_reporter.h"

#include <cmath>
#include <memory>

VANTREL_DEFINE_CLASS(Resect, Transform)

namespace {

ThreePointResection::Vec ToVec(const Point3DRandom& p) {
    return {p.x().getValue(), p.y().getValue(), p.z().getValue()};
}

}  // namespace

Resect::Resect() = default;

void Resect::Init() {
    tripleCount = 0;
    origProj = nullptr;
    origPh = nullptr;
    for (auto& t : triples) t[0] = t[1] = t[2] = 0;
    // Stands for an error not measured yet; Solve puts it back before each attempt so that the
    // value of an earlier run does not linger.
    rmsError = 1.0e10;
    flags = 0;
    givenStation = nullptr;
    lastIteration = 0;
    lastError = 0.0;
    controlCount = 0;
    workingProject = nullptr;
    photo = nullptr;
    cameraStation = nullptr;
}

Resect::Resect(Project* origProj_, Photograph* origPh_, int focal, int principalPoint, int format) {
    VANTREL_ASSERT(origProj_ && origPh_);
    WorkReporter::Busy busy;
    Init();
    origProj = origProj_;
    origPh = origPh_;
    // Null when the photograph has no station yet; Solve then makes one in the source project, but
    // only once it has a solution.
    givenStation = origPh->GetCameraStation();
    VANTREL_ASSERT(origPh->GetCamera());
    try {
        workingProject = new Project;
        workingProject->SetProcessed(0, 1);
        // The control orientation's deviations are multiples of the size:
        // they follow the object's scale, not a new project's default.
        workingProject->SetApproximateSize(origProj->GetApproximateSize());
        workingProject->SetUnits(origProj->GetUnits());
        auto* camera = new Camera;
        camera->CopyFrom(*origPh->GetCamera());
        workingProject->SetDefaultCamera(camera);
        if (givenStation) {
            // BestOfTriples moves the station to each candidate in turn, so it works on a copy and
            // leaves the given station alone.
            cameraStation = new CameraStation(*givenStation);
            workingProject->GetCameraLayout()->AddStation(cameraStation);
        } else {
            cameraStation = workingProject->GetCameraLayout()->NewStation(camera);
        }
        cameraStation->SetCamera(camera);
        photo = new Photograph;
        SetupPhotograph(photo, camera, cameraStation);
        workingProject->GetPhotoCollection()->AddPhotograph(photo);
        CopyControlPoints();
    } catch (CException&) {
        // the project owns what was handed to it
        if (photo && workingProject &&
            workingProject->GetPhotoCollection()->GetPhotographs()->indexOfSame(photo) < 0)
            delete photo;
        // The destructor does not run for an object whose constructor throws, so the working
        // project has to be deleted here.
        DeleteWorkingProject();
        photo = nullptr;
        cameraStation = nullptr;
        throw;
    }
    // The three arguments are switches, not values. Focal length and format together, for example,
    // give 0x1 | 0x8 | 0x10 = 0x19.
    if (focal) flags |= ProjectVariances::kFocal;
    if (principalPoint) flags |= ProjectVariances::kPrincipalX | ProjectVariances::kPrincipalY;
    if (format) flags |= ProjectVariances::kFormatWidth | ProjectVariances::kFormatHeight;
}

Resect::~Resect() {
    DeleteWorkingProject();
}

// Clears the pointer after the delete, so a second call returns at once.
void Resect::DeleteWorkingProject() {
    if (!workingProject) return;
    // The copied control points name the reference points of the source
    // project's shape: a project frees those its own shape does not hold.
    for (VObject* o : *workingProject->GetObjectPoints())
        if (o) static_cast<ObjectPoint*>(o)->SetControl(0, nullptr);
    delete workingProject;
    workingProject = nullptr;
}

void Resect::SetupPhotograph(Photograph* newPhoto, Camera* newCamera, CameraStation* newCs) {
    VANTREL_ASSERT(newPhoto && newCamera && newCs);
    newPhoto->SetCameraStation(newCs, 1);
    newPhoto->SetCamera(newCamera, 0);
    newCs->SetPhotograph(newPhoto);
    int w = 0, h = 0;
    origPh->GetImageSize(w, h);
    newPhoto->SetImageSize(w, h);
    if (origPh->HasFiducials()) {
        // Fiducials the new camera already holds are dropped first, so that it ends up with just
        // those the marks below refer to.
        if (newCamera->GetFiducials()) newCamera->DeleteFiducials();
        if (ChangableCollection* marks = origPh->GetFiducialMarks())
            for (VObject* o : *marks) {
                auto* mark = static_cast<FiducialPoint*>(o);
                Fiducial* origFid = mark ? mark->GetFiducial() : nullptr;
                VANTREL_ASSERT(origFid);
                // The same copy goes to the camera and to the new mark, which ties the mark to a
                // fiducial of the working camera and not of the source camera.
                auto* fid = new Fiducial(*origFid);
                newCamera->AddFiducial(fid);
                Point2DRandom pos;
                mark->GetPosition(pos);
                newPhoto->NewMarkPosition(Point2DDouble(pos.x().getValue(), pos.y().getValue()),
                                          fid);
            }
    }
}

// The count and the working photograph's marks grow together, one mark for each point. Control
// points not marked on this photograph do not count: with six in the project and two of them
// marked here, controlCount is 2 and Run returns 0.
void Resect::CopyControlPoints() {
    ChangableCollection* origColl = origProj->GetObjectPoints();
    ChangableCollection* newColl = workingProject->GetObjectPoints();
    VANTREL_ASSERT(origColl && newColl);
    controlCount = 0;
    for (VObject* o : *origColl) {
        auto* op = static_cast<ObjectPoint*>(o);
        if (!op || !op->IsControl()) continue;
        MarkedPoint* m = op->GetMarkOn(origPh);
        if (!m) continue;
        ++controlCount;
        auto* point = new ObjectPoint(newColl, op->GetId(), workingProject->GetChangeAgent());
        // The reference point is shared with the source project, not copied, which is why
        // DeleteWorkingProject detaches it before deleting.
        point->SetControl(1, op->GetControlPoint());
        Point3DRandom pos;
        op->GetPosition(pos);
        point->SetApproximation(pos);
        newColl->add(point);
        auto* mark = new MarkedPoint;
        Point2DRandom px;
        m->GetPosition(px);
        mark->SetPosition(px);
        // RmsError and BestOfTriples reach the control point through its mark, so the link is
        // needed as well as the point's place in the collection.
        mark->SetObjectPoint(point);
        photo->AddMarkedPoint(mark);
    }
}

int Resect::Run() {
    // This test has to come first: a default-constructed Resect has a null photo, and its count of
    // 0 ends the run before the pointer is used.
    if (controlCount < 3) return 0;
    if (photo->HasFiducials() && !photo->FiducialTransformReady()) {
        WorkReporter::Current().ShowMessage(ids::kNotEnoughFiducials);
        return 0;
    }
    workingProject->PromoteWeakToGood();
    workingProject->PromoteUnusedToGood();
    return Solve();
}

// lastIteration is 0 until a call has been accepted, so the first error is compared with nothing.
// A refused call leaves both stored values as they were.
int Resect::OnIteration(int iteration, double e) {
    if (iteration > 12) return 0;
    if (e > 5000.0) return 0;
    if (lastIteration > 0 && e > 2 * lastError) return 0;
    lastError = e;
    lastIteration = iteration;
    return 1;
}

// Averages squared distances over marks, not over coordinates: two marks that are off by (3, 4)
// and (0, 0) give sqrt(25 / 2), about 3.54. A mark without an object point, or whose point does
// not project, enters neither the sum nor the count.
double Resect::RmsError(Photograph* photograph) {
    if (!photograph) return -1.0;
    ChangableCollection* marks = photograph->GetMarkedPoints();
    if (!marks) return -1.0;
    double sum = 0.0;
    int count = 0;
    for (VObject* o : *marks) {
        auto* mark = static_cast<MarkedPoint*>(o);
        ObjectPoint* op = mark ? mark->GetObjectPoint() : nullptr;
        if (!op) continue;
        Point2DDouble projected;
        if (!op->ProjectOnto(photograph, projected)) continue;
        Point2DRandom px;
        mark->GetPosition(px);
        const double dx = px.x().getValue() - projected.x();
        const double dy = px.y().getValue() - projected.y();
        sum += dx * dx + dy * dy;
        ++count;
    }
    return count == 0 ? -1.0 : std::sqrt(sum / count);
}

// Collects the solution in local variables and touches the source project only after the try
// block, so an exception while solving cannot leave it half updated.
int Resect::Solve() {
    rmsError = 1.0e10;
    int ok = 0;
    double twist = 0.0;
    Point3DRandom position;
    Point3DDouble target;
    std::unique_ptr<Camera> solvedCamera;
    try {
        Progress task(ids::kCameraOrientationTask, 1, 3, 0);
        int k = 1;
        // Three points give six image coordinates for the six unknowns of a pose. Nothing is left
        // over to adjust, so the camera values stay as they are even when flags asks for them.
        if (controlCount == 3) {
            ok = ClosedForm(&task, k);
            if (ok) {
                twist = cameraStation->GetTwist();
                position = cameraStation->GetPosition();
                target = cameraStation->GetTarget();
                rmsError = RmsError(cameraStation->GetPhotograph());
            }
            task.Step(3);
        } else if (ClosedForm(&task, k)) {
            ProjectVariances(1, 0, flags).Load(workingProject);
            // An earlier run's values would make OnIteration stop this pass at its first call if
            // it began with more than twice the old error.
            lastIteration = 0;
            lastError = 0.0;
            // OnIteration has the same limit of 12 written into it, so the two numbers need to
            // change together.
            Bundle pass(workingProject,
                        {.cameraCalibration = flags ? 1 : 0, .iterations = 12, .tolerance = 0.05});
            pass.SetProgressCallback(this, &Resect::OnIteration);
            const int solved = pass.Run();
            // The result project is deleted at the end of this block, and its station and camera
            // with it, so everything needed later is copied out first.
            std::unique_ptr<Project> result(static_cast<Project*>(pass.GetResult()));
            if (solved && result) {
                CameraStation* newStation = result->GetCameraLayout()->GetStation(0);
                VANTREL_ASSERT(newStation);
                rmsError = RmsError(newStation->GetPhotograph());
                solvedCamera = std::make_unique<Camera>();
                solvedCamera->CopyFrom(*result->GetDefaultCamera());
                position = newStation->GetPosition();
                target = newStation->GetTarget();
                twist = newStation->GetTwist();
                ok = 1;
            }
            task.Step(k);
            ++k;
        }
    } catch (CException&) {
        // With three points ok is already 1 while the station is being read, so it must be cleared
        // or incomplete values would be written back.
        ok = 0;
    }
    if (!ok) return 0;
    CameraStation* station = givenStation;
    // Making the station this late means that a failed solution adds none to the source project.
    if (!station) {
        station = origProj->GetCameraLayout()->NewStation(origPh->GetCamera());
        origPh->SetCameraStation(station, 1);
        station->SetPhotograph(origPh);
    }
    station->SetTwist(twist);
    station->SetPositionAndTarget(position, target);
    station->SetOriented(1);
    if (controlCount > 3 && solvedCamera) {
        // This camera is changed in place, so other photographs that share it get the new values
        // too.
        Camera* cam = origPh->GetCamera();
        if (flags & ProjectVariances::kFocal) {
            RandomVariable f;
            solvedCamera->GetFocalLength(f, 0);
            cam->SetFocalLength(f, 0);
        }
        if (flags & (ProjectVariances::kPrincipalX | ProjectVariances::kPrincipalY)) {
            Point2DRandom pp;
            solvedCamera->GetPrincipalPoint(pp, 0);
            cam->SetPrincipalPoint(pp, 0);
        }
        if (flags & (ProjectVariances::kFormatWidth | ProjectVariances::kFormatHeight)) {
            Point2DRandom format;
            solvedCamera->GetFormatSize(format, 0);
            cam->SetFormatSize(format, 0);
        }
    }
    return 1;
}

// The counter moves on even when no solution was found. Solve enters with 1, which is reported
// here, and its bundle branch then reports 2.
int Resect::ClosedForm(Progress* progress, int& stepCounter) {
    ChooseTriples();
    const int ok = BestOfTriples();
    if (progress) progress->Step(stepCounter);
    ++stepCounter;
    return ok;
}

void Resect::ChooseTriples() {
    ChangableCollection* mps = photo->GetMarkedPoints();
    VANTREL_ASSERT(mps);
    std::vector<ThreePointResection::Image> images;
    for (VObject* o : *mps) {
        Point2DRandom p;
        auto* mark = static_cast<MarkedPoint*>(o);
        // A mark without image coordinates gets a placeholder instead of being left out. Dropping
        // mark 2 of five would move marks 3 and 4 down by one, and the chosen indexes would then
        // point at the wrong marks.
        if (!mark || !mark->GetImageCoordinates(p)) p = Point2DRandom();
        images.push_back({p.x().getValue(), p.y().getValue()});
    }
    std::vector<std::vector<int>> chosen = ThreePointResection::ChooseTriples(images);
    // triples has four rows, so the copy below relies on getting at most four triples.
    tripleCount = int(chosen.size());
    for (int t = 0; t < tripleCount; ++t)
        for (int i = 0; i < 3; ++i) triples[t][i] = chosen[t][i];
}

// Three points can have several exact poses, so each candidate is scored over all marks and not
// just its own three. Further control points thereby decide between them; with only three, the
// candidates differ by little more than rounding.
int Resect::BestOfTriples() {
    VANTREL_ASSERT(photo && cameraStation);
    RandomVariable focal;
    photo->GetCamera()->GetFocalLength(focal, 1);
    const double f = focal.getValue();
    double bestError = 1.0e10;
    int found = 0;
    Point3DRandom keptPosition;
    Point3DDouble keptTarget;
    double keptTwist = 0.0;
    ChangableCollection* mps = photo->GetMarkedPoints();
    for (int t = 0; t < tripleCount; ++t) {
        auto* ma = static_cast<MarkedPoint*>(mps->idAt(triples[t][0]));
        auto* mb = static_cast<MarkedPoint*>(mps->idAt(triples[t][1]));
        auto* mc = static_cast<MarkedPoint*>(mps->idAt(triples[t][2]));
        VANTREL_ASSERT(ma && mb && mc);
        ThreePointResection::Vec v[3];
        ThreePointResection::Image im[3];
        MarkedPoint* marks[3] = {ma, mb, mc};
        bool usable = true;
        for (int i = 0; i < 3; ++i) {
            Point3DRandom p;
            marks[i]->GetObjectPoint()->GetPosition(p);
            v[i] = ToVec(p);
            Point2DRandom q;
            usable = usable && marks[i]->GetImageCoordinates(q);
            im[i] = {q.x().getValue(), q.y().getValue()};
        }
        // The placeholder marks of ChooseTriples are caught here, and the whole triple is passed
        // over.
        if (!usable) continue;
        std::vector<ThreePointResection::Vec> candidates =
            ThreePointResection::Candidates(f, v[0], v[1], v[2], im[0], im[1], im[2]);
        for (const ThreePointResection::Vec& c : candidates) {
            // Starting from the present position replaces the coordinates only and keeps the rest
            // of each random variable.
            Point3DRandom pos = cameraStation->GetPosition();
            pos.x().Value() = c.x;
            pos.y().Value() = c.y;
            pos.z().Value() = c.z;
            cameraStation->SetPosition(pos, 0);
            // The orientation has to be renewed after each move, or the error below would mix this
            // position with the previous candidate's rotation.
            cameraStation->OrientToMarks(ma, mb, mc);
            const double error = RmsError(photo);
            // The -1 of an unmeasurable pose would beat every real error without the first test.
            // On a tie the earlier candidate stays.
            if (error >= 0 && error < bestError) {
                keptPosition = cameraStation->GetPosition();
                keptTarget = cameraStation->GetTarget();
                keptTwist = cameraStation->GetTwist();
                bestError = error;
                found = 1;
            }
        }
    }
    if (!found) return 0;
    // The loop leaves the station at the last candidate tried, not necessarily the best, and Solve
    // and the bundle read it from here on.
    cameraStation->SetTwist(keptTwist);
    cameraStation->SetPositionAndTarget(keptPosition, keptTarget);
    return 1;
}
