/*
 * Walks the project's points, cylinders, lines and faces in fixed passes and hands them to virtual
 * operations that a format class implements. Write resets the export's state, runs WriteSteps, and
 * then commits the temporary files or discards them. The texture pass has to precede the object
 * pass, because it fills textures and pixelToTexturesNormalizedSpace, which MaterialName and
 * TextureCoordinates look up when faces are written. Materials are defined on first use and found
 * again by address, so a format sees a definition before the entity that refers to it.
 */
#include "exchange/g3d_file_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "features/feature_collection.h"
#include "features/line.h"
#include "features/material.h"
#include "features/object_name.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "fitting/basic_affine.h"
#include "fitting/cylinder.h"
#include "imaging/image.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/extents.h"
#include "numerics/point_3d_random.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/v_ord_collect.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/owning_ord_collect.h"
#include "services/preferences.h"
#include "services/progress.h"
#include "services/text_file_writer.h"
#include "services/units.h"
#include "textures/perspective_correct.h"
#include "viewer3d/x_scene_maker.h"

namespace {

constexpr const char* kSection = "Export3D";
constexpr int kExportTask = 36;
constexpr int kPointsTask = 31;
constexpr int kCylindersTask = 1015;
constexpr int kLinesTask = 37;
constexpr int kTextureGroupsTask = 38;
constexpr int kFeatureGroupsTask = 34;
constexpr int kPerspectiveFailed = 638;

// The busy state for the length of an export, also when it ends by an
// exception.
class BusyState {
  public:
    // Both ends test for a notifier, so an export also runs when there is none.
    BusyState() {
        if (VNotifier* n = VNotifier::instance()) n->beginWait();
    }
    ~BusyState() {
        if (VNotifier* n = VNotifier::instance()) n->endWait();
    }
    // A copy would call endWait a second time for one beginWait.
    BusyState(const BusyState&) = delete;
    BusyState& operator=(const BusyState&) = delete;
};

// A textured material without a usable texture is written as a fixed
// colour; its stored type comes back whatever happens.
class DiffuseTypeOverride {
  public:
    DiffuseTypeOverride(Material* material, int type)
        : material_(material), stored_(material->GetDiffuseType()) {
        if (type != stored_) material_->SetDiffuseType(type);
    }
    ~DiffuseTypeOverride() {
        // Compares with the type the material has now, not the one set above, so a change made
        // while the override was active is undone too.
        if (material_->GetDiffuseType() != stored_) material_->SetDiffuseType(stored_);
    }
    DiffuseTypeOverride(const DiffuseTypeOverride&) = delete;
    DiffuseTypeOverride& operator=(const DiffuseTypeOverride&) = delete;

  private:
    Material* material_;
    int stored_;
};

// Entities without a material share this one object. The material maps are keyed by address, so
// they all end up under a single definition.
Material* OrDefault(Material* material) {
    return material ? material : &defaultMaterial;
}

ObjectName* OrDefault(ObjectName* name) {
    return name ? name : &defaultObjectName;
}

Point3DDouble ValuesOf(const Point3DRandom& p) {
    return Point3DDouble(p.x().Value(), p.y().Value(), p.z().Value());
}

// The outline of a cylinder; false when it cannot be made.
bool Outline(Cylinder* cylinder, int facets, BasicAffine* transform, Point3DDouble axis[2],
             PointList* starts, PointList* ends) {
    OwningOrdCollect* s = nullptr;
    OwningOrdCollect* e = nullptr;
    const int ok = cylinder->GetOutline(facets, &s, &e, axis, 0.0, transform, 1.0, 0, 0);
    // Ownership is taken before ok is tested, so collections handed over by a failing GetOutline
    // are freed as well.
    std::unique_ptr<OwningOrdCollect> ownStarts(s), ownEnds(e);
    if (!ok) return false;
    // Either side may be null: IsUsable passes no lists because it wants only the verdict. The
    // points are copied by value, since the collections die when Outline returns.
    auto copy = [](OwningOrdCollect* from, PointList* to) {
        if (!from || !to) return;
        for (VObject* o : *from) to->push_back(*static_cast<Point3DDouble*>(o));
    };
    copy(s, starts);
    copy(e, ends);
    return true;
}

}  // namespace

