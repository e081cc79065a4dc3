/*
 * Resamples a photograph into a flat texture of triangular surface elements. Prepare sifts the
 * features and sets up an affine frame for the texture rectangle; Resample then works backwards,
 * from each texture pixel through the frame, the face covering it and the lens model to a position
 * in the source image. SetUpFrame serves a plane of several faces, SetUpFaceFrame a single face
 * with a border. Both call MakeFrame, then TakeStation, then BuildFaces, because the last two read
 * the frame transform. Sampling relies on the steps, centre, faces and station values that this
 * set-up leaves in the members.
 */
#include "textures/texture_extract.h"

#include "features/feature.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "fitting/affine_3_point.h"
#include "fitting/affine_station.h"
#include "imaging/image.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "numerics/matrix_double.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "numerics/random_variable.h"
#include "numerics/vector_random.h"
#include "platform/mfc/c_exception.h"
#include "platform/views/v_ord_collect.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/preferences.h"
#include "services/progress.h"
#include "services/work_reporter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

VANTREL_DEFINE_CLASS(TextureExtract, Transform)

namespace {

constexpr double kDegreesPerRadian = 57.29578;
// One absolute threshold for lengths, squared lengths, ranges, the rotation in degrees and the
// collinearity denominator.
constexpr double kTiny = 1e-10;

Point3DDouble Value(const Point3DRandom& p) {
    return Point3DDouble(p.x().getValue(), p.y().getValue(), p.z().getValue());
}

// Unit vector in place; false when it has no length.
bool Normalise(double v[3]) {
    double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Written as a negated test so that a NaN length is refused too.
    if (!(len > kTiny)) return false;
    for (int i = 0; i < 3; ++i) v[i] /= len;
    return true;
}

void Cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// How far the ordered frame (a, b, c) is from facing the camera with its x
// axis along a coordinate axis; 2.0 when it cannot serve.
double OrderScore(ObjectPoint* a, ObjectPoint* b, ObjectPoint* c, const Point3DDouble& view) {
    Point3DRandom A, B, C;
    // A usable order scores at most about 0.71, the smaller of two components of a unit vector, so
    // 2.0 loses to each of them.
    if (!a->GetApproximation(A) || !b->GetApproximation(B) || !c->GetApproximation(C)) return 2.0;
    const Point3DDouble a3 = Value(A), b3 = Value(B), c3 = Value(C);
    double u[3] = {b3.x() - a3.x(), b3.y() - a3.y(), b3.z() - a3.z()};
    double v[3] = {c3.x() - a3.x(), c3.y() - a3.y(), c3.z() - a3.z()};
    double n[3];
    if (!Normalise(u) || !Normalise(v)) return 2.0;
    Cross(u, v, n);
    if (!Normalise(n)) return 2.0;
    // The normal has to point against the view direction. Swapping b and c turns the normal over,
    // so at most one of two orders with the same a passes; a plane seen edge-on passes with
    // neither.
    if (view.x() * n[0] + view.y() * n[1] + view.z() * n[2] >= 0.0) return 2.0;
    int axis = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(n[i]) > std::fabs(n[axis])) axis = i;
    // The axis nearest the normal is left out, and the smaller of the other two components of u
    // tells how far u is from a coordinate axis. With n = (0, 0, 1), u = (0.6, 0.8, 0) scores 0.6
    // and u = (1, 0, 0) scores 0.
    double rest[2];
    for (int i = 0, j = 0; i < 3; ++i)
        if (i != axis) rest[j++] = std::fabs(u[i]);
    return std::min(rest[0], rest[1]);
}

// The vector borrows the points. An element without a point list gives an empty vector, which the
// size test in Prepare turns away.
std::vector<ObjectPoint*> Corners(VObject* element) {
    std::vector<ObjectPoint*> out;
    VOrdCollect* points = static_cast<Feature*>(element)->GetPoints();
    if (!points) return out;
    for (VObject* p : *points) out.push_back(static_cast<ObjectPoint*>(p));
    return out;
}

}  // namespace

// The frame list may be null, the photograph and the feature list may not. Prepare removes entries
// from the feature list passed in, so the caller's collection changes.
TextureExtract::TextureExtract(Photograph* photo, VOrdCollect* featureList, VOrdCollect* frame,
                               double rotation, int width, int bilinear, int singleFace)
    : faceMode(singleFace),
      interpolate(bilinear),
      outWidth(width),
      rotationDegrees(rotation),
      framePoints(frame),
      features(featureList),
      photograph(photo) {
    VANTREL_ASSERT(photo && featureList);
    // Counted in texture pixels. It applies to a single face only; SetUpFrame has a fixed margin
    // of its own.
    border = Preferences::Global().GetReal("TextureMapBorder(pixels)", 5.0, "Export3D");
}

TextureExtract::TextureExtract() = default;

TextureExtract::~TextureExtract() = default;

