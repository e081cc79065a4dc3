/*
 * Manages a three-cornered facet: which way it is turned in a photograph, which surface points lie
 * on it, and its mean colour in a photograph. The link between facet and surface point is held on
 * both sides; SurfacePoint::SetSurfaceElement changes both and calls AddSurfacePoint and
 * RemoveSurfacePoint here. PointChanged resets the approximations of the points on the facet.
 * Loops that move points between facets walk a copy of the list, because the list itself changes
 * under them.
 */
#include "features/surface_element.h"

#include "features/feature_collection.h"
#include "features/material.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "features/surface_point.h"
#include "imaging/image.h"
#include "model/owned_read.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
#include "model/project.h"
#include "model/report_line.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_2d_random.h"
#include "platform/mfc/c_exception.h"
#include "platform/views/v_archiver.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"
#include "services/check_version.h"
#include "services/collection_checks.h"
#include "services/user_terminated_exception.h"

#include <algorithm>
#include <cmath>
#include <vector>

VANTREL_DEFINE_CLASS(SurfaceElement, Feature)

SurfaceElement::SurfaceElement() : Feature(3), surfacePointCollection(new VOrdCollect) {}

SurfaceElement::SurfaceElement(Probe p) : Feature(p, 3) {}

SurfaceElement::SurfaceElement(VOrdCollect* ops, Photograph* photo) : SurfaceElement() {
    VANTREL_ASSERT(photo && ops && ops->count() == 3);
    for (int i = 0; i < 3; ++i) AddObjectPoint(static_cast<ObjectPoint*>(ops->idAt(i)));
    // FacesPhoto also answers 1 when it cannot decide, so the corners are exchanged just on a
    // definite 0.
    if (IsMarkedOn(photo) && FacesPhoto(photo) == 0) SwapCorners();
}

SurfaceElement::~SurfaceElement() {
    VOrdCollect* list = surfacePointCollection;
    // Detached first, so that RemoveSurfacePoint or PointChanged, if reached during the loop,
    // finds no list to work on.
    surfacePointCollection = nullptr;
    // A list already freed by the archive must not be deleted again, and during a discard the
    // points are not called, since they may be gone too.
    if (VArchiver::freedByDiscard(list)) list = nullptr;
    if (list) {
        if (!VArchiver::discarding())
            for (VObject* m : *list)
                if (m) static_cast<SurfacePoint*>(m)->ForgetSurfaceElement();
        delete list;
    }
}

bool SurfaceElement::IsMarkedOn(const Photograph* photo) const {
    if (!photo) return false;
    for (int i = 0; i < 3; ++i) {
        ObjectPoint* op = GetObjectPoint(i);
        if (!op || !op->GetMarkOn(photo)) return false;
    }
    return true;
}

// Takes the cross product of the unit edges leaving corner 0 in the photograph: a positive value
// gives 0, otherwise 1. Corners (0,0), (1,0), (0,1) give 1 * 1 - 0 * 0 = 1 and so 0; with the last
// two exchanged the product is -1 and the result 1. A missing projection, or a corner that
// coincides with corner 0, also gives 1.
int SurfaceElement::FacesPhoto(Photograph* photo) {
    Point2DDouble p[3];
    for (int i = 0; i < 3; ++i) {
        ObjectPoint* op = GetObjectPoint(i);
        if (!op || !op->BestProjectionOnto(photo, p[i])) return 1;
    }
    double ux = p[1].x() - p[0].x(), uy = p[1].y() - p[0].y();
    double vx = p[2].x() - p[0].x(), vy = p[2].y() - p[0].y();
    double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    if (lu == 0.0 || lv == 0.0) return 1;
    ux /= lu;
    uy /= lu;
    vx /= lv;
    vy /= lv;
    return ux * vy - uy * vx > 0.0 ? 0 : 1;
}

// An unmarked photograph also returns 0, so a caller must read notMarked to tell that case from a
// facet that FacesPhoto answers with 0.
int SurfaceElement::FacesMarkedPhoto(Photograph* photo, int* notMarked) {
    if (IsMarkedOn(photo)) {
        if (notMarked) *notMarked = 0;
        return FacesPhoto(photo);
    }
    if (notMarked) *notMarked = 1;
    return 0;
}

