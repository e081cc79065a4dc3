#pragma once

#include <memory>

#include "viewer3d/project_viewer.h"
#include "windows/oru_dialog.h"

class ThumbWheel;
class VButton;
class VCheckBox;
class VRadioButton;

// "3D Viewer Options": what a project viewer shows, its projection, the
// direction its view resets to and the symbol sizes, which live in the
// settings store. The dialog keeps its values between runs; Cancel puts
// them back.
class ProjectViewerOptions : public OruDialog {
  public:
    using Options = ProjectViewer::Options;

    explicit ProjectViewerOptions(VWindow* parent);
    ~ProjectViewerOptions() override;

    void SetValues(const Options& values);
    void GetValues(Options& out, int& sizesChanged) const;
    int WasCancelled() const { return cancelled; }
    void Run();
    int close() override;

    // --- the controls' handlers, for the dialog and tests
    void UpdateEnabling();
    void OkPressed();
    void CancelPressed();
    void ProjectionClicked(int orthographicButton);

  private:
    void ShowValues();
    // The size fields show the settings as they are now.
    void ShowSizes();
    void ReadValues();

    Options values;
    int sizesChanged = 0;
    int cancelled = 1;
    int shownOrthographic = 0;
    std::unique_ptr<VCheckBox> checks[9];
    std::unique_ptr<VRadioButton> perspective, orthographic;
    std::unique_ptr<VRadioButton> directions[6];
    std::unique_ptr<ThumbWheel> sizes[3];
    std::unique_ptr<VButton> okButton, cancelButton, helpButton;
};
