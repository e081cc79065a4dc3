/*
 * Runs a dialog that cuts a texture out of a photograph for the selected features, shows it and
 * writes it to an image file. The constructor does the whole job: it settles three plane points,
 * makes a first preview and only then enters the modal loop. Preview and extract share one path:
 * the point ids are read from their field into the point collection, the extraction runs, and the
 * dialog takes over and shows the image; extract then saves it. The width and height fields follow
 * each other through the stored aspect, height divided by width, with a flag that stops them from
 * answering each other's updates.
 */
#include "textures/export_texture.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "features/feature.h"
#include "features/object_point.h"
#include "imaging/image.h"
#include "marking/image_view.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/mfc/c_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_edit_line.h"
#include "platform/views/gui/v_frame.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/preferences.h"
#include "services/text_file_writer.h"
#include "services/work_reporter.h"
#include "textures/texture_extract.h"
#include "windows/ext_file_selector.h"

VANTREL_DEFINE_CLASS(ExportTexture, OruDialog)

namespace {

constexpr int kCannotWrite = 373;
constexpr int kExtractionFailed = 638;
constexpr const char* kFilter =
    "Tiff (.tif)|*.tif|Windows BMP (.bmp)|*.bmp|PCX (.pcx)|*.pcx|Targa (.tga)|*.tga|"
    "Gif (.gif)|*.gif|JPEG (.jpg)|*.jpg|Pict (.pct)|*.pct|Photoshop (.psd)|*.psd";
constexpr int kByExtension = -1;
constexpr int kSaveOption = 95;

// Without a slash the search returns npos, and adding 1 wraps it to 0, so the whole string is
// returned.
std::string NamePart(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

}  // namespace

ExportTexture::ExportTexture() = default;

// Returns after the dialog has closed, or at once when there are fewer than three plane points or
// the first preview fails. The point collection belongs to the caller and is refilled here, so the
// caller sees the points last read.
ExportTexture::ExportTexture(VWindow* parent, VOrdCollect* selected, VOrdCollect* planePoints,
                             Photograph* photo, Project* openProject)
    : OruDialog("EXPORTTEXTURE", parent),
      features(selected),
      points(planePoints),
      photograph(photo),
      project(openProject) {
    VANTREL_ASSERT(points && features && project && photograph);
    photoNumber = std::make_unique<VTextBox>(50, this);
    faceCount = std::make_unique<VTextBox>(51, this);
    sizeText = std::make_unique<VTextBox>(54, this);
    caption = std::make_unique<VTextBox>(14, this);
    pointIds = std::make_unique<VEditLine>(53, this);
    rotation = std::make_unique<VEditLine>(101, this);
    width = std::make_unique<VEditLine>(102, this);
    height = std::make_unique<VEditLine>(103, this);
    preview = std::make_unique<VButton>(120, this);
    extract = std::make_unique<VButton>(121, this);
    closeButton = std::make_unique<VButton>(122, this);
    help = std::make_unique<VButton>(123, this);
    // These texts are set before the change handlers are attached, so filling them in starts no
    // height calculation.
    rotation->setText("0.0");
    width->setText("100");
    height->setText("100");
    preview->uponClick(this, &ExportTexture::PreviewPressed);
    extract->uponClick(this, &ExportTexture::ExtractPressed);
    closeButton->uponClick(this, &ExportTexture::ClosePressed);
    help->uponClick(this, &ExportTexture::HelpPressed);
    setHelpContext(ids::kHelpTextureExtract);
    width->uponChange(this, &ExportTexture::WidthChanged);
    height->uponChange(this, &ExportTexture::HeightChanged);
    rotation->uponChange(this, &ExportTexture::ShowPlannedHeight);

    ApplyBackground();
    SetShades(201, 3);
    // The client size and the rectangle of item 300 are kept for ShowTexture, which centres the
    // picture in that area.
    getClientSize(dialogWidth, dialogHeight);
    GetItemRect(300, areaX, areaY, areaWidth, areaHeight);

    // With no points given, the first three of the first feature define the plane. Null points are
    // skipped, so fewer than three may still result.
    if (points->count() == 0 && features->count() > 0) {
        auto* first = static_cast<Feature*>(features->idAt(0));
        for (int i = 0; first && i < first->Count() && i < 3; ++i)
            if (ObjectPoint* p = first->GetObjectPoint(i)) points->add(p);
    }
    // The field becomes the source of the points: PreviewPressed empties the collection and
    // rebuilds it from this text, so points after the third are dropped.
    if (points->count() > 2 && points->idAt(0) && points->idAt(1) && points->idAt(2)) {
        pointIds->setText(TextFileWriter::Format(
            "%ld,%ld,%ld", static_cast<long>(static_cast<ObjectPoint*>(points->idAt(0))->GetId()),
            static_cast<long>(static_cast<ObjectPoint*>(points->idAt(1))->GetId()),
            static_cast<long>(static_cast<ObjectPoint*>(points->idAt(2))->GetId())));
    } else {
        ShowStringMessage(ids::kTextureNeedsPlane);
        return;
    }
    PreviewPressed();
    // Only ShowTexture sets the texture, so a null one means that the first preview failed, and
    // the dialog is not run.
    if (texture) runModal();
}

ExportTexture::~ExportTexture() {
    // The view was given a plain pointer to the texture, so it must go before the texture member
    // is destroyed.
    delete view;
    view = nullptr;
}

int ExportTexture::close() {
    stop();
    return 1;
}

void ExportTexture::ClosePressed() {
    stop();
}

void ExportTexture::HelpPressed() {
    ShowHelpKey(ids::kHelpTextureExtract);
}

// Rebuilds the collection from the first 99 characters of the field. Empty pieces, words and
// unknown ids are skipped: "12,,x,40" yields at most points 12 and 40, which is too few. On
// failure the collection keeps what was found, and PlannedHeight then returns 0.
bool ExportTexture::ReadMappingPoints() {
    points->removeAll();
    const std::string text = pointIds->getText().substr(0, 99);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const long id = std::strtol(text.substr(start, comma - start).c_str(), nullptr, 10);
        // The upper bound keeps the cast to int from changing the id.
        if (id > 0 && id <= 0x7fffffffL)
            if (ObjectPoint* p = project->FindObjectPoint(static_cast<int>(id))) points->add(p);
        start = comma + 1;
    }
    if (points->count() >= 3) return true;
    ShowStringMessage(ids::kTextureNeedsPlane);
    return false;
}

