#include "exchange/dxf_file_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "exchange/export_3d.h"
#include "exchange/export_file_set.h"
#include "features/colour.h"
#include "features/feature.h"
#include "features/feature_collection.h"
#include "features/line.h"
#include "features/material.h"
#include "features/object_name.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "fitting/basic_affine.h"
#include "fitting/cylinder.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/extents.h"
#include "numerics/point_3d_random.h"
#include "platform/mfc/c_file_exception.h"
#include "services/owning_ord_collect.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"
#include "services/preferences.h"
#include "services/progress.h"
#include "services/text_file_writer.h"
#include "services/units.h"

VANTREL_DEFINE_CLASS(DXFFileWriter, VObject)

namespace {

constexpr int kExportTask = 24;
constexpr int kConvertTask = 25;
constexpr int kPointsTask = 26;
constexpr int kNumbersTask = 27;
constexpr int kFeaturesTask = 28;
constexpr int kPolymeshTask = 29;
constexpr int kCylinderFacets = 16;
constexpr const char* kMeshLayer = "PMesh";

}  // namespace

DXFFileWriter::DXFFileWriter() = default;

DXFFileWriter::DXFFileWriter(Project& project, const std::string& path, Export3D& dialog)
    : path(path), project(&project) {
    Options& o = options;
    dialog.GetEntityOptions(o.exportPoints, o.exportLines, o.exportFaces, o.exportPointIds,
                            o.exportSurfaceDraw, o.exportCylinders);
    int fullCylinders = 0, exportType = 0, formatCode = 0, perspective = 0;
    double quality = 0.0;
    dialog.GetFormatOptions(o.cylinderCentreLines, o.cylinderFaces, fullCylinders, o.decimalPlaces,
                            o.faceEdgesVisible, o.polygonMesh, o.vertexOrder, o.plane2D, quality,
                            exportType, formatCode, perspective);
    o.decimalPlaces = std::clamp(o.decimalPlaces, 0, 20);
}

DXFFileWriter::DXFFileWriter(Project& project, const std::string& path, const Options& options)
    : path(path), project(&project), options(options) {
    this->options.decimalPlaces = std::clamp(options.decimalPlaces, 0, 20);
}

DXFFileWriter::~DXFFileWriter() = default;

int DXFFileWriter::Write() {
    VANTREL_ASSERT(project);
    const Options& o = options;
    Progress overall(kExportTask, 1, 5);
    pointPosns.clear();
    layerNames.clear();
    layerRule = ExportNames(ExportNames::kDxf);
    transform = project->GetActiveTransform();

    double textHeight = 0.0;
    if (o.exportPoints || o.exportLines || o.exportFaces || o.polygonMesh || o.exportPointIds ||
        o.exportSurfaceDraw)
        if (!PreparePointPositions(o.exportPointIds != 0, textHeight)) return 0;
    overall.Step(1);

    // Nothing of an unfinished file stays on disk, and a file that stops
    // part-way is not ended as if it were whole.
    ExportFileSet files;
    for (VObject* p : *project->GetPhotoCollection()->GetPhotographs())
        if (p) files.Protect(static_cast<Photograph*>(p)->GetFileName().str());
    TextFileWriter out;
    errno = 0;
    if (!out.Open(files.Create(path)))
        AfxThrowFileException(CFileException::genericException, -1, path.c_str());
    file = &out;
    struct Reset {
        TextFileWriter*& file;
        ~Reset() { file = nullptr; }
    } reset{file};

    WriteHeader();
    WriteLayerTable();
    out.Write("  0 \nENDSEC\n  0\nSECTION\n  2\nENTITIES\n");

    int failed = 0;
    std::unique_ptr<VOrdCollect> points(project->AllObjectPoints());
    if (o.exportPoints) {
        Progress task(kPointsTask, 1, points->count());
        int step = 0;
        for (VObject* p : *points) {
            if (!failed) failed = WritePoint(static_cast<ObjectPoint*>(p));
            task.Step(++step);
        }
    }
    overall.Step(2);
    if (o.exportPointIds && !failed) {
        Progress task(kNumbersTask, 1, points->count());
        int step = 0;
        for (VObject* p : *points) {
            if (!failed) failed = WritePointId(static_cast<ObjectPoint*>(p), textHeight);
            task.Step(++step);
        }
    }
    overall.Step(3);
    FeatureCollection* features = project->GetFeatures();
    if ((o.exportLines || o.exportFaces || o.exportCylinders || o.cylinderCentreLines ||
         o.exportSurfaceDraw) &&
        !failed && features) {
        Progress task(kFeaturesTask, 1, features->count());
        int step = 0;
        for (VObject* f : *features) {
            if (failed) break;
            if (f && f->isA(LineCls) && (o.exportLines || o.exportSurfaceDraw))
                failed = WriteLine(static_cast<Line*>(f));
            else if (f && f->isA(SurfaceElementCls) && o.exportFaces && !o.polygonMesh)
                failed = WriteFace(static_cast<SurfaceElement*>(f));
            else if (f && f->isA(CylinderCls) && (o.exportCylinders || o.cylinderCentreLines))
                failed = WriteCylinder(static_cast<Cylinder*>(f));
            task.Step(++step);
        }
    }
    overall.Step(4);
    // The mesh holds the faces, so it comes only with them.
    // The mesh option brings the faces as a mesh whatever "3D Faces" says.
    if (o.polygonMesh && !failed) failed = WritePolyfaceMesh();
    if (failed) return 0;  // the file set removes the unfinished file

    out.Write("  0\nENDSEC\n  0\nEOF\n");
    out.Close();
    files.CommitAll();
    overall.Step(5);
    return 1;
}