// Returns 1 only with a usable face, a finished frame and a texture of at least one pixel each
// way. Each call sets everything up again, so PlannedHeight and Extract do not depend on each
// other.
int TextureExtract::Prepare() {
    // Only surface elements whose corners all have approximations.
    surfaceCount = 0;
    // Runs from the end so that a removal leaves the indices still to be visited unchanged.
    for (int i = features->count() - 1; i >= 0; --i) {
        VObject* f = features->idAt(i);
        const bool surface = f && f->isA(SurfaceElementCls);
        // Counted before the corner tests, so the count can exceed the number of elements kept.
        if (surface) ++surfaceCount;
        // The set-up functions index corners 0 to 2 without a check of their own, so an element
        // with any other number of corners has to go here.
        if (!surface || !static_cast<Feature*>(f)->AllPointsHaveApproximation() ||
            Corners(f).size() != 3)
            features->removeAt(i);
    }
    if (features->count() == 0) return 0;
    if (!(faceMode ? SetUpFaceFrame() : SetUpFrame())) return 0;
    return outWidth >= 1 && outHeight >= 1;
}

// Needs no image, but has all the effects of Prepare: the feature list is filtered, in face mode
// cut to one element, and the frame, faces and station values are replaced.
int TextureExtract::PlannedHeight() {
    try {
        return Prepare() ? outHeight : 0;
    } catch (const CException&) {
        return 0;
    }
}

int TextureExtract::Extract() {
    try {
        WorkReporter::Busy busy;
        if (!Prepare()) return 0;
        Image* source = photograph->GetImage();
        if (!source) return 0;
        std::unique_ptr<Image> texture;
        // This choice has to agree with Resample, which writes one byte a pixel for an 8-bit
        // source and three for any other.
        if (source->GetBitsPerPixel() == 8) {
            texture = std::make_unique<Image>(outWidth, outHeight, 1);
            texture->CopyColourTableFrom(source);
        } else {
            texture = std::make_unique<Image>(outWidth, outHeight, 0);
        }
        // The face list has just been rebuilt, so the remembered index starts again at the first
        // face.
        lastFace = 0;
        if (!Resample(source, texture.get())) return 0;
        // Released only after success; on a failed Resample or an exception the unique_ptr frees
        // the unfinished image.
        result = texture.release();
        return 1;
    } catch (const CException&) {
        return 0;
    }
}

// Copies the station, lens and pixel conversion into plain numbers that sampling can use without
// further calls to the model. It has to follow MakeFrame, because the faces are in frame
// coordinates and the station must be converted to the same ones.
int TextureExtract::TakeStation() {
    CameraStation* station = photograph->GetCameraStation();
    Camera* camera = photograph->GetCamera();
    if (!station || !camera) return 0;
    std::unique_ptr<CameraStation> converted;
    if (frameTransform) {
        AffineStation converter(*frameTransform);
        CameraStation* out = nullptr;
        if (!converter.ConvertStation(station, out) || !out) return 0;
        // The converted station has to live until its position and rotation are copied below,
        // since `station` now points to it.
        converted.reset(out);
        station = out;
    }
    const Point3DRandom position = station->GetPosition();
    stationX = position.x().getValue();
    stationY = position.y().getValue();
    stationZ = position.z().getValue();
    const MatrixDouble& R = station->GetRotationMatrix();
    // MatrixDouble counts from 1, while the member array holds the rows one after another from 0,
    // as ProjectDifference and MapRow read it.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) stationRotation[3 * r + c] = R(r + 1, c + 1);
    RandomVariable f;
    camera->GetFocalLength(f, 1);
    focalLength = f.getValue();
    VectorRandom k(4);
    camera->GetLensDistortion(k, 1);
    // Elements 1 and 2 are the radial coefficients, 3 and 4 the decentring ones, as Distort
    // applies them.
    k1 = k(1).getValue();
    k2 = k(2).getValue();
    p1 = k(3).getValue();
    p2 = k(4).getValue();
    // The photograph's conversion from photo to image pixels is affine:
    // taken once here from three points, it is not rebuilt for every sample.
    photoToImageValid = 0;
    Point2DRandom at[3] = {Point2DRandom(RandomVariable(0.0), RandomVariable(0.0)),
                           Point2DRandom(RandomVariable(1.0), RandomVariable(0.0)),
                           Point2DRandom(RandomVariable(0.0), RandomVariable(1.0))};
    bool mapped = true;
    for (auto& p : at) mapped = mapped && photograph->PhotoToImageByFormat(p);
    // The image of the origin is the offset, and the differences of the other two images from it
    // are the coefficients. If (0, 0), (1, 0) and (0, 1) go to (900, 600), (950, 600) and (900,
    // 550), the array is 50, 0, 900, 0, -50, 600. If a conversion fails the set-up still goes on,
    // but every sample becomes a miss.
    if (mapped) {
        const double x0 = at[0].x().getValue(), y0 = at[0].y().getValue();
        photoToImage[0] = at[1].x().getValue() - x0;
        photoToImage[1] = at[2].x().getValue() - x0;
        photoToImage[2] = x0;
        photoToImage[3] = at[1].y().getValue() - y0;
        photoToImage[4] = at[2].y().getValue() - y0;
        photoToImage[5] = y0;
        photoToImageValid = 1;
    }
    // A zero focal length would send every point to the same pixel.
    return focalLength != 0.0;
}

// The three points get targets in the plane z = 0. Texture rows run with growing y, so c, whose
// target has a negative y, lies above the edge from a to b.
int TextureExtract::MakeFrame(ObjectPoint* a, ObjectPoint* b, ObjectPoint* c) {
    auto frame = std::make_unique<Affine3Point>();
    frame->SetType(BasicAffine::kThreePoint);
    frame->SetObjectPoints(a, b, c);
    frame->SetTargetPoints(Point3DDouble(0, 0, 0), Point3DDouble(1, 0, 0), Point3DDouble(0, -1, 0));
    if (!frame->IsValid()) return 0;
    // The members change only once the new frame has proved valid, so SetUpFaceFrame can try a
    // second order after a failure.
    frameTransform = std::move(frame);
    framePointIds[0] = a->GetId();
    framePointIds[1] = b->GetId();
    framePointIds[2] = c->GetId();
    return 1;
}

