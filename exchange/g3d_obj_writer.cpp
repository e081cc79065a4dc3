/*
 * Turns the drawing calls of the base exporter into Wavefront OBJ text, with the materials in an
 * MTL file next to it. BeginFile must run first, because it opens both files; the base then sends
 * points, line sets, cylinders and objects, and asks for a material definition when a name is
 * first needed. vertexCount and texVertexCount hold the number that the next vertex or texture
 * vertex will get, and faces and lines refer to these numbers. Whoever writes a vertex must
 * therefore keep the count in step. Within WriteObjects the faces of an object share one block of
 * vertices; elsewhere each face brings its own.
 */
#include "exchange/g3d_obj_writer.h"

#include "features/colour.h"
#include "features/material.h"
#include "features/object_name.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "fitting/cylinder.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "services/assertion.h"
#include "services/preferences.h"
#include "services/progress.h"
#include "services/text_file_writer.h"

namespace {
constexpr int kFeaturesTask = 32;
}  // namespace

// useMap is read once here, so WriteObjects and WriteMaterial agree for the whole export on which
// of the two files names the textures.
G3DOBJWriter::G3DOBJWriter(Project* project, int useTransform, double textureQuality,
                           const std::string& path, int showPoints, int showLines, int showSels,
                           int showCylstess, int showCyllines, int showCylsolid,
                           int showSurfaceDraw, int showTextures, int perspective,
                           int textureFormatCode)
    : G3DFileWriter(project, useTransform, textureQuality, path, showPoints, showLines, showSels,
                    showCylstess, showCyllines, showCylsolid, showSurfaceDraw, showTextures,
                    perspective, textureFormatCode),
      materialLibraryPath(MaterialLibraryPath(path)),
      useMap(Preferences::Global().GetInt("WavefrontTexturesUseMap(0,1)", 0, "Export3D")) {}

std::string G3DOBJWriter::MaterialLibraryPath(const std::string& modelPath) {
    const auto slash = modelPath.find_last_of('/');
    const auto dot = modelPath.find_last_of('.');
    // A dot counts only if it comes after the last slash with at least one character between them.
    // "/m/house.obj" gives "/m/house.mtl", "/m.d/model" gives "/m.d/model.mtl", and "/m/.obj"
    // keeps its name and becomes "/m/.obj.mtl".
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? modelPath.substr(0, dot) : modelPath) + ".mtl";
}

void G3DOBJWriter::BeginFile() {
    mainFile = &OpenTextFile(path);
    matFile = &OpenTextFile(materialLibraryPath);
    mainFile->Write("#\n# Wavefront Model exported from Vantrel\n#\n");
    // Only the file name is written, not the folder, so the two files can be moved together.
    mainFile->Printf("mtllib %s\n", FileNamePart(materialLibraryPath).c_str());
}

// The lines of many numbers are put together without a format: the bulk of
// a large model.
void G3DOBJWriter::AppendVertex(const Point3DDouble& p) {
    // z up in the model is y up in the file; 0 - y keeps a zero unsigned.
    lineText += "v ";
    // The point (1, 2, 3) is written in the order 1, 3, -2, which is a rotation and not a mirror
    // image, so the winding of the faces stays valid.
    TextFileWriter::AppendNumber(lineText, p.x());
    lineText += ' ';
    TextFileWriter::AppendNumber(lineText, p.z());
    lineText += ' ';
    TextFileWriter::AppendNumber(lineText, 0.0 - p.y());
    lineText += '\n';
}

// Leaves vertexCount alone; the caller advances it. It also clears lineText, so it must not be
// called while another line is being put together there.
void G3DOBJWriter::Vertex(const Point3DDouble& p) {
    lineText.clear();
    AppendVertex(p);
    mainFile->Write(lineText);
}

void G3DOBJWriter::WritePoint(const Point3DDouble& point, const std::string& materialName) {
    VANTREL_ASSERT(mainFile);
    lineText = "usemtl ";
    lineText += materialName;
    lineText += '\n';
    AppendVertex(point);
    lineText += "p ";
    // The vertex just added has the number vertexCount, so the count may go up only after this
    // reference.
    TextFileWriter::AppendInteger(lineText, vertexCount);
    lineText += '\n';
    mainFile->Write(lineText);
    ++vertexCount;
}

void G3DOBJWriter::BeginLineSet(const std::string& materialName, const PointList& points) {
    VANTREL_ASSERT(mainFile);
    // vertexCount stays at the first vertex of the set, because WriteLineSegment adds it to
    // indices that start from 0. With vertexCount at 8, segment 0 1 becomes "l 8 9"; advancing the
    // count here would shift every segment.
    for (const Point3DDouble& p : points) Vertex(p);
    mainFile->Printf("usemtl %s\n", materialName.c_str());
}

void G3DOBJWriter::WriteLineSegment(int first, int second) {
    mainFile->Printf("l %i %i\n", first + vertexCount, second + vertexCount);
}

