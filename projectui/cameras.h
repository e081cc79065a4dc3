#pragma once

#include <memory>
#include <string>

#include "windows/oru_dialog.h"

class Camera;
class Project;
class VButton;
class VListBox;
class VOrdCollect;
class VTextBox;

// The Project Cameras dialog: the cameras of the project, with New, Load
// and Save of camera files, Modify and Remove. Runs modally inside its
// constructor.
class Cameras : public OruDialog {
    VANTREL_CLASS(Cameras)

  public:
    Cameras();
    Cameras(VWindow* parent, Project* project);
    ~Cameras() override;

    // The description preview of the Load command's file selector: puts the
    // camera's name into item 1154 of the file dialog when it has one.
    // Answers 1.
    int PreviewCameraFile(const char* fileName, VDialog* fileDialog);
    // The same for a text: the camera's name of the file, or the text as it
    // was when the file holds none. Answers 1.
    static int PreviewCameraFile(const char* fileName, std::string& description);

    // The camera selected when the dialog closed (the Project Information
    // dialog selects it), or null.
    Camera* GetSelectedCamera() const { return lastSelected; }

  private:
    void Load();
    void Save();
    void New();
    void Remove();
    void Modify();
    void Close();
    void Help();
    void Selected();
    void FillList();
    void SelectCamera(Camera* camera);
    void SetButtons(int enabled);
    Camera* CurrentCamera() const;

    VOrdCollect* projCameras = nullptr;
    Project* project = nullptr;
    Camera* lastSelected = nullptr;
    std::unique_ptr<VListBox> list;
    std::unique_ptr<VTextBox> usedBy;
    std::unique_ptr<VButton> loadButton, saveButton, newButton, removeButton, modifyButton,
        closeButton, helpButton;
};

VANTREL_CLASS_RECORD(Cameras);
