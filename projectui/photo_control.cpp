/*
 * Runs a modeless dialog in which the tiles picked in a thumbnail strip decide which photographs
 * can be opened and whose figures are shown. A click, a change of project or the removal of a
 * photograph ends in ThumbnailClick, which reads the selection, sets the buttons, and makes
 * currentPhoto the photograph of a lone selected tile or null. ShowDetails and the two property
 * dialogs then work from currentPhoto. Watch and Notice keep the marked points of the collection's
 * photographs registered, so that a change in them refreshes the shown counts.
 */
#include "projectui/photo_control.h"

#include <cstdio>
#include <string>

#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "projectui/camera_station_info.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
#include "projectui/photo_prop_dlg.h"
#include "projectui/photo_windows_owner.h"
#include "model/project.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_check_box.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/collection_reg_chng.h"
#include "services/messages.h"
#include "services/registered_object.h"
#include "windows/image_button.h"
#include "windows/thumb_group.h"

VANTREL_DEFINE_CLASS(PhotoControl, PhotoSelector)

namespace {
// Dialog items in the order of the enum below: kNumber is entry 0 and goes to item 2, kCamera is
// entry 7 and goes to item 20. A new value needs an entry in both lists and a larger values array.
constexpr int kValueItems[9] = {2, 4, 6, 8, 10, 12, 16, 20, 22};
enum { kNumber, kReferenced, kControl, kFiducial, kProcessable, kUse, kQuality, kCamera, kInverse };

// The longest 32-bit number, -2147483648, takes 11 characters and a terminator, so it fits.
std::string number(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    return text;
}
}  // namespace

PhotoControl::PhotoControl() = default;

PhotoControl::PhotoControl(Project* p, VWindow* parent, PhotoWindowsOwner* ownerView)
    : PhotoSelector("ProjectPhotosNew", parent, 1), owner(ownerView) {
    for (int i = 0; i < 9; ++i) values[i] = std::make_unique<VTextBox>(kValueItems[i], this);
    openButton = std::make_unique<VButton>(101, this);
    propertiesButton = std::make_unique<VButton>(102, this);
    detailsButton = std::make_unique<VButton>(103, this);
    closeButton = std::make_unique<VButton>(105, this);
    helpButton = std::make_unique<VButton>(106, this);
    stationButton = std::make_unique<VButton>(107, this);
    autoClose = std::make_unique<VCheckBox>(40, this);
    autoClose->check(true);
    openButton->uponClick([this] { OpenSelected(); });
    propertiesButton->uponClick(this, &PhotoControl::PhotoProperties);
    detailsButton->uponClick(this, &PhotoControl::ToggleDetails);
    closeButton->uponClick(this, &PhotoControl::CloseButton);
    helpButton->uponClick(this, &PhotoControl::Help);
    setHelpContext(ids::kHelpProjectPhotographs);
    stationButton->uponClick(this, &PhotoControl::StationProperties);
    ApplyBackground();
    SetShades(201, 3);
    SetOnlyWithStations(0);
    // Ends in ThumbnailClick, which uses the buttons and the value boxes, so these must have been
    // created by now.
    SetProject(p);
    currentPhoto = nullptr;
    ShowDetails();
    stationButton->disable();
    // Marked as expanded while the window still has its full size: getRel records that size and
    // ToggleDetails then flips to the collapsed state. With ToggleDetails before getRel, the
    // window would be resized to 0 by 0.
    expanded = 1;
    int x, y;
    getRel(x, y, fullWidth, fullHeight);
    ToggleDetails();
    Show();
}

// Defined here because the header only declares the control classes, and unique_ptr needs the
// complete types to delete them.
PhotoControl::~PhotoControl() = default;

// Notice skips the details while the dialog is hidden, so they are brought up to date before it
// appears.
void PhotoControl::Show() {
    ShowDetails();
    showModeless();
}

