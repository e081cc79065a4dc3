/*
 * Builds the export dialog and turns its controls into plain option values. One table row per
 * control says which of the eight export types offer it; TypeChanged applies the rows, then the
 * toggle handlers narrow them by the state of the boxes that other controls depend on.
 * SetPointCounts is called before Run to supply the counts and the unit. After Run, WasCancelled
 * tells how the dialog ended, and the two Get methods read the controls, along with the vertex
 * order and plane that the radio buttons store in fields.
 */
#include "exchange/export_3d.h"

#include <cstdio>
#include <cstdlib>

#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_check_box.h"
#include "platform/views/gui/v_combo_box.h"
#include "platform/views/gui/v_edit_line.h"
#include "platform/views/gui/v_group_box.h"
#include "platform/views/gui/v_radio_button.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/win32/resources.h"

VANTREL_DEFINE_CLASS(Export3D, OruDialog)

namespace {

constexpr int kHelpKey = 984;
constexpr const char* kTypes[] = {"3D DXF (.dxf)",    "2D DXF (.dxf)",   "3D Studio (.3ds)",
                                  "Direct3D (.x)",    "VRML 1.0 (.wrl)", "VRML 2.0 (.wrl)",
                                  "Wavefront (.obj)", "Raw (.raw)"};
// Indexed by export type: both DXF types share 362 and both VRML types share 648.
constexpr int kExtensionStrings[] = {362, 362, 932, 933, 648, 648, 934, 991};

// Each list of string ids ends in 0, where FillTextureFormats stops. The codes run parallel to the
// list, so an entry's position in the combo box is also the index of its code; a change to one
// needs the same change to the other.
constexpr int kGeneralList[] = {1040, 1041, 1042, 1043, 1044, 1045, 1046, 1047, 0};
constexpr int kGeneralCodes[] = {0, 9, 13, 269, 525, 1, 12, 3};
constexpr int kVrmlList[] = {1042, 1043, 1044, 0};
constexpr int kVrmlCodes[] = {13, 269, 525};
constexpr int kDirectXList[] = {1048, 0};

// Which controls each type enables, types 0 to 7.
struct Row {
    int id;
    int on[8];
};
constexpr Row kPoints{101, {1, 1, 0, 1, 0, 0, 1, 1}};
constexpr Row kPointIds{111, {1, 1, 0, 0, 0, 0, 0, 0}};
constexpr Row kLines{102, {1, 1, 0, 1, 1, 1, 1, 1}};
constexpr Row kFaces{103, {1, 1, 1, 1, 1, 1, 1, 1}};
constexpr Row kSurfaceDraw{107, {1, 1, 0, 1, 1, 1, 1, 1}};
constexpr Row kCylinders{109, {1, 1, 1, 1, 1, 1, 1, 0}};
// Unlike the other rows, this one also sets the check mark: TypeChanged checks textures for types
// 2 to 6 and unchecks them for 0, 1 and 7.
constexpr Row kTextures{160, {0, 0, 1, 1, 1, 1, 1, 0}};
constexpr Row kCentreLines{115, {1, 1, 0, 1, 1, 1, 1, 0}};
constexpr Row kFullCylinders{116, {0, 0, 0, 0, 1, 1, 0, 0}};
constexpr Row kTesselated{117, {1, 0, 1, 1, 0, 0, 1, 0}};
constexpr Row kPolygonMesh{121, {1, 0, 0, 0, 0, 0, 0, 0}};
constexpr Row kEdges{122, {1, 0, 0, 0, 0, 0, 0, 0}};
constexpr Row kOrder{123, {1, 0, 0, 0, 0, 0, 0, 0}};
constexpr Row kPlane{141, {0, 1, 0, 0, 0, 0, 0, 0}};
constexpr Row kDecimals{131, {1, 1, 0, 0, 0, 0, 0, 1}};
// Perspective correction for types 2, 4, 5, 6.
constexpr int kPerspectiveOn[8] = {0, 0, 1, 0, 1, 1, 1, 0};

// An index outside 0 to 7, such as a combo box with nothing selected might give, reads as off
// instead of running past the array.
int On(const Row& row, int type) {
    return type >= 0 && type < 8 ? row.on[type] : 0;
}

}  // namespace

Export3D::Export3D() = default;

