#pragma once

#include <memory>
#include <string>
#include <vector>

#include "imaging/photo_cd_resolutions.h"
#include "services/owning_ord_collect.h"
#include "windows/oru_dialog.h"

class DependentFeatureFinder;
class HighlightButton;
class Photograph;
class Project;
class ThumbGroup;
class VButton;
class VTextBox;

// The Photo Import dialog: image files of a folder on the left, the
// project's photographs on the right; tiles move between the two and OK
// applies the difference (asking first before marked photographs go).
// Runs modally inside its constructor.
class ChoosePhotos : public OruDialog {
    VANTREL_CLASS(ChoosePhotos)

  public:
    ChoosePhotos();
    // pointManager may be null: no dependent features are looked for.
    ChoosePhotos(VWindow* parent, Project* project, DependentFeatureFinder* pointManager);
    ~ChoosePhotos() override;

    int WasCancelled() const { return cancelled; }
    // The close box cancels.
    int close() override;

    // The folder listed on the left (the process's current one at first).
    const std::string& Directory() const { return directory; }
    // The tiles' paths of each side, in display order (for tests).
    std::vector<std::string> DirectoryPaths() const;
    std::vector<std::string> ProjectPaths() const;

  private:
    void Fill();
    void FillStrip(VOrdCollect* photos, ThumbGroup* strip);
    void ListDirectory();
    void DirectoryClick(HighlightButton* tile);
    void ProjectClick(HighlightButton* tile);
    void AddSelected();
    // Asks the PhotoCD resolution of a PhotoCD photograph; false when the
    // user cancelled.
    bool AskResolution(Photograph* photo);
    void RemoveSelected();
    void ChangeDirectory();
    void Ok();
    void Cancel();
    void Help();
    int ApplyChanges();
    int CanRemove(Photograph* photo);
    void RemovePhotograph(Photograph* photo);
    static Photograph* FindEqual(VOrdCollect* photos, const Photograph* photo);

    int cancelled = 1;
    DependentFeatureFinder* pointManager = nullptr;
    // Made at the first PhotoCD photograph and kept.
    std::unique_ptr<PhotoCDResolutions::Question> resolution;
    OwningOrdCollect directoryPhotos;
    OwningOrdCollect projectPhotos;
    Project* project = nullptr;
    std::string directory;
    std::unique_ptr<VButton> addButton, removeButton, directoryButton, okButton, cancelButton,
        helpButton;
    std::unique_ptr<VTextBox> directoryLabel, projectLabel, directoryText, directoryTile,
        projectTile;
    std::unique_ptr<ThumbGroup> projectStrip;
    std::unique_ptr<ThumbGroup> directoryStrip;
};

VANTREL_CLASS_RECORD(ChoosePhotos);
