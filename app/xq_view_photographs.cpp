// The main view's photographs: Photograph Import, Open Photographs, Open All
// Photos, the photograph windows it opens and the image files that moved.

#include "app/xq_view.h"

#include "app/main_frame.h"
#include "app/ui_manager.h"
#include "app/vantl_ui.h"
#include "marking/mdi_photo_view.h"
#include "marking/photo_view.h"
#include "marking/photo_view_manager.h"
#include "marking/point_manager.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/win32/current_directory.h"
#include "projectui/choose_photos.h"
#include "projectui/photo_control.h"
#include "resources/resource_ids.h"
#include "services/change_agent.h"
#include "services/messages.h"
#include "services/user_terminated_exception.h"
#include "windows/dir_selector.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <span>

namespace fs = std::filesystem;

namespace {

// Works byte by byte. The lambda takes an unsigned char because std::tolower is undefined for
// negative values, which a plain char above 127 can have.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

std::span<const XqView::CommandHandler> XqView::PhotographCommands() {
    static const CommandHandler commands[] = {
        {ids::kCmdPhotographImport, &XqView::ImportPhotographs},
        {ids::kCmdOpenPhotographs, &XqView::OpenPhotographs},
        {ids::kCmdOpenAllPhotos, &XqView::OpenAllPhotos},
    };
    return commands;
}

// Needs an open project, unlike OpenPhotographs, which just returns without one. Missing files are
// dealt with before the dialog is built. An exception from the dialog ends the import, with a
// message only for low memory.
int XqView::ImportPhotographs() {
    VANTREL_ASSERT(openProject);
    LocateMissingPhotos(1);
    int cancelled = 1;
    try {
        ChoosePhotos dialog(frame.get(), openProject, pointManager.get());
        cancelled = dialog.WasCancelled();
    } catch (const CMemoryException&) {
        ShowLowMemory();
        return 1;
    } catch (const CException&) {
        return 1;
    }
    if (cancelled) return 1;
    // An import that was not cancelled can still leave the project without photographs; the
    // photographs dialog is then hidden instead of opened.
    if (openProject->GetPhotoCollection()->GetPhotographs()->count() > 0)
        RunCommand(ids::kCmdOpenPhotographs);
    else
        HidePhotographsDialog();
    return 1;
}

void XqView::HidePhotographsDialog() {
    if (photographsDialog) photographsDialog->hide();
}

// A dialog that exists is only shown again; the search for missing files runs just before a new
// one is built. The pointer can be null again after RebindToolDialogs has dropped the dialog, and
// the next call then makes another.
int XqView::OpenPhotographs() {
    if (!openProject) return 1;
    try {
        if (photographsDialog) {
            photographsDialog->Show();
            return 1;
        }
        LocateMissingPhotos(1);
        photographsDialog = std::make_unique<PhotoControl>(openProject, frame.get(), this);
    } catch (const CMemoryException&) {
        ShowLowMemory();
    } catch (const CException&) {
    }
    return 1;
}

// Looks in the directory for a file with the photograph's name, first as spelled and then without
// regard to case, and points the photograph at it. It returns 1 when a file was found, even if the
// path stays the same, and 0 for a null photograph, an empty directory or no match. Subdirectories
// are not searched.
int XqView::FindPhotoInDirectory(Photograph* photo, const std::string& directory) {
    if (!photo || directory.empty()) return 0;
    std::string name = fs::path(photo->GetFileName().str()).filename().string();
    if (name.empty()) return 0;
    std::string found;
    fs::path exact = fs::path(directory) / name;
    if (IsRegularFile(exact.string())) {
        found = exact.string();
    } else {
        // Names that differ only in case, as copies from other systems have.
        std::error_code ec;
        const std::string wanted = Lower(name);
        // With ec, a directory that cannot be opened gives an empty loop instead of an exception.
        // For a wanted IMG_1.JPG, an entry img_1.jpg matches, as both lower to img_1.jpg, and the
        // path found keeps the spelling on disk. The order of entries is unspecified, so of two
        // such names the first one met wins.
        for (const auto& entry : fs::directory_iterator(directory, ec)) {
            if (Lower(entry.path().filename().string()) == wanted &&
                IsRegularFile(entry.path().string())) {
                found = entry.path().string();
                break;
            }
        }
    }
    if (found.empty()) return 0;
    // The project counts as modified only when the stored path really changes.
    if (found != photo->GetFileName().str()) {
        photo->SetFileName(found.c_str());
        changeAgent->SetModified();
    }
    return 1;
}

// Tries three places for each missing file: the base folder, the folder picked last, and then a
// question to the user. If A, B and C are missing from the base folder and the user picks A in
// folder X, B is taken from X without a question; if C is not there, the user is asked again and
// that folder replaces X.
int XqView::LocateMissingPhotos(int /*flag*/) {
    VANTREL_ASSERT(openProject);
    std::string remembered;
    std::string base =
        !projectPath.str().empty() ? projectPath.directory().str() : workingPath.directory().str();
    // Done before the loop, because relative file names are resolved against the current
    // directory.
    if (!projectPath.str().empty()) win32::setCurrentDirectoryOf(projectPath.str());
    ChangableCollection* photos = openProject->GetPhotoCollection()->GetPhotographs();
    for (int i = 0; i < photos->count(); ++i) {
        auto* photo = static_cast<Photograph*>(photos->idAt(i));
        if (!photo || IsRegularFile(photo->GetFileName().str())) continue;
        if (!base.empty() && FindPhotoInDirectory(photo, base)) continue;
        if (!remembered.empty() && FindPhotoInDirectory(photo, remembered)) continue;
        std::string name = fs::path(photo->GetFileName().str()).filename().string();
        VString picked("*.*");
        // A cancelled choice leaves this photograph missing and the loop goes on with the next
        // one. After a choice only the folder of the picked file is used: the photograph's own
        // file name is looked up there.
        if (ChooseImageFile(picked, Format(616, name).c_str(), frame.get(), 1)) {
            remembered = fs::path(picked.str()).parent_path().string();
            FindPhotoInDirectory(photo, remembered);
        }
    }
    return 1;
}

void XqView::OpenPhotoWindow(Photograph* photo) {
    if (!photo || !IsRegularFile(photo->GetFileName().str())) return;
    try {
        if (uiMode == UiMode::Reference) SelectItemsMode();
        int cx = 0, cy = 0, w = 0, h = 0;
        frame->getMdiClientRect(cx, cy, w, h);
        const int caption = frame->childCaptionHeight();
        const int height = static_cast<int>(h * 0.8);
        // Windows step down and right by one caption height and start over when the next would
        // pass the bottom. With h = 1000 and a caption of 25, height is 800: index 8 ends at 200 +
        // 800 = 1000 and fits, index 9 would end at 1025 and goes back to 0. The width comes from
        // h as well, here 1070.
        if (cascadeIndex * caption + height > h) cascadeIndex = 0;
        const int at = cascadeIndex * caption;
        const VRect place(at, at, at + static_cast<int>(h * 1.07), at + height);
        ++cascadeIndex;
        CreatePhotoWindow(photo, place);
    } catch (const CMemoryException&) {
        // Dropped: the window is not opened.
    }
}

// The photographs dialog is disabled while the window opens and enabled again after success or a
// caught CException. A failure first runs recover, so that windows left half open are wired or
// removed before a message appears. The user's own stop and a file exception with the cause
// invalidFile bring no message here.
MdiPhotoView* XqView::CreatePhotoWindow(Photograph* photo, const VRect& place) {
    if (!photo || !openProject) return nullptr;
    photo->SetMarkingPrecision(pw);
    if (photographsDialog) photographsDialog->disable();
    MdiPhotoView* window = nullptr;
    auto recover = [this] {
        RecoverPhotoWindows();
        UpdateUI();
    };
    try {
        window = photoManager->OpenOrRaise(&place, photo, frame.get(), openProject, 0, 1);
        if (window) {
            window->show();
            WirePhotoWindow(window);
            frame->activate(window);
        }
    } catch (const CFileException& e) {
        recover();
        if (e.cause() != CFileException::invalidFile) ShowStringMessage(530);
    } catch (const UserTerminatedException&) {
        recover();
    } catch (const CException&) {
        recover();
        ShowStringMessage(530);
    }
    if (photographsDialog) photographsDialog->enable();
    UpdateUI();
    return window;
}

// Connects a window to this view and its managers. It runs for a new window and again for each
// ready one in RecoverPhotoWindows, so every step added here must bear being repeated on the same
// window. A window without a view is left unconnected.
void XqView::WirePhotoWindow(MdiPhotoView* window) {
    PhotoView* view = window->GetPhotoView();
    if (!view) return;
    if (view->GetPhotograph()) view->GetPhotograph()->SetMarkingPrecision(pw);
    view->SetSelectionListener(
        [this](int keepSelection, int measured) { OnPhotoViewChange(keepSelection, measured); });
    // uiManager is tested when the status arrives, not when the listener is set, so the listener
    // does nothing while there is no UI manager.
    view->SetStatusListener([this](void* contents, int show) {
        if (uiManager)
            uiManager->GetUIManager()->SetChildStatusContents(
                static_cast<StatusContents*>(contents), show);
    });
    window->SetCloseCallback(this, &XqView::OnChildClosed);
    photoManager->AddWindow(window);
    window->SetActivationCallbacks(this, &XqView::OnChildActivated, &XqView::OnActivateRequest);
    window->SetPointManager(pointManager.get());
    if (uiManager) uiManager->AddPhotoWindow(window);
    ApplyPhotoViewMode(uiMode, view);
    window->SetSuspendCallbacks(this, &XqView::SuspendChildUpdates, &XqView::ResumeChildUpdates);
}

// Runs after failures, and after OpenSeveral in any case, since that is where its windows get
// wired. Ready windows are connected and activated; the others are taken out of the photo-view
// manager before they are deleted, so that it keeps no pointer to them.
void XqView::RecoverPhotoWindows() {
    for (VMdiView* child : frame->mdiChildren()) {
        auto* window = dynamic_cast<MdiPhotoView*>(child);
        if (!window) continue;
        if (window->IsReady()) {
            WirePhotoWindow(window);
            frame->activate(window);
        } else {
            photoManager->RemoveWindow(window);
            delete window;
        }
    }
}

// Clears the space first: children that are not photograph windows are minimized, and a maximized
// active one is restored. Reference mode is left before any window opens, as in OpenPhotoWindow.
void XqView::OpenPhotoWindows(VOrdCollect* photos) {
    if (!photos) return;
    for (VMdiView* child : frame->mdiChildren())
        if (!dynamic_cast<MdiPhotoView*>(child)) child->minimize();
    if (XqMdiView* active = ActiveMdiChild())
        if (active->isMaximized()) active->restore();
    if (uiMode == UiMode::Reference) SelectItemsMode();
    VANTREL_ASSERT(openProject);
    auto activateActive = [this] {
        if (XqMdiView* active = ActiveMdiChild()) frame->activate(active);
    };
    try {
        photoManager->OpenSeveral(photos, frame.get(), openProject, 1, 1);
        RecoverPhotoWindows();
        activateActive();
    } catch (const CException& e) {
        RecoverPhotoWindows();
        activateActive();
        UpdateUI();
        // Each failure needs the same recovery, so one handler does that first and only then picks
        // the message by the exception's type.
        auto* file = dynamic_cast<const CFileException*>(&e);
        if (dynamic_cast<const CMemoryException*>(&e))
            ShowLowMemory();
        else if (dynamic_cast<const UserTerminatedException*>(&e))
            ;  // the user's Quit: the windows opened so far stay
        else if (!file || file->cause() != CFileException::invalidFile)
            ShowStringMessage(530);
    }
    UpdateUI();
}

int XqView::OpenAllPhotos() {
    if (!openProject) return 1;
    try {
        LocateMissingPhotos(0);
        VOrdCollect photos;
        for (VObject* member : *openProject->GetPhotoCollection()->GetPhotographs()) {
            auto* photo = static_cast<Photograph*>(member);
            // Photographs without a camera, and those whose file is still missing after the
            // search, are left out. The local collection only lists photographs that belong to the
            // project.
            if (photo->GetCamera() && IsRegularFile(photo->GetFileName().str())) photos.add(photo);
        }
        OpenPhotoWindows(&photos);
    } catch (const CException&) {
    }
    return 1;
}