// The order matters: controls first, then their starting marks, then the handlers, and
// SelectType(0) once they exist, because TypeChanged reaches controls from the whole dialog, the
// OK button included.
Export3D::Export3D(VWindow* parent) : OruDialog("THREEDEXPORT", parent) {
    auto check = [this](int id) { return std::make_unique<VCheckBox>(id, this); };
    points = check(101);
    pointIds = check(111);
    lines = check(102);
    faces = check(103);
    surfaceDraw = check(107);
    cylinders = check(109);
    textures = check(160);
    perspective = check(161);
    centreLines = check(115);
    fullCylinders = check(116);
    tesselated = check(117);
    polygonMesh = check(121);
    edgesVisible = check(122);
    typeList = std::make_unique<VComboBox>(118, this);
    textureFormats = std::make_unique<VComboBox>(163, this);
    decimals = std::make_unique<VEditLine>(131, this);
    quality = std::make_unique<VEditLine>(113, this);
    processedText = std::make_unique<VTextBox>(132, this);
    approximatedText = std::make_unique<VTextBox>(133, this);
    unitText = std::make_unique<VTextBox>(166, this);
    qualityLabel = std::make_unique<VTextBox>(8, this);
    formatLabel = std::make_unique<VTextBox>(162, this);
    cylindersLabel = std::make_unique<VTextBox>(114, this);
    orderGroup = std::make_unique<VGroupBox>(123, this);
    planeGroup = std::make_unique<VGroupBox>(141, this);
    clockwise = std::make_unique<VRadioButton>(124, this);
    antiClockwise = std::make_unique<VRadioButton>(125, this);
    // The ids 142 to 144 follow the plane numbers 0 to 2, which the click handlers below store in
    // plane2D.
    for (int i = 0; i < 3; ++i) planes[i] = std::make_unique<VRadioButton>(142 + i, this);

    for (const char* type : kTypes) typeList->add(type);
    typeList->select(0);
    // Type 0 allows each of the boxes marked here, so SelectType(0) leaves these marks standing.
    lines->check(true);
    faces->check(true);
    surfaceDraw->check(true);
    cylinders->check(true);
    centreLines->check(true);
    edgesVisible->check(true);
    clockwise->check(true);
    decimals->setText("6");
    quality->setText("1.0");

    okButton = std::make_unique<VButton>(10, this);
    cancelButton = std::make_unique<VButton>(11, this);
    helpButton = std::make_unique<VButton>(12, this);
    okButton->uponClick(this, &Export3D::OkPressed);
    cancelButton->uponClick(this, &Export3D::CancelPressed);
    helpButton->uponClick(this, &Export3D::HelpPressed);
    setHelpContext(kHelpKey);
    textures->uponClick(this, &Export3D::TexturesToggled);
    faces->uponClick(this, &Export3D::FacesToggled);
    cylinders->uponClick(this, &Export3D::CylindersToggled);
    clockwise->uponClick([this] { ClockwisePressed(); });
    antiClockwise->uponClick([this] { AntiClockwisePressed(); });
    // The index is captured by value, so each button keeps its own plane number after the loop has
    // ended.
    for (int i = 0; i < 3; ++i) planes[i]->uponClick([this, i] { plane2D = i; });
    typeList->uponSelect(this, &Export3D::TypeChanged);

    ApplyBackground();
    SetShades(201, 7);
    SelectType(0);
    FillTextureFormats(kGeneralList);
    textureFormats->select(0);
    // A dialog that has not been ended with OK counts as cancelled.
    cancelled = 1;
}

// Defined here because the header only forward-declares the control classes, and unique_ptr needs
// the complete type to delete one.
Export3D::~Export3D() = default;

std::string Export3D::ExtensionOf(int type) {
    return type >= 0 && type < 8 ? win32::loadString(kExtensionStrings[type]) : std::string();
}

// The float division keeps the fraction until the cast drops it: 1 of 3 gives "1=33%" and 2 of 3
// gives "2=66%", so two shares need not add up to 100. A total of 0 gives 0% without dividing.
std::string Export3D::CountText(int count, int total) {
    const float all = static_cast<float>(total);
    const int percent = all > 0.0f ? static_cast<int>(static_cast<float>(count) / all * 100.0f) : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%d=%d%%", count, percent);
    return text;
}

bool Export3D::HasWriter(int type) {
    return type == kDirectX || type == kDxf3D || type == kDxf2D || type == kStudio ||
           type == kVrml1 || type == kVrml2 || type == kWavefront || type == kRaw;
}

// The default constructor leaves typeList null, and the type is then 0.
int Export3D::Type() const {
    return typeList ? typeList->selectedIndex() : 0;
}

