#pragma once

// A cylindrical object measured on the photographs by its two silhouette
// edges: one CylinderMark of four edge points per photograph. With two
// usable complete marks (photograph in use, station oriented) the cylinder
// fits its axis and radius to the edge rays and keeps two axis end points
// and the radius. It holds no object points of its own.

#include "features/feature.h"
#include "numerics/point_3d_double.h"
#include "services/work_reporter.h"

#include <cstdint>

class BasicAffine;
class CylinderMark;
class OwningOrdCollect;

class Cylinder : public Feature {
    VANTREL_CLASS(Cylinder)
  public:
    static constexpr std::uint32_t kClassCode = 0x5CB45D47;

    Cylinder();
    // A new cylinder numbered by the project (0 without one).
    Cylinder(Project* project, ChangeAgent* agent);
    // Detaches every mark (recorded when the mark has an agent).
    ~Cylinder() override;

    bool free() override;
    ObjectName* GetObjectName(int own = 0) override;
    void SetObjectName(ObjectName* name) override;
    // A material coloured from a photograph is stored as the default.
    void SetMaterial(Material* m) override;
    bool CheckIntegrity(Project* project, VOrdCollect* report, int pass) override;

    int GetId() const { return id; }
    double& GetRadius() { return radius; }
    int IsSolved() const { return solved; }
    VOrdCollect* GetMarks() const { return marks; }
    void GetAxis(Point3DDouble out[2]) const;
    void SetAxis(const Point3DDouble ends[2]);

    void AddMark(CylinderMark* mark);
    void RemoveMark(CylinderMark* mark);
    void MarkChanged(CylinderMark* mark);
    // Refits when two usable complete marks exist; else leaves it unsolved.
    void Recompute();
    // Takes off its list the marks that name another cylinder or none: in a
    // damaged file, they would leave the list of the one they name only.
    void ForgetMarksOfOthers();
    void SuspendRecompute() { suspendRecompute = 1; }
    void ResumeRecompute();
    // Suspends (0) or resumes (1) every cylinder of the list; a resume that
    // fails to fit some of them says so once.
    static void UpdateAll(VOrdCollect* features, int resume);

    // The distances of the edge rays from the fitted surface.
    void ComputeResiduals(int& worstIndex, double& maxResidual, double& rms, int& markCount);
    // The largest angle between two stations as seen from the axis middle,
    // in degrees folded into 0..90.
    double MaxIntersectionAngle();
    // The axis and, for sides > 0, rings of points around both ends for
    // drawing and exporting; 0 with both lists null when unsolved, for an
    // axis of no length or a failed conversion.
    int GetOutline(int sides, OwningOrdCollect** starts, OwningOrdCollect** ends,
                   Point3DDouble axisOut[2], double radius, BasicAffine* transform, double scale,
                   int flipZ, int useGivenRadius);

    // While one exists, failed fits are counted and shown once, at its end.
    using FitReportBatch = WorkReporter::Batch;

    using Feature::getFrom;
    // Version 1.3 written; 1.0 to 1.3 read.
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    // Takes off its list the marks for which `drop` is true.
    template <class Test>
    void DropMarksWhere(Test drop);
    void Fit();
    void NotifyObservers();
    int UsableMarkCount() const;
    void RemoveFromOwner(Project* project);

    int destroying = 0;
    ObjectName* ownName = nullptr;
    std::uint32_t classCode = kClassCode;
    int suspendRecompute = 0;
    VOrdCollect* marks = nullptr;
    double radius = 0.0;
    int id = 0;
    int solved = 0;
    Point3DDouble axisEnds[2] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
};

VANTREL_CLASS_RECORD(Cylinder);
