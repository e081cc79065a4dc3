/*
 * Writes a project's points, lines and faces as one VRML 1.0 ASCII file, with a JPEG image beside
 * it for each textured face. Write() drives the run: it numbers the object points and computes
 * their positions, prints the header and the shared coordinate list, then the faces, lines and
 * points that refer to that list by number. Faces are measured in one pass and written in a
 * second, since a texture's size depends on an average over the measured faces. The printing
 * methods share the open file, the file set and the tab indent, which Write() sets up and resets.
 */
#include "exchange/vrml_file_writer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <unistd.h>

#include "exchange/export_file_set.h"
#include "exchange/export_vrml.h"
#include "features/feature_collection.h"
#include "features/line.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "fitting/basic_affine.h"
#include "imaging/image.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_3d_random.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"
#include "services/preferences.h"
#include "services/progress.h"
#include "services/text_file_writer.h"
#include "textures/texture_extract.h"
#include "textures/textured_face_photo.h"

VANTREL_DEFINE_CLASS(VRMLFileWriter, VObject)

namespace {

constexpr int kExportTask = 649;
constexpr int kConvertTask = 25;
constexpr int kPointsTask = 26;
constexpr int kFeaturesTask = 28;
constexpr int kJpegFormat = 13;
constexpr int kSaveOption = 95;
// 64 hue steps by 64 saturation steps: the largest bin is 63 + 64 * 63 = 4095.
constexpr int kHistogramBins = 4096;

// Inclusive of the edges, either winding.
bool InTriangle(double x, double y, const double (*v)[2]) {
    // The cross product of edge i with the vector from its start to the point; the sign tells the
    // side. For corners (0,0), (4,0), (0,4) the point (1,1) gives 4, 8, 4 and is inside, while
    // (5,0) gives 0, -4, 20 and is outside for its mixed signs.
    auto side = [&](int i) {
        const double* a = v[i];
        const double* b = v[(i + 1) % 3];
        return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
    };
    const double s0 = side(0), s1 = side(1), s2 = side(2);
    return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
}

}  // namespace

VRMLFileWriter::VRMLFileWriter() = default;

VRMLFileWriter::VRMLFileWriter(Project& project, const std::string& path, ExportVRML& dialog,
                               VOrdCollect* selected)
    : project(&project), path(path), selectedFeatures(selected) {
    Options& o = options;
    dialog.GetOptions(o.exportPoints, o.exportLines, o.exportFaces, o.vertexOrder, o.textureQuality,
                      o.photoOrderText, o.selectedFacesMode, o.otherFacesMode);
}

VRMLFileWriter::VRMLFileWriter(Project& project, const std::string& path, const Options& options,
                               VOrdCollect* selected)
    : project(&project), path(path), options(options), selectedFeatures(selected) {}

VRMLFileWriter::~VRMLFileWriter() = default;

// Puts one tab per indent level in front and a line feed at the end, so callers leave the line end
// out. It writes through the file pointer and so works only during Write().
void VRMLFileWriter::PrintLine(const char* format, ...) {
    std::string line(static_cast<std::size_t>(indent), '\t');
    std::va_list args;
    va_start(args, format);
    line += TextFileWriter::FormatList(format, args);
    va_end(args);
    file->Write(line + "\n");
}