void SurfaceElement::SwapCorners() {
    VObject* op1 = points ? points->idAt(1) : nullptr;
    VObject* op2 = points ? points->idAt(2) : nullptr;
    VANTREL_ASSERT(op1 && op2);
    // Both pointers were fetched beforehand, or the first replacement would lose a corner. The
    // exchange flips the sign of the product in FacesPhoto.
    points->replaceAt(1, op2);
    points->replaceAt(2, op1);
}

bool SurfaceElement::AllCornersHaveApproximation() const {
    for (int i = 0; i < 3; ++i) {
        ObjectPoint* op = GetObjectPoint(i);
        if (!op || !op->HasApproximation(0)) return false;
    }
    return true;
}

// Updates just the facet's side of the link; SetSurfaceElement sets the point's own pointer.
// Adding a listed point again changes nothing.
void SurfaceElement::AddSurfacePoint(SurfacePoint* sp) {
    VANTREL_ASSERT(surfacePointCollection);
    if (!surfacePointCollection->findSame(sp)) surfacePointCollection->add(sp);
}

void SurfaceElement::RemoveSurfacePoint(SurfacePoint* sp) {
    if (surfacePointCollection) surfacePointCollection->removeSame(sp);
}

void SurfaceElement::TakeSurfacePoints(SurfaceElement* other) {
    if (!other || other == this || !other->surfacePointCollection) return;
    std::vector<VObject*> moving(other->surfacePointCollection->begin(),
                                 other->surfacePointCollection->end());
    // Last first: undo, newest first, then puts them back in their order.
    for (auto m = moving.rbegin(); m != moving.rend(); ++m)
        if (*m) static_cast<SurfacePoint*>(*m)->SetSurfaceElement(this);
}

void SurfaceElement::PointChanged() {
    if (notifying || !surfacePointCollection) return;
    notifying = true;
    std::vector<VObject*> spoints(surfacePointCollection->begin(), surfacePointCollection->end());
    for (VObject* m : spoints)
        if (m) static_cast<SurfacePoint*>(m)->ResetApproximation();
    notifying = false;
}

// White is the answer whenever no mean can be formed: the material does not use the photograph's
// colour, a corner has no mark on the chosen photograph, the image cannot be read, or no pixel
// falls inside.
Colour SurfaceElement::GetColour(Project* project) {
    VANTREL_ASSERT(project);
    const Colour white(255, 255, 255);
    if (!material || material->GetDiffuseType() != Material::PhotoColor) return white;
    Photograph* photo = project->GetPhotoCollection()->BestPhotoForFace(this);
    if (!photo) return white;
    double px[3], py[3];
    for (int i = 0; i < 3; ++i) {
        ObjectPoint* op = GetObjectPoint(i);
        MarkedPoint* mark = op ? op->GetMarkOn(photo) : nullptr;
        if (!mark) return white;
        Point2DRandom pixel;
        mark->GetPosition(pixel);
        px[i] = std::trunc(pixel.x().Value());
        py[i] = std::trunc(pixel.y().Value());
    }
    Image* image = photo->GetImage();
    if (!image) return white;
    // The image's own size and depth: a file that is missing or no image
    // leaves the facet white.
    int width = 0, height = 0, grey = 0;
    try {
        image->GetSize(width, height);
        grey = image->GetBitsPerPixel() == 8;
    } catch (const UserTerminatedException&) {
        throw;
    } catch (const CException&) {
        return white;
    }
    if (width <= 0 || height <= 0) return white;
    // The triangle's bounding box is clipped to the image: with a width of 100, corners from x =
    // -5 to x = 150 give columns 0 to 99. A triangle wholly outside leaves an empty range, so n
    // stays 0.
    int x0 = static_cast<int>(std::max(0.0, *std::min_element(px, px + 3)));
    int x1 = static_cast<int>(std::min(width - 1.0, *std::max_element(px, px + 3)));
    int y0 = static_cast<int>(std::max(0.0, *std::min_element(py, py + 3)));
    int y1 = static_cast<int>(std::min(height - 1.0, *std::max_element(py, py + 3)));
    // Inside or on an edge: the three edge functions do not change sign.
    auto inside = [&](double x, double y) {
        double d[3];
        for (int i = 0; i < 3; ++i) {
            int j = (i + 1) % 3;
            d[i] = (px[j] - px[i]) * (y - py[i]) - (py[j] - py[i]) * (x - px[i]);
        }
        // Either corner order works. With corners (0,0), (4,0), (0,4), the point (1,1) gives 4, 8,
        // 4 and is inside, while (4,4) gives 16, -16, 16 and is outside.
        bool negative = d[0] < 0 || d[1] < 0 || d[2] < 0;
        bool positive = d[0] > 0 || d[1] > 0 || d[2] > 0;
        return !(negative && positive);
    };
    double sums[3] = {0.0, 0.0, 0.0};
    long n = 0;
    std::vector<unsigned char> row[3];
    for (auto& r : row) r.resize(static_cast<std::size_t>(width));
    for (int y = y0; y <= y1; ++y) {
        // The image's channels are its stored bytes: blue, green, red.
        int channels = grey ? 1 : 3;
        bool ok = true;
        try {
            // Channel 2 - c puts red into row[0]. A grey image fills row[0] alone, which is then
            // added to all three sums.
            for (int c = 0; c < channels; ++c)
                ok = ok && image->GetRow(y, grey ? 0 : 2 - c, row[c].data()) != 0;
        } catch (const UserTerminatedException&) {
            throw;
        } catch (const CException&) {
            return white;
        }
        // A row that fails is left out of both the sums and n, so the mean still fits the pixels
        // counted.
        if (!ok) continue;
        for (int x = x0; x <= x1; ++x) {
            if (!inside(x, y)) continue;
            for (int c = 0; c < 3; ++c) sums[c] += row[grey ? 0 : c][x] / 256.0;
            ++n;
        }
    }
    if (n == 0) return white;
    auto component = [&](int c) {
        // Bytes are summed as fractions of 256, scaled by 255 and cut off: a mean of 128 gives 0.5
        // * 255 = 127.5, stored as 127.
        return static_cast<unsigned char>(255.0 * sums[c] / static_cast<double>(n));
    };
    return Colour(component(0), component(1), component(2));
}

