/*
 * Runs a modal dialog that gives the project new control geometry, read from a file or built as a
 * box from six numbers. The constructor sets up the controls and runs the dialog; OK leads to
 * Import, which reads the precision, obtains a new world object and converts it to metres.
 * RetieControlPoints then moves the project's control points to the new shape, and only after that
 * does the camera layout take over the world object. Input that is refused leaves the project as
 * it was and the dialog open.
 */
#include "exchange/control_import.h"

#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_combo_box.h"
#include "platform/views/gui/v_edit_line.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_radio_button.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/current_directory.h"
#include "platform/win32/resources.h"

#include "exchange/dxf_file_reader.h"
#include "features/geom_line.h"
#include "features/geom_point.h"
#include "features/object_point.h"
#include "features/three_d_shape.h"
#include "features/world_object.h"
#include "model/camera_layout.h"
#include "model/project.h"
#include "numerics/point_3d_double.h"
#include "resources/resource_ids.h"
#include "services/change_agent.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/preferences.h"
#include "windows/ext_file_selector.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <vector>

VANTREL_DEFINE_CLASS(ControlImport, OruDialog)

namespace {
// The six box edits use consecutive ids from here, 63 to 68. The precision edit has 69, so the run
// cannot grow.
constexpr int kCubeFirstEdit = 63;

// A finite real in the C locale, blanks around it allowed.
bool ParseReal(const std::string& text, double& out) {
    std::size_t first = text.find_first_not_of(" \t");
    std::size_t last = text.find_last_not_of(" \t");
    // Must come before the pointer arithmetic, which needs both positions to be valid.
    if (first == std::string::npos) return false;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // from_chars does not accept a leading plus sign.
    if (*begin == '+') ++begin;
    auto [stop, ec] = std::from_chars(begin, end, out);
    // The whole text must be used up: "1,5" stops at the comma and is refused. from_chars also
    // reads "inf" and "nan", which the last test keeps out.
    return ec == std::errc() && stop == end && std::isfinite(out);
}

// Cuts after the last slash, backslash or colon, so "C:\site\a.dxf" gives "a.dxf"; a name without
// any of them comes back whole.
std::string FileNameOf(const std::string& path) {
    std::size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}
}  // namespace

ControlImport::ControlImport() = default;

// Constructing the object runs the whole dialog: runModal is the last call, so controls, handlers
// and start values must be in place before it.
ControlImport::ControlImport(Project* project, VWindow* parent)
    : OruDialog("CONTROLIMPORT", parent), project(project) {
    VANTREL_ASSERT(project);
    dxfButton = std::make_unique<VRadioButton>(11, this);
    textButton = std::make_unique<VRadioButton>(12, this);
    cubeButton = std::make_unique<VRadioButton>(13, this);
    unitCombo = std::make_unique<VComboBox>(61, this);
    precisionEdit = std::make_unique<VEditLine>(69, this);
    fileEdit = std::make_unique<VEditLine>(62, this);
    for (int i = 0; i < 6; ++i)
        cubeEdits[i] = std::make_unique<VEditLine>(kCubeFirstEdit + i, this);
    browseButton = std::make_unique<VButton>(104, this);
    okButton = std::make_unique<VButton>(101, this);
    cancelButton = std::make_unique<VButton>(102, this);
    helpButton = std::make_unique<VButton>(103, this);
    for (VRadioButton* b : {dxfButton.get(), textButton.get(), cubeButton.get()})
        b->uponClick([this] { OnTypeChanged(); });
    unitCombo->uponSelect(this, &ControlImport::OnUnitChanged);
    browseButton->uponClick(this, &ControlImport::OnBrowse);
    okButton->uponClick(this, &ControlImport::OnOK);
    cancelButton->uponClick(this, &ControlImport::OnCancel);
    helpButton->uponClick(this, &ControlImport::OnHelp);
    setHelpContext(ids::kHelpControlImport);

    project->GetUnits(importUnits);
    // GetNamesOf ends the list by returning false. Units are added in index order, because select
    // below and OnUnitChanged use the row number as the unit index.
    for (int u = 0;; ++u) {
        VString abbreviation, name;
        if (!Units::GetNamesOf(u, abbreviation, name)) break;
        unitCombo->add(std::string(abbreviation.c_str()) + " - " + name.c_str());
    }
    unitCombo->select(importUnits.GetIndex());
    // The preference is a fraction of the project's size: with 0.3 and a size of 10 the suggested
    // precision is 3, shown in the import unit.
    double deviation = Preferences::Global().GetReal("XcoDev", 0.3, "Process");
    precisionEdit->setText(importUnits.Format(deviation * project->GetApproximateSize()).str());
    for (int i = 0; i < 6; ++i) cubeEdits[i]->setText(i < 3 ? "0.0" : "1.0");
    dxfButton->check(true);
    OnTypeChanged();
    ApplyBackground();
    SetShades(200, 3);
    runModal();
}

