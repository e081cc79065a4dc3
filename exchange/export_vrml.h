#pragma once

// The options dialog of the photo-coloured VRML 1.0 export: what to export,
// the face modes of selected and other faces, the order in which
// photographs are tried, and the texture quality. The right part with the
// texture options is shown on request. No command opens it yet.

#include <array>
#include <memory>
#include <string>

#include "windows/oru_dialog.h"

class Project;
class VButton;
class VCheckBox;
class VEditLine;
class VRadioButton;
class VTextBox;

class ExportVRML : public OruDialog {
    VANTREL_CLASS(ExportVRML)
  public:
    // No window: for the class record.
    ExportVRML();
    ExportVRML(VWindow* parent, Project& project);
    ~ExportVRML() override;

    void SetPointCounts(int processed, int approximated);
    void GetOptions(int& points, int& lines, int& faces, int& vertexOrder, double& textureQuality,
                    std::string& photoOrder, int& selectedFacesMode, int& otherFacesMode);
    int WasCancelled() const { return cancelled; }
    int IsExpanded() const { return expanded; }
    void Run();

    int close() override;

  private:
    void OkPressed();
    void CancelPressed();
    void HelpPressed();
    void OptionsPressed();
    void FacesToggled();
    void ModeChosen();
    void UpdateQualityControls(bool faces);
    void ApplyExpansion();
    static int ModeOf(const std::array<std::unique_ptr<VRadioButton>, 3>& group);

    int cancelled = 0;
    int expanded = 0;
    int fullWidth = 0;
    int fullHeight = 0;
    int vertexOrder = 1;

    std::unique_ptr<VCheckBox> points, lines, faces;
    std::array<std::unique_ptr<VRadioButton>, 3> selectedModes, otherModes, presets;
    std::unique_ptr<VEditLine> photoOrder, quality;
    std::unique_ptr<VTextBox> processedText, approximatedText;
    std::unique_ptr<VButton> optionsButton, okButton, cancelButton, helpButton;
};

VANTREL_CLASS_RECORD(ExportVRML);
