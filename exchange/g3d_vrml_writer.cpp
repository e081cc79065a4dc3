/*
 * Writes a VRML 1.0 scene as nested Separator blocks inside one top Separator, which BeginFile
 * opens and EndFile closes. Properties such as coordinates, materials and textures hold until
 * their Separator ends, so each line set, cylinder and feature group gets its own. WriteMaterial
 * writes nothing to the file: it stores the definition, and UseMaterial puts it where the material
 * is first needed and a reference in later places. Faces refer to a coordinate list written once
 * per object.
 */
#include "exchange/g3d_vrml_writer.h"

#include <cmath>
#include <algorithm>

#include "features/colour.h"
#include "features/material.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "fitting/cylinder.h"
#include "model/photo_collection.h"
#include "model/project.h"
#include "services/assertion.h"
#include "services/preferences.h"
#include "services/progress.h"
#include "services/text_file_writer.h"

void G3DVrmlWriter::BeginFile() {
    mainFile = &OpenTextFile(path);
    mainFile->Write("#VRML V1.0 ascii\nSeparator {\n");
    mainFile->Write(" DEF SceneInfo Info {\n");
    mainFile->Write("\t  string \"Created by Oru Systems' Vantrel\"\n");
    mainFile->Write(" }\n");
}

// Writes the stored definition on first use and erases it, so each DEF appears once and before any
// USE of it. The comment text goes only on USE lines, and must begin with a space to stay apart
// from the name.
void G3DVrmlWriter::UseMaterial(const std::string& name, const char* comment) {
    if (auto it = pendingDefinitions.find(name); it != pendingDefinitions.end()) {
        mainFile->Write(it->second);
        pendingDefinitions.erase(it);
        return;
    }
    mainFile->Printf("USE %s%s\n", name.c_str(), comment);
    // DEF names just the Material node, so USE does not bring the texture back; it is written
    // again beside each reference.
    if (auto it = textureOf.find(name); it != textureOf.end())
        mainFile->Printf("Texture2 { filename \"%s\" }\n", it->second.c_str());
}

// Leaves the coordIndex list open for WriteLineSegment; EndLineSet closes the list and the
// Separator. The material stands before the IndexedLineSet because VRML 1.0 shapes take the
// properties in force when they are reached.
void G3DVrmlWriter::BeginLineSet(const std::string& materialName, const PointList& points) {
    VANTREL_ASSERT(mainFile);
    mainFile->Write("Separator {\nCoordinate3 {\n point [\n");
    for (const Point3DDouble& p : points) mainFile->Printf("  %lf %lf %lf,\n", p.x(), p.y(), p.z());
    mainFile->Write(" ]\n}\n");
    UseMaterial(materialName, "  #Line set material ");
    mainFile->Write("IndexedLineSet {\n coordIndex [\n");
}

void G3DVrmlWriter::WriteLineSegment(int first, int second) {
    mainFile->Printf("  %d,%d,-1,\n", first, second);
}

void G3DVrmlWriter::EndLineSet() {
    mainFile->Write(" ]\n} # end line set\n}\n");
}

void G3DVrmlWriter::WriteCylinder(int asLine, int, int asSolid, int, const PointList&,
                                  const PointList&, const Point3DDouble axis[2], double radius,
                                  ObjectName*, const std::string& materialName) {
    VANTREL_ASSERT(mainFile);
    const Point3DDouble& P0 = axis[0];
    const Point3DDouble& P1 = axis[1];
    // The line's own Separator keeps its two-point Coordinate3 from replacing the object's list,
    // which faces later in the same group still index.
    if (asLine) {
        mainFile->Write("Separator {\n");
        UseMaterial(materialName);
        mainFile->Printf("Coordinate3 { point [%lf %lf %lf, %lf %lf %lf] }\n", P0.x(), P0.y(),
                         P0.z(), P1.x(), P1.y(), P1.z());
        mainFile->Write("IndexedLineSet { coordIndex [0,1,-1] } \n}\n");
    }
    if (asSolid) {
        Point3DDouble d = P1 - P0;
        const double height = d.norm();
        // Returns on a zero-length axis before UseMaterial is called, so a definition still
        // waiting is kept for the next shape that needs it.
        if (!d.normalize()) return;
        mainFile->Write("Separator {\n");
        UseMaterial(materialName);
        mainFile->Write(" Transform {\n");
        mainFile->Printf("  translation %lf %lf %lf\n", (P0.x() + P1.x()) / 2,
                         (P0.y() + P1.y()) / 2, (P0.z() + P1.z()) / 2);
        // Turns the cylinder from its default Y direction to the axis d, about Y x d = (dz, 0,
        // -dx) by acos(dy). For d = (0, 0, 1) that is 1.570796 about (1, 0, 0). The clamp guards
        // acos against rounding just outside -1 to 1.
        mainFile->Printf("  rotation %lf %lf %lf %lf\n }\n", d.z(), 0.0, 0.0 - d.x(),
                         std::acos(std::clamp(d.y(), -1.0, 1.0)));
        mainFile->Write(" Cylinder {\n  parts ALL\n");
        mainFile->Printf("  radius %lf\n", radius);
        mainFile->Printf("  height %lf\n }\n} #end cyl sep\n", height);
    }
}