// Returns 1 on success and 0 otherwise. A face or line stage that writes nothing counts as failed
// and the stages after it are skipped; the root Separator is closed in either case.
int VRMLFileWriter::Write() {
    VANTREL_ASSERT(project);
    const Options& o = options;
    Progress overall(kExportTask, 1, 5);
    pointRecords.clear();
    // Done before any file is opened, so an invalid transform or a failed conversion ends the
    // export with nothing written.
    if ((o.exportPoints || o.exportLines || o.exportFaces) && !PreparePointPositions()) return 0;
    overall.Step(1);

    // Nothing of an unfinished export stays on disk, and no photograph is
    // ever overwritten by a texture.
    ExportFileSet fileSet;
    for (VObject* p : *project->GetPhotoCollection()->GetPhotographs())
        if (p) fileSet.Protect(static_cast<Photograph*>(p)->GetFileName().str());
    TextFileWriter out;
    errno = 0;
    if (!out.Open(fileSet.Create(path)))
        AfxThrowFileException(CFileException::genericException, -1, path.c_str());
    file = &out;
    files = &fileSet;
    // Both pointers refer to locals of this call, so they are cleared on every way out from here,
    // exceptions included.
    struct Reset {
        VRMLFileWriter* writer;
        ~Reset() {
            writer->file = nullptr;
            writer->files = nullptr;
            writer->indent = 0;
        }
    } reset{this};

    indent = 0;
    WriteHeader();
    WriteCoordinates();
    int failed = 0;
    overall.Step(2);
    if (o.exportFaces) failed = !WriteFaces();
    overall.Step(3);
    if (o.exportLines && !failed) failed = !WriteLines();
    overall.Step(4);
    if (o.exportPoints && !failed) {
        indent = 1;
        PrintLine("PointSet {");
        indent = 2;
        // In VRML 1.0 a numPoints of -1 means all points from startIndex on, here the whole
        // coordinate list.
        PrintLine("startIndex 0 numPoints -1");
        indent = 1;
        PrintLine("}");
    }
    indent = 0;
    PrintLine("} #EOF");
    out.Close();
    fileSet.CommitAll();
    overall.Step(5);
    return failed ? 0 : 1;
}

// Gives each point that has an approximation the next number from 0 and its transformed position.
// Points without one take no number: if B of A, B, C lacks it, A gets 0 and C gets 1.
// WriteCoordinates() walks AllObjectPoints() again and must meet the points in the same order, or
// faces and lines would refer to the wrong coordinates.
bool VRMLFileWriter::PreparePointPositions() {
    BasicAffine* transform = project->GetActiveTransform();
    if (transform && !transform->IsValid()) return false;
    std::unique_ptr<VOrdCollect> points(project->AllObjectPoints());
    Progress task(kConvertTask, 1, points->count());
    Point3DRandom approximation;
    long next = 0;
    int step = 0;
    for (VObject* p : *points) {
        auto* point = static_cast<ObjectPoint*>(p);
        if (point && point->HasApproximation(0)) {
            if (!point->GetApproximation(approximation)) return false;
            Point3DDouble at(approximation.x().Value(), approximation.y().Value(),
                             approximation.z().Value());
            if (transform && !transform->ConvertPoint(at)) return false;
            pointRecords[point] = PointRecord{next++, at};
        }
        task.Step(++step);
    }
    return true;
}

// Null means that the point has no coordinates in the file. A null argument gives null too, since
// null points are never entered.
const VRMLFileWriter::PointRecord* VRMLFileWriter::RecordOf(ObjectPoint* point) const {
    auto it = pointRecords.find(point);
    return it == pointRecords.end() ? nullptr : &it->second;
}

// Leaves the root Separator open and the indent at 1; all nodes that follow go inside it until
// Write() prints the last brace.
void VRMLFileWriter::WriteHeader() {
    PrintLine("#VRML V1.0 ascii\n");
    PrintLine("Separator {");
    indent = 1;
    PrintLine("DEF SceneInfo Info {");
    indent = 2;
    PrintLine("string \"Created by Oru Systems' Vantrel\"");
    indent = 1;
    PrintLine("}");
    // The ordering announced here has to agree with the corner order that WriteFaceIndexes()
    // prints: vertexOrder 1 stands for counterclockwise and corners 0, 1, 2.
    if (options.exportFaces) {
        PrintLine("ShapeHints {");
        indent = 2;
        PrintLine(options.vertexOrder ? "vertexOrdering  COUNTERCLOCKWISE"
                                      : "vertexOrdering  CLOCKWISE");
        indent = 1;
        PrintLine("}");
        PrintLine("Material {");
        indent = 2;
        PrintLine("ambientColor 0.9 0.9 0.9");
        indent = 1;
        PrintLine("}");
    }
}