void G3DOBJWriter::WriteFace(SurfaceElement* element, ObjectName*, const Point3DDouble corners[3],
                             int textured, const Point2DDouble uv[3], int forward) {
    VANTREL_ASSERT(mainFile);
    int v[3];
    // Inside an object the corners were already written as a block, and a corner's number is the
    // start of that block plus its place in curOps. Each corner must be in that list. Without a
    // list the face writes three vertices of its own.
    if (shareVertices && curOps) {
        for (int i = 0; i < 3; ++i) {
            const int at = curOps->IndexOf(element->GetObjectPoint(i));
            VANTREL_ASSERT(at >= 0);
            v[i] = objBaseVertex + at;
        }
    } else {
        for (int i = 0; i < 3; ++i) Vertex(corners[i]);
        v[0] = vertexCount, v[1] = vertexCount + 1, v[2] = vertexCount + 2;
        vertexCount += 3;
    }
    // A face that is not forward swaps its second and third corner, which turns its winding and so
    // the side it faces.
    const int b = forward ? 1 : 2;
    const int c = forward ? 2 : 1;
    if (textured) {
        // OBJ counts v from the bottom of the image and the base counts it from the top, hence 1 -
        // v. The three entries keep corner order even for a swapped face; the offsets b and c
        // below pair them correctly, as in "v0/4 v2/6 v1/5" when t is 4.
        for (int i = 0; i < 3; ++i) mainFile->Printf("vt %g %g\n", uv[i].x(), 1.0 - uv[i].y());
        const int t = texVertexCount;
        mainFile->Printf("f %i/%i %i/%i %i/%i\n", v[0], t, v[b], t + b, v[c], t + c);
        texVertexCount += 3;
    } else {
        lineText = "f ";
        TextFileWriter::AppendInteger(lineText, v[0]);
        lineText += ' ';
        TextFileWriter::AppendInteger(lineText, v[b]);
        lineText += ' ';
        TextFileWriter::AppendInteger(lineText, v[c]);
        lineText += '\n';
        mainFile->Write(lineText);
    }
}

// The line and the tessellated form are independent and may both be asked for. The solid flag and
// the radius are not used, as this format gets its shape from the points alone.
void G3DOBJWriter::WriteCylinder(int asLine, int asTessellation, int, int n,
                                 const PointList& starts, const PointList& ends,
                                 const Point3DDouble axis[2], double, ObjectName* objectName,
                                 const std::string& materialName) {
    VANTREL_ASSERT(mainFile);
    if (asLine) {
        mainFile->Printf("usemtl %s\n", materialName.c_str());
        Vertex(axis[0]);
        Vertex(axis[1]);
        mainFile->Printf("l %i %i\n", vertexCount, vertexCount + 1);
        vertexCount += 2;
    }
    // The tessellated form writes no usemtl, since WriteObjects has already selected the group's
    // material. No facets means no output, not even the two axis points.
    if (!asTessellation || n <= 0) return;
    const bool smooth = objectName && objectName->IsSmooth();
    // The end caps are flat.
    if (smooth) mainFile->Write("s off\n");
    // The order axis[1], axis[0], ends, starts is what the index formulas below count back from.
    // With n = 4 and vertexCount at 1, N becomes 11: P1 is 1, P0 is 2, E runs from 3 to 6 and S
    // from 7 to 10.
    Vertex(axis[1]);
    Vertex(axis[0]);
    for (int i = 0; i < n; ++i) Vertex(ends[i]);
    for (int i = 0; i < n; ++i) Vertex(starts[i]);
    vertexCount += 2 * n + 2;
    const int N = vertexCount;
    const int P1 = N - 2 * n - 2, P0 = N - 2 * n - 1;
    auto E = [&](int i) { return N - 2 * n + i; };
    auto S = [&](int i) { return N - n + i; };
    for (int i = 0; i < n; ++i) {
        // The last facet closes the ring by going back to point 0.
        const int j = i + 1 == n ? 0 : i + 1;
        // Each cap is a fan around its axis point. The two fans run in opposite directions so that
        // the caps face away from each other.
        mainFile->Printf("f %i %i %i\n", S(i), S(j), P0);
        mainFile->Printf("f %i %i %i\n", E(j), E(i), P1);
    }
    // Returns to the object's own group, so the sides and the features that follow are shaded
    // smoothly again.
    if (smooth) mainFile->Printf("s %i\n", smoothGroup);
    for (int i = 0; i < n; ++i) {
        const int j = i + 1 == n ? 0 : i + 1;
        // Each side facet is a quadrilateral split along the diagonal from E(i) to S(j); both
        // triangles wind the same way.
        mainFile->Printf("f %i %i %i\n", S(i), E(i), S(j));
        mainFile->Printf("f %i %i %i\n", E(i), E(j), S(j));
    }
}

