/*
 * Writes a VRML 2.0 scene as indented text inside one top Transform, which BeginFile opens and
 * EndFile closes. WriteMaterial defines each appearance at once under a unique name, and line
 * sets, cylinders and face sets refer to it with USE, so materials have to be written before the
 * geometry that uses them. Objects do not go through WriteFace: WriteObjects collects the faces of
 * each material and photograph into one indexed face set. The member indent holds the current
 * nesting depth, and methods that change it put it back.
 */
#include "exchange/g3d_vrml2_writer.h"

#include <algorithm>
#include <cmath>

#include "features/colour.h"
#include "features/material.h"
#include "features/object_name.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "fitting/cylinder.h"
#include "services/assertion.h"
#include "services/preferences.h"
#include "services/progress.h"
#include "services/text_file_writer.h"

// The tabs go before the first line of the text only; line ends inside the text are written as
// they are.
void G3DVrml2Writer::WriteLine(int depth, const std::string& text) {
    VANTREL_ASSERT(mainFile);
    mainFile->Write(std::string(static_cast<std::size_t>(depth), '\t') + text + "\n");
}

void G3DVrml2Writer::BeginFile() {
    mainFile = &OpenTextFile(path);
    indent = 0;
    WriteLine(0, "#VRML V2.0 utf8");
    WriteLine(0, "#\n# Created by Vantrel Apex 3.0\n#\n");
    WriteLine(0, "NavigationInfo {");
    WriteLine(1, "headlight TRUE");
    WriteLine(1, "type \"EXAMINE\"");
    WriteLine(0, "}");
    WriteLine(0, "Transform {");
    WriteLine(1, "children [");
    // The top Transform's children list is now open, so whatever comes next starts two levels
    // deep, until EndFile closes both levels.
    indent = 2;
}

// Leaves the coordIndex list open: WriteLineSegment adds entries to it and EndLineSet closes the
// list, the geometry and the shape. The indent must stay the same across the three, since each
// works out its depth from it.
void G3DVrml2Writer::BeginLineSet(const std::string& materialName, const PointList& points) {
    const int d = indent;
    WriteLine(d, "Shape {");
    WriteLine(d + 1, "appearance USE " + materialName);
    WriteLine(d + 1, "geometry IndexedLineSet {");
    WriteLine(d + 2, "coord Coordinate { point [");
    for (const Point3DDouble& p : points)
        WriteLine(d + 3, TextFileWriter::Format("%lf %lf %lf,", p.x(), p.y(), p.z()));
    WriteLine(d + 2, "] }");
    WriteLine(d + 2, "coordIndex [");
}

// The indices count from 0 in the point list given to BeginLineSet, and -1 ends each polyline, so
// every segment stands alone.
void G3DVrml2Writer::WriteLineSegment(int first, int second) {
    WriteLine(indent + 3, TextFileWriter::Format("%d,%d,-1,", first, second));
}

void G3DVrml2Writer::EndLineSet() {
    WriteLine(indent + 2, "]");
    WriteLine(indent + 1, "}");
    WriteLine(indent, "}");
}

// Both forms can be asked for in one call and are then written one after the other. The solid one
// uses a Cylinder node, so the tessellation arguments stay unnamed.
void G3DVrml2Writer::WriteCylinder(int asLine, int, int asSolid, int, const PointList&,
                                   const PointList&, const Point3DDouble axis[2], double radius,
                                   ObjectName*, const std::string& materialName) {
    const int d = indent;
    const Point3DDouble& P0 = axis[0];
    const Point3DDouble& P1 = axis[1];
    if (asLine) {
        WriteLine(d, "Shape {");
        WriteLine(d + 1, "appearance USE " + materialName);
        WriteLine(d + 1, "geometry IndexedLineSet {");
        WriteLine(d + 2, TextFileWriter::Format("coord Coordinate { point [ %g %g %g, %g %g %g] }",
                                                P0.x(), P0.y(), P0.z(), P1.x(), P1.y(), P1.z()));
        WriteLine(d + 2, "coordIndex [ 0,1,-1 ]");
        WriteLine(d + 1, "}");
        WriteLine(d, "}");
    }
    if (asSolid) {
        Point3DDouble D = P1 - P0;
        const double height = D.norm();
        // A zero-length axis has no direction to turn the cylinder to, so no solid is written; a
        // line asked for in the same call is already out.
        if (!D.normalize()) return;
        WriteLine(d, "Transform {");
        WriteLine(d + 1, TextFileWriter::Format("translation %lf %lf %lf", (P0.x() + P1.x()) / 2,
                                                (P0.y() + P1.y()) / 2, (P0.z() + P1.z()) / 2));
        // A VRML cylinder stands along the Y axis and is centred on the origin, hence the midpoint
        // above. The rotation axis is the cross product Y x D = (Dz, 0, -Dx) and the angle is
        // acos(Dy). For D = (1, 0, 0) that is a quarter turn, 1.570796, about (0, 0, -1), which
        // takes Y to X. The clamp keeps a rounding excess such as 1.0000000001 from making acos
        // return NaN.
        WriteLine(d + 1, TextFileWriter::Format("rotation %lf %lf %lf %lf", D.z(), 0.0, 0.0 - D.x(),
                                                std::acos(std::clamp(D.y(), -1.0, 1.0))));
        WriteLine(d + 1, "children [ Shape {");
        WriteLine(d + 2, "appearance USE " + materialName);
        WriteLine(d + 2, "geometry Cylinder {");
        WriteLine(d + 3, TextFileWriter::Format("radius %lf", radius));
        WriteLine(d + 3, TextFileWriter::Format("height %lf", height));
        WriteLine(d + 2, "}");
        WriteLine(d + 1, "} ]");
        WriteLine(d, "} #end of cylinder transform");
    }
}