// Counts come from the marked points, which have a registration of their own, so each photograph's
// is added to what the base class watches. Photographs that join or leave later are handled in
// Notice.
void PhotoControl::Watch() {
    PhotoSelector::Watch();
    if (!photoCollection || !watcher) return;
    for (VObject* o : *photoCollection->GetPhotographs())
        watcher->AddRegistration(
            &static_cast<Photograph*>(o)->GetMarkedPoints()->GetRegistration());
}

// currentPhoto is dropped before the base class changes the project, so that it can't point into
// the old one. The click callback is set again afterwards on whatever strip the base class then
// has.
void PhotoControl::SetProject(Project* p) {
    currentPhoto = nullptr;
    PhotoSelector::SetProject(p);
    if (strip) strip->SetClickCallback(this, &PhotoControl::ThumbnailClick);
    ThumbnailClick(nullptr);
}

// The registrations and currentPhoto are put right before the base class handles the notice, so
// nothing it sets off finds a removed photograph as the current one. Changes of other kinds fall
// through to a plain refresh of the details.
void PhotoControl::Notice(VObject* sender, RegisteredChange* notice) {
    bool removed = false;
    if (auto* change = dynamic_cast<CollectionRegChng*>(notice))
        if (auto* photo = dynamic_cast<Photograph*>(change->GetObject())) {
            if (change->GetKind() == CollectionRegChng::kAdded && watcher)
                watcher->AddRegistration(&photo->GetMarkedPoints()->GetRegistration());
            if (change->GetKind() == CollectionRegChng::kRemoved) {
                if (watcher) watcher->Unregister(&photo->GetMarkedPoints()->GetRegistration());
                if (photo == currentPhoto) currentPhoto = nullptr;
                removed = true;
            }
        }
    PhotoSelector::Notice(sender, notice);
    if (strip) strip->SetClickCallback(this, &PhotoControl::ThumbnailClick);
    // A removed photograph's tile left the selection with it: the buttons
    // follow what is still selected.
    if (removed && strip)
        ThumbnailClick(nullptr);
    else if (!isHidden())
        ShowDetails();
}

// Takes the state from the strip's whole selection, not from the tile. A null tile therefore means
// "refresh only", as SetProject and Notice use it, and leaves out the double-click test. That test
// comes last, when the buttons and currentPhoto already fit the selection.
void PhotoControl::ThumbnailClick(HighlightButton* tile) {
    if (!strip) AssertionFailure("photographs", __FILE__, __LINE__);
    std::unique_ptr<VOrdCollect> selected(strip->GetSelected());
    if (selected->count() == 1) {
        Photograph* photo = PhotoOfTile(static_cast<HighlightButton*>(selected->idAt(0)));
        if (!photo) AssertionFailure("photo", __FILE__, __LINE__);
        const bool camera = photo->GetCamera() != nullptr;
        openButton->enable(camera && owner);
        stationButton->enable(camera);
        currentPhoto = photo;
    } else {
        stationButton->disable();
        currentPhoto = nullptr;
        bool any = false;
        // With several tiles, one photograph with a camera is enough to enable opening;
        // OpenSelected leaves out the others.
        for (VObject* o : *selected)
            if (Photograph* p = PhotoOfTile(static_cast<HighlightButton*>(o)); p && p->GetCamera())
                any = true;
        // Grey while there is no view to open photo windows in.
        openButton->enable(any && owner);
    }
    ShowDetails();
    if (tile) DoubleClickTest(tile);
}

