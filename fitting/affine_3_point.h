#pragma once

// The user's coordinate system defined by three object points and the
// coordinates they are to receive: the first point lands on its target, the
// direction to the second turns onto the direction between their targets,
// the plane of the three turns onto the plane of the targets, and the scale
// is the ratio of the first two distances. The rotation helpers are shared
// with the orientations.
//
// Definition indexes (undo records): 0 objectPoint1, 1 objectPoint2,
// 2 objectPoint3.

#include "fitting/basic_affine.h"

class Affine3Point : public BasicAffine {
    VANTREL_CLASS(Affine3Point)
  public:
    static constexpr int kDefinitions = 3;

    Affine3Point();
    // Parameters, points and targets; recomputed before the next conversion.
    Affine3Point(const Affine3Point& other);
    ~Affine3Point() override = default;

    // The setters neither count uses nor record undo.
    void SetObjectPoints(ObjectPoint* op1, ObjectPoint* op2, ObjectPoint* op3);
    void GetObjectPoints(ObjectPoint*& op1, ObjectPoint*& op2, ObjectPoint*& op3) const;
    void SetTargetPoints(const Point3DDouble& t1, const Point3DDouble& t2, const Point3DDouble& t3);
    void GetTargetPoints(Point3DDouble& t1, Point3DDouble& t2, Point3DDouble& t3) const;

    // 1 when the three points are (nearly) in one line or coincide:
    // |cos| of the angle between b - a and c - a above 0.9999.
    static int AreColinear(const Point3DDouble& a, const Point3DDouble& b, const Point3DDouble& c);
    // The rotation M with a M = b for unit vectors a and b (row vectors);
    // opposite vectors turn by pi about an axis perpendicular to a.
    static void RotationBetween(const Point3DDouble& a, const Point3DDouble& b, MatrixDouble& M);
    // The right-hand rotation by angle about the unit axis, for row vectors.
    static void AxisAngleMatrix(double angle, const Point3DDouble& axis, MatrixDouble* rotMat);
    // point = point M.
    static void RotatePoint(const MatrixDouble& M, Point3DDouble& point);
    // point = scale point (when set), then + preTranslation (when set).
    void ScaleAndShift(Point3DDouble& point) const;

    using BasicAffine::getFrom;
    // Version 1.0.
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  protected:
    ObjectPoint** DefinitionSlot(int index) override;
    // Scale, then translations, then rotation.
    int ComputeParameters() override;

  private:
    int ComputeScale();
    int ComputeTranslation();
    int ComputeRotation();
    // The three points' coordinates; 0 when a point is missing or has none.
    int PointCoordinates(Point3DDouble P[3]) const;

    ObjectPoint* objectPoint1 = nullptr;
    Point3DDouble target3{0.0, 0.0, 0.0};
    Point3DDouble target2{0.0, 0.0, 0.0};
    Point3DDouble target1{0.0, 0.0, 0.0};
    ObjectPoint* objectPoint3 = nullptr;
    ObjectPoint* objectPoint2 = nullptr;
};

VANTREL_CLASS_RECORD(Affine3Point);