bool DXFFileWriter::PreparePointPositions(bool withExtents, double& textHeight) {
    if (transform && !transform->IsValid()) return false;
    std::unique_ptr<VOrdCollect> points(project->AllObjectPoints());
    Progress task(kConvertTask, 1, points->count());
    Extents box;
    Point3DRandom approximation;
    int step = 0;
    for (VObject* o : *points) {
        auto* point = static_cast<ObjectPoint*>(o);
        if (point && point->HasApproximation(0)) {
            if (!point->GetApproximation(approximation)) return false;
            Position p(approximation.x().Value(), approximation.y().Value(),
                       approximation.z().Value());
            if (transform && !transform->ConvertPoint(p)) return false;
            project->GetUnits().PointFromMetres(p);
            pointPosns[point] = p;
            if (withExtents) box.Add(p);
        }
        task.Step(++step);
    }
    if (withExtents)
        textHeight =
            box.GetSize() * Preferences::Global().GetReal("DxfNumHeightRatio", 0.02, "General");
    return true;
}

void DXFFileWriter::WriteHeader() {
    file->Write(
        "  0\nSECTION\n  2\nHEADER\n"
        "  9\n$PDMODE\n 70\n   34\n"
        "  9\n$PDSIZE\n 40\n   -3.0\n"
        "  0\nENDSEC\n"
        "  0\nSECTION\n  2\nTABLES\n"
        "  0\nTABLE\n  2\nLTYPE\n"
        " 70\n 1\n  0\nLTYPE\n"
        "  2\nCONTINUOUS\n  70\n 64\n"
        "  3\nSolid line\n  72\n 65\n"
        " 73\n 0\n  40\n 0.0\n"
        "  0\nENDTAB\n");
}

ObjectName* DXFFileWriter::LayerOf(ObjectName* name) {
    if (name) return name;
    VOrdCollect* names = project->GetObjectNames();
    return names && names->count() ? static_cast<ObjectName*>(names->idAt(0)) : nullptr;
}

const std::string& DXFFileWriter::LayerName(ObjectName* name) {
    name = LayerOf(name);
    auto it = layerNames.find(name);
    if (it == layerNames.end())
        it = layerNames.emplace(name, layerRule.Unique(name ? name->GetName().str() : "0")).first;
    return it->second;
}

