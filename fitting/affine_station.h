#pragma once

// Converts camera stations through a transform's parameters: the position
// (with its deviations) and the target like points, and, for the rotating
// types, the station's rotation matrix M into M R.
//
//   AffineStation converter(*project->GetActiveTransform());
//   CameraStation* user = nullptr;
//   if (converter.ConvertStation(station, user)) { ...; delete user; }

#include "fitting/basic_affine.h"

class CameraStation;

class AffineStation : public BasicAffine {
    VANTREL_CLASS(AffineStation)
  public:
    AffineStation() = default;
    // The given transform's parameters, type and agent; no station.
    explicit AffineStation(const BasicAffine& transform) : BasicAffine(transform) {}
    // The converted copy belongs to whoever took it.
    ~AffineStation() override = default;

    // Makes `station` a new copy of the given one.
    void SetStation(CameraStation* stationp);
    // 1 with *out the converted copy (the caller deletes it); 0 otherwise.
    // The given station is not touched.
    int ConvertStation(CameraStation* given, CameraStation*& out);

    int Apply() override;

  private:
    CameraStation* station = nullptr;
};

VANTREL_CLASS_RECORD(AffineStation);