void VRMLFileWriter::WriteCoordinates() {
    indent = 1;
    PrintLine("Coordinate3 {");
    indent = 2;
    PrintLine("point [");
    indent = 3;
    std::unique_ptr<VOrdCollect> points(project->AllObjectPoints());
    Progress task(kPointsTask, 1, std::max(1, points->count()));
    // The separator goes between points written, so that the list ends
    // without one whichever point comes last.
    const PointRecord* pending = nullptr;
    int step = 0;
    for (VObject* p : *points) {
        if (const PointRecord* record = RecordOf(static_cast<ObjectPoint*>(p))) {
            if (pending)
                PrintLine("%f %f %f%c", pending->position.x(), pending->position.y(),
                          pending->position.z(), ',');
            pending = record;
        }
        task.Step(++step);
    }
    if (pending)
        PrintLine("%f %f %f%c", pending->position.x(), pending->position.y(), pending->position.z(),
                  ' ');
    indent = 2;
    PrintLine("] # end of point");
    indent = 1;
    PrintLine("} #end of coord3");
}

// Reads the comma-separated photograph numbers, keeping their order, which is the order of
// preference in MakeFacePhoto(). From "3, 7a,x,-2" it takes 3 and 7: strtol skips the blank and
// stops at the letter, x has no digits and -2 is not positive. Numbers without a photograph are
// passed over.
void VRMLFileWriter::ReadPhotoOrder() {
    photoOrder = std::make_unique<std::vector<Photograph*>>();
    PhotoCollection* photos = project->GetPhotoCollection();
    const std::string& text = options.photoOrderText;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string piece = text.substr(start, comma - start);
        char* end = nullptr;
        const long number = std::strtol(piece.c_str(), &end, 10);
        if (end != piece.c_str() && number > 0 && number <= 0x7fffffffL)
            if (Photograph* photo = photos->FindByNumber(static_cast<int>(number)))
                photoOrder->push_back(photo);
        start = comma + 1;
    }
}

// Picks the first photograph of the order that FacesMarkedPhoto() accepts for the face. Without
// one the record gets mode 0, which WriteFace() leaves out. Otherwise the mode depends on whether
// the face is selected: 1 asks for a plain colour, 2 for a texture.
std::unique_ptr<TexturedFacePhoto> VRMLFileWriter::MakeFacePhoto(SurfaceElement* face) {
    // Read on first use and then kept, so a second Write() of the same writer uses the same order.
    if (!photoOrder) ReadPhotoOrder();
    Photograph* chosen = nullptr;
    for (Photograph* photo : *photoOrder)
        if (face->FacesMarkedPhoto(photo, nullptr)) {
            chosen = photo;
            break;
        }
    if (!chosen) return std::make_unique<TexturedFacePhoto>(nullptr, face, 0);
    const bool selected = selectedFeatures && selectedFeatures->findSame(face);
    const int mode = selected ? options.selectedFacesMode : options.otherFacesMode;
    auto record = std::make_unique<TexturedFacePhoto>(chosen, face, mode);
    if (mode == 2) record->Measure();
    return record;
}