void DXFFileWriter::WriteLayerTable() {
    // The layers that carry something, in the order of the name list; the
    // count written is the count of layers that follow.
    std::unordered_set<ObjectName*> used, withPoints;
    std::unique_ptr<VOrdCollect> points(project->AllObjectPoints());
    for (VObject* o : *points) {
        ObjectName* name = LayerOf(static_cast<ObjectPoint*>(o)->GetObjectName());
        used.insert(name);
        withPoints.insert(name);
    }
    if (FeatureCollection* features = project->GetFeatures())
        for (VObject* o : *features)
            if (o) used.insert(LayerOf(static_cast<Feature*>(o)->GetObjectName(0)));

    std::vector<std::string> layers;
    VOrdCollect* names = project->GetObjectNames();
    for (VObject* o : *names) {
        auto* name = static_cast<ObjectName*>(o);
        if (!used.count(name)) continue;
        layers.push_back(LayerName(name));
        if (options.exportPointIds && withPoints.count(name))
            layers.push_back(LayerName(name) + "Id");
    }
    file->Printf("  0\nTABLE\n  2\nLAYER\n 70\n %d\n", static_cast<int>(layers.size()));
    for (const std::string& layer : layers)
        file->Printf(" 0\nLAYER\n  2\n%s\n  70\n 0\n 62\n 7\n  6\nCONTINUOUS\n", layer.c_str());
    file->Write("  0\nENDTAB\n");
}

int DXFFileWriter::ColourIndex(VObject* item) {
    Material* material = nullptr;
    Feature* feature = nullptr;
    if (item && item->isA(FeatureCls)) {
        feature = static_cast<Feature*>(item);
        material = feature->GetMaterial();
    } else if (item && item->isA(ObjectPointCls)) {
        material = static_cast<ObjectPoint*>(item)->GetMaterial();
    }
    if (!material || material->GetDiffuseType() == Material::PhotoTexture) return 255;
    Colour colour;
    if (feature && material->GetDiffuseType() == Material::PhotoColor) {
        colour = feature->GetColour(project);
    } else {
        Colour ambient, specular, emissive;
        double shininess = 0.0;
        material->GetColours(ambient, colour, specular, emissive, shininess);
    }
    double hue = 0.0, saturation = 0.0, lightness = 0.0;
    colour.ToHLS(hue, saturation, lightness);
    if (saturation < 0.1) return std::min(255, static_cast<int>(lightness * 6.0 + 250.0));
    int index = static_cast<int>(hue * 230.0 + 10.0) + static_cast<int>((1.0 - lightness) * 8.0);
    if (saturation < 0.5) ++index;
    return index;
}

bool DXFFileWriter::HasPosition(ObjectPoint* point) const {
    return point && point->HasApproximation(0) && pointPosns.count(point);
}

void DXFFileWriter::WriteCoordinates(const Position& p, int index) {
    const int width = options.decimalPlaces + 10;
    const int places = options.decimalPlaces;
    double first = p.x(), second = p.y(), third = p.z();
    switch (options.plane2D) {
        case 0:
            first = p.y();
            second = p.z();
            break;
        case 1:
            second = p.z();
            break;
        default:
            break;
    }
    file->Printf(" 1%1d\n%*.*lf\n", index, width, places, first);
    file->Printf(" 2%1d\n%*.*lf\n", index, width, places, second);
    if (options.plane2D < 0) file->Printf(" 3%1d\n%*.*lf\n", index, width, places, third);
}

void DXFFileWriter::WritePointCoordinates(ObjectPoint* point, int index) {
    WriteCoordinates(pointPosns.at(point), index);
}

void DXFFileWriter::WriteEntityStart(const char* entity, const std::string& layer, int colour) {
    file->Printf("  0\n%s\n  8\n%s\n 62\n%d\n", entity, layer.c_str(), colour);
}

int DXFFileWriter::WritePoint(ObjectPoint* point) {
    if (!point || !pointPosns.count(point)) return 0;
    WriteEntityStart("POINT", LayerName(point->GetObjectName()), ColourIndex(point));
    WritePointCoordinates(point, 0);
    return 0;
}

int DXFFileWriter::WritePointId(ObjectPoint* point, double textHeight) {
    if (!point || !pointPosns.count(point)) return 0;
    WriteEntityStart("TEXT", LayerName(point->GetObjectName()) + "Id", ColourIndex(point));
    WritePointCoordinates(point, 0);
    file->Printf(" 40\n%14.8lf\n  1\n%ld\n", textHeight, point->GetId());
    return 0;
}

