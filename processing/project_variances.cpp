/*
 * Turns settings into standard deviations and writes them into the project, with lengths scaled by
 * the project's approximate size and angles converted from degrees to radians. Load handles marks
 * and stations first, then passes the cameras to ApplyCamera, and ends with the object points. The
 * sign of a deviation carries meaning all the way through, so the scalings multiply by sizes and
 * leave it alone. The mode picks both the settings section and the camera defaults.
 */
#include "processing/project_variances.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "services/assertion.h"
#include "services/preferences.h"

#include <cmath>

VANTREL_DEFINE_CLASS(ProjectVariances, VObject)

namespace {

constexpr double kPi = 3.14159265358979323846;

// Takes the magnitude first, so a value that is already negative stays negative: 0.5 and -0.5 both
// give -0.5.
double Held(double deviation) {
    return -std::fabs(deviation);
}

}  // namespace

ProjectVariances::ProjectVariances(int mode, int /*reserved*/, int freeParameters)
    : mode(mode), freeParameters(freeParameters) {}

Point2DRandom ProjectVariances::MarkDeviation() const {
    const Preferences& prefs = Preferences::Global();
    Point2DRandom dev;
    dev.x().setStdDev(prefs.GetReal("MarkedXDev", 1.0, Section()));
    dev.y().setStdDev(prefs.GetReal("MarkedYDev", 1.0, Section()));
    return dev;
}

void ProjectVariances::Load(Project* project) {
    const Preferences& prefs = Preferences::Global();
    const char* section = Section();
    const double size = project->GetApproximateSize();
    // With a size of 10 the default 0.7 becomes a deviation of 7. A negative setting is still
    // negative after the scaling and holds the coordinate.
    const double xc = prefs.GetReal("XcDev", 0.7, section) * size;
    const double yc = prefs.GetReal("YcDev", 0.7, section) * size;
    const double zc = prefs.GetReal("ZcDev", 0.7, section) * size;
    const double om = prefs.GetReal("OmegaDev", 8.0, section) * kPi / 180.0;
    const double ph = prefs.GetReal("PhiDev", 8.0, section) * kPi / 180.0;
    const double ka = prefs.GetReal("KappaDev", 8.0, section) * kPi / 180.0;
    const double xo = prefs.GetReal("XoDev", 0.3, section) * size;
    const double xco = prefs.GetReal("XcoDev", 0.001, section) * size;
    const Point2DRandom markDev = MarkDeviation();

    ChangableCollection* photos = project->GetPhotoCollection()->GetPhotographs();
    ChangableCollection* points = project->GetObjectPoints();
    VANTREL_ASSERT(photos && points);
    for (VObject* o : *photos) {
        auto* photo = static_cast<Photograph*>(o);
        // Photographs in another orientation state keep their mark and station deviations; their
        // cameras are still reached by the loop over the stations below.
        if (!photo || photo->GetOrientationState() != 2) continue;
        for (VObject* m : *photo->GetMarkedPoints()) {
            auto* mark = static_cast<MarkedPoint*>(m);
            ObjectPoint* op = mark ? mark->GetObjectPoint() : nullptr;
            if (op && op->GetState() == 2) mark->SetPrecision(markDev);
        }
        Point3DRandom pos, ang;
        const double dev[6] = {xc, yc, zc, om, ph, ka};
        for (int i = 0; i < 3; ++i) {
            pos(i + 1).setStdDev(dev[i]);
            ang(i + 1).setStdDev(dev[3 + i]);
        }
        if (photo->GetUse() == 2)
            for (int i = 1; i <= 3; ++i) {
                // Set after setStdDev, so that the photograph's use decides here whatever the sign
                // of the settings.
                pos(i).fixed() = 1;
                ang(i).fixed() = 1;
            }
        if (CameraStation* st = photo->GetCameraStation()) st->SetAprioriDeviations(pos, ang);
    }
    for (VObject* o : *photos) {
        auto* photo = static_cast<Photograph*>(o);
        CameraStation* st = photo ? photo->GetCameraStation() : nullptr;
        if (st && st->GetCamera()) ApplyCamera(st->GetCamera(), section);
    }
    // No station need refer to the default camera, so it gets its deviations separately.
    if (Camera* def = project->GetDefaultCamera()) ApplyCamera(def, section);
    for (VObject* o : *points) {
        auto* op = static_cast<ObjectPoint*>(o);
        if (op && op->GetState() == 2) op->SetPrecision(op->IsControl() ? xco : xo);
    }
}

void ProjectVariances::ApplyCamera(Camera* camera, const char* section) {
    VANTREL_ASSERT(camera);
    const Preferences& prefs = Preferences::Global();
    const bool control = mode == 1;
    double focal = prefs.GetReal("FocalDev", control ? 2.0 : 0.01, section);
    double ppx = prefs.GetReal("PrincipalXDev", control ? 0.02 : 0.00002, section);
    double ppy = prefs.GetReal("PrincipalYDev", control ? 0.02 : 0.00002, section);
    double fw = prefs.GetReal("FormatXDev", control ? 0.5 : 0.005, section);
    double fh = prefs.GetReal("FormatYDev", control ? -0.5 : -0.005, section);
    double k1 = prefs.GetReal("K1Dev", control ? -0.0001 : 0.0001, section);
    double k2 = prefs.GetReal("K2Dev", control ? -0.0001 : 0.0001, section);
    double p1 = prefs.GetReal("P1Dev", control ? -0.0001 : 0.00001, section);
    double p2 = prefs.GetReal("P2Dev", control ? -0.0001 : 0.00001, section);
    double aspect = prefs.GetReal("PixAspectDev", -0.0001, section);
    if (control) {
        // The order must match the FreeParameter bits: entry i answers to 1 << i. A clear bit
        // holds the value, while a set bit leaves the setting as read, so K1 with its negative
        // default stays held even when its bit is set. The aspect has no bit.
        double* devs[] = {&focal, &ppx, &ppy, &fw, &fh, &k1, &k2, &p1, &p2};
        for (int i = 0; i < 9; ++i)
            if (!(freeParameters & (1 << i))) *devs[i] = Held(*devs[i]);
    }
    Point2DRandom format;
    camera->GetFormatSize(format, 1);
    // The principal point settings are fractions of the format: 0.00002 on a format 36 wide gives
    // 0.00072.
    ppx *= format.x().getValue();
    ppy *= format.y().getValue();
    if (camera->HasFiducials()) {
        // With fiducials the format is held even where the settings are positive.
        fw = Held(fw);
        fh = Held(fh);
    }
    RandomVariable current;
    camera->GetPixelAspect(current);
    // The camera's own flag wins over a positive setting; a negative setting holds the aspect
    // either way.
    if (current.fixed()) aspect = Held(aspect);
    camera->SetAprioriDeviations(focal, ppx, ppy, fw, fh, aspect, k1, k2, p1, p2);
}