int VRMLFileWriter::WriteFaces() {
    std::vector<std::unique_ptr<TexturedFacePhoto>> records;
    double sum = 0.0;
    int measured = 0;
    FeatureCollection* features = project->GetFeatures();
    if (features)
        for (VObject* f : *features)
            if (f && f->isA(SurfaceElementCls)) {
                records.push_back(MakeFacePhoto(static_cast<SurfaceElement*>(f)));
                const TexturedFacePhoto& r = *records.back();
                // Keeps faces without a usable length in space out of the average and prevents a
                // division by zero.
                if (r.GetEdgeLength3D() > 1e-10) {
                    sum += r.GetEdgeLength2D() / r.GetEdgeLength3D();
                    ++measured;
                }
            }
    // The mean ratio of image length to length in space. With one measured face the sum already is
    // that ratio; with none it is 0, which makes all sizes 0 and so rules out textures.
    const double average = measured > 1 ? sum / measured : sum;
    Progress task(kFeaturesTask, 1, std::max(1, static_cast<int>(records.size())));
    int written = 0;
    // k counts all records from 1, written or not, so a skipped face leaves a gap in the texture
    // file names.
    for (std::size_t k = 1; k <= records.size(); ++k) {
        written += WriteFace(*records[k - 1], average, static_cast<int>(k));
        task.Step(static_cast<int>(k));
    }
    return written > 0;
}

int VRMLFileWriter::WriteFace(TexturedFacePhoto& record, double average, int k) {
    SurfaceElement* face = record.GetFace();
    if (!face || record.GetMode() == 0 || !record.GetPhotograph() || face->Count() < 3) return 0;
    // WriteFaceIndexes() uses the records of these three corners without testing them, so a face
    // missing one must stop here.
    for (int i = 0; i < 3; ++i)
        if (!RecordOf(face->GetObjectPoint(i))) return 0;
    // Scales textures by size in space, so that faces get a like resolution whatever the
    // photograph's scale. Ratios of 100 and 300 average 200; a length of 1.5 at quality 1 then
    // gives size 300. Below 2 there is no useful image and the face gets a colour.
    const double size =
        record.GetMode() == 2 ? record.GetEdgeLength3D() * average * options.textureQuality : 0.0;
    if (size < 2.0 || record.GetMode() == 1) return WriteColouredFace(record, k);
    if (WriteTexturedFace(record, k, size)) return 1;
    return WriteColouredFace(record, k);
}

// Up to four letters of the model's name before its first dot, in capitals, and the face number:
// house_model.wrl and 7 give HOUS0007.jpg. The letters are worked out once and kept.
std::string VRMLFileWriter::TextureFileName(int k) {
    if (!textureBaseName) {
        std::string name = path.substr(path.find_last_of('/') + 1);
        name = name.substr(0, name.find('.'));
        name = name.substr(0, 4);
        // toupper is undefined for negative values, which a plain char may hold; hence the cast.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        textureBaseName = std::make_unique<std::string>(name);
    }
    return TextFileWriter::Format("%s%04d.jpg", textureBaseName->c_str(), k);
}

// Prints nothing until the image has been saved. A return of 0 therefore leaves no half-written
// node, and WriteFace() can put a coloured face in its place.
int VRMLFileWriter::WriteTexturedFace(TexturedFacePhoto& record, int k, double size) {
    SurfaceElement* face = record.GetFace();
    VANTREL_ASSERT(face);
    VOrdCollect one;
    one.add(face);
    // Asks for interpolation when the wanted size exceeds 0.7 of the length in the photograph: for
    // size 100 a length of 140 gives 98 and turns it on, 150 gives 105 and leaves it off.
    const int interpolate = record.GetEdgeLength2D() * 0.7 < size;
    TextureExtract extract(record.GetPhotograph(), &one, nullptr, 0.0, static_cast<int>(size),
                           interpolate, 1);
    if (!extract.Extract()) return 0;
    std::unique_ptr<Image> texture(static_cast<Image*>(extract.GetResult()));
    if (!texture) return 0;

    // The texture lies beside the model file, which names it without a folder.
    const std::string name = TextureFileName(k);
    const std::size_t slash = path.find_last_of('/');
    const std::string target = slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
    const std::string temp = files->Create(target);
    ::unlink(temp.c_str());
    texture->SetFileName(VString(temp));
    if (texture->Save(kJpegFormat, kSaveOption) != 0) {
        files->Drop(temp);
        return 0;
    }
    int width, height, used, surfaces, ids[3];
    Point2DDouble uv[3];
    extract.GetInfo(width, height, used, surfaces, ids, uv);

    indent = 1;
    // The Separator ends the effect of Texture2 and its coordinates, which would otherwise stay in
    // force for the next faces.
    PrintLine("Separator {");
    indent = 2;
    PrintLine("Texture2 { filename \"%s\" }", name.c_str());
    // Texture rows run downwards and VRML counts upwards, so 0.25 is written as 0.75.
    PrintLine("TextureCoordinate2 { point [%f %f, %f %f, %f %f] }", uv[0].x(), 1.0 - uv[0].y(),
              uv[1].x(), 1.0 - uv[1].y(), uv[2].x(), 1.0 - uv[2].y());
    WriteFaceIndexes(face, 1);
    indent = 1;
    PrintLine("} #end %d", k);
    return 1;
}

