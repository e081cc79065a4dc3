/*
 * Computes, for a pixel of the corrected image, where to sample the photograph. SetUpFrame builds
 * one FaceMap per usable triangle textured from this photograph, and it has to succeed before
 * MapToPhoto can find anything. MapToPhoto then looks for the triangle around the pixel, expresses
 * the pixel in that triangle's edges, carries the same weights over to the 3D edges and projects
 * the resulting point back. The index of the last triangle used is kept between calls to shorten
 * the search.
 */
#include "textures/perspective_correct.h"

#include "features/feature.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "fitting/affine_3_point.h"
#include "imaging/image.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_3d_random.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"

#include <algorithm>
#include <cmath>

VANTREL_DEFINE_CLASS(PerspectiveCorrect, TextureExtract)

namespace {
constexpr double kTiny = 1e-10;
}  // namespace

PerspectiveCorrect::PerspectiveCorrect() = default;

PerspectiveCorrect::PerspectiveCorrect(Project* projectp, Photograph* photo,
                                       VOrdCollect* featureList, int bilinear)
    : TextureExtract(photo, featureList, nullptr, 0.0, 0, bilinear, 0), project(projectp) {}

PerspectiveCorrect::~PerspectiveCorrect() = default;

int PerspectiveCorrect::SetUpFrame() {
    if (!project || !photograph->GetCameraStation()) return 0;
    frameTransform.reset();
    if (!TakeStation()) return 0;
    faceMaps.clear();
    PhotoCollection* photos = project->GetPhotoCollection();
    for (VObject* f : *features) {
        if (!f || !f->isA(SurfaceElementCls)) continue;
        // A face belongs to the one photograph that suits it best; the others leave it out, even
        // if they show it.
        if (photos->BestPhotoForFace(static_cast<Feature*>(f)) != photograph) continue;
        FaceMap map{};
        if (MakeFaceMap(f, map)) faceMaps.push_back(map);
    }
    faceMapCount = int(faceMaps.size());
    faceCount = faceMapCount;
    // With no triangle to map there is no corrected image. Past this point index 0 is valid as the
    // first guess for the search.
    if (faceMapCount == 0) return 0;
    lastFaceMap = 0;
    Image* image = photograph->GetImage();
    if (!image) return 0;
    // The result has the photograph's own size, so the image corners in the face maps can be
    // compared directly with output pixels.
    image->GetSize(outWidth, outHeight);
    return outWidth > 0 && outHeight > 0;
}

bool PerspectiveCorrect::MakeFaceMap(VObject* face, FaceMap& map) {
    VANTREL_ASSERT(face);
    VOrdCollect* points = static_cast<Feature*>(face)->GetPoints();
    // The linear mapping is defined by exactly three corners, so other faces are skipped.
    if (!points || points->count() != 3) return false;
    // The bounds start inside out, so the first corner sets all four.
    map.minX = map.minY = 1e10;
    map.maxX = map.maxY = -1e10;
    double corners3d[3][3];
    for (int i = 0; i < 3; ++i) {
        auto* op = static_cast<ObjectPoint*>(points->idAt(i));
        Point2DDouble pixel(0.0, 0.0);
        if (!op || !op->BestProjectionOnto(photograph, pixel)) return false;
        map.image[i][0] = pixel.x();
        map.image[i][1] = pixel.y();
        map.minX = std::min(map.minX, pixel.x());
        map.maxX = std::max(map.maxX, pixel.x());
        map.minY = std::min(map.minY, pixel.y());
        map.maxY = std::max(map.maxY, pixel.y());
        Point3DRandom p;
        // A corner without a 3D position cannot be mapped.
        if (!op->GetApproximation(p)) return false;
        corners3d[i][0] = p.x().getValue();
        corners3d[i][1] = p.y().getValue();
        corners3d[i][2] = p.z().getValue();
    }
    // Widened so that Near can accept pixels just outside the triangle. For Contains the box is
    // only a quick rejection; the triangle test decides.
    map.minX -= border;
    map.maxX += border;
    map.minY -= border;
    map.maxY += border;
    map.ua = map.image[0][0];
    map.va = map.image[0][1];
    map.du1 = map.image[1][0] - map.ua;
    map.dv1 = map.image[1][1] - map.va;
    map.du2 = map.image[2][0] - map.ua;
    map.dv2 = map.image[2][1] - map.va;
    // Twice the signed area of the image triangle. Corners (0, 0), (10, 0) and (0, 10) give 0 * 0
    // - 10 * 10 = -100; the sign depends on the corner order, hence the absolute value below.
    map.det = map.dv1 * map.du2 - map.du1 * map.dv2;
    // A triangle seen edge-on has no inverse mapping.
    if (std::fabs(map.det) < kTiny) return false;
    // MapToPhoto normally divides by dv1. When that is practically zero, det comes down to -du1 *
    // dv2, and these two serve as divisors instead.
    map.level = std::fabs(map.dv1) < kTiny;
    for (int j = 0; j < 3; ++j) {
        map.origin[j] = corners3d[0][j];
        map.edge1[j] = corners3d[1][j] - corners3d[0][j];
        map.edge2[j] = corners3d[2][j] - corners3d[0][j];
    }
    return true;
}