// Changes name in place, so the caller gets back the name that was actually defined. The
// appearance sits in a Shape without geometry, which draws nothing but makes the name available to
// later USE lines.
void G3DVrml2Writer::WriteMaterial(Material* material, std::string& name,
                                   const char* textureFileName, int photoNumber) {
    // The photograph's number keeps the definitions of one material for several photographs apart:
    // Wood with photograph 2 becomes a2Wood. The letter is there because a VRML name cannot begin
    // with a digit.
    if (material->GetDiffuseType() == Material::PhotoTexture)
        name = "a" + std::to_string(photoNumber) + name;
    name = names.Unique(name);
    Colour ambient, diffuse, specular, emissive;
    double shininess = 0.0;
    material->GetColours(ambient, diffuse, specular, emissive, shininess);
    auto colour = [](const char* key, const Colour& c) {
        // Colour channels run to 255 and VRML wants 0 to 1, so 51 is written as 0.200000.
        return TextFileWriter::Format("%s %lf %lf %lf", key, c.Red() / 255.0, c.Green() / 255.0,
                                      c.Blue() / 255.0);
    };
    const int d = indent;
    WriteLine(d, "Shape { ");
    WriteLine(d + 1, "appearance DEF " + name + " Appearance {");
    WriteLine(d + 2, "material Material {");
    // VRML 2.0 has a single ambient intensity and no ambient colour, so a fixed value is written
    // and the ambient colour fetched above is not used.
    WriteLine(d + 3, "ambientIntensity 0.333333");
    WriteLine(d + 3, colour("diffuseColor", diffuse));
    WriteLine(d + 3, colour("specularColor", specular));
    WriteLine(d + 3, colour("emissiveColor", emissive));
    WriteLine(d + 3, TextFileWriter::Format("shininess %lf", ScaleShininess(shininess)));
    WriteLine(d + 2, "}");
    if (textureFileName)
        WriteLine(d + 2,
                  TextFileWriter::Format("texture ImageTexture { url \"%s\" }", textureFileName));
    WriteLine(d + 1, "}");
    WriteLine(d, "}");
}

void G3DVrml2Writer::WriteObjects(int count, ObjectGroups& objectGroups, ObjectPoints&) {
    Progress task(32, 1, count);
    for (const auto& [obname, matGrps] : objectGroups) {
        // Objects and materials draw on the same set of names, so an object cannot take a DEF name
        // already given to an appearance.
        const std::string name = names.Unique(obname->GetName().str());
        WriteLine(2, "DEF " + name + " Transform { ");
        WriteLine(3, "children[");
        // The shapes sit inside the object's Transform and its children list, two levels below the
        // 2 used elsewhere; the value is put back after the object.
        indent = 4;
        for (const auto& [material, set] : *matGrps) {
            auto* m = material;
            if (!set->plain.empty()) {
                WriteFaceSet(set->plain, m, obname->IsSmooth(), nullptr);
                WriteCylinderShape(set->plain, m);
            }
            for (const auto& [photo, features] : set->photoGrps)
                if (!features->empty()) WriteFaceSet(*features, m, obname->IsSmooth(), photo);
        }
        indent = 2;
        WriteLine(3, "]");
        WriteLine(2, "} #end of object " + name);
    }
    curOps = nullptr;
}