// Takes the corners by index from the object's list in curOps, so WriteObjects must have set it
// and written its points; the corner positions passed in are not used.
void G3DVrmlWriter::WriteFace(SurfaceElement* element, ObjectName*, const Point3DDouble[3],
                              int textured, const Point2DDouble uv[3], int forward) {
    VANTREL_ASSERT(mainFile);
    VANTREL_ASSERT(curOps);
    int v[3];
    for (int i = 0; i < 3; ++i) {
        v[i] = curOps->IndexOf(element->GetObjectPoint(i));
        VANTREL_ASSERT(v[i] >= 0);
    }
    // With forward zero the last two corners swap, giving the order 0, 2, 1 and the opposite
    // winding.
    const int b = forward ? 1 : 2;
    const int c = forward ? 2 : 1;
    if (textured) {
        mainFile->Printf("TextureCoordinate2 { point [ %lf %lf, %lf %lf, %lf %lf ] }\n", uv[0].x(),
                         1.0 - uv[0].y(), uv[1].x(), 1.0 - uv[1].y(), uv[2].x(), 1.0 - uv[2].y());
        mainFile->Write("IndexedFaceSet {\n");
        mainFile->Printf(" coordIndex[%i,%i,%i,-1]\n", v[0], v[b], v[c]);
        // The coordinates above stay in corner order 0, 1, 2, so this index swaps along with the
        // vertex index and every corner keeps its own image position.
        mainFile->Write(forward ? " textureCoordIndex[0,1,2,-1]\n"
                                : " textureCoordIndex[0,2,1,-1]\n");
        mainFile->Write("}\n");
    } else {
        mainFile->Write("IndexedFaceSet {\n");
        mainFile->Printf(" coordIndex[%i,%i,%i,-1]\n", v[0], v[b], v[c]);
        mainFile->Write("}\n");
    }
}

// The Separator confines the group's material and texture, so they do not carry over to the next
// group. Each feature must be a face or a cylinder.
void G3DVrmlWriter::WriteGroup(const FeatureList& features, Material* material, Photograph* photo) {
    mainFile->Write("Separator {\n");
    UseMaterial(MaterialName(material, photo));
    for (Feature* f : features) {
        if (f->isA(SurfaceElementCls)) {
            auto* element = static_cast<SurfaceElement*>(f);
            // A face that no photograph shows is written untextured.
            ExportFace(element, photo, photo ? 1 : 0);
        } else {
            VANTREL_ASSERT(f->isA(CylinderCls));
            ExportCylinder(static_cast<Cylinder*>(f));
        }
    }
    mainFile->Write("}\n");
}

void G3DVrmlWriter::WriteObjects(int count, ObjectGroups& objectGroups,
                                 ObjectPoints& objectPoints) {
    Progress task(32, 1, count);
    int step = 0;
    for (const auto& [obname, matGrps] : objectGroups) {
        VANTREL_ASSERT(mainFile);
        // Indices count within one object, so curOps changes with each object, before its groups
        // are written.
        curOps = objectPoints.getValueAtKey(obname);
        mainFile->Write("Separator {\n");
        // The list is written at object level, outside the groups, so that all of them can index
        // it. An object without a list gets no Coordinate3, and WriteFace would then assert.
        if (curOps) {
            mainFile->Write("Coordinate3 {\n point [\n");
            for (ObjectPoint* op : curOps->Points()) {
                Point3DDouble p;
                VANTREL_ASSERT(op->HasApproximation() && ExportPosition(op, p));
                mainFile->Printf("  %lf %lf %lf,\n", p.x(), p.y(), p.z());
            }
            mainFile->Write(" ]\n}\n");
        }
        for (const auto& [material, set] : *matGrps) {
            auto* m = material;
            if (!set->plain.empty()) {
                WriteGroup(set->plain, m, nullptr);
                // Progress advances by whole groups: after groups of 5 and 3 features it stands at
                // 5, then 8.
                step += static_cast<int>(set->plain.size());
                task.Step(step);
            }
            for (const auto& [photo, features] : set->photoGrps) {
                if (features->empty()) continue;
                WriteGroup(*features, m, photo);
                step += static_cast<int>(features->size());
                task.Step(step);
            }
        }
        mainFile->Write("} # end of object\n");
    }
}

// Only prepares the definition; UseMaterial writes it later. The name is changed in place, so the
// caller learns the one to refer to.
void G3DVrmlWriter::WriteMaterial(Material* material, std::string& name,
                                  const char* textureFileName, int photoNumber) {
    // One material can be defined once per photograph, and the number tells these apart: Wood with
    // photograph 2 goes into Unique as 2Wood.
    if (material->GetDiffuseType() == Material::PhotoTexture)
        name = std::to_string(photoNumber) + name;
    name = names.Unique(name);
    Colour ambient, diffuse, specular, emissive;
    double shininess = 0.0;
    material->GetColours(ambient, diffuse, specular, emissive, shininess);
    auto colour = [](const char* key, const Colour& c) {
        return TextFileWriter::Format("%s %lf %lf %lf\n", key, c.Red() / 255.0, c.Green() / 255.0,
                                      c.Blue() / 255.0);
    };
    std::string text = TextFileWriter::Format("DEF %s Material {\n", name.c_str());
    text += colour("ambientColor", ambient);
    text += colour("diffuseColor", diffuse);
    text += colour("specularColor", specular);
    text += colour("emissiveColor", emissive);
    text += TextFileWriter::Format("shininess %lf\n}\n", ScaleShininess(shininess));
    if (textureFileName) {
        text += TextFileWriter::Format("Texture2 { filename \"%s\" }\n", textureFileName);
        // Remembered apart from the text, because the stored definition is erased at first use
        // while later references still need the file name.
        textureOf[name] = textureFileName;
    }
    pendingDefinitions[name] = text;
}

void G3DVrmlWriter::EndFile() {
    VANTREL_ASSERT(mainFile);
    mainFile->Write("} #EOF\n");
    mainFile = nullptr;
}

// The factor is a user setting of its own for VRML 1.0 and defaults to 1.0, which leaves the value
// as it is.
double G3DVrmlWriter::ScaleShininess(double shininess) {
    return shininess * Preferences::Global().GetReal("VRML1ShininessFactor", 1.0, "Export3D");
}