ControlImport::~ControlImport() = default;

// Closing the window counts as Cancel, so nothing is imported.
int ControlImport::close() {
    OnCancel();
    return 1;
}

// DXF is the fallback when neither of the other two buttons is checked.
int ControlImport::SelectedType() const {
    if (cubeButton->isChecked()) return kCubeType;
    return textButton->isChecked() ? kTextType : kDxfType;
}

void ControlImport::OnTypeChanged() {
    bool cube = SelectedType() == kCubeType;
    fileEdit->enable(!cube);
    browseButton->enable(!cube);
    for (auto& edit : cubeEdits) edit->enable(cube);
}

// Without a selection the last unit stays. The precision text is not rewritten; ReadPrecision
// interprets it with whatever unit is set when OK is pressed.
void ControlImport::OnUnitChanged() {
    int index = unitCombo->selectedIndex();
    if (index >= 0) importUnits.SetUnit(index);
}

void ControlImport::OnBrowse() {
    std::string ext = win32::loadString(SelectedType() == kDxfType ? ids::kDxfExtension
                                                                   : ids::kControlFileExtension);
    char title[128];
    std::snprintf(title, sizeof title, win32::loadString(ids::kChooseImportFile).c_str(),
                  ext.c_str());
    std::string filter = "*." + ext + "|*." + ext;
    // Stays null when no file is chosen, and the edit then keeps its text. The string belongs to
    // this method, which deletes it after copying the text; deleting null does nothing.
    VString* chosen = nullptr;
    try {
        ExtFileSelector(0, title, &chosen, filter.c_str(), this, ext.c_str(), nullptr);
    } catch (const CMemoryException&) {
        ShowLowMemory();
        return;
    }
    if (chosen) fileEdit->setText(chosen->str());
    delete chosen;
}

