/*
 * Finds the longest edge of a triangular face from its corners' approximate object coordinates,
 * then the distance between that edge's two marks on the photograph. Measure fills both lengths
 * and GetResolution divides them, so Measure has to run first; until then the resolution is -1.
 */
#include "textures/textured_face_photo.h"

#include <cmath>

#include "features/marked_point.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "model/photograph.h"
#include "numerics/point_3d_random.h"

VANTREL_DEFINE_CLASS(TexturedFacePhoto, VObject)

TexturedFacePhoto::TexturedFacePhoto() = default;

TexturedFacePhoto::TexturedFacePhoto(Photograph* photo, SurfaceElement* surface, int faceMode)
    : photograph(photo), face(surface), mode(faceMode) {}

void TexturedFacePhoto::Measure() {
    if (!photograph || !face || face->Count() < 3) return;
    ObjectPoint* corner[3];
    double at[3][3];
    for (int i = 0; i < 3; ++i) {
        corner[i] = face->GetObjectPoint(i);
        Point3DRandom p;
        if (!corner[i] || !corner[i]->GetApproximation(p)) return;
        at[i][0] = p.x().Value();
        at[i][1] = p.y().Value();
        at[i][2] = p.z().Value();
    }
    int longest = -1;
    double length = -1.0;
    for (int i = 0; i < 3; ++i) {
        const double* a = at[i];
        const double* b = at[(i + 1) % 3];
        const double l = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                                   (b[2] - a[2]) * (b[2] - a[2]));
        // Edge i runs from corner i to corner (i + 1) % 3, and the first of equal edges wins.
        // Corners (0,0,0), (1,0,0), (0,-0.5,0) give 1, 1.118 and 0.5, so longest becomes 1.
        if (l > length) {
            length = l;
            longest = i;
        }
    }
    // Stored before the marks are looked up, so with an unmarked end edgeLength2D keeps its
    // earlier value.
    edgeLength3D = length;
    MarkedPoint* m0 = corner[longest]->GetMarkOn(photograph);
    MarkedPoint* m1 = corner[(longest + 1) % 3]->GetMarkOn(photograph);
    if (!m0 || !m1) return;
    const Point2DRandom& p0 = m0->Position();
    const Point2DRandom& p1 = m1->Position();
    edgeLength2D = std::hypot(p1.x().Value() - p0.x().Value(), p1.y().Value() - p0.y().Value());
}

double TexturedFacePhoto::GetResolution() const {
    return edgeLength3D > 1e-10 ? edgeLength2D / edgeLength3D : -1.0;
}
