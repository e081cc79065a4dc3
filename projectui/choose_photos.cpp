/*
 * Lets the user move photographs between a folder strip and a project strip and applies the
 * outcome on OK. The dialog works on its own Photograph copies in projectPhotos and
 * directoryPhotos; the clicks move tiles and copies, and the project itself stays untouched until
 * ApplyChanges. Fill loads the project side first, because ListDirectory leaves out files that are
 * already there. ApplyChanges then compares projectPhotos with the project's collection, first
 * removing what is gone and then adding what is new.
 */
#include "projectui/choose_photos.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "features/feature.h"
#include "features/feature_collection.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/dependent_feature_finder.h"
#include "imaging/photo_cd_resolutions.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
#include "model/project.h"
#include "platform/mfc/c_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/views/v_path_string.h"
#include "platform/win32/current_directory.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/change_agent.h"
#include "services/messages.h"
#include "services/progress.h"
#include "services/user_terminated_exception.h"
#include "windows/dir_selector.h"
#include "windows/image_button.h"
#include "windows/short_path_string.h"
#include "windows/thumb_group.h"

VANTREL_DEFINE_CLASS(ChoosePhotos, OruDialog)
DependentFeatureFinder::~DependentFeatureFinder() = default;

namespace {
// The length passed to Shorten for the folder line and the two tile captions.
constexpr int kShortPath = 37;

// The image files the dialog lists, by extension (compared without regard
// to case, as the patterns match on the original platform).
constexpr const char* kPatterns[] = {"tga", "tif", "tiff", "gif", "pcx", "dcx", "wmf", "pct",
                                     "bmp", "jpg", "jpeg", "pcd", "psd", "dib", "iff"};

// Looks at the text after the last dot, so "scan.old.JPG" counts as jpg. A name without a dot, or
// ending in one, is no image.
bool isImageName(const std::string& name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    // The cast matters: tolower is undefined for negative values, which a plain char can give for
    // bytes above 127.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return std::any_of(std::begin(kPatterns), std::end(kPatterns),
                       [&](const char* p) { return ext == p; });
}

std::string shortened(const std::string& path) {
    VString out;
    ShortPathString(path.c_str()).Shorten(out, kShortPath);
    return out.str();
}

// The cast is unchecked, so the lists passed here may hold nothing but Photographs.
Photograph* photoAt(const VOrdCollect* list, int i) {
    return static_cast<Photograph*>(list->idAt(i));
}

// Tells whether removal would lose work and so has to be asked about. Fiducial marks count here
// too, although marksOf leaves them out.
bool hasMarks(Photograph* p) {
    return p->GetMarkedPoints()->count() + p->GetEpipolarMarks()->count() +
                   p->GetSurfaceMarks()->count() >
               0 ||
           p->FiducialMarkCount() > 0;
}

// The marks of the photograph in the order removal walks them.
std::vector<MarkedPoint*> marksOf(Photograph* p) {
    // The pointers go into a vector of their own, so callers can remove features while walking the
    // marks without disturbing the photograph's collections. The marks stay owned by the model.
    std::vector<MarkedPoint*> marks;
    for (ChangableCollection* c :
         {p->GetMarkedPoints(), p->GetEpipolarMarks(), p->GetSurfaceMarks()})
        for (VObject* o : *c)
            if (auto* m = dynamic_cast<MarkedPoint*>(o)) marks.push_back(m);
    return marks;
}
}  // namespace

ChoosePhotos::ChoosePhotos() = default;