// Refills `faces` with triangles in frame coordinates and returns their number. The bounds cover
// only the faces kept; when there are none they stay inverted, 1e10 to -1e10, so a caller has to
// stop on 0.
int TextureExtract::BuildFaces(double& minX, double& minY, double& maxX, double& maxY) {
    minX = minY = 1e10;
    maxX = maxY = -1e10;
    faces.clear();
    for (VObject* f : *features) {
        std::vector<ObjectPoint*> op = Corners(f);
        Point3DRandom pr[3];
        if (!(op[0]->GetApproximation(pr[0]) && op[1]->GetApproximation(pr[1]) &&
              op[2]->GetApproximation(pr[2])))
            continue;
        Face face{};
        bool converted = true;
        for (int i = 0; i < 3 && converted; ++i) {
            Point3DDouble p = Value(pr[i]);
            // ConvertPoint changes p in place, so the values stored next are frame coordinates.
            // One corner that fails drops the whole face.
            converted = frameTransform->ConvertPoint(p) != 0;
            face.v[i][0] = p.x();
            face.v[i][1] = p.y();
            face.v[i][2] = p.z();
        }
        if (!converted) continue;
        double e1[3], e2[3];
        for (int j = 0; j < 3; ++j) {
            e1[j] = face.v[1][j] - face.v[0][j];
            e2[j] = face.v[2][j] - face.v[0][j];
        }
        Cross(e1, e2, face.n);
        // A degenerate face has no plane to put a sample on.
        if (!Normalise(face.n)) continue;
        // The plane is n . p = d, which MapPoint and MapRow solve for Z at a given X and Y.
        face.d = face.n[0] * face.v[0][0] + face.n[1] * face.v[0][1] + face.n[2] * face.v[0][2];
        for (auto& v : face.v) {
            minX = std::min(minX, v[0]);
            maxX = std::max(maxX, v[0]);
            minY = std::min(minY, v[1]);
            maxY = std::max(maxY, v[1]);
        }
        faces.push_back(face);
    }
    faceCount = int(faces.size());
    return faceCount;
}

