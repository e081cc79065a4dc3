#pragma once

// The closed-form three-point resection on plain values: from three object
// points, their image coordinates (millimetres from the principal point, y
// up, rays along -z) and the focal length, the candidate camera positions,
// by the quartic in the ratio of the camera's distances to the second and
// the first point. The resection tries these candidates and keeps the one
// whose projections fit the marks best.

#include "numerics/complex.h"

#include <cmath>
#include <vector>

class ThreePointResection {
  public:
    struct Vec {
        double x = 0, y = 0, z = 0;
    };
    struct Image {
        double x = 0, y = 0;
    };
    // The values of one triple: distances between the object points and the
    // cosines of the angles at the camera (gamma A-B, beta A-C, alpha B-C).
    struct Values {
        double rab = 0, rac = 0, rbc = 0;
        double cosGamma = 0, cosBeta = 0, cosAlpha = 0;
    };

    // At most 8 candidate positions (4 roots, 2 distances each); empty when
    // none can be found.
    static std::vector<Vec> Candidates(double focal, const Vec& a, const Vec& b, const Vec& c,
                                       const Image& pa, const Image& pb, const Image& pc);

    static double RayCosine(double focal, const Image& p1, const Image& p2);
    // coefficients[i] of x^i.
    static void QuarticCoefficients(double coefficients[5], const Values& v);
    // A root that is real within a tolerance relative to its size (the root
    // finder leaves imaginary parts of some 1e-6 on a multiple root), with a
    // positive real part.
    static bool AcceptRoot(const Complex& root);
    // The distances a, b and one or two candidates for c for root x; false
    // when none reproduces the triangle. Residuals are judged relative to the
    // triangle's squared sides, and no distance that is not positive is
    // accepted.
    static bool DistancesFromRoot(double x, const Values& v, double* a, double* b, double* c1,
                                  double* c2, int* n);
    // Throws MathException (numeric) when the planes do not meet in a point
    // or the camera would lie in the triangle's plane.
    static Vec PositionFromDistances(double da, double db, double dc, const Vec& a, const Vec& b,
                                     const Vec& c, const Vec& normal);
    // The unit normal of the object triangle on the camera's side, chosen by
    // the orientation of the image triangle.
    static Vec PlaneNormal(const Vec& a, const Vec& b, const Vec& c, const Image& pa,
                           const Image& pb, const Image& pc);

    // The (at most) three triples of image points with the largest triangle
    // areas, best first; between equal areas the later triple in the walk
    // i < j < k comes first.
    static std::vector<std::vector<int>> ChooseTriples(const std::vector<Image>& points);
};

// The vector algebra of the resections.
inline ThreePointResection::Vec Sub(const ThreePointResection::Vec& a,
                                    const ThreePointResection::Vec& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline ThreePointResection::Vec Add(const ThreePointResection::Vec& a,
                                    const ThreePointResection::Vec& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline ThreePointResection::Vec Scale(const ThreePointResection::Vec& a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline double Dot(const ThreePointResection::Vec& a, const ThreePointResection::Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline double Norm(const ThreePointResection::Vec& a) {
    return std::sqrt(Dot(a, a));
}
inline ThreePointResection::Vec Cross(const ThreePointResection::Vec& a,
                                      const ThreePointResection::Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