// Builds the controls, fills both strips and runs the dialog to its end, so the caller gets back
// an object that is already finished and has to look at cancelled.
ChoosePhotos::ChoosePhotos(VWindow* parent, Project* p, DependentFeatureFinder* finder)
    : OruDialog("ChoosePhotos", parent), pointManager(finder), project(p) {
    // Set before anything can fail; only Ok clears it, so each other way out counts as a cancel.
    cancelled = 1;
    try {
        addButton = std::make_unique<VButton>(ids::kPhotoImportAdd, this);
        removeButton = std::make_unique<VButton>(ids::kPhotoImportRemove, this);
        directoryButton = std::make_unique<VButton>(ids::kPhotoImportChangeDirectory, this);
        okButton = std::make_unique<VButton>(ids::kPhotoImportOk, this);
        cancelButton = std::make_unique<VButton>(ids::kPhotoImportCancel, this);
        helpButton = std::make_unique<VButton>(105, this);
        directoryLabel = std::make_unique<VTextBox>(1, this);
        projectLabel = std::make_unique<VTextBox>(2, this);
        directoryTile = std::make_unique<VTextBox>(3, this);
        projectTile = std::make_unique<VTextBox>(4, this);
        directoryText = std::make_unique<VTextBox>(5, this);
        addButton->uponClick(this, &ChoosePhotos::AddSelected);
        removeButton->uponClick(this, &ChoosePhotos::RemoveSelected);
        directoryButton->uponClick(this, &ChoosePhotos::ChangeDirectory);
        okButton->uponClick(this, &ChoosePhotos::Ok);
        cancelButton->uponClick(this, &ChoosePhotos::Cancel);
        helpButton->uponClick(this, &ChoosePhotos::Help);
        setHelpContext(ids::kHelpPhotoImport);
        // Nothing is selected yet. The click handlers enable the buttons once a tile is.
        addButton->disable();
        removeButton->disable();
        ApplyBackground();
        Fill();
        runModal();
    } catch (const CException&) {
        // An exception during set-up or the modal run is not passed on; the constructor still
        // completes, and the caller sees a cancelled dialog.
        cancelled = 1;
    }
}

ChoosePhotos::~ChoosePhotos() {
    // The strips were created with this dialog as parent, so they are destroyed here, before the
    // other members and the base class go.
    projectStrip.reset();
    directoryStrip.reset();
}

// The paths of the tiles on the folder side, in strip order; empty while the strip does not exist.
std::vector<std::string> ChoosePhotos::DirectoryPaths() const {
    std::vector<std::string> out;
    if (directoryStrip && directoryStrip->GetThumbnails())
        for (VObject* o : *directoryStrip->GetThumbnails())
            out.push_back(static_cast<ImageButton*>(o)->GetImagePath()->str());
    return out;
}

// The same for the project side. It reflects tiles, so a project photograph whose file is missing
// does not appear, though projectPhotos still holds it.
std::vector<std::string> ChoosePhotos::ProjectPaths() const {
    std::vector<std::string> out;
    if (projectStrip && projectStrip->GetThumbnails())
        for (VObject* o : *projectStrip->GetThumbnails())
            out.push_back(static_cast<ImageButton*>(o)->GetImagePath()->str());
    return out;
}

void ChoosePhotos::Fill() {
    int x, y, w, h;
    // Items 10 and 11 of the dialog template serve as placeholders: their rectangles give the
    // places of the two strips.
    GetItemRect(10, x, y, w, h);
    directoryStrip = std::make_unique<ThumbGroup>(VFrame(x, y, w, h), this);
    GetItemRect(11, x, y, w, h);
    projectStrip = std::make_unique<ThumbGroup>(VFrame(x, y, w, h), this);
    directoryStrip->SetMultiSelect(1);
    projectStrip->SetMultiSelect(1);
    directoryStrip->SetClickCallback(this, &ChoosePhotos::DirectoryClick);
    projectStrip->SetClickCallback(this, &ChoosePhotos::ProjectClick);
    directoryStrip->show();
    projectStrip->show();

    if (!project || !project->GetPhotoCollection())
        AssertionFailure("project && project->GetPhotoCollection()", __FILE__, __LINE__);
    for (VObject* o : *project->GetPhotoCollection()->GetPhotographs()) {
        auto* photo = static_cast<Photograph*>(o);
        // A separate object with the same file and number, so that moving it about in the dialog
        // cannot change the project's photograph before OK.
        auto* own = new Photograph(photo->GetFileName().c_str());
        own->SetNumber(photo->GetNumber());
        projectPhotos.add(own);
    }
    FillStrip(&projectPhotos, projectStrip.get());
    // The listing starts in the process's current directory, and projectPhotos has to be complete
    // before ListDirectory compares against it.
    directory = win32::currentDirectory();
    ListDirectory();
    FillStrip(&directoryPhotos, directoryStrip.get());
}