bool PerspectiveCorrect::Contains(const FaceMap& map, double x, double y) const {
    if (x < map.minX || x > map.maxX || y < map.minY || y > map.maxY) return false;
    return InsideTriangle(x, y, map.image) != 0;
}

bool PerspectiveCorrect::Near(const FaceMap& map, double x, double y) const {
    if (x < map.minX || x > map.maxX || y < map.minY || y > map.maxY) return false;
    return NearTriangle(x, y, map.image, border) != 0;
}

// Takes an output pixel in x and y and replaces it with the photograph position. When no face is
// near it returns 0 and leaves both unchanged.
int PerspectiveCorrect::MapToPhoto(float& x, float& y) {
    const double px = x, py = y;
    int used = -1;
    // Successive pixels tend to fall in the same face, so the last one is tried before the full
    // search.
    if (lastFaceMap >= 0 && lastFaceMap < faceMapCount && Contains(faceMaps[lastFaceMap], px, py))
        used = lastFaceMap;
    int near = -1;
    // Stops at the first triangle that contains the pixel. A face that is merely near is
    // remembered, and used only if none contains it, so a border never covers a neighbouring face.
    for (int i = 0; used < 0 && i < faceMapCount; ++i) {
        if (Contains(faceMaps[i], px, py))
            used = i;
        else if (Near(faceMaps[i], px, py))
            near = i;
    }
    if (used < 0) used = near;
    if (used < 0) return 0;
    lastFaceMap = used;
    const FaceMap& m = faceMaps[used];
    // Solves du = t * du1 + s * du2 and dv = t * dv1 + s * dv2. With edges (10, 5) and (0, 10),
    // det is -100; an offset of (5, 4.5) gives s = (25 - 45) / -100 = 0.2 and t = (4.5 - 2) / 5 =
    // 0.5.
    const double du = px - m.ua, dv = py - m.va;
    double s, t;
    if (m.level) {
        s = dv / m.dv2;
        t = (du * m.dv2 - dv * m.du2) / (m.dv2 * m.du1);
    } else {
        s = (du * m.dv1 - dv * m.du1) / m.det;
        t = (dv - s * m.dv2) / m.dv1;
    }
    double P[3];
    // t belongs to the second corner and s to the third, as in the image. For a pixel in the
    // border the weights run slightly past the triangle, which continues the face's plane.
    for (int j = 0; j < 3; ++j) P[j] = m.origin[j] + t * m.edge1[j] + s * m.edge2[j];
    return ProjectToPhoto(P[0], P[1], P[2], x, y);
}
