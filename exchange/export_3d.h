#pragma once

// The Export Options dialog of the Export Model command: the export type,
// the entities to export, the cylinder forms, the texture options and the
// DXF options, each enabled as the chosen type allows. It is built once and
// shown for every export; its states stay as the user left them.

#include <array>
#include <memory>
#include <string>

#include "windows/oru_dialog.h"

class VButton;
class VCheckBox;
class VComboBox;
class VControl;
class VEditLine;
class VGroupBox;
class VRadioButton;
class VTextBox;

class Export3D : public OruDialog {
    VANTREL_CLASS(Export3D)
  public:
    // The export types, as the type list orders them.
    enum Type { kDxf3D, kDxf2D, kStudio, kDirectX, kVrml1, kVrml2, kWavefront, kRaw };

    // No window: for the class record.
    Export3D();
    // Builds the window from its template, with type 0 chosen.
    explicit Export3D(VWindow* parent);
    ~Export3D() override;

    void SetPointCounts(int processed, int approximated, const char* unitAbbreviation);
    void GetEntityOptions(int& points, int& lines, int& faces, int& pointIds, int& surfaceDraw,
                          int& cylinders);
    void GetFormatOptions(int& centreLines, int& tesselated, int& fullCylinders, int& decimalPlaces,
                          int& faceEdgesVisible, int& polygonMesh, int& vertexOrder, int& plane2D,
                          double& textureQuality, int& exportType, int& textureFormatCode,
                          int& perspective);
    int GetTextureFormatCode();
    int WasCancelled() const { return cancelled; }
    // Runs the dialog modally.
    void Run();

    int close() override;

    // The file extension text of an export type ("" outside the list).
    static std::string ExtensionOf(int type);
    // Whether the program has the writer of the type; OK stays grey for
    // the others.
    static bool HasWriter(int type);
    // "%d=%d%%": a point count and its share of the total, truncated.
    static std::string CountText(int count, int total);

  private:
    void OkPressed();
    void CancelPressed();
    void HelpPressed();
    void TexturesToggled();
    void FacesToggled();
    void CylindersToggled();
    void ClockwisePressed() { vertexOrder = 0; }
    void AntiClockwisePressed() { vertexOrder = 1; }
    void TypeChanged();
    void SelectType(int type);
    void SetItemEnabled(VControl* control, int flag);
    void FillTextureFormats(const int* ids);
    void SetUnitLabel();
    int Type() const;

    std::string unitName;
    int textureListKind = 0;
    int cancelled = 1;
    int vertexOrder = 0;
    int plane2D = 2;
    std::array<std::string, 20> textureFormatNames;

    std::unique_ptr<VCheckBox> points, pointIds, lines, faces, surfaceDraw, cylinders;
    std::unique_ptr<VCheckBox> textures, perspective, centreLines, fullCylinders, tesselated;
    std::unique_ptr<VCheckBox> polygonMesh, edgesVisible;
    std::unique_ptr<VButton> okButton, cancelButton, helpButton;
    std::unique_ptr<VComboBox> typeList, textureFormats;
    std::unique_ptr<VEditLine> decimals, quality;
    std::unique_ptr<VTextBox> processedText, approximatedText, unitText;
    std::unique_ptr<VTextBox> qualityLabel, formatLabel, cylindersLabel;
    std::unique_ptr<VGroupBox> orderGroup, planeGroup;
    std::unique_ptr<VRadioButton> clockwise, antiClockwise;
    std::array<std::unique_ptr<VRadioButton>, 3> planes;
};

VANTREL_CLASS_RECORD(Export3D);