// Replaces the tiles of a strip with one for each photograph that can be shown. The new tiles are
// gathered in a local list and reach the strip only when the loop is through.
void ChoosePhotos::FillStrip(VOrdCollect* photos, ThumbGroup* strip) {
    strip->DeleteAllThumbnails();
    VOrdCollect tiles;
    try {
        // The user's Quit while thumbnails load arrives from a step.
        Progress task(ids::kLoadingPhotosTask, 1, photos->count());
        for (int i = 0; i < photos->count(); ++i) {
            Photograph* photo = photoAt(photos, i);
            // A photograph without its file gets no tile but stays in its list, so ApplyChanges
            // does not take a project photograph for removed merely because its file is away.
            if (VPathString(photo->GetFileName().c_str()).exists()) {
                try {
                    tiles.add(new ImageButton(strip, &photo->GetFileName(), photo->GetNumber()));
                } catch (const UserTerminatedException&) {
                    // Caught ahead of the general handler, which would otherwise treat the user's
                    // Quit as one unreadable tile and go on loading.
                    throw;
                } catch (const CException&) {
                    // That tile is left out.
                }
            }
            task.Step(i + 1);
        }
    } catch (...) {
        // The strip has not received these tiles yet, so they are freed here before the exception
        // goes on.
        for (VObject* o : tiles) delete o;
        throw;
    }
    ImageButton::SortByNumber(tiles);
    strip->SetThumbnails(&tiles);
}

// Rebuilds directoryPhotos from the folder, leaving out files that projectPhotos already has. The
// strip is not touched; callers refresh it with FillStrip.
void ChoosePhotos::ListDirectory() {
    for (VObject* o : directoryPhotos) delete o;
    directoryPhotos.removeAll();
    std::vector<std::string> names;
    std::error_code ec;
    // With an error code a folder that cannot be opened gives an empty range and no exception, so
    // the list just ends up empty.
    for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
        std::error_code fileEc;
        if (!entry.is_regular_file(fileEc)) continue;
        std::string name = entry.path().filename().string();
        if (isImageName(name)) names.push_back(name);
    }
    // Byte order, and the names as the folder lists them: names that differ
    // only in case are different files here.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path = (std::filesystem::path(directory) / name).string();
        auto* photo = new Photograph(path.c_str());
        // The Photograph is made first because the comparison needs one; when the project side has
        // its equal, it is deleted again.
        if (FindEqual(&projectPhotos, photo))
            delete photo;
        else
            directoryPhotos.add(photo);
    }
    directoryText->setText(shortened(directory));
}

// Compares by isEqual and not by address, and returns the list's own object or null. Callers rely
// on that when they pass the result to removeSame and delete it.
Photograph* ChoosePhotos::FindEqual(VOrdCollect* photos, const Photograph* photo) {
    for (int i = 0; i < photos->count(); ++i)
        if (photoAt(photos, i) && photoAt(photos, i)->isEqual(photo)) return photoAt(photos, i);
    return nullptr;
}