// Picks three points and their best order for the frame, then measures the turned bounds of the
// faces and derives the height and the steps from the wanted width.
int TextureExtract::SetUpFrame() {
    CameraStation* station = photograph->GetCameraStation();
    if (!station) return 0;
    // The frame points: the first three usable ones given, else the first face.
    std::vector<ObjectPoint*> chosen;
    if (framePoints && framePoints->count() > 2)
        for (VObject* p : *framePoints) {
            auto* op = static_cast<ObjectPoint*>(p);
            if (op && op->HasApproximation(0)) chosen.push_back(op);
            if (chosen.size() == 3) break;
        }
    // Prepare has kept only elements with three corners, so `chosen` has three entries from here
    // on.
    if (chosen.size() < 3) chosen = Corners(features->idAt(0));
    const Point3DDouble view = station->GetViewDirection();
    static constexpr int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                          {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    int best = -1;
    double bestScore = 2.0;
    for (int i = 0; i < 6; ++i) {
        const int* o = kOrders[i];
        double score = OrderScore(chosen[o[0]], chosen[o[1]], chosen[o[2]], view);
        // The strict comparison lets the first of equal orders win and never accepts 2.0, so
        // `best` stays -1 when no order can serve.
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    if (best < 0) return 0;
    const int* o = kOrders[best];
    if (!MakeFrame(chosen[o[0]], chosen[o[1]], chosen[o[2]])) return 0;
    if (!TakeStation()) return 0;

    double minX, minY, maxX, maxY;
    if (!BuildFaces(minX, minY, maxX, maxY)) return 0;
    const double angle = rotationDegrees / kDegreesPerRadian;
    const double c = std::cos(angle), s = std::sin(angle);
    // Stored as the turn from frame to texture; RotateAboutCentre applies its inverse.
    rotationMatrix[0] = c;
    rotationMatrix[1] = -s;
    rotationMatrix[2] = s;
    rotationMatrix[3] = c;
    // A first centre for turning the corners. The turned bounds and their margins are symmetrical
    // about it, so the centre taken again below is the same point but for rounding.
    centreX = (minX + maxX) / 2.0;
    centreY = (minY + maxY) / 2.0;

    double rMinX = 1e10, rMinY = 1e10, rMaxX = -1e10, rMaxY = -1e10;
    const double corners[4][2] = {{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}};
    for (const auto& corner : corners) {
        double x = corner[0], y = corner[1];
        // This is the turn from texture to frame, as in sampling, although bounds in the texture
        // are wanted. For a rectangle about its own centre both directions give the same bounds: 4
        // by 2 turned by 90 degrees becomes 2 by 4 either way.
        RotateAboutCentre(x, y);
        rMinX = std::min(rMinX, x);
        rMaxX = std::max(rMaxX, x);
        rMinY = std::min(rMinY, y);
        rMaxY = std::max(rMaxY, y);
    }
    if (outWidth < 1) return 0;
    // Each side gains 5 / outWidth of its range. With width 100 and a range of 2 by 1 the margins
    // are 0.1 and 0.05, the rectangle becomes 2.2 by 1.1 and the height 50.
    const double marginX = (rMaxX - rMinX) * 5.0 / outWidth;
    const double marginY = (rMaxY - rMinY) * 5.0 / outWidth;
    minCorner = Point2DDouble(rMinX - marginX, rMinY - marginY);
    maxCorner = Point2DDouble(rMaxX + marginX, rMaxY + marginY);
    centreX = (minCorner.x() + maxCorner.x()) / 2.0;
    centreY = (minCorner.y() + maxCorner.y()) / 2.0;
    const double rangeX = maxCorner.x() - minCorner.x(), rangeY = maxCorner.y() - minCorner.y();
    if (rangeX < kTiny || rangeY < kTiny) return 0;
    outHeight = int(std::floor(outWidth * rangeY / rangeX + 0.5));
    if (outHeight < 1) return 0;
    stepX = rangeX / outWidth;
    // Divided by the rounded height, so the rows fill the rectangle exactly and the pixels are
    // square but for that rounding.
    stepY = rangeY / outHeight;
    return 1;
}

// Lays the frame along the longest edge of the first face, cuts the feature list to that face and
// widens its rectangle by the border.
int TextureExtract::SetUpFaceFrame() {
    std::vector<ObjectPoint*> op = Corners(features->idAt(0));
    Point3DRandom pr[3];
    for (int i = 0; i < 3; ++i)
        if (!op[i]->GetApproximation(pr[i])) return 0;
    // The longest edge runs from the first vertex to the second.
    int longest = 0;
    double longestLength = -1.0;
    for (int i = 0; i < 3; ++i) {
        Point3DDouble a = Value(pr[i]), b = Value(pr[(i + 1) % 3]);
        double dx = b.x() - a.x(), dy = b.y() - a.y(), dz = b.z() - a.z();
        // The squared length is enough for a comparison. Starting from -1 lets the first edge in
        // even when its length is zero.
        double length = dx * dx + dy * dy + dz * dz;
        if (length > longestLength) {
            longestLength = length;
            longest = i;
        }
    }
    // A rotation keeps the corners in the same cyclic order, so the face is not mirrored: if the
    // second edge is the longest, A B C becomes B C A.
    std::rotate(op.begin(), op.begin() + longest, op.end());
    // The swapped order, which runs round the face the other way, is tried only when the first
    // gives no valid frame.
    if (!MakeFrame(op[0], op[1], op[2]) && !MakeFrame(op[1], op[0], op[2])) return 0;
    if (!TakeStation()) return 0;
    // Only the first face is mapped.
    VObject* first = features->idAt(0);
    while (features->count() > 1) features->removeAt(features->count() - 1);
    VANTREL_ASSERT(features->idAt(0) == first);
    double minX, minY, maxX, maxY;
    if (!BuildFaces(minX, minY, maxX, maxY)) return 0;
    double rangeX = maxX - minX, rangeY = maxY - minY;
    if (rangeX < kTiny || rangeY < kTiny || outWidth < 2) return 0;
    outHeight = int(std::floor(outWidth * rangeY / rangeX + 0.5));
    if (outHeight < 2) return 0;
    // Steps of the bare face, used only to turn the border from pixels into frame units. With
    // range 1, width 100 and border 5 the step is 0.01, the rectangle grows to 1.1, and the final
    // step set below is 0.011.
    stepX = rangeX / outWidth;
    stepY = rangeY / outHeight;
    minCorner = Point2DDouble(minX - border * stepX, minY - border * stepY);
    maxCorner = Point2DDouble(maxX + border * stepX, maxY + border * stepY);
    rangeX = maxCorner.x() - minCorner.x();
    rangeY = maxCorner.y() - minCorner.y();
    // The face turns about the middle of its rectangle.
    centreX = (minCorner.x() + maxCorner.x()) / 2.0;
    centreY = (minCorner.y() + maxCorner.y()) / 2.0;
    stepX = rangeX / outWidth;
    stepY = rangeY / outHeight;
    const double angle = rotationDegrees / kDegreesPerRadian;
    rotationMatrix[0] = std::cos(angle);
    rotationMatrix[1] = -std::sin(angle);
    rotationMatrix[2] = std::sin(angle);
    rotationMatrix[3] = std::cos(angle);
    return 1;
}

// Reports what the last Prepare left. Texture coordinates are filled in face mode only, and the
// entry of a corner that cannot be converted keeps the caller's value. They follow the element's
// own corner order, while pointIds follows the order MakeFrame was given.
void TextureExtract::GetInfo(int& width, int& height, int& facesUsed, int& surfaces,
                             int pointIds[3], Point2DDouble texCoords[3]) {
    VANTREL_ASSERT(pointIds);
    width = outWidth;
    height = outHeight;
    facesUsed = faceCount;
    surfaces = surfaceCount;
    for (int i = 0; i < 3; ++i) pointIds[i] = int(framePointIds[i]);
    if (!faceMode || !texCoords || !frameTransform || features->count() == 0) return;
    std::vector<ObjectPoint*> op = Corners(features->idAt(0));
    const double c = rotationMatrix[0], s = rotationMatrix[2];
    for (int i = 0; i < 3; ++i) {
        Point3DRandom pr;
        if (!op[i]->GetApproximation(pr)) continue;
        Point3DDouble p = Value(pr);
        if (!frameTransform->ConvertPoint(p)) continue;
        double x = p.x(), y = p.y();
        if (std::fabs(rotationDegrees) > kTiny) {
            const double dx = x - centreX, dy = y - centreY;
            // Turns from frame to texture, the opposite way to RotateAboutCentre, because here a
            // corner is placed in the finished texture.
            x = dx * c - dy * s + centreX;
            y = dx * s + dy * c + centreY;
        }
        // The same width as the sampling: outWidth steps across the rectangle.
        texCoords[i] = Point2DDouble((x - minCorner.x()) / (stepX * outWidth),
                                     (y - minCorner.y()) / (stepY * outHeight));
    }
}

// Takes a point of the turned texture back to the frame. At 90 degrees a point at (1, 0) from the
// centre goes to (0, -1) from it.
void TextureExtract::RotateAboutCentre(double& x, double& y) const {
    const double dx = x - centreX, dy = y - centreY;
    const double c = rotationMatrix[0], s = rotationMatrix[2];
    x = dx * c + dy * s + centreX;
    y = -dx * s + dy * c + centreY;
}

// Cuts the horizontal line at y with the three edges and returns how many it meets; lo and hi are
// the outermost crossings and stay inverted when there are none. For (0, 0), (4, 0), (0, 2) and y
// = 1 the result is 2, with lo = 0 and hi = 2.
int TextureExtract::RowCrossings(double y, const double (*v)[2], double& lo, double& hi) {
    int crossings = 0;
    lo = 1e300;
    hi = -1e300;
    for (int i = 0; i < 3; ++i) {
        const double* a = v[i];
        const double* b = v[(i + 1) % 3];
        const double dy = b[1] - a[1];
        // A level edge would divide by zero, and it can be skipped because its ends are also ends
        // of the other two edges.
        if (std::fabs(dy) <= kTiny) continue;
        const double t = (y - a[1]) / dy;
        if (t < 0.0 || t > 1.0) continue;
        const double cx = a[0] + t * (b[0] - a[0]);
        ++crossings;
        lo = std::min(lo, cx);
        hi = std::max(hi, cx);
    }
    return crossings;
}

int TextureExtract::InsideTriangle(double x, double y, const double (*v)[2]) {
    // A horizontal line through the point crosses two edges, on both sides.
    double lo, hi;
    // Only the span counts, so the corners may run either way round, and points on an edge are
    // inside.
    return RowCrossings(y, v, lo, hi) >= 2 && lo <= x && x <= hi;
}

// Measures the distance to an edge only where the foot of the perpendicular falls between its
// ends, so a point beyond a corner is near only through another edge. An edge with almost no
// length makes the answer 0.
int TextureExtract::NearTriangle(double x, double y, const double (*v)[2], double radius) {
    for (int i = 0; i < 3; ++i) {
        const double* a = v[i];
        const double* b = v[(i + 1) % 3];
        const double ex = b[0] - a[0], ey = b[1] - a[1];
        const double length2 = ex * ex + ey * ey;
        if (length2 < kTiny) return 0;
        const double t = ((x - a[0]) * ex + (y - a[1]) * ey) / length2;
        if (t <= 0.0 || t >= 1.0) continue;
        const double px = a[0] + t * ex - x, py = a[1] + t * ey - y;
        if (px * px + py * py <= radius * radius) return 1;
    }
    return 0;
}

// Tries the last face found first, since neighbouring samples tend to share a face; where faces
// overlap this also decides which one wins. MapRow has to search in the same order to agree. A
// miss leaves lastFace as it was.
int TextureExtract::FindFace(double x, double y) {
    auto contains = [&](const Face& f) {
        const double v[3][2] = {
            {f.v[0][0], f.v[0][1]}, {f.v[1][0], f.v[1][1]}, {f.v[2][0], f.v[2][1]}};
        if (InsideTriangle(x, y, v)) return true;
        // The border is in pixels, and stepX turns it into frame units.
        return faceMode && NearTriangle(x, y, v, border * stepX);
    };
    if (lastFace >= 0 && lastFace < faceCount && contains(faces[lastFace])) return lastFace;
    for (int i = 0; i < faceCount; ++i)
        if (contains(faces[i])) return lastFace = i;
    return -1;
}

namespace {

// Eight doubles and eight floats; the compiler carries each operation out
// as two AVX ones, or four SSE2 ones, which keeps several divisions in
// flight.
using Doubles = double __attribute__((vector_size(64)));
using Floats = float __attribute__((vector_size(32)));
// Has to equal the number of elements in both vector types: 64 / 8 doubles and 32 / 4 floats.
constexpr int kLanes = 8;

// The collinearity numerators g, h over the denominator k, through the lens
// distortion to photograph pixels; for one point (double) or eight (Doubles).
template <class Lens, class V>
[[gnu::always_inline]] inline void Distort(const Lens& lens, const V& g, const V& h, const V& k,
                                           V& x, V& y) {
    // With f = 50, g = 1, h = 0.5 and k = -10 the scale is 5, so px = 5 and py = 2.5.
    const V scale = -lens.focalLength / k;
    const V px = scale * g, py = scale * h;
    const V r2 = px * px + py * py, pxy = px * py;
    const V radial = lens.k1 * r2 + lens.k2 * r2 * r2;
    // The distortion is evaluated at the ideal position and subtracted once. With px = 5, py = 2.5
    // and only k1 = -2e-4 set, r2 is 31.25, radial is -0.00625 and qx is 5.03125.
    const V qx = px - (px * radial + (r2 + 2.0 * px * px) * lens.p1 + 2.0 * lens.p2 * pxy);
    const V qy = py - (py * radial + (r2 + 2.0 * py * py) * lens.p2 + 2.0 * lens.p1 * pxy);
    const double* A = lens.toImage;
    x = A[0] * qx + A[1] * qy + A[2];
    y = A[3] * qx + A[4] * qy + A[5];
}

// kLanes columns at a time from c while they fit before end, all clear of
// the camera's plane; the first column not done.
template <class Lens>
[[gnu::always_inline]] inline int DistortAlong(const Lens& given, const double at[3],
                                               const double slope[3], double x0, double dx, int c,
                                               int end, float* xs, float* ys) {
    // Local copies, which the stores below cannot change.
    const Lens lens = given;
    // g, h and k are linear in the frame's X: `at` holds their values at X = 0 and `slope` their
    // change per unit of X.
    const double g0 = at[0], h0 = at[1], k0 = at[2], gX = slope[0], hX = slope[1], kX = slope[2];
    Doubles offsets;
    for (int i = 0; i < kLanes; ++i) offsets[i] = double(i);
    // Only whole groups are done: from 3 to 20 it takes 3 to 10 and 11 to 18 and returns 19,
    // leaving the rest to ToPixelsAlong.
    for (; c + kLanes <= end; c += kLanes) {
        // X is formed from the column number each time instead of by adding dx, so rounding does
        // not build up along the row.
        const Doubles X = (double(c) + offsets) * dx + x0;
        const Doubles g = g0 + gX * X, h = h0 + hX * X, k = k0 + kX * X;
        Doubles x, y;
        Distort(lens, g, h, k, x, y);
        const Floats fx = __builtin_convertvector(x, Floats);
        const Floats fy = __builtin_convertvector(y, Floats);
        // Copied with memcpy because a run can begin at any column, so the destination need not
        // have the alignment of a vector.
        std::memcpy(xs + c, &fx, sizeof fx);
        std::memcpy(ys + c, &fy, sizeof fy);
    }
    return c;
}

#if defined(__x86_64__)
// The inlined body is compiled here with AVX instructions, so this may be called only after the
// processor has been asked for them.
template <class Lens>
[[gnu::target("avx")]] int DistortAlongAvx(const Lens& lens, const double at[3],
                                           const double slope[3], double x0, double dx, int c,
                                           int end, float* xs, float* ys) {
    return DistortAlong(lens, at, slope, x0, dx, c, end, xs, ys);
}
#endif

template <class Lens>
int DistortAlongPlain(const Lens& lens, const double at[3], const double slope[3], double x0,
                      double dx, int c, int end, float* xs, float* ys) {
    return DistortAlong(lens, at, slope, x0, dx, c, end, xs, ys);
}

}  // namespace

// Near the camera's plane the division has no useful result; 1.0 stands in for k so that it stays
// defined, and the false return tells the caller to ignore x and y.
bool TextureExtract::LensModel::ToPixels(double g, double h, double k, float& x, float& y) const {
    const bool seen = std::fabs(k) >= kTiny;
    double u, v;
    Distort(*this, g, h, seen ? k : 1.0, u, v);
    x = float(u);
    y = float(v);
    return seen;
}

void TextureExtract::LensModel::ToPixelsAlong(const double at[3], const double slope[3], double x0,
                                              double dx, int begin, int end, float* xs, float* ys,
                                              unsigned char* seen) const {
    int c = begin;
    // The denominator is linear along the run: when it is clear of the
    // camera's plane at both ends, it is everywhere between.
    auto clear = [&](int column) {
        return std::fabs(at[2] + slope[2] * (double(column) * dx + x0)) >= kTiny;
    };
    // Two clear ends are not enough: from k = -1 to k = 1 both are clear, yet the run passes
    // through zero. The signs have to agree as well.
    const bool sameSide = (at[2] + slope[2] * (double(begin) * dx + x0) > 0.0) ==
                          (at[2] + slope[2] * (double(end - 1) * dx + x0) > 0.0);
    if (end > begin && clear(begin) && clear(end - 1) && sameSide) {
#if defined(__x86_64__)
        // The processor is asked once, on the first call that gets here.
        static const bool avx = __builtin_cpu_supports("avx");
        c = avx ? DistortAlongAvx(*this, at, slope, x0, dx, begin, end, xs, ys)
                : DistortAlongPlain(*this, at, slope, x0, dx, begin, end, xs, ys);
#else
        c = DistortAlongPlain(*this, at, slope, x0, dx, begin, end, xs, ys);
#endif
        std::fill(seen + begin, seen + c, 1);
    }
    // Finishes the columns left over from the groups, at most seven, or does the whole run with a
    // test for each column when the check above failed.
    for (; c < end; ++c) {
        const double X = double(c) * dx + x0;
        seen[c] = static_cast<unsigned char>(ToPixels(at[0] + slope[0] * X, at[1] + slope[1] * X,
                                                      at[2] + slope[2] * X, xs[c], ys[c]));
    }
}

inline int TextureExtract::ProjectDifference(double DX, double DY, double DZ, float& x,
                                             float& y) const {
    const double* R = stationRotation;
    const double g = R[0] * DX + R[1] * DY + R[2] * DZ;
    const double h = R[3] * DX + R[4] * DY + R[5] * DZ;
    const double k = R[6] * DX + R[7] * DY + R[8] * DZ;
    return Lens().ToPixels(g, h, k, x, y) && photoToImageValid;
}

// The braces fill the members by position, so this order has to follow the declaration of
// LensModel.
TextureExtract::LensModel TextureExtract::Lens() const {
    return LensModel{focalLength,
                     k1,
                     k2,
                     p1,
                     p2,
                     {photoToImage[0], photoToImage[1], photoToImage[2], photoToImage[3],
                      photoToImage[4], photoToImage[5]}};
}

int TextureExtract::ProjectToPhoto(double X, double Y, double Z, float& x, float& y) {
    // Works on copies because ToPixels writes its outputs even when it reports failure; on 0 the
    // caller's x and y are unchanged.
    float u = x, v = y;
    if (!ProjectDifference(X - stationX, Y - stationY, Z - stationZ, u, v)) return 0;
    x = u;
    y = v;
    return 1;
}

// Takes a texture column and row in x and y and replaces them with the photograph's pixel
// position. On 0 they still hold the column and row.
inline int TextureExtract::MapPoint(float& x, float& y) {
    double X = x * stepX + minCorner.x(), Y = y * stepY + minCorner.y();
    if (std::fabs(rotationDegrees) > kTiny) RotateAboutCentre(X, Y);
    const int i = FindFace(X, Y);
    if (i < 0) return 0;
    const Face& f = faces[i];
    // A face that stands upright in the frame has no single Z for a given X and Y, so 0 is taken.
    const double Z = std::fabs(f.n[2]) > kTiny ? (f.d - f.n[0] * X - f.n[1] * Y) / f.n[2] : 0.0;
    return ProjectToPhoto(X, Y, Z, x, y);
}

int TextureExtract::MapToPhoto(float& x, float& y) {
    return MapPoint(x, y);
}

void TextureExtract::MapRow(int row, float* xs, float* ys, unsigned char* mapped) {
    // The rim around a single face is not described by row spans, and in a turned texture Y
    // changes along the row, so both cases go pixel by pixel.
    if (faceMode || std::fabs(rotationDegrees) > kTiny) {
        for (int c = 0; c < outWidth; ++c) {
            xs[c] = float(c);
            ys[c] = float(row);
            mapped[c] = static_cast<unsigned char>(MapPoint(xs[c], ys[c]));
        }
        return;
    }
    // Unturned plane: the row is one line of the frame, so each face covers
    // one span of it, found once; the faces are searched as MapPoint does.
    const float y = float(row);
    // Computed from a float row just as in MapPoint, and columnX below does the same for columns,
    // so both ways compare identical coordinates with the faces.
    const double Y = y * stepY + minCorner.y();
    spans.resize(std::size_t(faceCount));
    for (int i = 0; i < faceCount; ++i) {
        const Face& f = faces[std::size_t(i)];
        const double v[3][2] = {
            {f.v[0][0], f.v[0][1]}, {f.v[1][0], f.v[1][1]}, {f.v[2][0], f.v[2][1]}};
        Span& span = spans[std::size_t(i)];
        // InsideTriangle also refuses fewer than two crossings; the inverted span gets no columns
        // below.
        if (RowCrossings(Y, v, span.lo, span.hi) < 2) span.lo = 1e300, span.hi = -1e300;
        span.zRow = f.d - f.n[1] * Y;
        span.level = std::fabs(f.n[2]) > kTiny;
    }
    // Each face's span as columns [begin, end); the columns' X only grows.
    const double x0 = minCorner.x(), dx = stepX;
    const int width = outWidth;
    auto columnX = [&](int c) { return double(float(c)) * dx + x0; };
    // The first column whose X is at least v (above v when above is set).
    auto firstColumn = [&](double v, bool above) {
        // The quotient is only a first guess that rounding can put off by a column; the loops
        // below move it until columnX itself agrees. With x0 = 0, dx = 0.1 and v = 0.25 the guess
        // is 3, which stands, as 0.3 is past v and 0.2 is not.
        const double t = std::ceil((v - x0) / dx);
        // The range is tested before the cast, because converting a double too large for an int is
        // undefined.
        int c = !(t > 0.0) ? 0 : t >= width ? width : int(t);
        auto past = [&](int k) { return above ? columnX(k) > v : columnX(k) >= v; };
        while (c > 0 && past(c - 1)) --c;
        while (c < width && !past(c)) ++c;
        return c;
    };
    for (Span& span : spans) {
        span.begin = span.end = 0;
        if (!(span.lo <= span.hi)) continue;
        span.begin = firstColumn(span.lo, false);
        // InsideTriangle counts x = hi as inside, so the span ends at the first column strictly
        // above it.
        span.end = std::max(span.begin, firstColumn(span.hi, true));
    }
    // The faces of the row as runs of columns, searched as MapPoint does:
    // the last face found while it holds, else the first that does.
    runs.clear();
    auto holds = [&](int i, int c) {
        const Span& s = spans[std::size_t(i)];
        return s.begin <= c && c < s.end;
    };
    // Each pass moves c forward, so the runs cover the row without gaps or overlaps. With width
    // 10, spans [2, 5) and [4, 8) and lastFace 0, they are 0 to 2 without a face, 2 to 5 on face
    // 0, 5 to 8 on face 1 and 8 to 10 without a face.
    for (int c = 0; c < width;) {
        int face = -1;
        if (lastFace >= 0 && lastFace < faceCount && holds(lastFace, c)) {
            face = lastFace;
        } else {
            for (int i = 0; i < faceCount; ++i)
                if (holds(i, c)) {
                    face = lastFace = i;
                    break;
                }
        }
        // A run without a face lasts until some face begins.
        int stop = width;
        if (face >= 0) {
            // Another face that begins inside this span does not cut it short, just as FindFace
            // stays with the last face while it holds.
            stop = spans[std::size_t(face)].end;
        } else {
            for (const Span& s : spans)
                if (s.begin > c && s.begin < s.end) stop = std::min(stop, s.begin);
        }
        runs.push_back(Run{c, stop, face});
        c = stop;
    }
    // Along a run the point relative to the station, and so the
    // collinearity numerators and denominator, are linear in X.
    const double DY = Y - stationY;
    const double* R = stationRotation;
    const LensModel lens = Lens();
    const bool valid = photoToImageValid != 0;
    for (const Run& run : runs) {
        if (run.face < 0) {
            std::fill(xs + run.begin, xs + run.end, -1.0f);
            std::fill(ys + run.begin, ys + run.end, -1.0f);
            std::fill(mapped + run.begin, mapped + run.end, 0);
            continue;
        }
        const Face& f = faces[std::size_t(run.face)];
        const Span& s = spans[std::size_t(run.face)];
        // Z = z0 + zX X on the face; DX = X - stationX, DZ = Z - stationZ.
        const double z0 = s.level ? s.zRow / f.n[2] : 0.0;
        const double zX = s.level ? -f.n[0] / f.n[2] : 0.0;
        double at[3], slope[3];
        for (int i = 0; i < 3; ++i) {
            const double* r = R + 3 * i;
            // The rotation applied to the difference from the station at X = 0; the slope adds
            // what one unit of X changes, both directly and through Z.
            at[i] = -r[0] * stationX + r[1] * DY + r[2] * (z0 - stationZ);
            slope[i] = r[0] + r[2] * zX;
        }
        lens.ToPixelsAlong(at, slope, x0, dx, run.begin, run.end, xs, ys, mapped);
        // Without the conversion to image pixels the positions mean nothing, so the whole run
        // becomes a miss.
        if (!valid) std::fill(mapped + run.begin, mapped + run.end, 0);
    }
}

// Fills the same arrays as MapRow, but searches for a face at each pixel without spans or runs.
// Both start from lastFace and update it, so they share the state of the search.
void TextureExtract::MapRowByPixel(int row, float* xs, float* ys, unsigned char* mapped) {
    for (int c = 0; c < outWidth; ++c) {
        xs[c] = float(c);
        ys[c] = float(row);
        mapped[c] = static_cast<unsigned char>(MapToPhoto(xs[c], ys[c]));
    }
}

int TextureExtract::Resample(Image* source, Image* target) {
    if (!source->LockPixels()) return 0;
    // Unlocks the source on every way out, including an exception from the sampling loop.
    struct Unlock {
        Image* image;
        ~Unlock() { image->UnlockPixels(); }
    } unlock{source};
    const int bytes = source->GetBitsPerPixel() == 8 ? 1 : 3;
    // Three-byte rows are rounded up to a multiple of four: width 5 needs 15 bytes and gets 16.
    std::vector<unsigned char> row(bytes == 1 ? std::size_t(outWidth)
                                              : (3 * std::size_t(outWidth) + 3) / 4 * 4);
    Progress rowTask(ids::kRemap, 0, outHeight - 1);
    // The column task only for slow extractions; one face must not divide by log10(1) = 0.
    int n = 2;
    if (faceCount > 1)
        n = std::max(2, int(std::floor(3000.0 / (std::log10(faceCount) * faceCount))));
    std::unique_ptr<Progress> columnTask;
    // The row has to hold more than four such steps: with n = 15 the column task starts at width
    // 64.
    if (n < outWidth / 4) columnTask = std::make_unique<Progress>(ids::kRemap, 0, outWidth / n);
    const auto width = static_cast<std::size_t>(outWidth);
    std::vector<float> xs(width), ys(width);
    std::vector<unsigned char> mapped(width);
    for (int r = 0; r < outHeight; ++r) {
        MapRow(r, xs.data(), ys.data(), mapped.data());
        // Outside the photograph is a miss, also for the bilinear blend,
        // which would otherwise repeat the edge.
        const int chunk = columnTask ? n : outWidth;
        for (int c = 0; c < outWidth; c += chunk) {
            if (columnTask) columnTask->Step(c / n);
            // The position arrays advance by columns and the row buffer by bytes, so each chunk
            // fills its own part of the row; the last chunk is cut to the columns left.
            const auto at = static_cast<std::size_t>(c);
            source->GetPixelRow(xs.data() + at, ys.data() + at, mapped.data() + at,
                                std::min(chunk, outWidth - c), interpolate, kMissGrey,
                                row.data() + at * std::size_t(bytes));
        }
        target->SetRow(r, -1, row.data());
        rowTask.Step(r);
    }
    return 1;
}
