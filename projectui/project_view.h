#pragma once

// The main view's part that moves a project between its file and the view:
// opening with the consistency check, saving with a read-back and a rename
// over the previous file, backup names. The main view derives from it and
// supplies the window-side steps (attaching the project, the title, the
// recent projects, the busy state).

#include "platform/views/v_object.h"
#include "platform/views/v_path_string.h"

#include <string>

class ChangeAgent;
class Photograph;
class Project;

class ProjectView : public VObject {
  public:
    ProjectView();
    ProjectView(const ProjectView&) = delete;
    ProjectView& operator=(const ProjectView&) = delete;
    // Deletes the open project.
    ~ProjectView() override;

    Project* GetProject() const { return openProject; }
    ChangeAgent* GetChangeAgent() const { return changeAgent; }
    // The path of the last opened or saved project file.
    const VPathString& GetProjectPath() const { return projectPath; }

    // Reads the file and makes it the open project; 1 on success. With
    // report the messages are shown. The previous project is deleted only
    // when the new one takes its place.
    int OpenProject(const char* path, int report);
    // Checks the open project and writes it; 1 on success, 0 on failure or
    // when the user cancels the check. The previous file survives a failure.
    int SaveProject(const char* path, int report);

    // Tells the folder of the photograph's image file beside the folder of
    // the working path, both upper-cased.
    void ReportPhotoDirectory(Photograph* photo);

    // The next free backup name "<dir>/<name>_ver<n>.<ext>".
    void BackupName(const char* path, VPathString& out);
    // Deletes the lowest-numbered backups of the path until `keep` remain.
    void PruneBackups(const char* path, int keep);

    // Makes the project the open one (deleting the previous one) and gives
    // it the view's change agent. The main view adds its windows.
    virtual void SetProject(Project* project);
    // Deletes the open project.
    virtual void CloseProject();

  protected:
    // The window-side steps; the defaults do nothing.
    virtual void SetTitleFromPath(const char* /*path*/) {}
    virtual void AddRecentProject(const char* /*path*/) {}
    virtual void BeginBusy() {}
    virtual void EndBusy() {}
    // The window that owns the check's boxes.
    virtual void* MessageOwner() { return nullptr; }

    Project* openProject = nullptr;
    ChangeAgent* changeAgent = nullptr;
    VPathString workingPath;
    VPathString projectPath;
};
