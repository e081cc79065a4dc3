/*
 * Manages the cameras of a project: loading and saving them as files, creating, changing and
 * removing them. The selected row of the list box is used as the index into projCameras, so both
 * must have the same order, and FillList has to run after a change to the project's cameras. New
 * and changed cameras are edited in CameraInfo, outside the project's list, and are then offered
 * to the project. A camera that does not end up there is freed here, as is one that has been
 * replaced or removed.
 */
#include "projectui/cameras.h"

#include <cstdio>
#include <string>

#include "model/camera.h"
#include "projectui/camera_info.h"
#include "model/camera_file.h"
#include "model/fiducial.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/mfc/c_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_list_box.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/views/v_path_string.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/change_agent.h"
#include "services/messages.h"
#include "services/version_exception.h"
#include "platform/win32/current_directory.h"
#include "windows/ext_file_selector.h"
#include "windows/file_select_desc.h"

VANTREL_DEFINE_CLASS(Cameras, OruDialog)

namespace {

constexpr const char* kDescriptionLabel = "Description:";

// Cuts after the last slash, backslash or colon, so "C:left.cam" gives "left.cam". A path without
// any of them is returned whole.
std::string fileNameOf(const std::string& path) {
    std::size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// "2,3,5,6": the numbers of the camera's photographs.
std::string photoNumbers(const Camera* camera) {
    std::string out;
    if (VOrdCollect* photos = camera->GetPhotographs())
        for (VObject* o : *photos) {
            if (!o) continue;
            char n[16];
            // The comma goes in front of each number but the first, which is why the test is on
            // out and not on the position in the list: a null entry at the start would otherwise
            // leave a leading comma. Sixteen bytes hold the comma, the longest int of 11
            // characters and the end mark.
            std::snprintf(n, sizeof n, out.empty() ? "%d" : ",%d",
                          static_cast<Photograph*>(o)->GetNumber());
            out += n;
        }
    return out;
}

void showVersion(const VersionException& e) {
    ShowStringMessage(ids::kVersionMismatch, static_cast<double>(e.GetFileVersion()),
                      e.GetClassName().c_str(), static_cast<double>(e.GetCurrentVersion()));
}
}  // namespace

Cameras::Cameras() = default;

Cameras::Cameras(VWindow* parent, Project* p) : OruDialog("Cameras", parent), project(p) {
    VANTREL_ASSERT(project);
    list = std::make_unique<VListBox>(20, this);
    usedBy = std::make_unique<VTextBox>(4, this);
    loadButton = std::make_unique<VButton>(101, this);
    saveButton = std::make_unique<VButton>(102, this);
    newButton = std::make_unique<VButton>(103, this);
    removeButton = std::make_unique<VButton>(104, this);
    modifyButton = std::make_unique<VButton>(105, this);
    closeButton = std::make_unique<VButton>(106, this);
    helpButton = std::make_unique<VButton>(107, this);
    loadButton->uponClick(this, &Cameras::Load);
    saveButton->uponClick(this, &Cameras::Save);
    newButton->uponClick(this, &Cameras::New);
    removeButton->uponClick(this, &Cameras::Remove);
    modifyButton->uponClick(this, &Cameras::Modify);
    closeButton->uponClick(this, &Cameras::Close);
    helpButton->uponClick(this, &Cameras::Help);
    setHelpContext(ids::kHelpProjectCameras);
    list->uponSelect(this, &Cameras::Selected);
    // The camera buttons start switched off, and Selected turns them on once a camera is found, so
    // they stay off for a project without cameras.
    SetButtons(0);
    usedBy->setText("");
    ApplyBackground();
    FillList();
    if (list->count() > 0) {
        list->select(0);
        Selected();
    }
    runModal();
}

Cameras::~Cameras() = default;

void Cameras::SetButtons(int enabled) {
    saveButton->enable(enabled != 0);
    removeButton->enable(enabled != 0);
    modifyButton->enable(enabled != 0);
}

void Cameras::FillList() {
    list->clear();
    // Fetched again on each fill, before the names, so that rows and collection show the same
    // state of the project. With no collection the list stays empty.
    projCameras = project->GetCameraList();
    if (!projCameras) return;
    list->setItems(project->CameraNames());
}

// The result may be null, when the project has no collection or there is no camera at the selected
// row; each caller tests for it.
Camera* Cameras::CurrentCamera() const {
    if (!projCameras) return nullptr;
    return static_cast<Camera*>(projCameras->idAt(list->selectedIndex()));
}

void Cameras::Selected() {
    usedBy->setText("");
    if (!projCameras) return;
    Camera* camera = CurrentCamera();
    lastSelected = camera;
    if (!camera) {
        SetButtons(0);
        return;
    }
    SetButtons(1);
    usedBy->setText(photoNumbers(camera));
}

// Finds the row by name, from the end backwards, so of two equal names the last row wins. A name
// that is not listed leaves the selection alone. The list must have been refilled before this is
// called for a new camera.
void Cameras::SelectCamera(Camera* camera) {
    if (!camera) return;
    for (int i = list->count() - 1; i >= 0; --i)
        if (camera->GetName() == list->textAt(i)) {
            list->select(i);
            Selected();
            return;
        }
}

// The handlers for low memory and version mismatch have to stay ahead of the one for CException,
// the MFC base class, which would otherwise take a CMemoryException too. Other exceptions of that
// class end the load without a message.
void Cameras::Load() {
    try {
        // The field under the files names the camera each file holds.
        auto describe = [](const std::string& file, const std::string&) {
            // What the field showed belonged to the file highlighted before.
            std::string text;
            PreviewCameraFile(file.c_str(), text);
            return text;
        };
        std::unique_ptr<VString> chosen(chooseFileNameWithDescription(
            describe, kDescriptionLabel, nullptr, win32::loadString(ids::kCameraFileFilter).c_str(),
            win32::loadString(ids::kChooseCameraTitle).c_str(), this));
        if (!chosen || chosen->str().empty()) return;
        const VString path = *chosen;
        // The next chooser starts where this file was found.
        win32::setCurrentDirectoryOf(path.str());
        CameraFile::Result result;
        Camera* camera = CameraFile::Load(path.c_str(), result);
        const std::string file = fileNameOf(path.str());
        // Each result but kOk returns from here, so the camera pointer is used below only after a
        // successful load.
        switch (result) {
            case CameraFile::kOk:
                break;
            case CameraFile::kCannotOpen:
                // Said plainly, so that a missing or unreadable file is not
                // taken for a load that did nothing.
                ShowStringMessage(ids::kCannotOpenCameraFile, file.c_str());
                return;
            case CameraFile::kHasPhotos:
                ShowStringMessage(ids::kCameraFileCarriesPhotos, file.c_str());
                return;
            default:
                ShowStringMessage(ids::kCannotOpen, file.c_str(), "CAM");
                return;
        }
        // On success the project keeps the camera. When it refuses, the camera still belongs to
        // this method, which frees it only after the message has used its name.
        if (project->AddProjectCamera(camera)) {
            FillList();
            SelectCamera(camera);
        } else {
            ShowStringMessage(ids::kCameraAlreadyStored, camera->GetName().c_str());
            camera->Free();
        }
    } catch (const CMemoryException&) {
        ShowLowMemoryCorruption();
    } catch (const VersionException& e) {
        showVersion(e);
    } catch (const CException&) {
    }
}

void Cameras::Save() {
    Camera* camera = CurrentCamera();
    if (!camera) return;
    // Goes into the chooser as the file pattern and is read afterwards as the chosen path.
    VString path(win32::loadString(ids::kCameraFilePattern).c_str());
    if (!chooseFileName(1, path, win32::loadString(ids::kSaveCameraTitle).c_str(), this,
                        win32::loadString(ids::kCameraExtension).c_str(), nullptr))
        return;
    win32::setCurrentDirectoryOf(path.str());
    switch (CameraFile::Save(camera, path.c_str())) {
        case CameraFile::kOk:
            break;
        case CameraFile::kWriteFailed:
            ShowStringMessage(ids::kNoSpace);
            break;
        default:
            ShowStringMessage(ids::kCameraFileNotSaved, fileNameOf(path.str()).c_str());
            break;
    }
}

// Repeats the dialog while the project refuses the camera. The first accepted OK creates the
// camera, and a later pass is given the same one, so the user can change what is wrong without
// typing everything again. If that later pass is cancelled, the refused camera is left over and is
// freed at the end.
void Cameras::New() {
    Camera* camera = nullptr;
    for (;;) {
        int cancelled = 1;
        CameraInfo info(this, &camera, 1, &cancelled);
        if (cancelled) break;
        if (camera && project->AddProjectCamera(camera)) {
            FillList();
            SelectCamera(camera);
            return;
        }
        if (!camera) break;
        ShowStringMessage(ids::kCameraAlreadyStored, camera->GetName().c_str());
    }
    // A camera made by an accepted dialog that the project refused.
    if (camera && (!projCameras || projCameras->indexOfSame(camera) < 0)) camera->Free();
}

// Works on a copy, so that a cancelled dialog leaves the project's camera as it was and only the
// copy has to be freed. After OK the project puts the copy in the place of the original, and only
// then may the original be freed.
void Cameras::Modify() {
    VANTREL_ASSERT(projCameras);
    Camera* camera = CurrentCamera();
    if (!camera) return;
    camera->NumberFiducials();
    Camera* copy = new Camera();
    copy->CopyFrom(*camera);
    CameraInfo::ShareFiducialMarks(*camera, *copy);
    // The type can change only while no photograph uses the camera; a missing list and an empty
    // one both count as unused.
    const int typeChange = camera->GetPhotographs() && camera->GetPhotographs()->count() ? 0 : 1;
    int cancelled = 1;
    { CameraInfo info(this, &copy, typeChange, &cancelled); }
    // The camera to select at the end. After an accepted change it has to be the copy, since the
    // original has been freed by then.
    Camera* keep = camera;
    if (cancelled) {
        copy->Free();
    } else {
        if (!project->ReplaceProjectCamera(camera, copy))
            AssertionFailure("project->ReplaceProjectCamera( unmodifiedCamera, modifiedCamera )",
                             __FILE__, __LINE__);
        // Asked of the copy and only after the swap, when it has taken the original's place. The
        // mark rays have to be invalidated because focal length, format or distortion may now
        // differ.
        if (VOrdCollect* photos = copy->GetPhotographs())
            for (VObject* o : *photos)
                if (o) static_cast<Photograph*>(o)->InvalidateMarkRays();
        camera->Free();
        keep = copy;
    }
    FillList();
    SelectCamera(keep);
}

// The three uses that forbid a removal are tested before the user is asked, so the question
// appears only when a yes can be carried out.
void Cameras::Remove() {
    VANTREL_ASSERT(projCameras);
    Camera* camera = CurrentCamera();
    if (!camera) return;
    if (camera->GetPhotographs() && camera->GetPhotographs()->count()) {
        ShowStringMessage(ids::kCameraUsedByPhotos, photoNumbers(camera).c_str());
        return;
    }
    // Null, not an empty collection, means that no station uses the camera. A collection that is
    // returned belongs to this method, hence the delete once its count has been shown.
    if (VOrdCollect* stations = project->StationsUsingCamera(camera)) {
        ShowStringMessage(ids::kCameraUsedByStations, stations->count());
        delete stations;
        return;
    }
    if (camera == project->GetDefaultCamera()) {
        ShowStringMessage(ids::kCameraIsProjectDefault);
        return;
    }
    std::string text = win32::loadString(ids::kRemoveCameraQuestion);
    std::size_t at = text.find("%s");
    // The name is put in by plain replacement of the two characters "%s", so a percent sign in a
    // camera name stays ordinary text.
    if (at != std::string::npos) text.replace(at, 2, list->textAt(list->selectedIndex()));
    win32::MessageBoxRequest box;
    box.owner = GetMessageOwner();
    box.caption = win32::loadString(ids::kRemoveCameraCaption);
    box.text = text;
    // MB_DEFBUTTON2 makes No the default button, so pressing Enter at once keeps the camera.
    box.flags =
        win32::MB_YESNO | win32::MB_ICONQUESTION | win32::MB_DEFBUTTON2 | win32::MB_SYSTEMMODAL;
    box.stringId = ids::kRemoveCameraQuestion;
    if (win32::showMessageBox(box) != win32::IDYES) return;
    if (!project->RemoveProjectCamera(camera))
        AssertionFailure("project->RemoveProjectCamera( camera )", __FILE__, __LINE__);
    // No photograph, station or default uses it, and the removal is not
    // undoable: once the pending records (which may name it) are committed,
    // nothing refers to it any more.
    if (ChangeAgent* agent = project->GetChangeAgent()) agent->Commit();
    camera->Free();
    FillList();
    list->select(0);
    // Also covers a list that has just become empty: with no current camera it clears the text of
    // photographs and switches the buttons off.
    Selected();
}

void Cameras::Close() {
    stop();
}

void Cameras::Help() {
    ShowHelpKey(ids::kHelpProjectCameras);
}

// Sets the description only when a name could be read and otherwise leaves it as the caller passed
// it, so the caller decides what a file without a readable name shows. The result is 1 in both
// cases.
int Cameras::PreviewCameraFile(const char* fileName, std::string& description) {
    try {
        std::string name;
        if (fileName && VPathString(fileName).exists() && CameraFile::ReadName(fileName, name))
            description = name;
    } catch (const CMemoryException&) {
        ShowLowMemory();
    } catch (const VersionException& e) {
        showVersion(e);
    } catch (const CException&) {
    }
    return 1;
}

int Cameras::PreviewCameraFile(const char* fileName, VDialog* fileDialog) {
    // A dialog without this item, or with one that is not a VControl, gives null here and is left
    // alone.
    auto* field = fileDialog
                      ? dynamic_cast<VControl*>(fileDialog->itemWindow(ids::kFileDescriptionItem))
                      : nullptr;
    if (!field) return 1;
    // Starting from the field's own text means that a file without a readable name leaves the
    // field unchanged. The chooser in Load starts from an empty text instead.
    std::string text = field->getText();
    PreviewCameraFile(fileName, text);
    field->setText(text);
    return 1;
}