// WriteFaceCoords must run before the index loop, because it fills the point list and sets curOps,
// in which the corners are looked up. A null photo leaves out both texture blocks.
void G3DVrml2Writer::WriteFaceSet(const FeatureList& features, Material* material, int smooth,
                                  Photograph* photo) {
    const int d = indent;
    const std::string name = MaterialName(material, photo);
    WriteLine(d, "Shape {");
    WriteLine(d + 1, "appearance USE " + name);
    WriteLine(d + 1, "geometry IndexedFaceSet {");
    WriteLine(d + 2, "normalPerVertex FALSE");
    // Turns off back-face culling, so a face is visible from both sides whatever its corner order.
    WriteLine(d + 2, "solid FALSE");
    // The angle is in radians: 3.14, almost a half turn, smooths across practically every edge,
    // and 0 shows each face flat.
    WriteLine(d + 2, TextFileWriter::Format("creaseAngle %f", smooth ? 3.14 : 0.0));
    WriteFaceCoords(features, d + 2);
    if (photo) WriteTexCoords(features, photo, d + 2);
    WriteLine(d + 2, "coordIndex [");
    for (Feature* f : features) {
        if (!f->isA(SurfaceElementCls)) continue;
        int v[3];
        for (int i = 0; i < 3; ++i) {
            v[i] = curOps->IndexOf(f->GetObjectPoint(i));
            VANTREL_ASSERT(v[i] >= 0);
        }
        WriteLine(d + 3, TextFileWriter::Format("%i,%i,%i,-1,", v[0], v[1], v[2]));
    }
    WriteLine(d + 2, "]");
    if (photo) {
        WriteLine(d + 2, "texCoordIndex [");
        // WriteTexCoords writes three entries per face without sharing, so the indices simply
        // count up: 0,1,2 for the first face, 3,4,5 for the second. Both loops must skip the same
        // features in the same order, or faces would get each other's coordinates.
        int k = 0;
        for (Feature* f : features) {
            if (!f->isA(SurfaceElementCls)) continue;
            WriteLine(d + 3, TextFileWriter::Format("%i,%i,%i,-1,", k, k + 1, k + 2));
            k += 3;
        }
        WriteLine(d + 2, "]");
    }
    WriteLine(d + 1, "}");
    WriteLine(d, "}");
}

// Starts a fresh point list for each face set, so indices are local to the set. It takes the
// points of all features given, cylinders included, though only faces are indexed later.
void G3DVrml2Writer::WriteFaceCoords(const FeatureList& features, int e) {
    WriteLine(e, "coord Coordinate {");
    WriteLine(e + 1, "point [");
    faceSetPoints = PointIndex();
    for (Feature* f : features)
        for (int i = 0; i < f->Count(); ++i) faceSetPoints.Add(f->GetObjectPoint(i));
    curOps = &faceSetPoints;
    for (ObjectPoint* op : faceSetPoints.Points()) {
        Point3DDouble p;
        VANTREL_ASSERT(op->HasApproximation() && ExportPosition(op, p));
        WriteLine(e + 2, TextFileWriter::Format("%g %g %g,", p.x(), p.y(), p.z()));
    }
    WriteLine(e + 1, "]");
    WriteLine(e, "}");
}

void G3DVrml2Writer::WriteTexCoords(const FeatureList& features, Photograph* photo, int e) {
    VANTREL_ASSERT(photo);
    WriteLine(e, "texCoord TextureCoordinate {");
    WriteLine(e + 1, "point [");
    for (Feature* f : features) {
        if (!f->isA(SurfaceElementCls)) continue;
        for (int i = 0; i < 3; ++i) {
            // The object pass textures only faces whose corners all map.
            Point2DDouble uv(0, 0);
            TextureCoordinates(f->GetObjectPoint(i), photo, uv);
            // VRML measures the second texture coordinate upwards from the bottom of the image, so
            // it is flipped: 0.25 is written as 0.75.
            WriteLine(e + 2, TextFileWriter::Format("%g %g,", uv.x(), 1.0 - uv.y()));
        }
    }
    WriteLine(e + 1, "]");
    WriteLine(e, "}");
}

void G3DVrml2Writer::WriteCylinderShape(const FeatureList& features, Material* material) {
    const int d = indent;
    const std::string name = MaterialName(material);
    WriteLine(d, "Shape {");
    WriteLine(d + 1, "appearance USE " + name);
    indent = d + 1;
    for (Feature* f : features)
        if (f->isA(CylinderCls)) ExportCylinder(static_cast<Cylinder*>(f));
    indent = d;
    WriteLine(d, "}");
}

void G3DVrml2Writer::EndFile() {
    WriteLine(1, "]");
    WriteLine(0, "} # end of Vantrel export");
    mainFile = nullptr;
}

// Multiplies by a user setting that defaults to 1.0, which leaves the value unchanged; a factor of
// 2 turns 0.2 into 0.4.
double G3DVrml2Writer::ScaleShininess(double shininess) {
    return shininess * Preferences::Global().GetReal("VRML2ShininessFactor", 1.0, "Export3D");
}
