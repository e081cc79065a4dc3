#pragma once

// The user's coordinate system defined by object points: a known distance
// between two points gives the scale, one point becomes the origin, and two
// more give the directions of two axes. The parameters are recomputed
// before the first conversion after any change of a definition.
//
// Definition indexes (undo records): 0 scalePoint1, 1 scalePoint2,
// 2 originPoint, 3 xAxisPoint, 4 yAxisPoint, 5 zAxisPoint.

#include "fitting/basic_affine.h"

class Affine : public BasicAffine {
    VANTREL_CLASS(Affine)
  public:
    // Which two axes the axis points define.
    enum Pair { kXY = 0, kYZ = 1, kZX = 2 };
    static constexpr int kDefinitions = 6;

    Affine();
    // Parameters and definitions; recomputed before the next conversion.
    Affine(const Affine& other);
    ~Affine() override = default;

    // Distance 1.0, no points, origin coordinates (0, 0, 0), pair X and Y.
    void Reset();

    // The setters neither count uses nor record undo.
    void SetScaleDefinition(double d, ObjectPoint* p1, ObjectPoint* p2);
    void GetScaleDefinition(double& d, ObjectPoint*& p1, ObjectPoint*& p2) const;
    void SetAxesDefinition(int pair, ObjectPoint* x, ObjectPoint* y, ObjectPoint* z);
    void GetAxesDefinition(int& pair, ObjectPoint*& x, ObjectPoint*& y, ObjectPoint*& z) const;
    void SetOriginDefinition(const Point3DDouble& coordinates, ObjectPoint* point);
    void GetOriginDefinition(Point3DDouble& coordinates, ObjectPoint*& point) const;

    // The point of a definition by index, null outside 0..5.
    ObjectPoint* GetDefinition(int index) const;

    using BasicAffine::getFrom;
    // Version 1.1 written; 1.0 (no parameters) and 1.1 read.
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

    ObjectPoint* zAxisPoint = nullptr;
    ObjectPoint* yAxisPoint = nullptr;
    ObjectPoint* xAxisPoint = nullptr;
    ObjectPoint* originPoint = nullptr;
    ObjectPoint* scalePoint2 = nullptr;
    ObjectPoint* scalePoint1 = nullptr;
    int axesPair = kXY;
    Point3DDouble originCoordinates{0.0, 0.0, 0.0};
    double distance = 1.0;
};

VANTREL_CLASS_RECORD(Affine);
