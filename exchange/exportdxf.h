#pragma once

// The DXF options dialog: for each kind of entity whether it is exported
// and on which layer, with the coordinate decimal places, the face options
// and the face vertex order. Layer names are checked as DXF allows them.
// No command opens it yet; the Export Model command asks its own dialog.

#include <array>
#include <memory>
#include <string>

#include "windows/oru_dialog.h"

class VButton;
class VCheckBox;
class VEditLine;
class VGroupBox;
class VRadioButton;
class VTextBox;

class Exportdxf : public OruDialog {
    VANTREL_CLASS(Exportdxf)
  public:
    // No window: for the class record.
    Exportdxf();
    explicit Exportdxf(VWindow* parent);
    ~Exportdxf() override;

    void SetPointCounts(int processed, int approximated);
    void GetOptions(int& points, int& lines, int& faces, int& pointIds, int& fifth, int& sixth,
                    std::string& pointsLayer, std::string& linesLayer, std::string& facesLayer,
                    std::string& pointIdsLayer, std::string& fifthLayer, std::string& sixthLayer,
                    int& decimalPlaces, int& edgesVisible, int& polygonMesh, int& vertexOrder);
    int WasCancelled() const { return cancelled; }
    void Run();

    int close() override;

  private:
    void OkPressed();
    void CancelPressed();
    void HelpPressed();
    void FacesToggled();
    // False when a checked layer name holds a blank inside it; every name
    // checked is trimmed in its field.
    bool CheckLayerNameBlanks();
    // False when a checked layer name holds a character DXF does not allow.
    bool CheckLayerNameCharacters();
    std::string LayerOf(int index);

    int cancelled = 1;
    int vertexOrder = 0;

    // The entity switches and their layer fields, in the order GetOptions
    // hands them on; the first four are the ones whose names are checked.
    std::array<std::unique_ptr<VCheckBox>, 6> entities;
    std::array<std::unique_ptr<VEditLine>, 6> layers;
    std::unique_ptr<VCheckBox> polygonMesh, edgesVisible;
    std::unique_ptr<VEditLine> decimals;
    std::unique_ptr<VTextBox> processedText, approximatedText;
    std::unique_ptr<VGroupBox> orderGroup;
    std::unique_ptr<VRadioButton> clockwise, antiClockwise;
    std::unique_ptr<VButton> okButton, cancelButton, helpButton;
};

VANTREL_CLASS_RECORD(Exportdxf);