// Asks the extraction for its height without running it. It uses the points last read, not ids
// typed since, and returns 0 for a width below 1 or without three points.
int ExportTexture::PlannedHeight(int outWidth) {
    if (outWidth < 1 || points->count() < 3) return 0;
    const double degrees = std::strtod(rotation->getText().c_str(), nullptr);
    VOrdCollect faces;
    for (VObject* f : *features) faces.add(f);
    TextureExtract extraction(photograph, &faces, points, degrees, outWidth, 0, 0);
    return extraction.PlannedHeight();
}

void ExportTexture::ShowPlannedHeight() {
    const int outWidth = std::atoi(width->getText().c_str());
    // The size the extraction will have at this width and rotation; the
    // last extraction's aspect when the plane gives none.
    const int planned = PlannedHeight(outWidth);
    // A positive planned height implies a width of at least 1, so the division is sound. Width 100
    // with planned height 75 gives an aspect of 0.75.
    if (planned > 0) aspect = double(planned) / outWidth;
    // Setting the height text can call HeightChanged, which would write the width back while the
    // user is typing it.
    linking = 1;
    height->setText(std::to_string(planned > 0 ? planned : int(outWidth * aspect)));
    linking = 0;
}

// Returns an image that the caller must take over, as ShowTexture does, or null after a failed
// extraction has been reported.
Image* ExportTexture::Extract(int outWidth, int bilinear) {
    const double degrees = std::strtod(rotation->getText().c_str(), nullptr);
    // The extraction reduces its features to the usable faces: it gets a copy.
    VOrdCollect faces;
    for (VObject* f : *features) faces.add(f);
    TextureExtract extraction(photograph, &faces, points, degrees, outWidth, bilinear, 0);
    if (!extraction.Extract()) {
        ShowStringMessage(kExtractionFailed);
        return nullptr;
    }
    int w, h, used, surfaces, ids[3];
    extraction.GetInfo(w, h, used, surfaces, ids, nullptr);
    auto* result = static_cast<Image*>(extraction.GetResult());
    if (result && w > 0) {
        // A first value from the real image size; UpdateTexts then replaces it if a height can be
        // planned for the width field.
        aspect = double(h) / w;
        UpdateTexts(used, surfaces);
    }
    return result;
}

void ExportTexture::PreviewPressed() {
    if (!ReadMappingPoints()) return;
    // The preview has its own width from the preferences, 50 by default, and does without bilinear
    // sampling; the width field is not used.
    const int previewWidth = Preferences::Global().GetInt("TexturePreviewWidth", 50, "General");
    if (Image* result = Extract(previewWidth, 0)) ShowTexture(result, ids::kTexturePreviewCaption);
}

// The width is checked before a file is asked for, and the file is chosen before the extraction
// runs, so a refused width or an abandoned choice costs no work.
void ExportTexture::ExtractPressed() {
    if (!ReadMappingPoints()) return;
    const int outWidth = std::atoi(width->getText().c_str());
    if (outWidth <= 1) {
        ShowStringMessage(ids::kTextureSizeTooSmall);
        return;
    }
    VString* chosen = new VString("*.tif");
    const std::string title = win32::loadString(ids::kTextureChooseFile);
    ExtFileSelector selector(1, title.c_str(), &chosen, kFilter, this, "tif", GetMessageCaption());
    // The selector gets the address of the pointer and may change it, so ownership is taken only
    // afterwards, of whatever string it left. Null ends the command.
    std::unique_ptr<VString> owned(chosen);
    if (!owned) return;
    const std::string path = owned->str();
    Image* result = Extract(outWidth, 1);
    if (!result) return;
    // The dialog owns the image from here on, so a failed save still leaves the result on view.
    ShowTexture(result, ids::kTextureResultCaption);
    if (SaveImage(*texture, path)) ShowStringMessage(ids::kTextureWritten, path.c_str());
}

