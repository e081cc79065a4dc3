/*
 * Edits a project's description, unit, size and default camera in a modal dialog that the
 * constructor fills and then runs. The handlers note what the user touched, and the project itself
 * is left alone until Validate has checked the fields. Ok and PhotoImport both go through Validate
 * and differ only in the outcome they report; Cancel skips it. Sizes are kept in metres and
 * converted only for display. The filling flag separates the dialog's own writes to its controls
 * from the user's.
 */
#include "projectui/new_project.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "model/camera.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/random_variable.h"
#include "platform/mfc/c_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_combo_box.h"
#include "platform/views/gui/v_edit_line.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/v_ord_collect.h"
#include "resources/resource_ids.h"
#include "services/math_exception.h"
#include "services/messages.h"
#include "projectui/cameras.h"

VANTREL_DEFINE_CLASS(NewProject, OruDialog)

namespace {
// Works once: Validate clears it just before throwing.
int injectMemoryFailure = 0;

bool unusable(double v) {
    // Written as a negation so that NaN, for which every comparison is false, is unusable too.
    return !(v >= 1e-10);
}

// The size in the unit, with enough digits to be read back unchanged.
std::string sizeText(const Units& unit, double metres) {
    VString abbreviation, name;
    unit.GetNames(abbreviation, name);
    char text[64];
    std::snprintf(text, sizeof text, "%.7g %s", unit.FromMetres(metres), abbreviation.c_str());
    return text;
}
}  // namespace

void NewProject::InjectMemoryFailure(int on) {
    injectMemoryFailure = on;
}

NewProject::NewProject() = default;

// Returns only after the dialog has ended, so the caller can read the result at once. The project
// must be given, as it is used without a test; result may be null.
NewProject::NewProject(VWindow* parent, Project* p, int* out, Camera* defaultCamera)
    : OruDialog("NewProject", parent), project(p), result(out) {
    VNotifier::instance()->beginWait();
    try {
        description = std::make_unique<VEditLine>(ids::kNewProjectDescription, this);
        unitCombo = std::make_unique<VComboBox>(ids::kNewProjectUnits, this);
        sizeEdit = std::make_unique<VEditLine>(ids::kNewProjectSize, this);
        cameraCombo = std::make_unique<VComboBox>(ids::kNewProjectCamera, this);
        camerasButton = std::make_unique<VButton>(105, this);
        importButton = std::make_unique<VButton>(ids::kNewProjectPhotoImport, this);
        okButton = std::make_unique<VButton>(ids::kNewProjectOk, this);
        cancelButton = std::make_unique<VButton>(ids::kNewProjectCancel, this);
        helpButton = std::make_unique<VButton>(111, this);
        camerasButton->uponClick(this, &NewProject::CamerasPressed);
        importButton->uponClick(this, &NewProject::PhotoImport);
        okButton->uponClick(this, &NewProject::Ok);
        cancelButton->uponClick(this, &NewProject::Cancel);
        helpButton->uponClick(this, &NewProject::Help);
        setHelpContext(ids::kHelpProjectInformation);
        unitCombo->uponSelect(this, &NewProject::UnitChanged);
        cameraCombo->uponSelect(this, &NewProject::CameraChanged);
        description->uponChange([this] {
            if (!filling) descriptionEdited = 1;
        });
        sizeEdit->uponChange([this] {
            if (!filling) sizeEdited = 1;
        });

        project->GetUnits(unit);
        if (result) *result = kOk;
        // The handlers are already connected, so without this flag the initial texts and
        // selections would count as edits and be stored on OK.
        filling = 1;
        // Entries are added in the order of the unit indices, because UnitChanged hands the
        // selected position straight to SetUnit.
        for (int u = Units::kKilometres; u <= Units::kInches; ++u) {
            VString abbreviation, name;
            Units::GetNamesOf(u, abbreviation, name);
            unitCombo->add(std::string(abbreviation.c_str()) + " - " + name.c_str());
        }
        unitCombo->select(unit.GetIndex());
        if (project->GetDescription()) description->setText(project->GetDescription()->str());
        FillCameras();
        SelectCameraByName(project->GetDefaultCamera());
        // A camera passed by the caller takes precedence over the project's default. Being in
        // chosenCamera, it is stored on acceptance even if the user never touches the box.
        if (defaultCamera) {
            chosenCamera = defaultCamera;
            SelectCameraByName(defaultCamera);
        }
        size = project->GetApproximateSize();
        ShowSize();
        filling = 0;
        ApplyBackground();
        SetShades(201, 3);
    } catch (const CException&) {
        // The wait state is ended on this path as well, so that it doesn't outlast a failed
        // construction.
        VNotifier::instance()->endWait();
        throw;
    }
    // Ended before the modal run, which lasts as long as the user needs.
    VNotifier::instance()->endWait();
    runModal();
}

NewProject::~NewProject() = default;

void NewProject::FillCameras() {
    cameraCombo->clear();
    for (const std::string& name : project->CameraNames()) cameraCombo->add(name);
}

