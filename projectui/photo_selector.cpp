/*
 * Shows the photographs of a project as a strip of tiles and follows the collection through a
 * registered watcher. SetProject sets the collection, starts the watcher and calls BuildStrip,
 * which makes the tiles anew; later additions and removals arrive in Notice and go to
 * RefreshStrip, which reuses the tiles it has. Both leave out photographs without a station while
 * onlyWithStations is set. Tiles and photographs are matched by image path, in RefreshStrip as in
 * PhotoOfTile.
 */
#include "projectui/photo_selector.h"

#include "model/photograph.h"
#include "model/photo_collection.h"
#include "model/project.h"
#include "platform/mfc/c_exception.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/v_path_string.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/collection_reg_chng.h"
#include "services/messages.h"
#include "services/progress.h"
#include "services/registered_object.h"
#include "windows/image_button.h"
#include "windows/thumb_group.h"

VANTREL_DEFINE_CLASS(PhotoSelector, OruDialog)

namespace {
// Template item whose rectangle marks the place of the strip.
constexpr int kStripItem = 200;
}  // namespace

PhotoSelector::PhotoSelector() = default;

PhotoSelector::PhotoSelector(const char* templateName, VWindow* parent, int multi)
    : OruDialog(templateName, parent), multiSelect(multi) {}

// The watcher goes first: a notice arriving after the strip is gone would make RefreshStrip build
// a new one.
PhotoSelector::~PhotoSelector() {
    watcher.reset();
    strip.reset();
}

int PhotoSelector::close() {
    // Handled: the owner keeps the dialog and shows it again.
    hide();
    return 1;
}

// Registers with the collection for additions and removals and with each photograph now in it;
// later ones are registered by Notice. A collection must be set.
void PhotoSelector::Watch() {
    watcher = std::make_unique<RegisteredObject>(&PhotoSelector::Notice, this);
    if (!photoCollection) AssertionFailure("photoCollection", __FILE__, __LINE__);
    watcher->AddRegistration(&photoCollection->GetPhotographs()->GetRegistration());
    for (VObject* o : *photoCollection->GetPhotographs())
        watcher->AddRegistration(&static_cast<Photograph*>(o)->GetRegistration());
}

void PhotoSelector::SetProject(Project* p) {
    project = p;
    photoCollection = p ? p->GetPhotoCollection() : nullptr;
    strip.reset();
    if (!photoCollection) {
        watcher.reset();
        return;
    }
    Watch();
    // The dialog is hidden while tiles load and shown again only if it was visible. When loading
    // fails it stays hidden and the caller gets the exception.
    const bool visible = !isHidden();
    hide();
    try {
        BuildStrip();
    } catch (const CFileException&) {
        ShowStringMessage(ids::kCannotCreatePhotoSelector);
        throw;
    } catch (const CMemoryException&) {
        ShowStringMessage(ids::kCannotCreatePhotoSelector);
        throw;
    }
    if (visible) show();
}

void PhotoSelector::BuildStrip() {
    // The rectangle is read once and kept for each strip built later.
    if (!stripFrameMade) {
        GetItemRect(kStripItem, stripX, stripY, stripW, stripH);
        stripFrameMade = 1;
    }
    strip = std::make_unique<ThumbGroup>(VFrame(stripX, stripY, stripW, stripH), this);
    strip->SetMultiSelect(multiSelect);
    strip->SetClickCallback(this, &PhotoSelector::DoubleClickTest);
    strip->show();
    if (!photoCollection) return;
    VOrdCollect tiles;
    try {
        Progress task(ids::kLoadingPhotosTask, 1, photoCollection->GetPhotographs()->count());
        int step = 0;
        for (VObject* o : *photoCollection->GetPhotographs()) {
            auto* photo = static_cast<Photograph*>(o);
            if ((!onlyWithStations || photo->GetCameraStation()) &&
                VPathString(photo->GetFileName().c_str()).exists())
                tiles.add(new ImageButton(strip.get(), &photo->GetFileName(), photo->GetNumber()));
            // Skipped photographs count as steps too, because the range was set to the whole
            // collection.
            task.Step(++step);
        }
    } catch (...) {
        // Until SetThumbnails is reached the tiles are held by this list alone, so a load that
        // fails has to delete them here.
        for (VObject* o : tiles) delete o;
        throw;
    }
    ImageButton::SortByNumber(tiles);
    strip->SetThumbnails(&tiles);
}

void PhotoSelector::RefreshStrip() {
    if (!strip) {
        BuildStrip();
        return;
    }
    VNotifier::instance()->beginWait();
    try {
        VOrdCollect tiles;
        VOrdCollect* old = strip->GetThumbnails();
        for (VObject* o : *photoCollection->GetPhotographs()) {
            auto* photo = static_cast<Photograph*>(o);
            if (onlyWithStations && !photo->GetCameraStation()) continue;
            ImageButton* found = nullptr;
            if (old)
                for (VObject* t : *old) {
                    auto* tile = static_cast<ImageButton*>(t);
                    if (tile->GetImagePath() && *tile->GetImagePath() == photo->GetFileName()) {
                        found = tile;
                        break;
                    }
                }
            if (found) {
                // A claimed tile leaves the old list, so two photographs with one path cannot get
                // the same tile. Its number is set again because numbers may have changed.
                old->removeSame(found);
                found->SetNumber(photo->GetNumber());
            } else {
                found = new ImageButton(strip.get(), &photo->GetFileName(), photo->GetNumber());
            }
            tiles.add(found);
        }
        strip->SetThumbnails(&tiles);
    } catch (const CException&) {
        // A half-built strip is not kept in use.
        strip.reset();
    }
    // Reached after a CException too; the strip is then null and the next refresh builds a fresh
    // one.
    VNotifier::instance()->endWait();
}

// Notices of other kinds, and those about objects that are no photographs, are passed over.
void PhotoSelector::Notice(VObject*, RegisteredChange* notice) {
    auto* change = dynamic_cast<CollectionRegChng*>(notice);
    if (!change) return;
    auto* photo = dynamic_cast<Photograph*>(change->GetObject());
    if (!photo) return;
    if (!photoCollection) AssertionFailure("photoCollection", __FILE__, __LINE__);
    if (change->GetKind() == CollectionRegChng::kAdded) {
        if (watcher) watcher->AddRegistration(&photo->GetRegistration());
        RefreshStrip();
    } else if (change->GetKind() == CollectionRegChng::kRemoved) {
        if (watcher) watcher->Unregister(&photo->GetRegistration());
        RefreshStrip();
    }
}

void PhotoSelector::DoubleClickTest(HighlightButton* tile) {
    if (tile && tile->TakeActivated()) OpenSelected();
}

// Null for a tile that is no ImageButton or has no path, and while no project is set.
Photograph* PhotoSelector::PhotoOfTile(HighlightButton* tile) const {
    auto* image = dynamic_cast<ImageButton*>(tile);
    if (!image || !image->GetImagePath() || !photoCollection) return nullptr;
    return photoCollection->FindByImageFile(image->GetImagePath()->c_str());
}