// Writes to a temporary file beside the target and renames it at the end, so an existing file
// stays untouched until the new one is complete. The same folder matters because rename cannot
// cross file systems. "out/wall.tif" is first written as "out/.wall.tif.XXXXXX.tif", the X's
// replaced by unique characters.
bool ExportTexture::SaveImage(Image& image, const std::string& path) {
    WorkReporter::Busy busy;
    // The temporary file keeps the extension, which names the format.
    const std::size_t slash = path.find_last_of('/');
    // A path without a slash uses the current folder. For "/wall.tif" the folder is empty, and the
    // slash added below makes it the root again.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = NamePart(path);
    const std::size_t dot = name.find_last_of('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    std::string temp = folder + "/." + name + ".XXXXXX" + extension;
    // The suffix length, 4 for ".tif", tells mkstemps where the six X's end. It fills them in
    // within the string and creates the file; the descriptor is closed because Save works by name.
    const int fd = ::mkstemps(temp.data(), static_cast<int>(extension.size()));
    if (fd < 0) {
        ShowStringMessage(kCannotWrite, name.c_str());
        return false;
    }
    ::close(fd);
    // Deletes the temporary file on every way out until its path is cleared. It must be built
    // after mkstemps, since it copies the final name.
    struct Remove {
        std::string path;
        ~Remove() {
            if (!path.empty()) std::remove(path.c_str());
        }
    } cleanup{temp};
    try {
        // Save takes its target from the image's own name, so the temporary name is lent to it.
        // The old name is put back before the result is tested, so a reported failure restores it
        // too.
        const VString previous = image.GetFileName();
        image.SetFileName(VString(temp));
        const int saved = image.Save(kByExtension, kSaveOption);
        image.SetFileName(previous);
        if (saved != 0) {
            ShowStringMessage(kCannotWrite, name.c_str());
            return false;
        }
    } catch (const CException&) {
        ShowStringMessage(kCannotWrite, name.c_str());
        return false;
    }
    struct stat st {};
    // An empty or vanished file counts as a full disk, even though Save reported success.
    if (::stat(temp.c_str(), &st) != 0 || st.st_size == 0) {
        ShowStringMessage(ids::kNoSpace);
        return false;
    }
    // A replaced file keeps its permissions.
    struct stat old {};
    // The mask keeps the permission bits and drops the file type that st_mode also holds. For a
    // new file the stat fails and nothing is changed.
    if (::stat(path.c_str(), &old) == 0) ::chmod(temp.c_str(), old.st_mode & 07777);
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        ShowStringMessage(kCannotWrite, name.c_str());
        return false;
    }
    // The temporary name is gone after the rename, so the guard has nothing left to remove.
    cleanup.path.clear();
    return true;
}

void ExportTexture::UpdateTexts(int facesUsed, int surfaceCount) {
    ShowPlannedHeight();
    photoNumber->setText(std::to_string(photograph->GetNumber()));
    faceCount->setText(TextFileWriter::Format("%d of %d", facesUsed, surfaceCount));
}

void ExportTexture::WidthChanged() {
    if (!linking) ShowPlannedHeight();
}

// At an aspect of 0.75 a height of 100 gives width 133, the fraction cut off. Without the flag,
// WidthChanged would recalculate the height and overwrite what is being typed. No aspect yet means
// no change.
void ExportTexture::HeightChanged() {
    if (linking || !(aspect > 0.0)) return;
    linking = 1;
    width->setText(std::to_string(int(std::atoi(height->getText().c_str()) / aspect)));
    linking = 0;
}

// Takes ownership of the image. The old view goes first because it still points at the texture
// that reset destroys.
void ExportTexture::ShowTexture(Image* shown, int captionId) {
    delete view;
    view = nullptr;
    texture.reset(shown);
    int w = 0, h = 0;
    texture->GetSize(w, h);
    sizeText->setText(TextFileWriter::Format("%dx%d", w, h));
    caption->setText(win32::loadString(captionId));
    // Fits the picture to the full width, then to the height if that is too tall. In an area of
    // 200 by 100, an aspect of 0.75 gives 200 by 150, so it becomes 133.3 by 100 and starts 33.3
    // from the left.
    double boxWidth = areaWidth, boxHeight = areaWidth * aspect;
    if (boxHeight > areaHeight) {
        boxHeight = areaHeight;
        boxWidth = areaHeight / aspect;
    }
    const double x = areaX + (areaWidth - boxWidth) / 2.0;
    const double y = areaY + (areaHeight - boxHeight) / 2.0;
    // A box under one pixel or an unknown dialog size gets no view, but the texture is kept and
    // can still be saved.
    if (dialogWidth <= 0 || dialogHeight <= 0 || boxWidth < 1 || boxHeight < 1) return;
    // Fractions of the dialog, so that the box follows a resized dialog.
    view = new ImageView(VFrame::proportional(x / dialogWidth, y / dialogHeight,
                                              boxWidth / dialogWidth, boxHeight / dialogHeight),
                         this, 0, texture.get());
    view->SetSourceRect(0, 0, w, h);
    view->show();
}
