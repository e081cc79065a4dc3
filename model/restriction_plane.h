#pragma once

// A placement restriction of the camera layout: planned stations stay on the
// side of the plane its normal points to.

#include "numerics/point_3d_double.h"
#include "services/registration.h"

class CameraLayout;
class ChangeAgent;
class ChangeRecord;
class VArchiver;

class RestrictionPlane : public VObject {
    VANTREL_CLASS(RestrictionPlane)
  public:
    static constexpr double kVersion = 1.0;

    RestrictionPlane();
    RestrictionPlane(const Point3DDouble& point, const Point3DDouble& normal, ChangeAgent* agent,
                     CameraLayout* layout);
    RestrictionPlane(const RestrictionPlane&) = delete;
    RestrictionPlane& operator=(const RestrictionPlane&) = delete;

    Point3DDouble GetPoint() const { return point; }
    void GetPoint(Point3DDouble& out) const { out = point; }
    Point3DDouble GetNormal() const { return normal; }
    void GetNormal(Point3DDouble& out) const { out = normal; }
    // Constrains the point through the layout, records the old point for
    // undo and notifies the plane's observers. The plane must belong to a
    // layout.
    void SetPoint(const Point3DDouble& newPoint);
    void SetChangeAgent(ChangeAgent* agent) { changeAgent = agent; }
    ChangeAgent* GetChangeAgent() const { return changeAgent; }
    void SetCameraLayout(CameraLayout* layout) { cameraLayout = layout; }
    CameraLayout* GetCameraLayout() const { return cameraLayout; }
    Registration* GetRegistration() { return &registration; }

    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    void UndoPosition(ChangeRecord* record);
    void ReleasePosition(ChangeRecord* record);
    int MergePosition(ChangeRecord* newRecord, ChangeRecord* pending);

    CameraLayout* cameraLayout = nullptr;
    Point3DDouble point;
    Point3DDouble normal;
    ChangeAgent* changeAgent = nullptr;
    Registration registration;
};

VANTREL_CLASS_RECORD(RestrictionPlane);
