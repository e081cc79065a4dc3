#pragma once

class Photograph;
class VOrdCollect;

// What the photograph dialogs ask of the view that owns the photo windows
// (the main view implements it).
class PhotoWindowsOwner {
  public:
    virtual ~PhotoWindowsOwner();
    // Redrawing of the photo windows is held while many photographs change.
    virtual void SuspendChildUpdates() = 0;
    virtual void ResumeChildUpdates() = 0;
    // Opens a photo window on the photograph (or brings it to the front).
    virtual void OpenPhotoWindow(Photograph* photo) = 0;
    // Opens windows on the photographs of the list (not owned).
    virtual void OpenPhotoWindows(VOrdCollect* photos) = 0;
};
