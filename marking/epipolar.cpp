/*
 * Finds where the plane through two stations and a photo point's ray cuts both photographs.
 * SetStations copies positions, targets and focal lengths; Compute builds the plane, has LineOn
 * turn it into a line in each camera's frame, and Clip cuts that line to the photograph. Lengths
 * inside are photo millimetres divided by 1000, and Compute scales the ends back.
 */
#include "marking/epipolar.h"

#include <cmath>

#include "model/camera.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "numerics/matrix_double.h"
#include "numerics/plane_3d.h"
#include "numerics/point_2d_random.h"
#include "platform/mfc/c_exception.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"

VANTREL_DEFINE_CLASS(Epipolar, Transform)

Epipolar::Epipolar(CameraStation* a, CameraStation* b, const Point2DDouble& p, VOrdCollect* result)
    : resultList(result), photoPoint(p) {
    SetStations(a, b);
}

void Epipolar::SetStations(CameraStation* a, CameraStation* b) {
    VANTREL_ASSERT(a && b && "stat1 && stat2");
    stationA = a;
    stationB = b;
    // These are copies, while LineOn reads the rotation and the photograph afresh, so a station
    // moved after this call needs SetStations again before Compute.
    positionA = Values(a->GetPosition());
    positionB = Values(b->GetPosition());
    targetA = a->GetTarget();
    targetB = b->GetTarget();
    RandomVariable f;
    // Zeroed first so that a station without a camera does not keep the previous one's focal
    // length.
    focalA = 0;
    focalB = 0;
    if (a->GetCamera()) {
        a->GetCamera()->GetFocalLength(f, 0);
        focalA = f.getValue();
    }
    if (b->GetCamera()) {
        b->GetCamera()->GetFocalLength(f, 0);
        focalB = f.getValue();
    }
}

int Epipolar::Clip(const Point2DDouble& p, const Point2DDouble& d, const Point2DDouble& q,
                   const Point2DDouble& r, Point2DDouble ends[2]) {
    const double edges[4][4] = {{q.x(), q.y(), r.x(), q.y()},
                                {q.x(), r.y(), r.x(), r.y()},
                                {r.x(), q.y(), r.x(), r.y()},
                                {q.x(), q.y(), q.x(), r.y()}};
    int found = 0;
    for (int i = 0; i < 4 && found < 2; ++i) {
        double ax = edges[i][0], ay = edges[i][1];
        double ex = edges[i][2] - ax, ey = edges[i][3] - ay;
        double denominator = ey * d.x() - ex * d.y();
        // The line runs parallel to this edge, so there is no single crossing.
        if (std::fabs(denominator) < 1e-10) continue;
        // The fraction along the edge, 0 and 1 being its corners. For point (5, 5), direction (1,
        // 0) and a frame from (0, 0) to (10, 10), the right edge gives 5 / 10 = 0.5, hence the
        // crossing (10, 5).
        double t = ((p.y() - ay) * d.x() - (p.x() - ax) * d.y()) / denominator;
        if (t < 0 || t > 1) continue;
        ends[found++] = Point2DDouble(ax + t * ex, ay + t * ey);
    }
    return found;
}

int Epipolar::LineOn(CameraStation* station, const Point3DDouble& position,
                     const Point3DDouble& target, double focal, const Point3DDouble& planeNormal,
                     double planeOffset, Point2DDouble ends[2]) {
    Point3DDouble view = target - position;
    double length = Norm(view);
    if (length < 1e-10) return 0;
    Point3DDouble n(view.x() / length, view.y() / length, view.z() / length);
    Point3DDouble onPlane(position.x() + focal * n.x(), position.y() + focal * n.y(),
                          position.z() + focal * n.z());
    Plane3D image, epipolar;
    // The image plane lies square to the view at the focal distance; this offset makes it pass
    // through onPlane.
    image.Set(n, -Dot(n, onPlane));
    epipolar.Set(planeNormal, planeOffset);
    double normalLength = Norm(planeNormal);
    // The zero test comes first because it guards the division. Planes this close to parallel have
    // no usable line in common.
    if (normalLength == 0 || std::fabs(Dot(n, planeNormal)) / normalLength >= 0.9999999999)
        return 0;
    Point3DDouble point, direction;
    if (!epipolar.Intersect(image, point, direction)) return 0;
    // Into the camera's frame: R maps world directions onto it.
    const MatrixDouble& R = station->GetRotationMatrix();
    Point3DDouble rel = point - position;
    double c[2], dc[2];
    // Two rows are enough: they give the x and y within the image, which is what Clip works in.
    for (int i = 0; i < 2; ++i) {
        c[i] = R(i + 1, 1) * rel.x() + R(i + 1, 2) * rel.y() + R(i + 1, 3) * rel.z();
        dc[i] =
            R(i + 1, 1) * direction.x() + R(i + 1, 2) * direction.y() + R(i + 1, 3) * direction.z();
    }
    // The frame in photo coordinates by the conversion the photo windows use
    // for pixels, so that ends and frame agree with or without fiducials.
    Photograph* photo = station->GetPhotograph();
    if (!photo) return 0;
    int w = 0, h = 0;
    photo->GetImageSize(w, h);
    Point2DRandom q{RandomVariable(0.0), RandomVariable(0.0)};
    Point2DRandom r{RandomVariable(double(w)), RandomVariable(double(h))};
    if (!photo->ImageToPhotoByFiducials(q) || !photo->ImageToPhotoByFiducials(r)) return 0;
    // The conversion yields millimetres; dividing brings the frame to the unit of c and dc.
    Point2DDouble qm(q.x().getValue() / 1000, q.y().getValue() / 1000);
    Point2DDouble rm(r.x().getValue() / 1000, r.y().getValue() / 1000);
    return Clip(Point2DDouble(c[0], c[1]), Point2DDouble(dc[0], dc[1]), qm, rm, ends) == 2;
}

int Epipolar::Compute() {
    if (!stationA || !stationB) return 0;
    try {
        Photograph* photoA = stationA->GetPhotograph();
        if (!photoA) return 0;
        photoA->PhotoPointToRay(rayPoint, photoPoint);
        Plane3D plane;
        // Coincident stations leave the plane undetermined, and so there is no line.
        if (!plane.FromPoints(positionA, positionB, rayPoint)) return 0;
        Point3DDouble normal;
        double offset = 0;
        plane.Get(normal, &offset);
        Point2DDouble onA[2], onB[2];
        if (!LineOn(stationA, positionA, targetA, focalA, normal, offset, onA)) return 0;
        if (!LineOn(stationB, positionB, targetB, focalB, normal, offset, onB)) return 0;
        // Reached once both lines are found, so a failed call leaves the earlier ends in the list.
        // A successful one deletes them, and pointers kept from the last call become invalid.
        if (resultList) {
            resultList->freeAll();
            for (const Point2DDouble* p : {&onA[0], &onA[1], &onB[0], &onB[1]})
                resultList->add(new Point2DDouble(p->x() * 1000, p->y() * 1000));
        }
        return 1;
    } catch (CException&) {
        return 0;
    }
}