// Stage 0 just reports, stage 1 repairs the list's count and stage 2 the points' back pointers.
// From stage 1 on, a facet with a bad class code is taken out of the project, and no member may be
// used after that call.
bool SurfaceElement::CheckIntegrity(Project* project, VOrdCollect* report, int stage) {
    if (!ReportBadClassCode("SurfaceElement", classCode, kClassCode, stage, report)) {
        if (stage >= 1 && project && project->GetFeatures())
            project->GetFeatures()->removeSame(this);  // may delete this facet
        return false;
    }
    if (!surfacePointCollection) return true;
    if (stage == 0 || stage == 1) {
        int walked = CountByIteration(surfacePointCollection);
        int reported = ReportedCount(surfacePointCollection);
        if (walked != reported) {
            if (stage == 0) {
                AppendReportLine(report, 1026, walked, reported);
                return false;
            }
            RebuildCollection(surfacePointCollection);
            AppendReportLine(report, 1027, surfacePointCollection->count());
        }
    }
    bool sound = true;
    if (stage == 0 || stage == 2) {
        std::vector<VObject*> spoints(surfacePointCollection->begin(),
                                      surfacePointCollection->end());
        for (VObject* m : spoints) {
            auto* sp = static_cast<SurfacePoint*>(m);
            if (!sp || sp->GetSurfaceElement() == this) continue;
            if (stage == 0) {
                AppendReportLine(report, 1028);
                sound = false;
            } else {
                // The point leaves the list of the facet it named before. It is already listed
                // here, so AddSurfacePoint makes no second entry.
                sp->SetSurfaceElement(this);
                AppendReportLine(report, 1029);
            }
        }
    }
    return sound;
}

void SurfaceElement::putTo(VArchiver& archive) {
    archive << 1.2;
    archive << static_cast<int>(classCode);
    Feature::putTo(archive);
    archive.putObject(surfacePointCollection);
}

void SurfaceElement::getFrom(VArchiver& archive) {
    double version = CheckStoredVersion(archive, &SurfaceElementCls, 1.0, 1.2);
    // Archives before 1.2 hold no class code, so the value set at construction stays.
    if (version >= 1.2) {
        int code = static_cast<int>(classCode);
        archive >> code;
        classCode = static_cast<std::uint32_t>(code);
    }
    Feature::getFrom(archive);
    if (archive.isDamaged()) return;
    // The corner loops run to 3 without asking for a count, so a feature of another size is
    // refused.
    if (maxElements != 3) {
        archive.markDamaged();
        return;
    }
    // Version 1.0 stored no surface points, so the list is left as it is.
    if (version > 1.0) {
        if (!ReadInto(archive, *surfacePointCollection)) return;
        ClaimMembers(archive, *surfacePointCollection, SurfacePointCls, false);
    }
}
