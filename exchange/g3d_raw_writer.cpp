/*
 * Writes points, line segments and faces as bare coordinate records, one per line, so a record's
 * kind shows only in its count of numbers: 3, 6 or 9. BeginFile sets mainFile, which the write
 * methods need, and EndFile clears it. Every record goes through WriteCoordinates, which gives all
 * numbers the same field layout.
 */
#include "exchange/g3d_raw_writer.h"

#include <algorithm>

#include "features/surface_element.h"
#include "services/assertion.h"
#include "services/progress.h"
#include "services/text_file_writer.h"

// The clamp turns -3 into 0 and 99 into 20. Without it a negative precision would count as omitted
// in a printf format and give six places.
G3DRAWWriter::G3DRAWWriter(Project* project, int useTransform, double textureQuality,
                           const std::string& path, int showPoints, int showLines, int showSels,
                           int showCylstess, int showCyllines, int showCylsolid,
                           int showSurfaceDraw, int showTextures, int perspective,
                           int textureFormatCode, int decimalPlaces)
    : G3DFileWriter(project, useTransform, textureQuality, path, showPoints, showLines, showSels,
                    showCylstess, showCyllines, showCylsolid, showSurfaceDraw, showTextures,
                    perspective, textureFormatCode),
      decimalPlaces(std::clamp(decimalPlaces, 0, 20)) {}

void G3DRAWWriter::BeginFile() {
    mainFile = &OpenTextFile(path);
}

// The width leaves seven characters beyond the decimals: with 6 places it is 13, so 1.0 becomes
// five spaces and 1.000000. It is a minimum, and longer numbers widen the field.
void G3DRAWWriter::WriteCoordinates(const Point3DDouble& p) {
    const int width = decimalPlaces + 7;
    mainFile->Printf("%*.*lf %*.*lf %*.*lf ", width, decimalPlaces, p.x(), width, decimalPlaces,
                     p.y(), width, decimalPlaces, p.z());
}

void G3DRAWWriter::WritePoint(const Point3DDouble& point, const std::string&) {
    VANTREL_ASSERT(mainFile);
    WriteCoordinates(point);
    mainFile->Write("\n");
}

// Keeps a pointer, not a copy: the list must stay alive until EndLineSet, because WriteLineSegment
// looks its indices up there.
void G3DRAWWriter::BeginLineSet(const std::string&, const PointList& points) {
    lineCoords = &points;
}

void G3DRAWWriter::WriteLineSegment(int first, int second) {
    VANTREL_ASSERT(mainFile);
    VANTREL_ASSERT(lineCoords);
    WriteCoordinates((*lineCoords)[static_cast<std::size_t>(first)]);
    WriteCoordinates((*lineCoords)[static_cast<std::size_t>(second)]);
    mainFile->Write("\n");
}

// With forward zero the corners go out as 0, 2, 1, which reverses the winding but keeps the first
// corner.
void G3DRAWWriter::WriteFace(SurfaceElement*, ObjectName*, const Point3DDouble corners[3], int,
                             const Point2DDouble[3], int forward) {
    VANTREL_ASSERT(mainFile);
    WriteCoordinates(corners[0]);
    WriteCoordinates(corners[forward ? 1 : 2]);
    WriteCoordinates(corners[forward ? 2 : 1]);
    mainFile->Write("\n");
}

// Reads only the plain lists and asks for untextured faces; other features there, such as
// cylinders, just advance the progress count.
void G3DRAWWriter::WriteObjects(int count, ObjectGroups& objectGroups, ObjectPoints&) {
    Progress task(32, 1, count);
    int step = 0;
    for (const auto& [obname, matGrps] : objectGroups) {
        VANTREL_ASSERT(mainFile);
        for (const auto& [material, set] : *matGrps)
            for (Feature* f : set->plain) {
                if (f->isA(SurfaceElementCls))
                    ExportFace(static_cast<SurfaceElement*>(f), nullptr, 0);
                task.Step(++step);
            }
    }
}