// Only stores the options; no file is opened before Write. The project is borrowed and must
// outlive the writer.
G3DFileWriter::G3DFileWriter(Project* project, int useTransform, double textureQuality,
                             const std::string& path, int showPoints, int showLines, int showSels,
                             int showCylstess, int showCyllines, int showCylsolid,
                             int showSurfaceDraw, int showTextures, int perspective,
                             int textureFormatCode)
    : project(project),
      useTransform(useTransform),
      textureQuality(textureQuality),
      path(path),
      showPoints(showPoints),
      showLines(showLines),
      showSels(showSels),
      showCylstess(showCylstess),
      showCyllines(showCyllines),
      showCylsolid(showCylsolid),
      showSurfaceDraw(showSurfaceDraw),
      showTextures(showTextures),
      perspective(perspective),
      textureFormatCode(textureFormatCode),
      scratch(std::make_unique<Point3DRandom>()) {}

// Defined here and not in the header, because the unique_ptr members need the full types of
// Point3DRandom and TextFileWriter, which the header only declares.
G3DFileWriter::~G3DFileWriter() = default;

// Integer division with a floor of four: a setting of 100 gives 25 facets, 10 gives 2 and is
// raised to 4, and zero or a negative setting also gives 4.
int G3DFileWriter::FacetsOf(int setting) {
    const int facets = setting / 4;
    return facets < 4 ? 4 : facets;
}

