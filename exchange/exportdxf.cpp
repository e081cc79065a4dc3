/*
 * Runs a modal dialog for the DXF export options and hands its settings to the caller as plain
 * values. The window constructor builds the controls and sets the defaults; Run blocks until OK,
 * Cancel or the close box ends the dialog, after which WasCancelled and GetOptions can be asked.
 * OK closes only when two checks of the layer names pass, and the first check trims the names for
 * the second. The settings stay in the controls, apart from the vertex order, which the radio
 * buttons copy into a member.
 */
#include "exchange/exportdxf.h"

#include <cstdlib>

#include "exchange/export_3d.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_check_box.h"
#include "platform/views/gui/v_edit_line.h"
#include "platform/views/gui/v_group_box.h"
#include "platform/views/gui/v_radio_button.h"
#include "platform/views/gui/v_text_box.h"
#include "services/messages.h"

VANTREL_DEFINE_CLASS(Exportdxf, OruDialog)

namespace {

constexpr int kHelpKey = 470;
constexpr int kBlankInName = 498;
constexpr int kIllegalName = 532;
// Points, lines, faces, point ids, then the two further switches.
constexpr int kEntityIds[6] = {101, 102, 103, 111, 108, 110};
// Paired by index with kEntityIds, so both must keep the same order: at index 3, switch 111 goes
// with field 107.
constexpr int kLayerIds[6] = {104, 105, 106, 107, 109, 112};
// The first four names are the ones checked.
constexpr int kCheckedNames = 4;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Plain ASCII ranges keep the answer independent of the locale. Accented letters fail, and so do
// blanks, which is why names are trimmed before this test.
bool IsLegal(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '$' ||
           c == '-' || c == '_';
}

}  // namespace

Exportdxf::Exportdxf() = default;

Exportdxf::Exportdxf(VWindow* parent) : OruDialog("EXPORTDXF", parent) {
    for (int i = 0; i < 6; ++i) {
        entities[i] = std::make_unique<VCheckBox>(kEntityIds[i], this);
        layers[i] = std::make_unique<VEditLine>(kLayerIds[i], this);
        layers[i]->setText("0");
    }
    polygonMesh = std::make_unique<VCheckBox>(121, this);
    edgesVisible = std::make_unique<VCheckBox>(122, this);
    decimals = std::make_unique<VEditLine>(131, this);
    processedText = std::make_unique<VTextBox>(132, this);
    approximatedText = std::make_unique<VTextBox>(133, this);
    orderGroup = std::make_unique<VGroupBox>(123, this);
    clockwise = std::make_unique<VRadioButton>(124, this);
    antiClockwise = std::make_unique<VRadioButton>(125, this);
    okButton = std::make_unique<VButton>(10, this);
    cancelButton = std::make_unique<VButton>(11, this);
    helpButton = std::make_unique<VButton>(12, this);

    entities[1]->check(true);
    entities[2]->check(true);
    polygonMesh->check(true);
    edgesVisible->check(true);
    decimals->setText("6");
    clockwise->check(true);

    okButton->uponClick(this, &Exportdxf::OkPressed);
    cancelButton->uponClick(this, &Exportdxf::CancelPressed);
    helpButton->uponClick(this, &Exportdxf::HelpPressed);
    setHelpContext(kHelpKey);
    entities[2]->uponClick(this, &Exportdxf::FacesToggled);
    // GetOptions reads vertexOrder, not the buttons, so the button checked above must agree with
    // the member's initial 0.
    clockwise->uponClick([this] { vertexOrder = 0; });
    antiClockwise->uponClick([this] { vertexOrder = 1; });

    ApplyBackground();
    SetShades(201, 4);
    cancelled = 1;
}

Exportdxf::~Exportdxf() = default;

void Exportdxf::SetPointCounts(int processed, int approximated) {
    const int total = processed + approximated;
    processedText->setText(Export3D::CountText(processed, total));
    approximatedText->setText(Export3D::CountText(approximated, total));
}

