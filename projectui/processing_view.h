#pragma once

// What processing and the audits need of the main view: the window their
// dialogs belong to, the open project's save and replacement, and the
// photograph windows, where the point audit highlights its point and the
// residual display shows the residuals of the marks. The main view
// implements it.

#include <string>

class ObjectPoint;
class Project;
class VWindow;

class ProcessingView {
  public:
    virtual ~ProcessingView() = default;

    // The parent of the dialogs and the owner of the message boxes.
    virtual VWindow* DialogParent() = 0;
    virtual std::string ApplicationTitle() const = 0;
    // Whether the open project has changes that are not saved.
    virtual int ProjectModified() const = 0;
    // Saves the open project under its name (asking for one when it has
    // none); 1 when saved.
    virtual int SaveOpenProject() = 0;
    // Makes the project the open one; the previous one is deleted.
    virtual void InstallProject(Project* project) = 0;
    virtual void SuspendChildren() = 0;
    virtual void ResumeChildren() = 0;

    // Photograph windows.
    // Sets (set 1) or clears the display flag of the point in every
    // photograph window.
    virtual void SetPointDisplayFlag(ObjectPoint* point, int set, int flag) = 0;
    // Zooms every photograph window to the items carrying the flag.
    virtual void ZoomPhotosToFlagged(int flag) = 0;
    // Redraws the point in the photograph windows it is marked on.
    virtual void RefreshPoint(ObjectPoint* point) = 0;
    // Shows (on 1) or hides the residuals of the marks, enlarged by factor.
    virtual void SetResidualDisplay(int on, int factor) = 0;

    // The tool windows ask to be released once their own handling is done.
    virtual void ClosePointAudit() = 0;
    virtual void CloseResidualDisplay() = 0;
};