// Prints the first three corners as 2, 1, 0 or 0, 1, 2. The texture indexes are turned round in
// the same way, so that corner i keeps the coordinate uv[i] in both orders. The final -1 ends the
// polygon.
void VRMLFileWriter::WriteFaceIndexes(SurfaceElement* face, int withTexture) {
    const int order[2][3] = {{2, 1, 0}, {0, 1, 2}};
    const int* o = order[options.vertexOrder == 1 ? 1 : 0];
    long index[3];
    for (int i = 0; i < 3; ++i) index[i] = RecordOf(face->GetObjectPoint(o[i]))->index;
    indent = 2;
    PrintLine("IndexedFaceSet {");
    indent = 3;
    PrintLine("coordIndex[%ld, %ld, %ld, -1]", index[0], index[1], index[2]);
    if (withTexture)
        PrintLine(options.vertexOrder == 1 ? "textureCoordIndex [0,1,2,-1]"
                                           : "textureCoordIndex [2,1,0,-1]");
    indent = 2;
    PrintLine("}");
}

int VRMLFileWriter::WriteColouredFace(TexturedFacePhoto& record, int k) {
    Preferences& settings = Preferences::Global();
    const int average = settings.GetInt("AutoColorAvgColors", 1, "Colors");
    const double intensity = settings.GetReal("AutoColorIntensity", 1.0, "Colors");
    // The range limits the field width below: 4 places need 6 characters, as in 0.5000.
    const int places = std::clamp(settings.GetInt("AutoColorDecPlaces", 4, "Colors"), 0, 15);
    double r, g, b;
    // A face that covers no pixel has no colour to give.
    if (!SampleFaceColour(record, average, r, g, b)) return 0;
    // VRML colours end at 1, which an intensity above 1 could exceed.
    r = std::min(1.0, r * intensity);
    g = std::min(1.0, g * intensity);
    b = std::min(1.0, b * intensity);
    indent = 1;
    PrintLine("Separator {");
    indent = 2;
    PrintLine("Material { %s %*.*f %*.*f %*.*f }", "emissiveColor", places + 2, places, r,
              places + 2, places, g, places + 2, places, b);
    WriteFaceIndexes(record.GetFace(), 0);
    indent = 1;
    PrintLine("} #end %d", k);
    return 1;
}