// Called by the strip for clicks, and with null by AddSelected and ChangeDirectory to reset the
// caption and the Add button after tiles have moved.
void ChoosePhotos::DirectoryClick(HighlightButton* tile) {
    if (!tile) {
        directoryTile->setText("");
        addButton->disable();
        return;
    }
    addButton->enable();
    std::unique_ptr<VOrdCollect> selected(directoryStrip->GetSelected());
    auto* image = dynamic_cast<ImageButton*>(tile);
    // One path is shown only while exactly one tile is selected; with two or more the caption is
    // blank.
    directoryTile->setText(selected->count() == 1 && image && image->GetImagePath()
                               ? shortened(image->GetImagePath()->str())
                               : std::string());
}

// The counterpart for the project side, with the Remove button; RemoveSelected calls it with null
// after each move.
void ChoosePhotos::ProjectClick(HighlightButton* tile) {
    if (!tile) {
        projectTile->setText("");
        removeButton->disable();
        return;
    }
    removeButton->enable();
    std::unique_ptr<VOrdCollect> selected(projectStrip->GetSelected());
    auto* image = dynamic_cast<ImageButton*>(tile);
    projectTile->setText(selected->count() == 1 && image && image->GetImagePath()
                             ? shortened(image->GetImagePath()->str())
                             : std::string());
}

void ChoosePhotos::AddSelected() {
    // The selection is taken as a separate list, which the loop can walk while tiles leave the
    // strip.
    std::unique_ptr<VOrdCollect> selected(directoryStrip->GetSelected());
    for (VObject* o : *selected) {
        auto* tile = static_cast<ImageButton*>(o);
        if (!tile->GetImagePath()) continue;
        auto* photo = new Photograph(tile->GetImagePath()->c_str());
        // Asked before GetImage, so that a chosen size is set by the time the image is read. Tiles
        // moved in earlier rounds stay moved after a cancel.
        if (!AskResolution(photo)) {
            // Cancelled: this and the remaining tiles stay on the left.
            delete photo;
            return;
        }
        try {
            photo->GetImage();
        } catch (const CException&) {
            // The tile shows what could be read; the photograph still comes.
        }
        // The folder list's own copy gives way to the new object, which carries the chosen size; a
        // file must not be in both lists.
        if (Photograph* equal = FindEqual(&directoryPhotos, photo)) {
            directoryPhotos.removeSame(equal);
            delete equal;
        }
        projectPhotos.add(photo);
        tile->Deselect();
        // The same tile object changes strips, so nothing is loaded again. It is deselected first,
        // while it still belongs to the old strip.
        directoryStrip->RemoveThumbnail(tile);
        projectStrip->AddThumbnail(tile);
        directoryStrip->invalidate();
        projectStrip->invalidate();
        DirectoryClick(nullptr);
        // Treats the moved tile as clicked in its new strip, so the user can see it and move it
        // straight back.
        projectStrip->ThumbClicked(tile);
    }
}

// Returns false only when the user cancels the question. An ordinary image, or a PhotoCD without
// an installed source of resolutions, goes ahead with no size set.
bool ChoosePhotos::AskResolution(Photograph* photo) {
    bool photoCD = false;
    try {
        photoCD = photo->IsPhotoCD();
    } catch (const CException&) {
        // An unreadable file is no PhotoCD; the tile shows what could be read.
    }
    if (!photoCD) return true;
    // The question object is made for the first PhotoCD and kept, so later ones in this dialog use
    // the same one.
    if (!resolution) {
        PhotoCDResolutions* source = PhotoCDResolutions::Installed();
        if (!source) return true;
        resolution = source->NewQuestion(this);
    }
    int width = 0, height = 0;
    if (!resolution->Ask(width, height)) return false;
    photo->SetImageSize(width, height);
    return true;
}

