#pragma once

#include <memory>
#include <string>
#include <vector>

#include "windows/oru_dialog.h"

class EditWorldObject;
class HighlightButton;
class ThumbGroup;
class VButton;
class VTextBox;

// Chooses the shape of the object to be photographed from the shape files
// of the settings, then one of the orientations its file offers; OK makes
// an editable world object of it, turned to the orientation and fitted into
// a unit cube, for the caller. Runs modally inside its constructor.
class ChooseShape : public OruDialog {
    VANTREL_CLASS(ChooseShape)

  public:
    ChooseShape();
    ChooseShape(VWindow* parent, EditWorldObject** result, int replace);
    ~ChooseShape() override;

    int WasCancelled() const { return cancelled; }
    ThumbGroup* GetShapeGroup() const { return shapeGroup; }
    ThumbGroup* GetOrientationGroup() const { return orientationGroup; }
    // The shape files of the settings that exist, in order. A count past
    // kMostListedShapes (a damaged settings file) looks at that many keys.
    static std::vector<std::string> ListedShapes();
    static constexpr int kMostListedShapes = 1000;

    int close() override;

  private:
    void FillLists();
    void ShowOrientations(const std::string& fileName);
    void ShapeClicked(HighlightButton* tile);
    void OrientationClicked(HighlightButton*) { changed = 1; }
    void Ok();
    void Cancel();
    void Help();

    int replace = 0;
    int cancelled = 1;
    ThumbGroup* orientationGroup = nullptr;
    ThumbGroup* shapeGroup = nullptr;
    int changed = 0;
    EditWorldObject** result = nullptr;
    std::unique_ptr<VButton> okButton, cancelButton, helpButton;
    std::unique_ptr<VTextBox> shapeText, orientationText;
};

VANTREL_CLASS_RECORD(ChooseShape);
