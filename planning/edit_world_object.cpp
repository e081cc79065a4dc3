/*
 * Loads a shape with its pairs of linked and neighbouring faces, then lets faces be picked and
 * dragged with undo. Load fills the shape and the links; PickFace finds the face under a point,
 * and MoveFace tests the face's links before shifting it. MoveFace and UndoShape both go through
 * RecordShapeChange before they alter the shape, and its snapshotNeeded flag lets one record cover
 * a run of moves until an undo or a release raises it again. In an archive the links follow the
 * base class's data.
 */
#include "planning/edit_world_object.h"

#include <cctype>
#include <cmath>
#include <memory>
#include <string>

#include "exchange/dxf_file_reader.h"
#include "features/polygon_data.h"
#include "features/three_d_shape.h"
#include "model/archive_read.h"
#include "model/shape_change.h"
#include "numerics/extents.h"
#include "numerics/point_3d_double.h"
#include "planning/edit_plg_file_reader.h"
#include "planning/three_d_edit_shape.h"
#include "platform/views/v_archiver.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_point_array.h"
#include "services/assertion.h"
#include "services/change_agent.h"
#include "services/check_version.h"
#include "services/unsigned32_array.h"

VANTREL_DEFINE_CLASS(EditWorldObject, WorldObject)

namespace {

// Faces of this colour are never picked.
constexpr int kUnpickableColour = 0x100f;
constexpr double kTiny = 1e-10;

// The file name's extension, upper-cased; empty without one.
std::string UpperExtension(const char* path) {
    const std::string text = path != nullptr ? path : "";
    const std::size_t slash = text.find_last_of('/');
    const std::size_t dot = text.find_last_of('.');
    // A dot before the last slash belongs to a folder, so parts.v2/block has no extension, while
    // block.plg gives PLG.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = text.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

EditWorldObject::EditWorldObject(const char* path, ChangeAgent* agent) : changeAgent(agent) {
    Load(path, nullptr, nullptr);
}

EditWorldObject::EditWorldObject(const char* path, ChangeAgent* agent, const Point3DDouble& angles,
                                 const Extents& box)
    : changeAgent(agent) {
    // Kept on the object as well as applied to the shape, so that a caller can read the
    // orientation back; it is set even when Load finds no shape.
    GetAngles() = angles;
    Load(path, &angles, &box);
}

EditWorldObject::~EditWorldObject() {
    VArchiver::deleteHeld(links);
}

void EditWorldObject::Load(const char* path, const Point3DDouble* angles, const Extents* box) {
    const std::string ext = UpperExtension(path);
    if (ext == "DXF") {
        // The shape chooser offers DXF shapes too: one without links or
        // orientations of its own, but the shape that was chosen.
        DXFFileReader reader(path);
        int truncated = 0;
        std::unique_ptr<ThreeDShape> shape(reader.GetShape(truncated));
        if (!shape) return;
        if (angles != nullptr) shape->Rotate(angles->x(), angles->y(), angles->z());
        if (box != nullptr) shape->FitInto(*box);
        SetShape(shape.release());
        return;
    }
    if (ext != "PLG") return;
    EditPlgFileReader reader(path);
    std::unique_ptr<ThreeDShape> shape(reader.GetShape());
    if (!shape) return;
    // Turning comes before fitting because it changes the extents: a block 200 by 100, turned 90
    // degrees about z, fills a box 2 on a side as 1 by 2.
    if (angles != nullptr) shape->Rotate(angles->x(), angles->y(), angles->z());
    if (box != nullptr) shape->FitInto(*box);
    for (int i = 0; i < reader.GetNumberOfExtraPoints(); ++i) {
        double x = 0, y = 0, z = 0;
        reader.GetExtraPoint(i, x, y, z);
        AddExtraPoint(x, y, z);
    }
    SetLinks(reader.TakeLinks());
    for (int i = 0; i < reader.GetNeighbourCount(); ++i) {
        int a = 0, b = 0;
        reader.GetNeighbour(i, a, b);
        PolygonData* first = shape->GetFace(a);
        PolygonData* second = shape->GetFace(b);
        // An index without a face drops the whole pair; otherwise both directions are linked, so
        // that picking either face brings the other.
        if (first == nullptr || second == nullptr) continue;
        first->AddLinkedPolygon(second);
        second->AddLinkedPolygon(first);
    }
    SetShape(shape.release());
}

void EditWorldObject::SetLinks(VPointArray* pairs) {
    // Passing the array already held must not free it; a null one gives a count of 0, which keeps
    // MoveFace from touching links.
    if (pairs != links) VArchiver::deleteHeld(links);
    links = pairs;
    linkCount = links != nullptr ? links->count() : 0;
}

void EditWorldObject::MoveFace(const Unsigned32Array& selection, const Point3DDouble& delta) {
    ThreeDShape* threeDShape = GetShape();
    VANTREL_ASSERT(threeDShape);
    std::uint32_t first = 0;
    if (selection.count() == 0 || !selection.get(0, first) || IsLocked() != 0) return;
    PolygonData* face = threeDShape->GetFace(static_cast<int>(first));
    if (face == nullptr || face->NumVertices() < 3) return;
    // Recorded before the vertices change, so that undo returns to the shape as it was before the
    // move.
    RecordShapeChange();
    Point3DDouble d = delta;
    const Point3DDouble& start = *face->GetVertex(0);
    const Point3DDouble end(start.x() + d.x(), start.y() + d.y(), start.z() + d.z());
    for (int i = 0; i < linkCount; ++i) {
        int other = -1;
        if (links->x(i) == static_cast<int>(first))
            other = links->y(i);
        else if (links->y(i) == static_cast<int>(first))
            other = links->x(i);
        PolygonData* linked = other >= 0 ? threeDShape->GetFace(other) : nullptr;
        if (linked == nullptr || linked->NumVertices() < 3) continue;
        Point3DDouble n;
        linked->GetNormal(n);
        // The signs of b and a tell on which side of the linked plane the face's first vertex lies
        // before and after the move. With the plane at z 0 and the face at z 100, a delta of -150
        // gives opposite signs and is dropped whole, while -50 keeps the sign and stands. Ending
        // exactly on the plane is allowed.
        const double k = -Dot(n, *linked->GetVertex(0));
        const double b = Dot(n, start) + k;
        const double a = Dot(n, end) + k;
        // The move would carry the face through the linked face's plane, or
        // off it.
        if ((b >= 0 && a < 0) || (b <= 0 && a > 0)) d = Point3DDouble(0, 0, 0);
    }
    face->MoveAlongAxis(d);
    GetRegistration().Notify(this);
}

VOrdCollect* EditWorldObject::PickFace(const Point3DDouble& point, const Point3DDouble& direction,
                                       double tolerance) const {
    const ThreeDShape* threeDShape = GetShape();
    VANTREL_ASSERT(threeDShape);
    auto* found = new VOrdCollect;
    // The two coordinates across the view.
    int u = 0, v = 0;
    // Axes are numbered from 1, and the first component of the direction that is not tiny decides,
    // so a slanted direction is treated as if it ran along that axis.
    if (std::fabs(direction.x()) > kTiny) {
        u = 2;
        v = 3;
    } else if (std::fabs(direction.y()) > kTiny) {
        u = 1;
        v = 3;
    } else if (std::fabs(direction.z()) > kTiny) {
        u = 1;
        v = 2;
    } else {
        return found;
    }
    for (int i = 0; i < threeDShape->GetNumFaces(); ++i) {
        PolygonData* face = threeDShape->GetFace(i);
        if (face == nullptr || face->NumVertices() < 3 || face->GetColour() == kUnpickableColour)
            continue;
        Point3DDouble n;
        face->GetNormal(n);
        if (std::fabs(Dot(n, direction)) >= kTiny) continue;
        const Extents extents = face->GetExtents();
        const Point3DDouble c = extents.Center();
        const Point3DDouble s = extents.Size();
        auto inside = [&](int axis) {
            // A face seen edge-on can have no width in one coordinate, so the tolerance gives it
            // some: a face at y 0 with tolerance 1 is hit at y 0.5 and missed at y 2.
            return std::fabs(point(axis) - c(axis)) < s(axis) / 2 + tolerance;
        };
        if (!inside(u) || !inside(v)) continue;
        found->add(face);
        if (VOrdCollect* linked = face->GetLinkedPolygons())
            for (VObject* other : *linked) found->add(other);
        break;
    }
    return found;
}

void EditWorldObject::RecordShapeChange() {
    // While the flag is down a move adds no record: moves of 20 and 30 from z 100 share one, and
    // undoing it goes from 150 back to 100. Without an agent, moves still happen but cannot be
    // undone.
    if (changeAgent == nullptr || snapshotNeeded == 0) return;
    changeAgent->Record(new ShapeChange(GetShape(), this, &EditWorldObject::UndoShape,
                                        &EditWorldObject::ReleaseShape,
                                        &EditWorldObject::MergeShape));
    snapshotNeeded = 0;
}

void EditWorldObject::UndoShape(ChangeRecord* record) {
    // Raised first so that the RecordShapeChange below takes the shape being replaced; undoing
    // that new record redoes the change.
    snapshotNeeded = 1;
    VANTREL_ASSERT(record->isA(ShapeChangeCls));
    auto* saved = static_cast<ThreeDShape*>(static_cast<ShapeChange*>(record)->TakeSavedShape());
    // A snapshot that could not be made restores nothing.
    if (saved == nullptr) return;
    RecordShapeChange();
    delete GetShape();
    SetShape(saved);
    GetRegistration().Notify(this);
}

void EditWorldObject::ReleaseShape(ChangeRecord* record) {
    if (record->isA(ShapeChangeCls)) delete static_cast<ShapeChange*>(record)->TakeSavedShape();
    // The record that covered the earlier moves is gone, so the next move has to take a new
    // snapshot.
    snapshotNeeded = 1;
}

int EditWorldObject::MergeShape(ChangeRecord* newRecord, ChangeRecord* /*pending*/) {
    return newRecord->isA(ShapeChangeCls) ? 1 : 0;
}

void EditWorldObject::putTo(VArchiver& archive) {
    archive << kVersion;
    WorldObject::putTo(archive);
    archive << linkCount;
    archive.putObject(links);
}

void EditWorldObject::getFrom(VArchiver& archive) {
    CheckStoredVersion(archive, &EditWorldObjectCls, kVersion, kVersion);
    WorldObject::getFrom(archive);
    if (archive.isDamaged()) return;
    int count = 0;
    archive >> count;
    const std::size_t before = archive.createdCount();
    auto* read = ReadReference<VPointArray>(archive, VPointArrayCls);
    if (archive.isDamaged()) return;
    // Pairs the shape holds as its own are copied, so that the two never
    // share one array.
    if (read != nullptr && !archive.claimOwned(read, before)) read = new VPointArray(*read);
    SetLinks(read);
    // A smaller stored count leaves the pairs beyond it out of use; a larger or negative one is
    // ignored, so MoveFace stays within the array.
    if (links != nullptr && count >= 0 && count < linkCount) linkCount = count;
}