// Empty for an unchecked entity, "0" for a checked one whose field is empty, including a field of
// blanks that the trimming emptied.
std::string Exportdxf::LayerOf(int index) {
    if (!entities[index]->isChecked()) return std::string();
    std::string name = layers[index]->getText();
    return name.empty() ? "0" : name;
}

void Exportdxf::GetOptions(int& points, int& lines, int& faces, int& pointIds, int& fifth,
                           int& sixth, std::string& pointsLayer, std::string& linesLayer,
                           std::string& facesLayer, std::string& pointIdsLayer,
                           std::string& fifthLayer, std::string& sixthLayer, int& decimalPlaces,
                           int& edges, int& mesh, int& order) {
    // Both arrays follow the order of entities and layers, so one loop can fill the twelve
    // separate references.
    int* flags[6] = {&points, &lines, &faces, &pointIds, &fifth, &sixth};
    std::string* names[6] = {&pointsLayer,   &linesLayer, &facesLayer,
                             &pointIdsLayer, &fifthLayer, &sixthLayer};
    for (int i = 0; i < 6; ++i) {
        *flags[i] = entities[i]->isChecked() ? 1 : 0;
        *names[i] = LayerOf(i);
    }
    const std::string places = decimals->getText();
    // The fraction is cut off, not rounded: "3.9" gives 3. An empty field gives 6, text that does
    // not start with a number gives 0.
    decimalPlaces = places.empty() ? 6 : static_cast<int>(std::strtod(places.c_str(), nullptr));
    edges = edgesVisible->isChecked() ? 1 : 0;
    mesh = polygonMesh->isChecked() ? 1 : 0;
    order = vertexOrder;
}

void Exportdxf::Run() {
    runModal();
}

int Exportdxf::close() {
    CancelPressed();
    return 1;
}

// The blank check must come first because it writes the trimmed names back; otherwise "Walls "
// would fail as an illegal name. A refusal leaves the dialog open with cancelled already 0, and
// leaving by Cancel or the close box sets it to 1 again.
void Exportdxf::OkPressed() {
    cancelled = 0;
    if (!CheckLayerNameBlanks()) {
        ShowStringMessage(kBlankInName);
        return;
    }
    if (!CheckLayerNameCharacters()) {
        ShowStringMessage(kIllegalName);
        return;
    }
    stop();
}

void Exportdxf::CancelPressed() {
    cancelled = 1;
    stop();
}

void Exportdxf::HelpPressed() {
    ShowHelpKey(kHelpKey);
}

// Only enables or disables: the checks stay as they were, and GetOptions reports them even while
// faces are off.
void Exportdxf::FacesToggled() {
    const bool on = entities[2]->isChecked();
    polygonMesh->enable(on);
    edgesVisible->enable(on);
    orderGroup->enable(on);
    clockwise->enable(on);
    antiClockwise->enable(on);
}

bool Exportdxf::CheckLayerNameBlanks() {
    bool valid = true;
    // A bad name does not end the loop, so the names after it are still trimmed. A name with an
    // inner blank stays exactly as typed.
    for (int i = 0; i < kCheckedNames; ++i) {
        const std::string text = layers[i]->getText();
        if (!entities[i]->isChecked() || text.empty()) continue;
        std::size_t first = 0, last = text.size();
        while (first < last && IsBlank(text[first])) ++first;
        while (last > first && IsBlank(text[last - 1])) --last;
        const std::string trimmed = text.substr(first, last - first);
        bool inner = false;
        for (char c : trimmed) inner = inner || IsBlank(c);
        if (inner)
            valid = false;
        else
            layers[i]->setText(trimmed);
    }
    return valid;
}

bool Exportdxf::CheckLayerNameCharacters() {
    for (int i = 0; i < kCheckedNames; ++i) {
        if (!entities[i]->isChecked()) continue;
        for (char c : layers[i]->getText())
            if (!IsLegal(c)) return false;
    }
    return true;
}
