/*
 * Converts a camera station by letting SetStation copy it and Apply change the copy through the
 * inherited parameters, after which ConvertStation hands the copy to its caller and drops its own
 * pointer.
 */
#include "fitting/affine_station.h"

#include "model/camera_station.h"
#include "numerics/matrix_double.h"
#include "numerics/point_3d_random.h"
#include "services/assertion.h"

VANTREL_DEFINE_CLASS(AffineStation, BasicAffine)

void AffineStation::SetStation(CameraStation* stationp) {
    VANTREL_ASSERT(stationp);
    station = new CameraStation(*stationp);
}

int AffineStation::ConvertStation(CameraStation* given, CameraStation*& out) {
    SetStation(given);
    if (!Apply()) {
        // Nobody else will ever see the failed copy.
        delete station;
        station = nullptr;
        return 0;
    }
    out = station;
    station = nullptr;
    return 1;
}

int AffineStation::Apply() {
    VANTREL_ASSERT(station);
    BasicAffine parameters(*this);
    Point3DRandom position;
    station->GetPosition(position);
    if (!parameters.ConvertPoint(position)) return 0;
    Point3DDouble target;
    station->GetTarget(target);
    if (!parameters.ConvertPoint(target)) return 0;
    MatrixDouble M(station->GetRotationMatrix());
    if (type == kScaleRotate || type == kThreePoint) {
        MatrixDouble* R = nullptr;
        if (!parameters.GetRotation(R)) return 0;
        MatrixDouble turned(3, 3);
        // Points turn as row vectors, so an offset d becomes d R; M R then gives for it the camera
        // coordinates that M gave for d.
        turned.multiply(M, *R);
        M = turned;
    }
    // The conversions that can fail all come before the first change to the copy.
    station->SetPosition(position, 0);
    station->SetTarget(target);
    station->SetRotationMatrix(M);
    result = station;
    return 1;
}
