#pragma once

#include <memory>
#include <string>
#include <vector>

#include "windows/oru_dialog.h"

class Camera;
class VButton;
class VComboBox;
class VEditLine;
class VListBox;
class VOrdCollect;
class VTextBox;

// The Camera Information dialog: name, camera type from the eight built-in
// templates, focal length, format, principal point, lens distortion and
// (through the Fiducials dialog) the fiducials of one camera. Runs modally
// inside its constructor.
class CameraInfo : public OruDialog {
    VANTREL_CLASS(CameraInfo)

  public:
    static constexpr int kNumTypes = 8;

    CameraInfo();
    // cameraSlot: the caller's camera, or null for a new one; after OK it
    // holds the edited camera. cancelled: 0 after an accepted OK, else 1.
    CameraInfo(VWindow* parent, Camera** cameraSlot, int allowTypeChange, int* cancelled);
    ~CameraInfo() override;

    // The comma-separated fields of a template text (empty ones count).
    static std::vector<std::string> SplitFields(const std::string& text);
    // The fiducials of the copy (in list order) are told the marks of the
    // camera's, so that the dialogs working on a copy see which fiducials
    // photographs use. The marks stay the camera's.
    static void ShareFiducialMarks(const Camera& camera, Camera& copy);
    // The eight template cameras, in type order; the caller owns them.
    static std::vector<std::unique_ptr<Camera>> MakeTemplateCameras(
        std::vector<std::string>* names = nullptr);

  private:
    void BuildTemplateCameras();
    void SetCamera(Camera* camera);
    void ShowCamera();
    void ShowFiducials();
    void ReadUserTemplates();
    int ReadFields();
    void SampleCameras();
    int ApplyUserTemplate(const std::string& text);
    void TypeSelected();
    void ModifyFiducials();
    void Accept();
    void Cancel();
    void Help();
    void EditChanged();
    void SetText(VEditLine* edit, const char* format, double value);

    std::vector<std::unique_ptr<Camera>> templateCameras;
    Camera* workingCamera = nullptr;
    std::vector<std::string> userTemplates;
    Camera** cameraSlot = nullptr;
    int* cancelledFlag = nullptr;
    int templateApplied = 0;
    int fiducialsModified = 0;
    int typeChanged = 0;
    int editsChanged = 0;
    int filling = 0;
    std::unique_ptr<VEditLine> nameEdit;
    std::unique_ptr<VComboBox> typeCombo;
    std::unique_ptr<VEditLine> edits[9];  // 103 .. 111
    std::unique_ptr<VListBox> fiducialList;
    std::unique_ptr<VTextBox> calibrated, fiducialLabel, fiducialUnit;
    std::unique_ptr<VButton> modifyButton, sampleButton, okButton, cancelButton, helpButton;
};

VANTREL_CLASS_RECORD(CameraInfo);