void NewProject::SelectCameraByName(Camera* camera) {
    if (!camera) return;
    // Searches from the end, so the last of several equal names is selected. If no name matches,
    // the selection stays as it was.
    for (int i = cameraCombo->count() - 1; i >= 0; --i)
        if (camera->GetName() == cameraCombo->textAt(i)) {
            // The old value is restored rather than set to 0, since this is also called while the
            // constructor is filling.
            const int was = filling;
            filling = 1;
            cameraCombo->select(i);
            filling = was;
            return;
        }
}

void NewProject::ShowSize() {
    const int was = filling;
    filling = 1;
    sizeEdit->setText(sizeText(unit, size));
    filling = was;
}

// A text may carry its own unit: "10 ft" is read as 3.048 m even when in is metres. Callers pass a
// local variable and use it only after an answer of 1, so a bad text can't spoil the size.
int NewProject::ReadSize(const Units& in, double& metres, int showMessage) {
    const std::string text = sizeEdit->getText();
    if (in.Parse(text.c_str(), metres)) return 1;
    if (showMessage)
        ShowStringMessage(in.IsValidLength(text.c_str()) ? ids::kBadNumber : ids::kBadUnit);
    return 0;
}

void NewProject::UnitChanged() {
    if (filling) return;
    double metres = size;
    // A bad text keeps the previous size; its message was shown.
    if (ReadSize(unit, metres, 1)) size = metres;
    const int index = unitCombo->selectedIndex();
    if (index >= 0) unit.SetUnit(index);
    ShowSize();
}

void NewProject::CameraChanged() {
    if (!filling) cameraChanged = 1;
}

// Answers 1 when the project has been updated and 0 when the dialog has to stay open. The camera
// is checked before the size, and the first failure ends the attempt with nothing stored.
int NewProject::Validate() {
    try {
        Camera* camera = chosenCamera;
        // A choice made in the box overrides the caller's camera. The position serves as an index
        // into the camera list, so the box and the list must have the same order.
        if (cameraChanged) {
            VOrdCollect* cameras = project->GetCameraList();
            camera = cameras ? static_cast<Camera*>(cameras->idAt(cameraCombo->selectedIndex()))
                             : nullptr;
        }
        // With no camera chosen, an existing default is enough; camera then stays null and is
        // neither checked nor stored.
        if (!camera && !project->GetDefaultCamera()) {
            ShowStringMessage(ids::kSelectProjectCamera);
            return 0;
        }
        if (camera) {
            Point2DRandom format;
            RandomVariable focal;
            camera->GetFormatSize(format, 0);
            camera->GetFocalLength(focal, 0);
            if (unusable(format.x().Value()) || unusable(format.y().Value()) ||
                unusable(focal.Value())) {
                ShowStringMessage(ids::kBadCamera);
                return 0;
            }
        }
        double metres = size;
        // An untouched size is neither read nor stored, so the project keeps its exact value
        // instead of the seven digits shown.
        if (sizeEdited && !ReadSize(unit, metres, 1)) return 0;
        if (injectMemoryFailure) {
            // Cleared before the throw, so that a second attempt can succeed.
            injectMemoryFailure = 0;
            AfxThrowMemoryException();
        }
        // Every field has been read: the project changes now, in order.
        if (sizeEdited) project->SetApproximateSize(metres);
        project->SetUnits(unit);
        if (camera) project->SetDefaultCamera(camera);
        if (descriptionEdited) project->SetDescription(description->getText().c_str());
        return 1;
    } catch (const CMemoryException&) {
        // The dialog stays open: closing it as accepted would report a
        // failure as success.
        ShowLowMemoryCorruption();
        return 0;
    } catch (const MathException& e) {
        ShowMathError(e.GetKind());
        return 0;
    } catch (const CException&) {
        // A memory exception is a CException too, so this general handler has to stand after the
        // specific one. It refuses the attempt without a message.
        return 0;
    }
}

void NewProject::Ok() {
    VNotifier::instance()->beginWait();
    const int passed = Validate();
    VNotifier::instance()->endWait();
    // After a refusal the dialog keeps running with the user's entries in place.
    if (!passed) return;
    if (result) *result = kOk;
    stop();
}

// Stores the fields just as Ok does; only the outcome tells the caller to go on with the import.
void NewProject::PhotoImport() {
    if (!Validate()) return;
    if (result) *result = kPhotoImport;
    stop();
}

void NewProject::Cancel() {
    if (result) *result = kCancelled;
    stop();
}

// The close box counts as Cancel, so it must never reach Validate.
int NewProject::close() {
    Cancel();
    return 1;
}

void NewProject::CamerasPressed() {
    const int remembered = cameraCombo->selectedIndex();
    Camera* left = nullptr;
    {
        Cameras cameras(this, project);
        // The pointer is fetched while the cameras dialog exists; the block destroys that dialog
        // before the box is filled again.
        left = cameras.GetSelectedCamera();
    }
    filling = 1;
    FillCameras();
    // The old position is kept if the refilled list still reaches that far; otherwise the camera
    // selected in the cameras dialog is looked up by name.
    if (remembered >= 0 && remembered < cameraCombo->count())
        cameraCombo->select(remembered);
    else
        SelectCameraByName(left);
    filling = 0;
    // Makes Validate take the camera from the current list instead of chosenCamera, a pointer
    // obtained before the list could be edited.
    cameraChanged = 1;
}

void NewProject::Help() {
    ShowHelpKey(ids::kHelpProjectInformation);
}