int DXFFileWriter::WriteLine(Line* line) {
    const bool wanted = line->GetKind() == Line::kSurfaceDrawn ? options.exportSurfaceDraw != 0
                                                               : options.exportLines != 0;
    ObjectPoint* a = line->GetObjectPoint(0);
    ObjectPoint* b = line->GetObjectPoint(1);
    if (!wanted || !HasPosition(a) || !HasPosition(b)) return 0;
    WriteEntityStart("LINE", LayerName(line->GetObjectName(0)), ColourIndex(line));
    WritePointCoordinates(a, 0);
    WritePointCoordinates(b, 1);
    return 0;
}

int DXFFileWriter::WriteFace(SurfaceElement* face) {
    ObjectPoint* corner[3];
    for (int i = 0; i < 3; ++i) {
        corner[i] = face->GetObjectPoint(i);
        if (!HasPosition(corner[i])) return 0;
    }
    WriteEntityStart("3DFACE", LayerName(face->GetObjectName(0)), ColourIndex(face));
    const bool reversed = options.vertexOrder == 1;
    for (int i = 0; i < 3; ++i) WritePointCoordinates(corner[reversed ? 2 - i : i], i);
    WritePointCoordinates(corner[2], 3);
    file->Write(options.faceEdgesVisible ? " 70\n    0\n" : " 70\n    15\n");
    return 0;
}

int DXFFileWriter::WriteCylinder(Cylinder* cylinder) {
    if (!options.cylinderCentreLines && !options.cylinderFaces) return 0;
    if (transform && !transform->IsValid()) return 1;
    const int colour = ColourIndex(cylinder);
    const std::string layer = LayerName(cylinder->GetObjectName(0));
    if (options.cylinderCentreLines) {
        Position axis[2];
        cylinder->GetAxis(axis);
        for (Position& end : axis) {
            if (transform && !transform->ConvertPoint(end)) return 1;
            project->GetUnits().PointFromMetres(end);
        }
        WriteEntityStart("LINE", layer, colour);
        WriteCoordinates(axis[0], 0);
        WriteCoordinates(axis[1], 1);
    }
    if (!options.cylinderFaces || !cylinder->IsSolved()) return 0;

    OwningOrdCollect* s = nullptr;
    OwningOrdCollect* e = nullptr;
    Position axis[2];
    const int ok = cylinder->GetOutline(kCylinderFacets, &s, &e, axis, 0.0, transform, 1.0, 0, 0);
    std::unique_ptr<OwningOrdCollect> ownStarts(s), ownEnds(e);
    if (!ok || !s || !e || s->count() != e->count() || s->count() == 0) return 1;
    std::vector<Position> starts, ends;
    for (VObject* p : *s) starts.push_back(*static_cast<Point3DDouble*>(p));
    for (VObject* p : *e) ends.push_back(*static_cast<Point3DDouble*>(p));
    for (auto* ring : {&starts, &ends})
        for (Position& p : *ring) project->GetUnits().PointFromMetres(p);
    for (Position& p : axis) project->GetUnits().PointFromMetres(p);
    if (options.polygonMesh) return WriteCylinderMesh(layer, starts, ends, axis);

    const std::size_t n = starts.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const Position* quads[3][4] = {{&axis[0], &starts[i], &starts[j], &starts[j]},
                                       {&starts[i], &ends[i], &ends[j], &starts[j]},
                                       {&axis[1], &ends[j], &ends[i], &ends[i]}};
        for (const auto& quad : quads) {
            WriteEntityStart("3DFACE", layer, colour);
            for (int k = 0; k < 4; ++k) WriteCoordinates(*quad[k], k);
        }
    }
    return 0;
}

namespace {

// The 1-based number of the first vertex equal to p.
int VertexNumber(const std::vector<Point3DDouble>& vertices, const Point3DDouble& p) {
    for (std::size_t i = 0; i < vertices.size(); ++i)
        if (vertices[i].x() == p.x() && vertices[i].y() == p.y() && vertices[i].z() == p.z())
            return static_cast<int>(i) + 1;
    VANTREL_ASSERT(false);
    return 0;
}

}  // namespace