void G3DOBJWriter::WriteFeature(Feature* feature, Photograph* photo, int textured) {
    if (feature->isA(SurfaceElementCls)) {
        auto* element = static_cast<SurfaceElement*>(feature);
        // A face that no photograph shows is written untextured.
        ExportFace(element, textured ? photo : nullptr, textured);
    } else {
        VANTREL_ASSERT(feature->isA(CylinderCls));
        ExportCylinder(static_cast<Cylinder*>(feature));
    }
}

void G3DOBJWriter::WriteObjects(int count, ObjectGroups& objectGroups, ObjectPoints& objectPoints) {
    Progress task(kFeaturesTask, 1, count);
    int step = 0;
    for (const auto& [obname, matGrps] : objectGroups) {
        VANTREL_ASSERT(mainFile);
        // Null for an object without points, such as one made of a cylinder only. WriteFace tests
        // it together with shareVertices.
        curOps = objectPoints.getValueAtKey(obname);
        shareVertices = 1;
        const std::string name = objectNames.Unique(obname->GetName().str());
        mainFile->Printf("g %s\n", name.c_str());
        mainFile->Printf("o %s\n", name.c_str());
        if (curOps) {
            // Must be taken before the loop advances the count. The vertices are written in the
            // order of Points(), which has to be the order that IndexOf counts in.
            objBaseVertex = vertexCount;
            for (ObjectPoint* op : curOps->Points()) {
                Point3DDouble p;
                VANTREL_ASSERT(op->HasApproximation() && ExportPosition(op, p));
                Vertex(p);
                ++vertexCount;
            }
        }
        const bool smooth = obname->IsSmooth();
        if (smooth) {
            smoothStep = 1;
            mainFile->Printf("s %i\n", smoothGroup);
        } else {
            mainFile->Write("s off\n");
        }
        for (const auto& [material, set] : *matGrps) {
            auto* m = material;
            if (!set->plain.empty()) {
                // MaterialName may define the material on the way, through WriteMaterial. That
                // text goes to the other file, so it does not break into this one.
                mainFile->Printf("usemtl %s\n", MaterialName(m).c_str());
                for (Feature* f : set->plain) {
                    WriteFeature(f, nullptr, 0);
                    task.Step(++step);
                }
            }
            for (const auto& [photo, features] : set->photoGrps) {
                if (features->empty()) continue;
                auto* p = photo;
                std::string textureFile;
                int defined = 0;
                const std::string name = MaterialName(m, &textureFile, &defined, p);
                mainFile->Printf("usemtl %s\n", name.c_str());
                // With useMap set, the texture is named here in the model file, and WriteMaterial
                // leaves out map_Kd.
                if (useMap)
                    mainFile->Printf(
                        "usemap %s\n",
                        FileNamePart(TexturePath(path, p->GetNumber(), textureFormatCode)).c_str());
                for (Feature* f : *features) {
                    WriteFeature(f, p, 1);
                    task.Step(++step);
                }
            }
        }
        // Moves on only after a smooth object, so each smooth object has a group number of its own
        // and no shading runs across from one to the next.
        if (smooth) smoothGroup += smoothStep;
    }
    // Faces written after this point bring their own vertices again.
    shareVertices = 0;
}

void G3DOBJWriter::WriteMaterial(Material* material, std::string& name, const char* textureFileName,
                                 int photoNumber) {
    VANTREL_ASSERT(matFile);
    if (material->GetDiffuseType() == Material::PhotoTexture)
        name = std::to_string(photoNumber) + name;
    // name is handed back to the caller, so the usemtl lines carry exactly the text written after
    // newmtl. The photograph number goes in first, which keeps the variants of one material apart:
    // "Wood" on photograph 1 becomes "1Wood" before it is made unique.
    name = materialNames.Unique(name);
    Colour ambient, diffuse, specular, emissive;
    double shininess = 0.0;
    material->GetColours(ambient, diffuse, specular, emissive, shininess);
    auto colour = [this](const char* key, const Colour& c) {
        // Colour channels run from 0 to 255 and MTL expects 0 to 1, so 51 is written as 0.2.
        matFile->Printf("%s %g %g %g\n", key, c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0);
    };
    matFile->Printf("\nnewmtl %s\n", name.c_str());
    colour("Ka", ambient);
    colour("Kd", diffuse);
    colour("Ks", specular);
    matFile->Write("Kf 1.0\n");
    matFile->Printf("Ns %g\n", ScaleShininess(shininess));
    if (textureFileName && !useMap) matFile->Printf("map_Kd %s\n", textureFileName);
}

void G3DOBJWriter::EndFile() {
    // The files are closed and put in place by Write.
    mainFile = nullptr;
    matFile = nullptr;
}

double G3DOBJWriter::ScaleShininess(double shininess) {
    // With the default factor of 500, a shininess of 0.2 is written as Ns 100.
    return shininess * Preferences::Global().GetReal("OBJShininessFactor", 500.0, "Export3D");
}