void ChoosePhotos::RemoveSelected() {
    std::unique_ptr<VOrdCollect> selected(projectStrip->GetSelected());
    for (VObject* o : *selected) {
        auto* tile = static_cast<ImageButton*>(o);
        if (!tile->GetImagePath()) continue;
        auto* photo = new Photograph(tile->GetImagePath()->c_str());
        if (Photograph* equal = FindEqual(&projectPhotos, photo)) {
            // The number is copied before the object that holds it is deleted.
            photo->SetNumber(equal->GetNumber());
            projectPhotos.removeSame(equal);
            delete equal;
        }
        // The photograph joins the left side whatever folder its file is in. The next
        // ListDirectory rebuilds that side from the shown folder, so a file from elsewhere then
        // disappears from it.
        directoryPhotos.add(photo);
        tile->Deselect();
        projectStrip->RemoveThumbnail(tile);
        directoryStrip->AddThumbnail(tile);
        directoryStrip->invalidate();
        projectStrip->invalidate();
        ProjectClick(nullptr);
        directoryStrip->ThumbClicked(tile);
    }
}

// Lets the user pick another folder and lists it. A cancelled chooser returns before anything has
// changed.
void ChoosePhotos::ChangeDirectory() {
    const std::string remembered = directory;
    try {
        VString path;
        if (!ChooseImageFile(path, win32::loadString(ids::kFindPhotoDirectory).c_str(), this, 1))
            return;
        // The new folder is read from the process's current directory and not from path, so this
        // depends on the chooser having changed it.
        directory = win32::currentDirectory();
        ListDirectory();
        FillStrip(&directoryPhotos, directoryStrip.get());
        DirectoryClick(nullptr);
    } catch (const CMemoryException&) {
        ShowLowMemory();
    } catch (const CException&) {
        // Goes back to the folder shown before, both in the dialog and in the process, and lists
        // it again. A Quit while the new tiles load can also end here.
        directory = remembered;
        win32::setCurrentDirectory(remembered);
        ListDirectory();
        FillStrip(&directoryPhotos, directoryStrip.get());
    }
}

void ChoosePhotos::Ok() {
    // A question answered with Cancel returns 0; the dialog then stays open with the user's
    // choices in place.
    if (!ApplyChanges()) return;
    // Committed before the dialog stops, so the project is up to date when the constructor returns
    // to the caller.
    if (ChangeAgent* agent = project->GetChangeAgent()) agent->Commit();
    cancelled = 0;
    stop();
}

void ChoosePhotos::Cancel() {
    cancelled = 1;
    stop();
}

// Closing the window counts as Cancel.
int ChoosePhotos::close() {
    Cancel();
    return 1;
}

void ChoosePhotos::Help() {
    ShowHelpKey(ids::kHelpPhotoImport);
}

// Answers 0, after telling the user, when the photograph is the only one that shows a point used
// by the coordinate transform. If that point is on two photographs, one of them may go, but then
// the other is held back.
int ChoosePhotos::CanRemove(Photograph* photo) {
    for (MarkedPoint* mark : marksOf(photo)) {
        ObjectPoint* point = mark->GetObjectPoint();
        if (point && point->IsUsedByTransform() && point->NumPhotographs(0) == 1) {
            ShowStringMessage(ids::kPointDefinesTransform);
            return 0;
        }
    }
    return 1;
}

// Removes the features that depend on the photograph's marks and then the photograph itself. The
// order matters, because the search for dependent features starts from those marks.
void ChoosePhotos::RemovePhotograph(Photograph* photo) {
    VANTREL_ASSERT(photo && project);
    if (pointManager)
        if (FeatureCollection* features = project->GetFeatures())
            for (MarkedPoint* mark : marksOf(photo))
                while (Feature* f = pointManager->FindDependentFeature(mark, photo)) {
                    // If the feature could not be removed, the finder would return it again
                    // without end, so the loop leaves this mark.
                    if (!features->removeSame(f)) break;
                }
    project->GetPhotoCollection()->RemovePhotograph(photo);
}