// Only the forward slash separates: "a/b.tif" gives "b.tif", a name without a slash comes back
// whole, and a path ending in a slash gives an empty string.
std::string G3DFileWriter::FileNamePart(const std::string& p) {
    const auto slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Only the low byte selects the format; the bits above it carry the quality flags read by
// TextureSaveOption. Code 0x10D masks to 13 and gives "jpg", and a code not listed gives "tif".
const char* G3DFileWriter::TextureExtension(int formatCode) {
    switch (formatCode & 0xff) {
        case 1:
        case 12:
            return "bmp";
        case 2:
            return "pcx";
        case 3:
            return "tga";
        case 4:
            return "gif";
        case 5:
            return "wpg";
        case 6:
            return "wmf";
        case 11:
            return "dcx";
        case 13:
            return "jpg";
        case 14:
            return "eps";
        case 15:
            return "pct";
        case 41:
            return "psd";
        default:
            return "tif";
    }
}

// The 0x200 flag is tested first and wins if both are set. For example 0x20D gives 20, 0x10D gives
// 50 and plain 0x0D gives 95.
int G3DFileWriter::TextureSaveOption(int formatCode) {
    if (formatCode & 0x200) return 20;
    if (formatCode & 0x100) return 50;
    return 95;
}

std::string G3DFileWriter::TexturePath(const std::string& modelPath, int number, int formatCode) {
    return XSceneMaker::ExportTexturePath(modelPath, number, TextureExtension(formatCode));
}

std::string G3DFileWriter::TextureFilePath(int number) {
    return TexturePath(path, number, textureFormatCode);
}

void G3DFileWriter::ConvertUnits(Point3DDouble& point) {
    project->GetUnits().PointFromMetres(point);
}

// The returned reference stays valid when more files are opened, because the vector holds pointers
// to the writers. It ends when Write clears openFiles.
TextFileWriter& G3DFileWriter::OpenTextFile(const std::string& target) {
    const std::string temp = files.Create(target);
    auto file = std::make_unique<TextFileWriter>();
    // Cleared so that the test after a failed Open does not read an error left by an earlier call.
    errno = 0;
    if (!file->Open(temp)) {
        const int cause = errno == EACCES ? CFileException::accessDenied : CFileException::badPath;
        // The exception names the target and not the temporary file, so the message shows the path
        // the caller asked for.
        AfxThrowFileException(cause, errno, target.c_str());
    }
    openFiles.push_back(std::move(file));
    return *openFiles.back();
}

void G3DFileWriter::Write() {
    VANTREL_ASSERT(project);
    BusyState busy;
    // Numbering starts at 1 in each export. ExportLineGroup moves vertexCount on by the points it
    // has handed over, so it stands at the number of the next free vertex.
    objUniqueIndex = matUniqueIndex = vertexCount = texVertexCount = smoothGroup = 1;
    mainFile = nullptr;
    empty = false;
    carried = false;
    leftOut = 0;
    failedTextures.clear();
    cylinderFacets = FacetsOf(Preferences::Global().GetInt("CylinderMeshNumFaces", 100, kSection));
    // Stays null unless a transform is both requested and valid. Otherwise the export goes on in
    // the model's own frame without an error.
    affine = nullptr;
    if (useTransform)
        if (BasicAffine* active = project->GetActiveTransform(); active && active->IsValid())
            affine = active;
    // No file of the export may take the place of a photograph.
    for (VObject* o : *project->GetPhotoCollection()->GetPhotographs())
        if (o) files.Protect(static_cast<Photograph*>(o)->GetFileName().str());

    try {
        WriteSteps();
    } catch (...) {
        // Nothing of an unfinished export stays on disk.
        openFiles.clear();
        mainFile = nullptr;
        // The writers are destroyed before this call, so no file is removed while a writer still
        // has it open.
        files.DiscardAll();
        throw;
    }

    // A model file that came out empty replaces nothing; what it could not
    // hold is told then, chosen or not (the options offer only what it can).
    if (!carried) NoteWhatCannotBeHeld();
    // Closing comes first, because the size test and the commit below need the complete contents
    // on disk.
    for (auto& file : openFiles) file->Close();
    std::error_code ec;
    // A format that writes through CreateOutputFile may have no text file open; then carried alone
    // decides whether the model is empty.
    const bool hasMain = !openFiles.empty();
    // A size that cannot be read does not count as empty, so such a file is still committed.
    if (!carried ||
        (hasMain && std::filesystem::file_size(openFiles.front()->Path(), ec) == 0 && !ec)) {
        empty = true;
        // Texture images are created through the same file set, so they are dropped together with
        // the empty model.
        files.DiscardAll();
    } else {
        files.CommitAll();
    }
    openFiles.clear();
    mainFile = nullptr;
}

// Points, cylinders and line groups run before the texture pass, so a photo-textured material
// first met there has no image yet and is defined as a fixed colour. The object pass can define
// the same material again as textured, because the two definitions are kept in separate maps.
void G3DFileWriter::WriteSteps() {
    Progress overall(kExportTask, 1, 9);
    BeginFile();
    overall.Step(1);

    FeatureCollection* features = project->GetFeatures();
    const int featureCount = features ? features->count() : 0;

    if (showPoints) {
        std::unique_ptr<VOrdCollect> points(project->AllObjectPoints());
        Progress task(kPointsTask, 1, points->count());
        int step = 0;
        for (VObject* o : *points) {
            ExportPoint(static_cast<ObjectPoint*>(o));
            task.Step(++step);
        }
    }
    overall.Step(2);

    if ((showCyllines || showCylsolid) && features) {
        Progress task(kCylindersTask, 1, featureCount);
        int step = 0;
        // With both options on, this is 1 | 4 = 5, and one ExportCylinder call writes the centre
        // line and then the solid from the same outline.
        const int forms = (showCyllines ? kCentreLine : 0) | (showCylsolid ? kSolid : 0);
        for (VObject* o : *features) {
            if (o && o->isA(CylinderCls)) ExportCylinder(static_cast<Cylinder*>(o), forms);
            task.Step(++step);
        }
    }
    overall.Step(3);

    if ((showLines || showSurfaceDraw) && features) {
        // A line set takes a single material name, so the lines are gathered by material first and
        // written afterwards.
        ObjectDictionary<Material, std::vector<Line*>> matLineGrps;
        {
            Progress task(kLinesTask, 1, featureCount);
            int step = 0;
            for (VObject* o : *features) {
                if (o && o->isA(LineCls)) {
                    auto* line = static_cast<Line*>(o);
                    // Kinds 0 and 1 each have their own option; a line of another kind is not
                    // exported.
                    if ((line->GetKind() == 0 && showLines) ||
                        (line->GetKind() == 1 && showSurfaceDraw))
                        matLineGrps.At(OrDefault(line->GetMaterial())).push_back(line);
                }
                task.Step(++step);
            }
        }
        Progress task(kLinesTask, 1, matLineGrps.count());
        int step = 0;
        for (const auto& [material, lines] : matLineGrps) {
            // The name is computed before the call starts, so a new material is defined before
            // BeginLineSet and never in the middle of a set.
            ExportLineGroup(MaterialName(material), *lines);
            task.Step(++step);
        }
    }
    overall.Step(4);

    // The cache is keyed by feature address and holds answers that depend on the current
    // photographs, so it must not survive into another export.
    bestPhotos.clear();
    if (showTextures && (showSels || showCylstess) && features) {
        ObjectDictionary<Photograph, FeatureList> photoGrps;
        {
            Progress task(kTextureGroupsTask, 1, featureCount);
            int step = 0;
            for (VObject* o : *features) {
                auto* f = static_cast<Feature*>(o);
                // Only faces bring a photograph into this pass. A tessellated cylinder is textured
                // later only if its material's photograph was extracted for some face.
                if (f && OrDefault(f->GetMaterial())->GetDiffuseType() == Material::PhotoTexture &&
                    f->isA(SurfaceElementCls) && IsUsable(f))
                    if (Photograph* best = BestPhotoOf(f)) photoGrps.At(best).push_back(f);
                task.Step(++step);
            }
        }
        overall.Step(5);
        Progress task(ids::kTexturesTask, 1, photoGrps.count());
        int step = 0;
        for (const auto& [photo, faces] : photoGrps) {
            // Collects the pixel positions of all corners in the group, so one crop of the
            // photograph serves every face in it. Corners without a projection are passed over,
            // and if none has one, no image is made.
            Extents extents;
            auto* p = photo;
            for (Feature* f : *faces)
                for (int i = 0; i < 3; ++i) {
                    Point2DDouble pixel;
                    if (f->GetObjectPoint(i)->BestProjectionOnto(p, pixel)) extents.Add(pixel);
                }
            if (!extents.IsEmpty()) {
                std::string made = ExtractTexture(p, extents, textureQuality);
                // A failed image gets no entry here and no mapping, which makes the object pass
                // put its faces among the plain ones.
                if (!made.empty()) textures[photo] = made;
            }
            task.Step(++step);
        }
    }
    overall.Step(6);

    if ((showSels || showCylstess) && features) {
        ObjectGroups obnameGrps;
        ObjectPoints obnameOps;
        int count = 0;
        {
            Progress task(kFeatureGroupsTask, 1, featureCount);
            int step = 0;
            for (VObject* o : *features) {
                auto* f = static_cast<Feature*>(o);
                // Stepped before the tests below, so that skipped features count towards the
                // progress total too.
                task.Step(++step);
                if (!f || !IsUsable(f)) continue;
                ++count;
                ObjectName* obname = OrDefault(f->GetObjectName(1));
                const bool isFace = f->isA(SurfaceElementCls);
                if (isFace) {
                    // The corners of all of an object's faces are gathered before WriteObjects
                    // runs, so a format can know an object's points before its first face.
                    PointIndex& ops = obnameOps.At(obname);
                    for (int i = 0; i < 3; ++i) ops.Add(f->GetObjectPoint(i));
                }
                Material* material = OrDefault(f->GetMaterial());
                MaterialSet& set = obnameGrps.At(obname).At(material);
                // The photograph matters only to a textured material.
                const bool textured =
                    showTextures && material->GetDiffuseType() == Material::PhotoTexture;
                // A photograph set on the material takes precedence over the best one for the
                // face, the same choice MaterialName makes with its hint. The two must agree, or a
                // face could be grouped under one image and named after another.
                Photograph* photo = textured ? material->GetPhotograph() : nullptr;
                if (textured && !photo && isFace) photo = BestPhotoOf(f);
                if (textured && photo && MappingOf(photo) && CanTexture(f, photo))
                    set.photoGrps.At(photo).push_back(f);
                else
                    set.plain.push_back(f);
            }
        }
        overall.Step(7);
        // Set directly and not through Carry, because faces are not among the kinds a format can
        // decline.
        if (count > 0) carried = true;
        // Called even when count is 0, so a format must accept empty groups.
        WriteObjects(count, obnameGrps, obnameOps);
        // The point indexes live in obnameOps, which ends with this block, so a pointer into it
        // must not remain.
        curOps = nullptr;
    }
    overall.Step(8);

    EndFile();
    overall.Step(9);
}

// Applies the export options as well as the geometry test: a face fails when showSels is off, and
// a cylinder when showCylstess is off. The texture and object passes both use it, so they agree on
// which faces exist.
bool G3DFileWriter::IsUsable(Feature* f) {
    if (showSels && f->isA(SurfaceElementCls)) {
        if (!f->AllPointsHaveApproximation() || f->Count() < 3) return false;
        for (int i = 0; i < 3; ++i)
            if (!f->GetObjectPoint(i)->GetApproximation(*scratch)) return false;
        return true;
    }
    if (showCylstess && f->isA(CylinderCls)) {
        Point3DDouble axis[2];
        // The outline is made only to learn whether it can be; this keeps a cylinder that would
        // write nothing out of the groups and the count.
        return Outline(static_cast<Cylinder*>(f), 0, useTransform ? affine : nullptr, axis, nullptr,
                       nullptr);
    }
    return false;
}

// A face is textured as a whole or not at all: one corner that cannot be mapped sends it to the
// plain list. Features other than faces pass without a test.
bool G3DFileWriter::CanTexture(Feature* f, Photograph* photo) {
    if (!f->isA(SurfaceElementCls)) return true;
    Point2DDouble uv;
    for (int i = 0; i < 3; ++i)
        if (!TextureCoordinates(f->GetObjectPoint(i), photo, uv)) return false;
    return true;
}

Photograph* G3DFileWriter::BestPhotoOf(Feature* face) {
    // The null entry goes in before the search, so a face that no photograph shows is remembered
    // too and not searched for again.
    auto [it, added] = bestPhotos.emplace(face, nullptr);
    if (added) it->second = project->GetPhotoCollection()->BestPhotoForFace(face);
    return it->second;
}

const TextureMapping* G3DFileWriter::MappingOf(const Photograph* photo) const {
    auto it = pixelToTexturesNormalizedSpace.find(photo);
    return it == pixelToTexturesNormalizedSpace.end() ? nullptr : &it->second;
}

bool G3DFileWriter::TextureCoordinates(ObjectPoint* point, Photograph* photo, Point2DDouble& out) {
    const TextureMapping* mapping = MappingOf(photo);
    Point2DDouble pixel;
    // The mapping is tested first, so a null photograph, which has none, never reaches the
    // projection. On false, out is left as it was.
    if (!mapping || !point || !point->BestProjectionOnto(photo, pixel)) return false;
    out = mapping->Map(pixel);
    return true;
}

bool G3DFileWriter::ExportPosition(ObjectPoint* point, Point3DDouble& out) {
    if (!point || !point->GetApproximation(*scratch)) return false;
    out = ValuesOf(*scratch);
    // The transform comes before the unit conversion, which expects metres. When it fails, out
    // already holds the untransformed position, so callers must not use it after false.
    if (useTransform && affine && !affine->ConvertPoint(out)) return false;
    ConvertUnits(out);
    return true;
}

void G3DFileWriter::NoteWhatCannotBeHeld() {
    // The default kinds are 1 | 2 = 3, whose complement has neither bit, so both tests below are
    // skipped. A format holding only points leaves the line bit set, and one line feature is
    // enough to report the kind.
    const int cannot = ~CarriedKinds();
    if (cannot & kPointKind) {
        std::unique_ptr<VOrdCollect> points(project->AllObjectPoints());
        for (VObject* o : *points)
            if (o && static_cast<ObjectPoint*>(o)->HasApproximation(0)) {
                leftOut |= kPointKind;
                break;
            }
    }
    if ((cannot & kLineKind) && project->GetFeatures())
        for (VObject* o : *project->GetFeatures())
            if (o && o->isA(LineCls)) {
                leftOut |= kLineKind;
                break;
            }
}

// Only keeps the record. The callers go on to the write operation either way, so a format without
// the kind has to do nothing there.
void G3DFileWriter::Carry(int kind) {
    if (CarriedKinds() & kind)
        carried = true;
    else
        leftOut |= kind;
}

void G3DFileWriter::ExportPoint(ObjectPoint* point) {
    if (!point || !point->HasApproximation(0)) return;
    Point3DDouble position;
    if (!ExportPosition(point, position)) return;
    Carry(kPointKind);
    WritePoint(position, MaterialName(OrDefault(point->GetMaterial())));
}

void G3DFileWriter::ExportLineGroup(const std::string& name, const std::vector<Line*>& lines) {
    PointList points;
    for (Line* line : lines) {
        Point3DDouble a, b;
        // A line with an unusable end is dropped whole, which keeps the list in pairs. If the
        // second of three lines fails, four points remain and the segments are (0, 1) and (2, 3).
        if (line->Count() < 2 || !ExportPosition(line->GetObjectPoint(0), a) ||
            !ExportPosition(line->GetObjectPoint(1), b))
            continue;
        points.push_back(a);
        points.push_back(b);
    }
    if (!points.empty()) Carry(kLineKind);
    // Begin and End are called even when no line survived, so a format must cope with an empty
    // point list.
    BeginLineSet(name, points);
    for (std::size_t i = 0; i + 1 < points.size(); i += 2)
        WriteLineSegment(static_cast<int>(i), static_cast<int>(i + 1));
    // Segment indices count from the start of the set, so vertexCount still gives the set's first
    // vertex number while they are written. With 1 before and four points, it is 5 by the time
    // EndLineSet runs.
    vertexCount += static_cast<int>(points.size());
    EndLineSet();
}

void G3DFileWriter::ExportCylinder(Cylinder* cylinder, int forms) {
    if (!cylinder->IsSolved()) return;
    const std::string name = MaterialName(OrDefault(cylinder->GetMaterial()));
    ObjectName* obname = OrDefault(cylinder->GetObjectName(1));
    Point3DDouble axis[2];
    PointList starts, ends;
    if (!Outline(cylinder, (forms & kTessellation) ? cylinderFacets : 0,
                 useTransform ? affine : nullptr, axis, &starts, &ends))
        return;
    double radius = cylinder->GetRadius();
    double scale = 1.0;
    // The outline and axis come back already transformed, but the radius is the cylinder's own, so
    // the scale is applied here: 0.5 at scale 2 becomes 1.0. If no scale can be had, the radius
    // stays as it is.
    if (affine && affine->GetScale(scale)) radius *= scale;
    // Passing the radius as the x of a point gives it the format's own unit conversion. This needs
    // a ConvertUnits that only scales and keeps x in x.
    Point3DDouble r(radius, 0.0, 0.0);
    ConvertUnits(r);
    radius = r.x();
    ConvertUnits(axis[0]);
    ConvertUnits(axis[1]);
    for (Point3DDouble& p : starts) ConvertUnits(p);
    for (Point3DDouble& p : ends) ConvertUnits(p);
    const int n = static_cast<int>(starts.size());
    // Tessellation needs no record here, since the object pass has already marked the model as
    // carrying something.
    if (forms & kCentreLine) Carry(kLineKind);
    if (forms & kSolid) Carry(kSolidKind);
    if (forms & kCentreLine) WriteCylinder(1, 0, 0, n, starts, ends, axis, radius, obname, name);
    if (forms & kTessellation) WriteCylinder(0, 1, 0, n, starts, ends, axis, radius, obname, name);
    if (forms & kSolid) WriteCylinder(0, 0, 1, n, starts, ends, axis, radius, obname, name);
}

void G3DFileWriter::ExportFace(SurfaceElement* element, Photograph* photo, int textured) {
    if (!element->AllPointsHaveApproximation() || element->Count() < 3) return;
    Point3DDouble corners[3];
    // When the format does not read positions, the corners keep their default values and must not
    // be used by WriteFace.
    if (WritesCornerPositions())
        for (int i = 0; i < 3; ++i)
            if (!ExportPosition(element->GetObjectPoint(i), corners[i])) return;
    ObjectName* obname = OrDefault(element->GetObjectName(0));
    Point2DDouble uv[3] = {Point2DDouble(0, 0), Point2DDouble(0, 0), Point2DDouble(0, 0)};
    if (textured && photo) {
        // The object pass put only faces that map into the textured groups.
        for (int i = 0; i < 3; ++i)
            if (!TextureCoordinates(element->GetObjectPoint(i), photo, uv[i])) {
                // One corner without coordinates makes the whole face untextured, and all three
                // pairs return to zero so that no partial mapping is written.
                textured = 0;
                uv[0] = uv[1] = uv[2] = Point2DDouble(0, 0);
                break;
            }
    } else {
        textured = 0;
    }
    WriteFace(element, obname, corners, textured, uv, 1);
}

std::string G3DFileWriter::MaterialName(Material* material, std::string* textureFileName,
                                        int* alreadyDefined, Photograph* hint) {
    material = OrDefault(material);
    int type = material->GetDiffuseType();
    Photograph* photo = nullptr;
    if (type == Material::PhotoTexture || type == Material::PhotoColor) {
        photo = material->GetPhotograph() ? material->GetPhotograph() : hint;
        // A photograph counts only once its image has been written. Without one, the material is
        // defined as a fixed colour and no photo number is passed on.
        if (!photo || !textures.count(photo)) {
            type = Material::FixedColor;
            photo = nullptr;
        }
    }
    const bool textured = type == Material::PhotoTexture;
    if (textured) {
        // The key includes the photograph, so one material used on two photographs gets two
        // definitions. Plain materials are keyed by the material alone.
        auto it = texturedMaterials.find({material, photo});
        if (it != texturedMaterials.end()) {
            // On this path textureFileName is left untouched; it is filled only when the material
            // is defined for the first time.
            if (alreadyDefined) *alreadyDefined = 1;
            return it->second;
        }
    } else if (auto it = plainMaterials.find(material); it != plainMaterials.end()) {
        if (alreadyDefined) *alreadyDefined = 1;
        return it->second;
    }
    if (alreadyDefined) *alreadyDefined = 0;
    std::string name = material->GetName().str();
    std::string textureFile;
    if (textured) textureFile = FileNamePart(textures[photo]);
    if (textureFileName) *textureFileName = textureFile;
    {
        // While the override lives, WriteMaterial reads the type settled above from the material
        // itself. The block ends it before the name is stored.
        DiffuseTypeOverride override(material, type);
        WriteMaterial(material, name, textured ? textureFile.c_str() : nullptr,
                      photo ? photo->GetNumber() : 0);
    }
    // Stored after WriteMaterial, which may change the name; if that throws, the material is not
    // taken for defined.
    if (textured)
        texturedMaterials[{material, photo}] = name;
    else
        plainMaterials[material] = name;
    return name;
}

std::string G3DFileWriter::ExtractTexture(Photograph* photo, const Extents& extents,
                                          double quality) {
    VANTREL_ASSERT(photo && photo->isA(PhotographCls));
    const std::string texturePath = TextureFilePath(photo->GetNumber());
    // Checked before any image is loaded, so a texture whose path is that of a photograph is
    // reported as failed and never created.
    if (files.IsProtected(texturePath)) {
        failedTextures.push_back(FileNamePart(texturePath));
        return {};
    }
    // The source: the photograph's image, or its copy corrected so that
    // each face's texture maps linearly onto the face.
    std::unique_ptr<Image> source;
    if (perspective) {
        VOrdCollect all;
        if (FeatureCollection* features = project->GetFeatures())
            for (VObject* f : *features) all.add(f);
        PerspectiveCorrect correct(project, photo, &all, 1);
        const int made = correct.Extract();
        // The result is owned before made is tested, so an image left by a failed correction is
        // freed.
        source.reset(static_cast<Image*>(correct.GetResult()));
        all.removeAll();
        if (!made || !source) {
            ShowStringMessage(kPerspectiveFailed);
            return {};
        }
    } else {
        source = std::make_unique<Image>(photo->GetFileName(), 0);
        int w = 0, h = 0;
        photo->GetImageSize(w, h);
        source->SelectPhotoCDPage(w, h, quality);
    }
    Image& image = *source;
    if (image.GetHandle() < 0) {
        failedTextures.push_back(FileNamePart(texturePath));
        return {};
    }
    int W = 0, H = 0;
    image.GetSize(W, H);
    if (quality != 1.0) {
        // Rounds to the nearest pixel: a width of 3001 at quality 0.5 is 1500.5 and becomes 1501.
        // A side that comes out below one pixel means no texture.
        W = static_cast<int>(std::floor(W * quality + 0.5));
        H = static_cast<int>(std::floor(H * quality + 0.5));
        if (W < 1 || H < 1) return {};
        image.Resize(W, H);
    }
    const double border = Preferences::Global().GetReal("TextureMapBorder(pixels)", 5.0, kSection);
    TextureMapping::Crop crop;
    // The extents are in pixels of the full photograph while W and H are already reduced, so the
    // quality is passed along to relate the two.
    if (!TextureMapping::CropOf(extents, quality, border, W, H, crop)) return {};

    image.Crop(crop.x, crop.y, crop.width, crop.height);
    const std::string temp = files.Create(texturePath);
    // The library adds pages to an existing TIFF; the image starts afresh.
    ::unlink(temp.c_str());
    image.SetFileName(VString(temp));
    if (image.Save(textureFormatCode & 0xff, TextureSaveOption(textureFormatCode)) != 0) {
        // Taken out of the set at once, so that the later commit does not put a failed image in
        // place.
        files.Drop(temp);
        failedTextures.push_back(FileNamePart(texturePath));
        return {};
    }
    // Recorded only after a successful save, so a photograph that has a mapping also has an image
    // to map onto.
    pixelToTexturesNormalizedSpace[photo] =
        TextureMapping::OfCrop(crop, quality, crop.width, crop.height);
    return texturePath;
}
