#pragma once

#include <memory>

#include "projectui/photo_selector.h"

class Photograph;
class PhotoWindowsOwner;
class VButton;
class VCheckBox;
class VTextBox;

// The Project Photographs dialog: the user selects photographs, opens them
// in photo windows, sees the marking statistics and settings of one
// selected photograph and opens its properties and station dialogs.
// Modeless; closing it hides it.
class PhotoControl : public PhotoSelector {
    VANTREL_CLASS(PhotoControl)

  public:
    PhotoControl();
    // owner opens the photo windows (may be null: nothing is opened).
    PhotoControl(Project* project, VWindow* parent, PhotoWindowsOwner* owner = nullptr);
    ~PhotoControl() override;

    void Show();
    void SetProject(Project* project) override;
    void OpenSelected() override;
    void Watch() override;
    void Notice(VObject* sender, RegisteredChange* notice) override;

    Photograph* CurrentPhotograph() const { return currentPhoto; }
    int IsExpanded() const { return expanded; }
    // The ">>" and "<<" button: shows or hides the details part.
    void ToggleDetails();

  private:
    void ThumbnailClick(HighlightButton* tile);
    void ShowDetails();
    void PhotoProperties();
    void StationProperties();
    void CloseButton();
    void Help();

    PhotoWindowsOwner* owner = nullptr;
    int expanded = 0;
    int fullWidth = 0;
    int fullHeight = 0;
    Photograph* currentPhoto = nullptr;
    std::unique_ptr<VButton> openButton, closeButton, helpButton, detailsButton, stationButton,
        propertiesButton;
    std::unique_ptr<VCheckBox> autoClose;
    std::unique_ptr<VTextBox> values[9];  // items 2, 4, 6, 8, 10, 12, 16, 20, 22
};

VANTREL_CLASS_RECORD(PhotoControl);