// Brings the project in line with projectPhotos. Returns 0 only when the user cancels a question,
// and 1 otherwise, even when nothing had to change.
int ChoosePhotos::ApplyChanges() {
    if (!project || !project->GetPhotoCollection())
        AssertionFailure("project && project->GetPhotoCollection()", __FILE__, __LINE__);
    PhotoCollection* collection = project->GetPhotoCollection();

    // Every answer first: a Cancel among the questions leaves the project
    // exactly as it was.
    std::vector<Photograph*> removals;
    for (VObject* o : *collection->GetPhotographs()) {
        auto* photo = static_cast<Photograph*>(o);
        // Compared by value, since the dialog holds copies. Photographs without marks go on the
        // list below without a question.
        if (FindEqual(&projectPhotos, photo)) continue;
        if (hasMarks(photo)) {
            // A numbered message: captioned with the main window's title.
            const int answer = AskStringMessage(
                win32::MB_YESNOCANCEL | win32::MB_ICONQUESTION | win32::MB_DEFBUTTON2,
                ids::kRemoveMarkedPhoto, photo->GetNumber());
            // No keeps this one photograph and goes on with the next; an answer other than Yes or
            // No gives up the whole step. MB_DEFBUTTON2 makes No the default button.
            if (answer == win32::IDNO) continue;
            if (answer != win32::IDYES) return 0;
        }
        // Collected first and removed later, so the collection is not changed while this loop
        // walks it.
        removals.push_back(photo);
    }

    int changed = 0;
    for (Photograph* photo : removals) {
        // A photograph kept because a point of it defines the coordinate
        // system loses nothing and is no change.
        if (!CanRemove(photo)) continue;
        RemovePhotograph(photo);
        changed = 1;
    }

    // Runs from the end because added photographs leave the list on the way: taking out entry 2
    // does not shift entries 1 and 0, which are still to come.
    for (int i = projectPhotos.count() - 1; i >= 0; --i) {
        Photograph* photo = photoAt(&projectPhotos, i);
        // Photographs the project already has are passed over, so the project's own object with
        // its marks stays in use.
        if (!photo || collection->FindByImageFile(photo->GetFileName().c_str())) continue;
        Camera* copy = nullptr;
        if (!photo->GetCamera()) {
            Camera* camera = project->GetDefaultCamera();
            // A film camera without fiducials that already has a photograph is not shared: the new
            // photograph gets a copy, which joins the project as a camera of its own. Other
            // default cameras, and such a film camera while still unused, are assigned directly.
            if (camera && camera->IsFilmWithoutFiducials() && camera->GetPhotographs() &&
                camera->GetPhotographs()->count()) {
                copy = new Camera();
                copy->CopyFrom(*camera);
                photo->SetCamera(copy, 0);
                project->AddProjectCamera(copy);
                ShowStringMessage(ids::kFilmCameraCopied, copy->GetName().c_str());
            } else if (camera) {
                photo->SetCamera(camera, 0);
            }
        }
        // A station needs both a camera and a layout; without either the photograph is added with
        // no station. The two are linked in both directions, here and in SetPhotograph below.
        if (!photo->GetCameraStation() && photo->GetCamera() && project->GetCameraLayout()) {
            CameraStation* station = project->GetCameraLayout()->NewStation(photo->GetCamera());
            station->SetCamera(photo->GetCamera());
            photo->SetCameraStation(station, 1);
            station->SetPhotograph(photo);
        }
        // Leaves the dialog's list before it enters the project, so the object is not held on both
        // sides.
        projectPhotos.removeSame(photo);
        collection->AddPhotograph(photo);
        // Done after AddPhotograph, so the prefix uses the number the photograph has once it is in
        // the collection.
        if (copy) copy->PrefixName(photo->GetNumber());
        changed = 1;
    }
    // The project is marked as modified only for a real removal or addition; pressing OK without
    // changes leaves that state alone.
    if (changed) {
        ChangeAgent* agent = project->GetChangeAgent();
        VANTREL_ASSERT(agent);
        agent->SetModified();
    }
    return 1;
}