void Export3D::Run() {
    runModal();
}

// Closing the window without an answer takes the same path as the Cancel button.
int Export3D::close() {
    CancelPressed();
    return 1;
}

void Export3D::OkPressed() {
    cancelled = 0;
    stop();
}

void Export3D::CancelPressed() {
    cancelled = 1;
    stop();
}

void Export3D::HelpPressed() {
    ShowHelpKey(kHelpKey);
}

// Disabling a check box or radio button also clears its mark, so an option the type does not allow
// reads as 0 later. Enabling does not bring the mark back: after 3D DXF, 3D Studio and 3D DXF
// again, the lines box is enabled but unchecked. Other kinds of control keep their contents.
void Export3D::SetItemEnabled(VControl* control, int flag) {
    if (!flag) {
        if (auto* box = dynamic_cast<VCheckBox*>(control)) box->check(false);
        if (auto* radio = dynamic_cast<VRadioButton*>(control)) radio->check(false);
    }
    control->enable(flag != 0);
}

void Export3D::SelectType(int type) {
    typeList->select(type);
    TypeChanged();
}

void Export3D::TypeChanged() {
    const int type = Type();
    SetItemEnabled(points.get(), On(kPoints, type));
    SetItemEnabled(pointIds.get(), On(kPointIds, type));
    SetItemEnabled(lines.get(), On(kLines, type));
    SetItemEnabled(faces.get(), On(kFaces, type));
    SetItemEnabled(surfaceDraw.get(), On(kSurfaceDraw, type));
    SetItemEnabled(cylinders.get(), On(kCylinders, type));
    // The mark has to be set before TexturesToggled, which reads it to enable the quality, format
    // and perspective controls.
    textures->check(On(kTextures, type) != 0);
    TexturesToggled();
    SetItemEnabled(textures.get(), On(kTextures, type));
    SetItemEnabled(centreLines.get(), On(kCentreLines, type));
    SetItemEnabled(fullCylinders.get(), On(kFullCylinders, type));
    SetItemEnabled(tesselated.get(), On(kTesselated, type));
    SetItemEnabled(polygonMesh.get(), On(kPolygonMesh, type));
    SetItemEnabled(edgesVisible.get(), On(kEdges, type));
    SetItemEnabled(orderGroup.get(), On(kOrder, type));
    SetItemEnabled(clockwise.get(), On(kOrder, type));
    SetItemEnabled(antiClockwise.get(), On(kOrder, type));
    SetItemEnabled(planeGroup.get(), On(kPlane, type));
    for (auto& plane : planes) SetItemEnabled(plane.get(), On(kPlane, type));
    SetItemEnabled(decimals.get(), On(kDecimals, type));
    // Runs after the rows above because it narrows three of them: with cylinders unchecked, centre
    // lines, full cylinders and tesselated are disabled even where the type's row has 1.
    CylindersToggled();
    if (type == kVrml1 || type == kVrml2) {
        textureListKind = 1;
        FillTextureFormats(kVrmlList);
    } else if (type == kDirectX) {
        textureListKind = 2;
        FillTextureFormats(kDirectXList);
    } else {
        textureListKind = 0;
        FillTextureFormats(kGeneralList);
    }
    // The refilled list starts at its first entry, since a position means something else in
    // another list: entry 2 is code 13 in the general list and 525 in the VRML one.
    textureFormats->select(0);
    SetUnitLabel();
    okButton->enable(HasWriter(type));
}

void Export3D::TexturesToggled() {
    const bool on = textures->isChecked();
    quality->enable(on);
    qualityLabel->enable(on);
    formatLabel->enable(on);
    textureFormats->enable(on);
    const int type = Type();
    // Perspective needs both checked textures and a type that offers it; Direct3D, type 3, has
    // textures but no perspective.
    SetItemEnabled(perspective.get(), on && type >= 0 && type < 8 && kPerspectiveOn[type]);
}

void Export3D::FacesToggled() {
    if (faces->isChecked()) {
        SetItemEnabled(textures.get(), On(kTextures, Type()));
    } else {
        // Clearing the mark first lets TexturesToggled disable the dependent controls. Checking
        // faces again enables the textures box but leaves it unchecked.
        SetItemEnabled(textures.get(), 0);
        TexturesToggled();
    }
}