// Gets one colour for the face from the pixels inside its marked triangle: their mean, or, when
// average is 0, the colour of the fullest hue and saturation bin with that bin's mean lightness.
// False means that a mark, the image or any covered pixel is missing, and r, g and b are then not
// set.
bool VRMLFileWriter::SampleFaceColour(TexturedFacePhoto& record, int average, double& r, double& g,
                                      double& b) {
    Photograph* photo = record.GetPhotograph();
    SurfaceElement* face = record.GetFace();
    if (!photo || !face) return false;
    double v[3][2];
    for (int i = 0; i < 3; ++i) {
        ObjectPoint* op = face->GetObjectPoint(i);
        MarkedPoint* mp = op ? op->GetMarkOn(photo) : nullptr;
        if (!mp) return false;
        v[i][0] = std::trunc(mp->Position().x().Value());
        v[i][1] = std::trunc(mp->Position().y().Value());
    }
    Image* image = photo->GetImage();
    if (!image || image->GetHandle() < 0) return false;
    int w = 0, h = 0;
    image->GetSize(w, h);
    const int eightBit = image->GetBitsPerPixel() == 8;
    // The triangle's bounding box, cut to the image: corners from -3 to 12 in an image 10 pixels
    // wide give columns 0 to 9. A triangle wholly outside leaves an empty range.
    const int x0 = std::max(0, static_cast<int>(std::min({v[0][0], v[1][0], v[2][0]})));
    const int x1 = std::min(w - 1, static_cast<int>(std::max({v[0][0], v[1][0], v[2][0]})));
    const int y0 = std::max(0, static_cast<int>(std::min({v[0][1], v[1][1], v[2][1]})));
    const int y1 = std::min(h - 1, static_cast<int>(std::max({v[0][1], v[1][1], v[2][1]})));
    if (x0 > x1 || y0 > y1) return false;

    if (!average) {
        if (!histogramCounts) {
            histogramCounts = std::make_unique<int[]>(kHistogramBins);
            histogramLightness = std::make_unique<float[]>(kHistogramBins);
        }
        // The arrays are reused from face to face, so the counts of the previous one must go.
        std::fill_n(histogramCounts.get(), kHistogramBins, 0);
        std::fill_n(histogramLightness.get(), kHistogramBins, 0.0f);
        histogramMax = 0;
        histogramPeak = 0;
    }
    std::vector<unsigned char> rows[3];
    for (auto& row : rows) row.resize(static_cast<std::size_t>(w));
    double sum[3] = {0.0, 0.0, 0.0};
    long count = 0;
    for (int y = y0; y <= y1; ++y) {
        // Channels 2, 1, 0 are red, green and blue.
        for (int c = 0; c < (eightBit ? 1 : 3); ++c)
            if (!image->GetRow(y, c, rows[c].data())) return false;
        for (int x = x0; x <= x1; ++x) {
            if (!InTriangle(x, y, v)) continue;
            const auto at = static_cast<std::size_t>(x);
            const double red = (eightBit ? rows[0][at] : rows[2][at]) / 256.0;
            const double green = rows[eightBit ? 0 : 1][at] / 256.0;
            const double blue = rows[0][at] / 256.0;
            ++count;
            if (average) {
                sum[0] += red;
                sum[1] += green;
                sum[2] += blue;
                continue;
            }
            double hue, lightness, saturation;
            RgbToHls(red, green, blue, hue, lightness, saturation);
            // Hue 0.5 and saturation 0.25 become steps 31 and 15, so bin 31 + 64 * 15 = 991.
            // Reading it back gives 991 % 64 = 31 and 991 / 64 = 15.
            const int bin = static_cast<int>(hue * 63) + 64 * static_cast<int>(saturation * 63);
            const int n = ++histogramCounts[bin];
            histogramLightness[bin] += static_cast<float>(lightness);
            // On a tie the bin that reached the count first stays the peak.
            if (n > histogramMax) {
                histogramMax = n;
                histogramPeak = bin;
            }
        }
    }
    if (count == 0) return false;
    if (average) {
        const auto n = static_cast<double>(count);
        r = sum[0] / n;
        g = sum[1] / n;
        b = sum[2] / n;
        return true;
    }
    const int peak = histogramPeak;
    const double lightness = histogramLightness[peak] / static_cast<double>(histogramCounts[peak]);
    // The bin's saturation is its whole number of 64-bin rows.
    const int saturationStep = peak / 64;
    HlsToRgb((peak % 64) / 63.0, lightness, saturationStep / 63.0, r, g, b);
    return true;
}