int DXFFileWriter::WriteCylinderMesh(const std::string& layer, const std::vector<Position>& starts,
                                     const std::vector<Position>& ends, const Position axis[2]) {
    std::vector<Position> vertices{axis[0], axis[1]};
    vertices.insert(vertices.end(), starts.begin(), starts.end());
    vertices.insert(vertices.end(), ends.begin(), ends.end());
    const int n = static_cast<int>(starts.size());
    const char* l = layer.c_str();
    file->Printf("  0\nPOLYLINE\n  8\n%s\n 66\n 1\n 10\n 0.0\n 20\n 0.0\n 30\n 0.0\n 70\n 64\n", l);
    file->Printf(" 71\n %d\n 72\n %d\n", 2 + 2 * n, 3 * n);
    for (const Position& v : vertices) {
        file->Printf(" 0\nVERTEX\n 8\n%s\n", l);
        WriteCoordinates(v, 0);
        file->Write(" 70\n 192\n");
    }
    auto record = [&](std::initializer_list<Position> corners) {
        file->Printf(" 0\nVERTEX\n 8\n%s\n 10\n 0.0\n 20\n 0.0\n 30\n 0.0\n 70\n 128\n", l);
        int k = 1;
        for (const Position& c : corners)
            file->Printf(" 7%1d\n %d\n", k++, VertexNumber(vertices, c));
    };
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        record({axis[0], starts[i], starts[j]});
        record({starts[i], ends[i], ends[j], starts[j]});
        record({axis[1], ends[j], ends[i]});
    }
    file->Printf(" 0\nSEQEND\n 8\n%s\n", l);
    return 0;
}

int DXFFileWriter::WritePolyfaceMesh() {
    FeatureCollection* features = project->GetFeatures();
    if (!features) return 0;
    const int count = features->count();
    Progress task(kPolymeshTask, 1, 2 * count);
    std::vector<ObjectPoint*> vertices;
    std::unordered_map<ObjectPoint*, int> numbers;
    std::vector<SurfaceElement*> faces;
    int step = 0;
    for (VObject* o : *features) {
        if (o && o->isA(SurfaceElementCls)) {
            auto* face = static_cast<SurfaceElement*>(o);
            bool usable = true;
            for (int i = 0; i < 3; ++i) usable = usable && HasPosition(face->GetObjectPoint(i));
            if (usable) {
                faces.push_back(face);
                for (int i = 0; i < 3; ++i) {
                    ObjectPoint* p = face->GetObjectPoint(i);
                    if (numbers.emplace(p, static_cast<int>(vertices.size()) + 1).second)
                        vertices.push_back(p);
                }
            }
        }
        task.Step(++step);
    }
    if (vertices.empty()) return 0;

    file->Printf("  0\nPOLYLINE\n  8\n%s\n 66\n 1\n 10\n 0.0\n 20\n 0.0\n 30\n 0.0\n 70\n 64\n",
                 kMeshLayer);
    file->Printf(" 71\n %d\n 72\n %d\n", static_cast<int>(vertices.size()),
                 static_cast<int>(faces.size()));
    for (ObjectPoint* p : vertices) {
        file->Printf(" 0\nVERTEX\n 8\n%s\n", kMeshLayer);
        WritePointCoordinates(p, 0);
        file->Write(" 70\n 192\n");
    }
    const int sign = options.faceEdgesVisible ? 1 : -1;
    const bool reversed = options.vertexOrder == 1;
    for (SurfaceElement* face : faces) {
        file->Printf(" 0\nVERTEX\n 8\n%s\n 10\n 0.0\n 20\n 0.0\n 30\n 0.0\n 70\n 128\n",
                     kMeshLayer);
        for (int k = 0; k < 3; ++k)
            file->Printf(" 7%1d\n %d\n", k + 1,
                         sign * numbers.at(face->GetObjectPoint(reversed ? 2 - k : k)));
        task.Step(++step);
    }
    file->Printf(" 0\nSEQEND\n 8\n%s\n", kMeshLayer);
    return 0;
}
