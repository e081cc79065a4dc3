/*
 * Edits one camera through a set of template cameras, one per camera type, built from resource
 * strings. The working camera points into that set: it starts as a copy of the caller's camera, or
 * as the first template, and choosing a type or a user template moves the pointer to another
 * entry. Field texts are read into the working camera before such a switch and on OK, and the
 * caller's camera is written only by Accept. While the filling flag is set, texts and selections
 * put in by the code do not count as the user's edits.
 */
#include "projectui/camera_info.h"

#include <cstdio>
#include <cstdlib>
#include <cmath>

#include "model/camera.h"
#include "projectui/camera_type_dlg.h"
#include "projectui/fiducials_dlg.h"
#include "model/fiducial_point.h"
#include "model/fiducial.h"
#include "numerics/point_2d_random.h"
#include "numerics/random_variable.h"
#include "numerics/vector_random.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_combo_box.h"
#include "platform/views/gui/v_edit_line.h"
#include "platform/views/gui/v_list_box.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/units.h"

VANTREL_DEFINE_CLASS(CameraInfo, OruDialog)

namespace {
// A camera of a type that does not exist is shown as this one.
constexpr int kFallbackType = 4;

// Edits 103 .. 111 by their role.
enum Field { kFocal, kFormatW, kFormatH, kPrincipalX, kPrincipalY, kK1, kK2, kP1, kP2 };

// Written as a negated comparison so that NaN also counts as too small: NaN >= 1e-10 is false, and
// the negation makes it true. Zero and negative values are caught by the same test.
bool tooSmall(double v) {
    return !(v >= 1e-10);
}

std::string format(const char* f, double v) {
    char text[64];
    std::snprintf(text, sizeof text, f, v);
    return text;
}

// True for an empty text as well as for one of spaces only, since neither has a character other
// than a space. A tab counts as content.
bool blank(const std::string& s) {
    return s.find_first_not_of(' ') == std::string::npos;
}
}  // namespace