// The wait state ends after the catch, so running out of memory does not leave it on. The dialog
// closes only after a completed import, so the user can correct refused input.
void ControlImport::OnOK() {
    VNotifier::instance()->beginWait();
    bool done = false;
    try {
        done = Import();
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    VNotifier::instance()->endWait();
    if (done) stop();
}

void ControlImport::OnCancel() {
    stop();
}

void ControlImport::OnHelp() {
    try {
        ShowHelpKey(ids::kHelpControlImport);
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}

bool ControlImport::ReadPrecision(double& metres) {
    std::string text = precisionEdit->getText();
    if (importUnits.Parse(text.c_str(), metres)) return true;
    ShowStringMessage(importUnits.IsValidLength(text.c_str()) ? ids::kBadNumber : ids::kBadUnit);
    return false;
}

// Each return of false comes before the project is touched. From RetieControlPoints on, the import
// is carried through.
bool ControlImport::Import() {
    double precision = 0.0;
    if (!ReadPrecision(precision)) return false;
    std::unique_ptr<WorldObject> world;
    if (SelectedType() == kCubeType) {
        // In the order of the edits: x, y, z, width, height, depth. Indices 3 to 5 are the
        // extents, which may not be zero.
        double v[6];
        for (int i = 0; i < 6; ++i) {
            // A box without extent has no eight corners to name.
            if (!ParseReal(cubeEdits[i]->getText(), v[i]) || (i >= 3 && v[i] == 0.0)) {
                ShowStringMessage(ids::kBadNumber);
                return false;
            }
        }
        world = std::make_unique<WorldObject>();
        auto* shape = new ThreeDShape("Cube");
        BuildCube(*shape, v[0], v[1], v[2], v[3], v[4], v[5]);
        world->SetShape(shape);
    } else {
        std::string typed = fileEdit->getText();
        std::string path = win32::pathInCurrentDirectory(typed);
        std::error_code error;
        // The error_code overload reports a bad path as false instead of throwing.
        if (typed.empty() || !std::filesystem::is_regular_file(path, error)) {
            ShowStringMessage(ids::kCannotOpenForReading, typed.c_str());
            return false;
        }
        // From here on, a name typed without a folder is looked up beside this file.
        win32::setCurrentDirectoryOf(path);
        world = std::make_unique<WorldObject>(path.c_str());
        // A list of comments, of nothing or of no usable line holds no
        // point: it must not replace the shape the control points are on.
        if (!world->HasShape() || world->GetShape()->GetNumPolygons() == 0) {
            ShowStringMessage(ids::kImportNoGeometry, FileNameOf(path).c_str());
            return false;
        }
        // Only a notice: the import goes on with the entities that were read.
        if (world->IsTruncated())
            ShowStringMessage(ids::kImportTruncated, DXFFileReader::kMaxEntities);
    }
    // The conversion comes first for two reasons: the precision is already in metres, and
    // RetieControlPoints compares positions with the old shape's.
    world->ShapeToMetres(importUnits);
    world->SetPrecisionWhereUnset(precision);
    // The control points move to the new shape before the old one goes.
    RetieControlPoints(*project, *world->GetShape());
    if (!project->GetCameraLayout()) project->SetCameraLayout(new CameraLayout);
    // The layout owns the world object from here on, and the one it replaces goes, together with
    // its points.
    project->GetCameraLayout()->SetWorldObject(world.release());
    return true;
}

// (x, y, z) is the centre; width runs along x, depth along y and height along z. A centre of 0 and
// a width of 1 give x from -0.5 to 0.5.
void ControlImport::BuildCube(ThreeDShape& shape, double x, double y, double z, double width,
                              double height, double depth) {
    const double xs[2] = {x - width / 2, x + width / 2};
    const double ys[2] = {y - depth / 2, y + depth / 2};
    const double zs[2] = {z - height / 2, z + height / 2};
    // Corners of one square, in order: (x0,y0), (x1,y0), (x1,y1), (x0,y1).
    const int cx[4] = {0, 1, 1, 0};
    const int cy[4] = {0, 0, 1, 1};
    // Each line gets its own copies of its two ends, so the twelve edges bring 24 vertices for
    // eight corners.
    auto edge = [&shape](const Point3DDouble& a, const Point3DDouble& b) {
        auto* line = new GeomLine;
        line->AddVertex(new Point3DDouble(a));
        line->AddVertex(new Point3DDouble(b));
        shape.AddLine(line);
    };
    auto corner = [&](int k, int level) { return Point3DDouble(xs[cx[k]], ys[cy[k]], zs[level]); };
    // The modulo closes each square: at k = 3 the edge runs from corner 3 back to corner 0.
    for (int level = 0; level < 2; ++level)
        for (int k = 0; k < 4; ++k) edge(corner(k, level), corner((k + 1) % 4, level));
    for (int k = 0; k < 4; ++k) edge(corner(k, 0), corner(k, 1));
    shape.NameVertices();
    VOrdCollect* fps = shape.GetPoints();
    VANTREL_ASSERT(fps && fps->count() == 8);
    // The names follow the order in which the edges first reach the corners: four of the lower
    // square, then four of the upper. Index 6 is corner 2 of the upper one, (x1, y1, z1), and
    // becomes "brt". Reordering the edge loops would put names on the wrong corners.
    const char* names[8] = {"flb", "frb", "brb", "blb", "flt", "frt", "brt", "blt"};
    for (int i = 0; i < 8; ++i) {
        GeomPoint* point = shape.FindPointAt(shape.GetVertex(i));
        VANTREL_ASSERT(point);
        // Fixed names let RetieControlPoints carry control points from one box to the next by
        // name, even if the size differs.
        point->SetName(VString(names[i]));
    }
}

// Gives each tied control point a point of the new shape: one with the same name, else one at the
// same place, else a copy of the old point. The old shape must still exist, since its points are
// read here.
void ControlImport::RetieControlPoints(Project& project, ThreeDShape& newShape) {
    // Epipolar and surface points can be control points too: none may keep
    // a point of the shape that is about to go.
    std::vector<ObjectPoint*> controls;
    for (ChangableCollection* ops :
         {project.GetObjectPoints(), project.GetEpipolarPoints(), project.GetSurfacePoints()}) {
        VANTREL_ASSERT(ops);
        for (VObject* member : *ops) {
            auto* op = static_cast<ObjectPoint*>(member);
            if (op && op->IsControl()) controls.push_back(op);
        }
    }
    // Leaves before the commit below, so without control points the undo history is not touched.
    if (controls.empty()) return;
    // Not undoable: the old shape goes with the world object it replaces,
    // and an undo, of this or of an earlier edit, would tie a point to one
    // of its deleted points.
    if (ChangeAgent* agent = project.GetChangeAgent()) {
        agent->Commit();
        agent->SetModified();
    }
    for (ObjectPoint* op : controls) {
        GeomPoint* oldGp = op->GetControlPoint();
        if (!oldGp) continue;  // tied to nothing: nothing to tie again
        GeomPoint* found = nullptr;
        const VString& name = oldGp->GetName();
        // Names that are empty or start with an underscore are not matched; those points are found
        // by position alone.
        if (!name.view().empty() && name.view()[0] != '_') found = newShape.FindPointByName(name);
        if (!found && oldGp->GetPoint())
            found = newShape.FindNearestPoint(*oldGp->GetPoint(), 1e-10);
        if (!found) {
            // With no counterpart in the new shape, the old point is copied into it, so the
            // control point keeps its coordinates after the old shape goes.
            found = new GeomPoint(*oldGp);
            newShape.AddPoint(found);
        }
        ChangeAgent* agent = op->GetChangeAgent();
        // The agent is taken off while the tie changes, so that SetControl records nothing to undo
        // through it, and is put back afterwards.
        op->SetChangeAgent(nullptr);
        op->SetControl(1, found);
        op->SetChangeAgent(agent);
    }
}