// Hue, lightness and saturation, each from 0 to 1 for inputs in that range. The hue is the place
// on a circle of six sectors, red, yellow, green, cyan, blue, magenta, found from the largest and
// smallest channel. (0.5, 0.25, 0) has lightness 0.25, saturation 1 and hue 0.5 / 6.
void VRMLFileWriter::RgbToHls(double r, double g, double b, double& h, double& l, double& s) {
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    l = (max + min) / 2.0;
    h = s = 0.0;
    // Black and greys have no hue; leaving here with hue and saturation 0 also avoids dividing by
    // a zero difference.
    if (!(l > 0.0) || max == min) return;
    const double d = max - min;
    s = l <= 0.5 ? d / (max + min) : d / (2.0 - max - min);
    if (r == max)
        h = g == min ? 5.0 + (max - b) / d : 1.0 - (max - g) / d;
    else if (g == max)
        h = b == min ? 1.0 + (max - r) / d : 3.0 - (max - b) / d;
    else
        h = r == min ? 3.0 + (max - g) / d : 5.0 - (max - r) / d;
    h /= 6.0;
}

// The inverse of RgbToHls(). m2 is the largest channel and m1 the smallest; the third moves
// between them with f. Lightness 0.25, saturation 1 and hue 0.5 / 6 give m2 = 0.5, m1 = 0 and f =
// 0.5 in sector 0, hence (0.5, 0.25, 0) again.
void VRMLFileWriter::HlsToRgb(double h, double l, double s, double& r, double& g, double& b) {
    const double m2 = l > 0.5 ? l + s - l * s : l * (1.0 + s);
    const double m1 = 2.0 * l - m2;
    r = g = b = 0.0;
    if (!(m2 > 0.0)) return;
    // Pure red comes out of RgbToHls() with hue 1, the same place on the circle as 0, so it is
    // wrapped to sector 0.
    const double h6 = h >= 1.0 ? 0.0 : 6.0 * h;
    const int sector = static_cast<int>(h6);
    const double f = h6 - sector, v = m2 - m1;
    switch (sector) {
        case 0:
            r = m2, g = m1 + v * f, b = m1;
            break;
        case 1:
            r = m2 - v * f, g = m2, b = m1;
            break;
        case 2:
            r = m1, g = m2, b = m1 + v * f;
            break;
        case 3:
            r = m1, g = m2 - v * f, b = m2;
            break;
        case 4:
            r = m1 + v * f, g = m1, b = m2;
            break;
        default:
            r = m2, g = m1, b = m2 - v * f;
            break;
    }
}

// Prints a pair of point numbers and -1 for each line, such as 5, 9, -1. Lines with fewer than two
// points, or with an end that has no record, are left out. The result is 0 when no line was
// written.
int VRMLFileWriter::WriteLines() {
    indent = 1;
    PrintLine("IndexedLineSet {");
    indent = 2;
    PrintLine("coordIndex [");
    indent = 3;
    int written = 0;
    FeatureCollection* features = project->GetFeatures();
    if (features) {
        Progress task(kFeaturesTask, 1, std::max(1, features->count()));
        int step = 0;
        for (VObject* f : *features) {
            if (f && f->isA(LineCls)) {
                auto* line = static_cast<Line*>(f);
                ObjectPoint* a = line->Count() >= 2 ? line->GetObjectPoint(0) : nullptr;
                ObjectPoint* b = line->Count() >= 2 ? line->GetObjectPoint(1) : nullptr;
                const PointRecord* ra = a ? RecordOf(a) : nullptr;
                const PointRecord* rb = b ? RecordOf(b) : nullptr;
                if (ra && rb) {
                    PrintLine("%ld, %ld, -1,", ra->index, rb->index);
                    ++written;
                }
            }
            task.Step(++step);
        }
    }
    indent = 2;
    PrintLine("] # end of coordIndex");
    indent = 1;
    PrintLine("} # end of IndexedLineSet");
    return written > 0;
}