// Keeps empty fields, so the number of fields is one more than the number of commas: "a,,b" gives
// "a", "" and "b", and an empty text gives one empty field. Callers rely on that count to tell a
// well-formed template text from a bad one.
std::vector<std::string> CameraInfo::SplitFields(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

// Walks consecutive string ids: one string for a camera, then as many fiducial strings as its
// field 10 announces. The id has to pass over each of them, because the next camera follows
// directly. With a count of 2, a camera at id s has its fiducials at s + 1 and s + 2, and the next
// camera is at s + 3.
std::vector<std::unique_ptr<Camera>> CameraInfo::MakeTemplateCameras(
    std::vector<std::string>* names) {
    std::vector<std::unique_ptr<Camera>> cameras;
    const int n = std::atoi(win32::loadString(ids::kNumCameraTemplates).c_str());
    int s = ids::kFirstCameraTemplate;
    for (int i = 0; i < n; ++i) {
        cameras.push_back(std::make_unique<Camera>());
        Camera* cam = cameras.back().get();
        std::vector<std::string> f = SplitFields(win32::loadString(s));
        int count = 0;
        // A text with another number of fields leaves a plain Camera at this position and a count
        // of 0, so the cameras after it still sit at the index that is their type.
        if (f.size() == 12) {
            if (names) names->push_back(f[0]);
            auto num = [&](int k) { return std::atof(f[k].c_str()); };
            cam->SetFormatSize(Point2DRandom(num(1), num(2)), 1);
            cam->SetPrincipalPoint(Point2DRandom(num(3), num(4)), 1);
            cam->SetFocalLength(RandomVariable(num(5)), 1);
            VectorRandom k(4);
            // VectorRandom counts from 1 and the fields from 0, so f[6] .. f[9] go to k(1) ..
            // k(4).
            for (int j = 0; j < 4; ++j) k(j + 1) = RandomVariable(num(6 + j), 0.0, 0);
            cam->SetLensDistortion(k, 1);
            count = std::atoi(f[10].c_str());
            // Only a negative count makes a camera without fiducials. A count of 0 is a camera
            // that can have them but gets none from the template.
            cam->SetHasFiducials(count < 0 ? 0 : 1);
            cam->SetFilmWithoutFiducials(!f[11].empty() && f[11][0] == 'n' ? 1 : 0);
            // The type equals the index in the vector; SetCamera and TypeSelected depend on that
            // when they use one as the other.
            cam->SetCameraType(i);
        }
        for (int c = 0; c < count; ++c) {
            ++s;
            char name[64] = {};
            double x = 0.0, y = 0.0;
            // The width 63 leaves room for the end mark in name[64]. Items that are not found keep
            // the empty name and the zeros set above, and a name ends at its first blank.
            std::sscanf(win32::loadString(s).c_str(), "%63s %lf %lf", name, &x, &y);
            cam->AddFiducial(new Fiducial(name, x, y));
        }
        ++s;
    }
    return cameras;
}

// Pairs the fiducials purely by position, so call it while both lists still have the same order,
// as they do right after CopyFrom. Entries past the end of the shorter list, and fiducials without
// marks, are passed over.
void CameraInfo::ShareFiducialMarks(const Camera& camera, Camera& copy) {
    VOrdCollect* from = camera.GetFiducials();
    VOrdCollect* to = copy.GetFiducials();
    if (!from || !to) return;
    for (int i = 0; i < from->count() && i < to->count(); ++i) {
        auto* source = static_cast<Fiducial*>(from->idAt(i));
        auto* target = static_cast<Fiducial*>(to->idAt(i));
        if (!source || !target || !source->GetMarks()) continue;
        for (VObject* m : *source->GetMarks()) target->AddMark(static_cast<FiducialPoint*>(m));
    }
}

CameraInfo::CameraInfo() = default;

CameraInfo::CameraInfo(VWindow* parent, Camera** slot, int allowTypeChange, int* cancelled)
    : OruDialog("NewCameraInfo", parent), cameraSlot(slot), cancelledFlag(cancelled) {
    nameEdit = std::make_unique<VEditLine>(101, this);
    typeCombo = std::make_unique<VComboBox>(102, this);
    for (int i = 0; i < 9; ++i) {
        edits[i] = std::make_unique<VEditLine>(103 + i, this);
        edits[i]->uponChange(this, &CameraInfo::EditChanged);
    }
    fiducialList = std::make_unique<VListBox>(112, this);
    calibrated = std::make_unique<VTextBox>(113, this);
    fiducialLabel = std::make_unique<VTextBox>(64, this);
    fiducialUnit = std::make_unique<VTextBox>(65, this);
    modifyButton = std::make_unique<VButton>(15, this);
    sampleButton = std::make_unique<VButton>(14, this);
    okButton = std::make_unique<VButton>(ids::kCameraInfoOk, this);
    cancelButton = std::make_unique<VButton>(ids::kCameraInfoCancel, this);
    helpButton = std::make_unique<VButton>(13, this);
    okButton->uponClick(this, &CameraInfo::Accept);
    cancelButton->uponClick(this, &CameraInfo::Cancel);
    helpButton->uponClick(this, &CameraInfo::Help);
    setHelpContext(ids::kHelpCameraInformation);
    sampleButton->uponClick(this, &CameraInfo::SampleCameras);
    modifyButton->uponClick(this, &CameraInfo::ModifyFiducials);
    typeCombo->uponSelect(this, &CameraInfo::TypeSelected);
    SetShades(201, 1);
    ApplyBackground();
    // Raised before the dialog runs and lowered only by Accept, so closing the dialog in any other
    // way counts as cancelled.
    if (cancelledFlag) *cancelledFlag = 1;
    // Has to come before SetCamera, which takes its working camera from the templates and selects
    // a row in the combo box filled here.
    BuildTemplateCameras();
    SetCamera(cameraSlot ? *cameraSlot : nullptr);
    ReadUserTemplates();
    // The sample button goes off together with the type box, because a user template carries a
    // type of its own and would switch the camera to it.
    if (!allowTypeChange) {
        typeCombo->disable();
        sampleButton->disable();
    }
    runModal();
}

CameraInfo::~CameraInfo() = default;

// Combo box rows and templateCameras are used with the same index, so the names must be added in
// the order of the cameras. The first template becomes the starting point of a new camera.
void CameraInfo::BuildTemplateCameras() {
    std::vector<std::string> names;
    templateCameras = MakeTemplateCameras(&names);
    typeCombo->clear();
    for (const std::string& n : names) typeCombo->add(n);
    workingCamera = templateCameras.empty() ? nullptr : templateCameras[0].get();
}

// With a null camera the working camera stays the first template. Otherwise the template of the
// matching type is overwritten with the camera's values, while the other templates keep their own
// for a later change of type.
void CameraInfo::SetCamera(Camera* camera) {
    if (camera) {
        int type = camera->GetCameraType();
        if (type < 0 || type >= static_cast<int>(templateCameras.size())) {
            // A value from a file: the dialog goes on with a camera it can
            // show instead of stopping the program.
            ShowStringMessage(ids::kBadCameraType, type);
            type = kFallbackType;
        }
        workingCamera = templateCameras[type].get();
        workingCamera->CopyFrom(*camera);
        ShareFiducialMarks(*camera, *workingCamera);
        // Set after CopyFrom so that the type agrees with the template entry in use, even when the
        // fallback took the place of the camera's own type.
        workingCamera->SetCameraType(type);
        filling = 1;
        nameEdit->setText(camera->GetName().str());
        filling = 0;
    }
    ShowCamera();
}

void CameraInfo::SetText(VEditLine* edit, const char* f, double value) {
    edit->setText(format(f, value));
    edit->setModified(false);
}

// The fields hold rounded texts: 35.12346 is shown as 35.1235, and ReadFields would store 35.1235.
// Show a camera only after its fields have been read, or what the user typed is overwritten.
void CameraInfo::ShowCamera() {
    if (!workingCamera) return;
    filling = 1;
    Point2DRandom pp, size;
    RandomVariable focal;
    VectorRandom k(4);
    workingCamera->GetPrincipalPoint(pp, 1);
    workingCamera->GetFocalLength(focal, 1);
    workingCamera->GetFormatSize(size, 1);
    workingCamera->GetLensDistortion(k, 1);
    SetText(edits[kPrincipalX].get(), "%7.4lf", pp.x().Value());
    SetText(edits[kPrincipalY].get(), "%7.4lf", pp.y().Value());
    SetText(edits[kFocal].get(), "%7.4lf", focal.Value());
    SetText(edits[kFormatW].get(), "%7.4lf", size.x().Value());
    SetText(edits[kFormatH].get(), "%7.4lf", size.y().Value());
    for (int j = 0; j < 4; ++j) SetText(edits[kK1 + j].get(), "%.4lG", k(j + 1).Value());
    const int type = workingCamera->GetCameraType();
    VANTREL_ASSERT(type >= 0);
    // The filling flag is still set here, so a selection notice raised by this call ends at the
    // first test in TypeSelected instead of reading the fields back.
    typeCombo->select(type);
    ShowFiducials();
    calibrated->setText(win32::loadString(workingCamera->IsCalibrated() ? ids::kYes : ids::kNo));
    filling = 0;
}

// Needs a working camera and does not test for one; both callers return early when there is none.
void CameraInfo::ShowFiducials() {
    fiducialList->clear();
    const bool has = workingCamera->HasFiducials() != 0;
    fiducialList->enable(has);
    fiducialLabel->enable(has);
    fiducialUnit->enable(has);
    modifyButton->enable(has);
    if (has)
        if (VOrdCollect* fids = workingCamera->GetFiducials())
            for (VObject* o : *fids)
                if (o) fiducialList->add(FiducialsDlg::EntryText(static_cast<Fiducial*>(o)));
}

void CameraInfo::ReadUserTemplates() {
    userTemplates = CameraTypeDlg::UserTemplates();
}

// Stores group by group, in the order name, focal length, principal point, format, distortion, and
// returns 0 at the first field that does not parse. The groups before it are then already in the
// working camera: after a bad format width the new focal length is stored, while format and
// distortion keep their old values. Without a working camera there is nothing to read and the
// result is 1.
int CameraInfo::ReadFields() {
    if (!workingCamera) return 1;
    workingCamera->SetName(VString(nameEdit->getText().c_str()));
    double v[9];
    auto read = [&](int i) { return FiducialsDlg::ReadMillimetres(edits[i]->getText(), v[i]); };
    if (!read(kFocal)) return 0;
    workingCamera->SetFocalLength(RandomVariable(v[kFocal], 0.0, 0), 1);
    if (!read(kPrincipalX) || !read(kPrincipalY)) return 0;
    workingCamera->SetPrincipalPoint(Point2DRandom(RandomVariable(v[kPrincipalX], 0.0, 0),
                                                   RandomVariable(v[kPrincipalY], 0.0, 0)),
                                     1);
    if (!read(kFormatW) || !read(kFormatH)) return 0;
    workingCamera->SetFormatSize(
        Point2DRandom(RandomVariable(v[kFormatW], 0.0, 0), RandomVariable(v[kFormatH], 0.0, 0)), 1);
    for (int i = kK1; i <= kP2; ++i)
        if (!read(i)) return 0;
    VectorRandom k(4);
    for (int j = 0; j < 4; ++j) k(j + 1) = RandomVariable(v[kK1 + j], 0.0, 0);
    workingCamera->SetLensDistortion(k, 1);
    return 1;
}

void CameraInfo::SampleCameras() {
    // The fields are stored before the chooser opens, because a template may switch the working
    // camera; the typed values then stay with the type they were typed for.
    if (!ReadFields()) {
        ShowStringMessage(ids::kBadNumber);
        return;
    }
    try {
        // Row 0 is selected when the chooser opens. The chooser sets the index to -1 unless OK is
        // pressed, and the range test below turns that down.
        int index = 0;
        { CameraTypeDlg chooser(this, &index); }
        if (index >= 0 && index < static_cast<int>(userTemplates.size()) &&
            ApplyUserTemplate(userTemplates[index]))
            templateApplied = 1;
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}

// Expects eleven fields: a name, nine numbers and the type. Both checks come before the dialog is
// touched, so a result of 0 leaves it as it was. The name in f[0] is not applied, and the camera
// keeps the one in the name field.
int CameraInfo::ApplyUserTemplate(const std::string& text) {
    std::vector<std::string> f = SplitFields(text);
    if (f.size() != 11) return 0;
    const int type = std::atoi(f[10].c_str());
    if (type < 0 || type >= static_cast<int>(templateCameras.size())) {
        ShowStringMessage(ids::kBadTemplateType, type);
        return 0;
    }
    typeCombo->select(type);
    workingCamera = templateCameras[type].get();
    // Must come before the nine texts are set, since it fills the same fields from the template
    // camera. Its fiducials stay on show.
    ShowCamera();
    filling = 1;
    // A template text lists its numbers in another order than the edits: f[1] is the format width
    // and f[5] the focal length, which belongs in edits[0]. The texts go in unparsed; ReadFields
    // checks them later.
    const int order[9] = {kFormatW, kFormatH, kPrincipalX, kPrincipalY, kFocal, kK1, kK2, kP1, kP2};
    for (int i = 0; i < 9; ++i) edits[order[i]]->setText(f[1 + i]);
    filling = 0;
    calibrated->setText(win32::loadString(ids::kNo));
    return 1;
}

void CameraInfo::TypeSelected() {
    if (filling) return;
    // Stores the fields in the camera of the old type before switching, so that coming back to
    // that type shows them again.
    if (!ReadFields()) {
        ShowStringMessage(ids::kBadNumber);
        // The combo box already shows the new type, so the selection goes back to the type still
        // being edited. There is a working camera here, because ReadFields fails only when it has
        // one.
        const int type = workingCamera->GetCameraType();
        VANTREL_ASSERT(type >= 0);
        filling = 1;
        typeCombo->select(type);
        filling = 0;
        return;
    }
    const int index = typeCombo->selectedIndex();
    if (index < 0 || index >= static_cast<int>(templateCameras.size())) return;
    typeChanged = 1;
    workingCamera = templateCameras[index].get();
    ShowCamera();
}

void CameraInfo::ModifyFiducials() {
    if (!workingCamera) return;
    FiducialsDlg dialog(this, workingCamera);
    if (!dialog.WasCancelled()) fiducialsModified = 1;
    // Only the list: the fields keep what the user has typed.
    ShowFiducials();
}

void CameraInfo::EditChanged() {
    if (!filling) editsChanged = 1;
}

// Each failed check returns with the dialog still open and the caller's camera untouched.
void CameraInfo::Accept() {
    const std::string name = nameEdit->getText();
    if (blank(name)) {
        ShowStringMessage(ids::kBlankCameraName);
        return;
    }
    Camera* target = cameraSlot ? *cameraSlot : nullptr;
    // When nothing was changed the fields are not read back, so an existing camera keeps its full
    // precision instead of taking on the rounded texts. Without a camera in the slot the block
    // runs in any case, since one has to be made.
    if (editsChanged || templateApplied || fiducialsModified || typeChanged || !target) {
        if (!ReadFields()) {
            ShowStringMessage(ids::kBadNumber);
            return;
        }
        Point2DRandom size;
        RandomVariable focal;
        workingCamera->GetFormatSize(size, 0);
        workingCamera->GetFocalLength(focal, 0);
        if (tooSmall(size.x().Value()) || tooSmall(size.y().Value()) || tooSmall(focal.Value())) {
            ShowStringMessage(ids::kBadCamera);
            return;
        }
        if (!target) {
            // Created only after the checks have passed, so a refused OK leaves the slot null. The
            // caller gets the new camera through the slot and has to free it if it is not used.
            target = new Camera();
            if (cameraSlot) *cameraSlot = target;
        }
        target->CopyFrom(*workingCamera);
    }
    // Outside the block above because the name field has no change handler: a camera that was only
    // renamed sets none of the flags.
    if (target) target->SetName(VString(name.c_str()));
    stop();
    if (cancelledFlag) *cancelledFlag = 0;
}

void CameraInfo::Cancel() {
    stop();
}

void CameraInfo::Help() {
    ShowHelpKey(ids::kHelpCameraInformation);
}