void Export3D::CylindersToggled() {
    const bool on = cylinders->isChecked();
    const int type = Type();
    SetItemEnabled(centreLines.get(), on && On(kCentreLines, type));
    SetItemEnabled(fullCylinders.get(), on && On(kFullCylinders, type));
    SetItemEnabled(tesselated.get(), on && On(kTesselated, type));
    cylindersLabel->enable(on);
}

void Export3D::FillTextureFormats(const int* ids) {
    for (std::string& name : textureFormatNames) name.clear();
    textureFormats->clear();
    // The limit of 19 keeps the index inside the 20 names even if a list lacked its closing 0.
    for (int i = 0; i < 19 && ids[i] >= 1; ++i) {
        textureFormatNames[static_cast<std::size_t>(i)] = win32::loadString(ids[i]);
        textureFormats->add(textureFormatNames[static_cast<std::size_t>(i)]);
    }
}

void Export3D::SetUnitLabel() {
    const int type = Type();
    if (type == kStudio)
        unitText->setText("in");
    else if (type == kDirectX || type == kVrml1 || type == kVrml2)
        unitText->setText("m");
    else
        unitText->setText(unitName);
}

// The unit is kept as well as shown, because the label depends on the type: with "cm", 3D Studio
// shows "in", and a change to Wavefront has to bring "cm" back. A null abbreviation becomes an
// empty text.
void Export3D::SetPointCounts(int processed, int approximated, const char* unitAbbreviation) {
    const int total = processed + approximated;
    processedText->setText(CountText(processed, total));
    approximatedText->setText(CountText(approximated, total));
    unitName = unitAbbreviation ? unitAbbreviation : "";
    SetUnitLabel();
}

void Export3D::GetEntityOptions(int& outPoints, int& outLines, int& outFaces, int& outPointIds,
                                int& outSurfaceDraw, int& outCylinders) {
    outPoints = points->isChecked();
    outLines = lines->isChecked();
    outFaces = faces->isChecked();
    outPointIds = pointIds->isChecked();
    outSurfaceDraw = surfaceDraw->isChecked();
    outCylinders = cylinders->isChecked();
}

void Export3D::GetFormatOptions(int& outCentreLines, int& outTesselated, int& outFullCylinders,
                                int& outDecimalPlaces, int& outFaceEdgesVisible,
                                int& outPolygonMesh, int& outVertexOrder, int& outPlane2D,
                                double& outTextureQuality, int& outExportType,
                                int& outTextureFormatCode, int& outPerspective) {
    outCentreLines = centreLines->isChecked();
    outTesselated = tesselated->isChecked();
    outFullCylinders = fullCylinders->isChecked();
    outFaceEdgesVisible = edgesVisible->isChecked();
    outPolygonMesh = polygonMesh->isChecked();
    outPerspective = perspective->isChecked();
    const std::string places = decimals->getText();
    // Empty text means 6 places. Other text is read as a number and truncated, so "2.9" gives 2
    // and "abc" gives 0; no range is applied here.
    outDecimalPlaces = places.empty() ? 6 : static_cast<int>(std::strtod(places.c_str(), nullptr));
    if (!textures->isChecked()) {
        outTextureQuality = 0.0;
    } else {
        const std::string text = quality->getText();
        // Empty text means 1.0, and numbers are held between 0.0 and 2.0, so "5" gives 2.0 and
        // "-1" gives 0.0. Unchecked textures give 0.0 whatever the field holds.
        double q = text.empty() ? 1.0 : std::strtod(text.c_str(), nullptr);
        if (q > 2.0) q = 2.0;
        if (q < 0.0) q = 0.0;
        outTextureQuality = q;
    }
    outVertexOrder = vertexOrder;
    outExportType = Type();
    // The plane is passed on for 2D DXF alone; other types get -1, even if a plane was picked
    // earlier.
    outPlane2D = outExportType == kDxf2D ? plane2D : -1;
    outTextureFormatCode = GetTextureFormatCode();
}

// textureListKind tells which list fills the combo box, and so which code table the position
// belongs to: position 1 is 9 in the general list and 269 in the VRML list. A position outside the
// table falls back to 13 for VRML and 0 for the general list.
int Export3D::GetTextureFormatCode() {
    const int index = textureFormats->selectedIndex();
    switch (textureListKind) {
        case 1:
            return index >= 0 && index < 3 ? kVrmlCodes[index] : 13;
        case 2:
            return 13;
        default:
            return index >= 0 && index < 8 ? kGeneralCodes[index] : 0;
    }
}