// The opening flag turns away a second call that arrives while the first is still opening windows.
// Without an owner the method returns before hide(), so the dialog stays up.
void PhotoControl::OpenSelected() {
    if (opening || !strip || !owner) return;
    opening = 1;
    try {
        std::unique_ptr<VOrdCollect> selected(strip->GetSelected());
        if (selected->count() && autoClose->isChecked()) hide();
        VOrdCollect photos;
        for (VObject* o : *selected) {
            auto* image = dynamic_cast<ImageButton*>(o);
            if (!image || !image->GetImagePath()) continue;
            // A tile is traced back to its photograph by file name. The search stops at the first
            // match that has a camera, so a tile adds at most one photograph.
            for (VObject* p : *photoCollection->GetPhotographs()) {
                auto* photo = static_cast<Photograph*>(p);
                if (photo->GetCamera() && photo->GetFileName() == *image->GetImagePath()) {
                    photos.add(photo);
                    break;
                }
            }
        }
        // Photographs without a camera are never opened.
        if (owner && photos.count() > 1) owner->OpenPhotoWindows(&photos);
        // The count is taken after filtering: three selected tiles of which one has a camera open
        // a single window here.
        if (owner && photos.count() == 1)
            owner->OpenPhotoWindow(static_cast<Photograph*>(photos.idAt(0)));
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    opening = 0;
}

// Collapsing keeps the width and cuts the height to 53 percent, rounded down: a full height of 410
// gives 217. Both sizes are computed from the recorded full size, so repeated toggling doesn't
// drift.
void PhotoControl::ToggleDetails() {
    expanded = !expanded;
    int x, y, w, h;
    getRel(x, y, w, h);
    if (expanded) {
        detailsButton->setText("<<");
        resize(fullWidth, fullHeight);
    } else {
        detailsButton->setText(">>");
        resize(fullWidth, static_cast<int>(fullHeight * 0.53));
    }
}

// Reads everything afresh from the photograph and keeps no copy, so it can be called after any
// change. Without a current photograph the nine boxes are emptied.
void PhotoControl::ShowDetails() {
    if (!currentPhoto) {
        for (auto& v : values) v->setText("");
        return;
    }
    Photograph* p = currentPhoto;
    values[kNumber]->setText(number(p->GetNumber()));
    values[kCamera]->setText(p->GetCamera() ? p->GetCamera()->GetName().str()
                                            : win32::loadString(ids::kNoCameraName));
    values[kQuality]->setText(number(p->GetQuality()));
    int referenced = 0, control = 0, fiducial = 0, ready = 0;
    p->CountMarkedPoints(referenced, control, fiducial, ready);
    values[kReferenced]->setText(number(referenced));
    values[kControl]->setText(number(control));
    // A negative count stands for "not applicable", which is different from 0 fiducials marked.
    values[kFiducial]->setText(fiducial < 0 ? win32::loadString(ids::kNotApplicable)
                                            : number(fiducial));
    values[kProcessable]->setText(win32::loadString(ready ? ids::kYes : ids::kNo));
    values[kInverse]->setText(win32::loadString(p->GetInverseFlags() ? ids::kYes : ids::kNo));
    const int use = p->GetUse();
    values[kUse]->setText(use == 0   ? win32::loadString(ids::kDoNotUse)
                          : use == 1 ? win32::loadString(ids::kUseAdjust)
                          : use == 2 ? win32::loadString(ids::kUseNoAdjust)
                                     : std::string());
}

void PhotoControl::PhotoProperties() {
    { PhotoPropDlg dialog(owner, project, currentPhoto, this); }
    if (currentPhoto) ShowDetails();
}

// A photograph with a camera but no station gets one on first use. The station button is enabled
// only for a single photograph with a camera, which is what the assertion on GetCamera relies on.
void PhotoControl::StationProperties() {
    if (!currentPhoto) return;
    if (!currentPhoto->GetCameraStation()) {
        VANTREL_ASSERT(project);
        if (!currentPhoto->GetCamera())
            AssertionFailure("singleSelectedPhoto->GetCamera()", __FILE__, __LINE__);
        CameraStation* station = project->GetCameraLayout()->NewStation(currentPhoto->GetCamera());
        station->SetCamera(currentPhoto->GetCamera());
        // Photograph and station point at each other, so both links have to be set.
        currentPhoto->SetCameraStation(station, 1);
        station->SetPhotograph(currentPhoto);
    }
    if (!currentPhoto->GetCameraStation())
        AssertionFailure("singleSelectedPhoto->GetCameraStation()", __FILE__, __LINE__);
    CameraStationInfo dialog(this, currentPhoto->GetCameraStation(), project);
}

void PhotoControl::CloseButton() {
    hide();
}

void PhotoControl::Help() {
    ShowHelpKey(ids::kHelpProjectPhotographs);
}
