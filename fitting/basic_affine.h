#pragma once

// The parameters of one coordinate transform (scale, translations before and
// after a rotation, a type and a direction) and their application to points,
// to points with standard deviations and, through AffineStation, to camera
// stations. Points are row vectors: x' = x R, so the columns of R are the
// user's axes in model coordinates. The defining subclasses (Affine,
// Affine3Point) compute the parameters from object points before applying
// them; the base also carries their undo records and use counts.
//
//   if (affine->IsValid()) affine->ConvertPoint(p);  // model -> user frame

#include "numerics/point_3d_double.h"
#include "numerics/transform.h"

#include <memory>

class ChangeAgent;
class ChangeRecord;
class MatrixDouble;
class ObjectPoint;
class Point3DRandom;
class Project;
class VOrdCollect;

class BasicAffine : public Transform {
    VANTREL_CLASS(BasicAffine)
  public:
    // The kinds of transform.
    enum Type { kNone = 0, kScaleOnly = 1, kScaleRotate = 2, kThreePoint = 3 };

    BasicAffine();
    // Parameters, type and change agent; the direction starts forward.
    BasicAffine(const BasicAffine& other);
    BasicAffine& operator=(const BasicAffine&) = delete;
    ~BasicAffine() override;

    // The operations the defining subclasses replace, in their slot order.
    // Here they work on the definition slots a subclass names (none in the
    // base): replacing stores, keeps the use counts and records undo;
    // replacing at an index records first, then counts and stores.
    virtual void ReplaceObjectPoint(ObjectPoint* oldPoint, ObjectPoint* newPoint);
    virtual void ReplaceObjectPointAt(ObjectPoint* point, int index);
    virtual int UsesPoint(ObjectPoint* point);
    // Transforms workPoint in place, first bringing the parameters up to
    // date when a definition changed; 0 when the transform cannot be applied.
    virtual int Apply();
    // 1 until the parameters have been computed from the current
    // definitions.
    int NeedsUpdate() const { return needsUpdate; }

    // Scale 1, no translations, no rotation, type 0, forward.
    void Reset();

    void SetScale(double s);
    int GetScale(double& s) const;
    void SetTranslations(const Point3DDouble& pre, const Point3DDouble& post);
    int GetTranslations(Point3DDouble& pre, Point3DDouble& post) const;
    // Stores a copy; null leaves no rotation.
    void SetRotation(const MatrixDouble* R);
    // The transform's own matrix (not a copy) when there is a rotation.
    int GetRotation(MatrixDouble*& R) const;
    void SetType(int t) { type = t; }
    int GetType() const { return type; }
    void SetInverse(int flag) { inverse = flag; }
    int GetInverse() const { return inverse; }
    void SetChangeAgent(ChangeAgent* agent) { changeAgent = agent; }
    ChangeAgent* GetChangeAgent() const { return changeAgent; }

    // 1 with the point converted; 0 with the point unchanged.
    int ConvertPoint(Point3DDouble& p);
    // Values through the whole transform; standard deviations through the
    // linear part alone (sigma'_j^2 = sum_i L(i, j)^2 sigma_i^2, L = s R or
    // its inverse). The result is never fixed.
    int ConvertPoint(Point3DRandom& p);
    // Converts (1, 0, 0): brings the parameters up to date and tells whether
    // the transform can be applied.
    int IsValid();

    // The transform takes no part in the project check.
    int CheckIntegrity(Project* /*project*/, VOrdCollect* /*report*/, int /*pass*/) { return 1; }

    // The undo record of a definition change: point is the one that stood at
    // index before it.
    void RecordChange(ObjectPoint* point, int index);
    // Keeps the transform-use counts when a definition changes.
    static void ChangeUse(ObjectPoint* oldPoint, ObjectPoint* newPoint);
    // Undo callbacks of RecordChange's records.
    void UndoChange(ChangeRecord* record);
    void ReleaseChange(ChangeRecord* /*record*/) {}
    int MergeChange(ChangeRecord* /*newRecord*/, ChangeRecord* /*pending*/) { return 0; }

    using Transform::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  protected:
    // The definition slot of an undo index, null outside the subclass's
    // range.
    virtual ObjectPoint** DefinitionSlot(int /*index*/) { return nullptr; }
    // Computes the parameters from the definitions (the base has none);
    // 0 when they cannot be, and the next conversion tries again.
    virtual int ComputeParameters() { return 1; }
    void DefinitionChanged() { needsUpdate = 1; }
    // The point's current coordinates; 0 for a missing point or one without
    // any, which cannot define anything.
    static int DefiningCoordinates(ObjectPoint* point, Point3DDouble& out);

    // Applies the parameters to w (row vector) in the current direction,
    // with or without the translations.
    int ApplyParameters(Point3DDouble& w, bool withTranslations) const;

    int inverse = 0;
    ChangeAgent* changeAgent = nullptr;
    Point3DDouble postTranslation{0.0, 0.0, 0.0};
    int hasRotation = 0;
    int hasTranslations = 0;
    int hasScale = 0;
    std::unique_ptr<MatrixDouble> rotation;
    double scale = 1.0;
    Point3DDouble workPoint{0.0, 0.0, 0.0};
    int type = 0;
    Point3DDouble preTranslation{0.0, 0.0, 0.0};
    // Not copied: a copy computes its parameters afresh.
    int needsUpdate = 1;
};

VANTREL_CLASS_RECORD(BasicAffine);
