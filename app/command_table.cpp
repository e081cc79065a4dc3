/*
 * Constant tables tie command numbers to the places a user can reach them: menu entries, ribbon
 * buttons and keys. The tables are joined by position, so a row's index is its identity: kKeyCodes
 * and kKeyCommands run in parallel, and the UI modes name their buttons by index into kRibbon. The
 * mode group is worked out at compile time from kUiModes, and ModeButton answers the same link for
 * a single mode at run time.
 */
#include "app/command_table.h"

#include <array>
#include <cstddef>
#include <iterator>

#include "platform/views/gui/v_key_table.h"
#include "resources/resource_ids.h"

namespace cmd {

// One flat list for all the menus, in which 0 parts the groups inside a menu and -1 ends the
// whole. Nothing marks the step from one menu to the next: Exit is followed directly by Undo.
// Adding or removing an entry therefore shifts the start of every later menu.
const int kMenuCommands[] = {
    // File
    ids::kCmdNewProject, ids::kCmdOpenProject, ids::kCmdRecentProjects, ids::kCmdSaveProject,
    ids::kCmdSaveProjectAs, 0, ids::kCmdPhotographImport, ids::kCmdOpenPhotographs,
    ids::kCmdOpenAllPhotos, 0, ids::kCmdCameras, 0, ids::kCmdExportModel,
    ids::kCmdExportCameraStations, ids::kCmdExportOrthoPhoto, ids::kCmdExportTextFile, 0,
    ids::kCmdExit,
    // Edit
    ids::kCmdUndo, 0, ids::kCmdDelete, ids::kCmdSelectAll, ids::kCmdSelectItems, 0,
    ids::kCmdObjectProperties,
    // Marking
    ids::kCmdMarkPoints, ids::kCmdMarkLines, ids::kCmdCreateSurfaces, ids::kCmdMarkSurfacePoints,
    ids::kCmdMarkCylinders, 0, ids::kCmdMarkControlPoints, ids::kCmdMarkFiducials, 0,
    ids::kCmdImageEnhance, ids::kCmdResidualDisplay, 0, ids::kCmdUncontrolSelected,
    // Referencing
    ids::kCmdReferenceMode, ids::kCmdAutoActivate, ids::kCmdReferencingHelper, 0,
    ids::kCmdUnreferenceSelected, 0, ids::kCmdPointAuditSelected, ids::kCmdPointAuditAll, 0,
    ids::kCmdWeldUnreferenced,
    // Project
    ids::kCmdProjectInformation, 0, ids::kCmdProcess, ids::kCmdAudit, 0, ids::kCmdScaleRotate,
    ids::kCmdMeasure, 0, ids::kCmdOpen3DViewer, ids::kCmdOpenTableViewer,
    // Display
    ids::kCmdVisiblePhotoItems, 0, ids::kCmdTagSelected, ids::kCmdClearSelectedTags,
    ids::kCmdClearAllTags,
    // Window
    ids::kCmdTile, ids::kCmdCascade, ids::kCmdArrangeIcons, ids::kCmdIconizeAll, 0,
    ids::kCmdZoomToFit, ids::kCmdZoomToFitAll, 0, ids::kCmdZoomIn, ids::kCmdZoomOut,
    ids::kCmdZoomToArea, ids::kCmdPan, 0, ids::kCmdOpenWindows,
    // Help
    ids::kCmdHelpTopics, ids::kCmdTutorials, 0, ids::kCmdAbout, -1};

const int kPopupHelp[kNumPopups] = {2001, 2002, 2004, 2005, 2006, 2007, 2008, 2009};

// The order matters beyond the layout: kButtonSelect and the ribbonButton of each UI mode are
// indices into this array. A row put in before Select Items, now at index 7, moves all the mode
// buttons, and those indices have to move with it.
const RibbonButton kRibbon[kNumButtons] = {
    {ids::kCmdNewProject, {"UB_NewOut", "UB_NewIn", "UB_NewDis"}, 0, 24},
    {ids::kCmdOpenProject, {"UB_OpenOut", "UB_OpenIn", "UB_OpenDis"}, 0, 24},
    {ids::kCmdSaveProject, {"UB_SaveOut", "UB_SaveIn", "UB_SaveDis"}, 0, 24},
    {ids::kCmdOpenPhotographs, {"UB_OpenPhotoOut", "UB_OpenPhotoIn", "UB_OpenPhotoDis"}, 6, 24},
    {ids::kCmdVisiblePhotoItems, {"UB_VISTOOLOUT", "UB_VISTOOLIN", "UB_VISTOOLDIS"}, 3, 24},
    {ids::kCmdOpen3DViewer, {"UB_3DTOOLOUT", "UB_3DTOOLIN", "UB_3DTOOLDIS"}, 3, 24},
    {ids::kCmdOpenTableViewer, {"UB_TABLETOOLOUT", "UB_TABLETOOLIN", "UB_TABLETOOLDIS"}, 0, 24},
    {ids::kCmdSelectItems, {"UB_SelectOut", "UB_SelectIn", "UB_SelectDis"}, 6, 24},
    {ids::kCmdMarkPoints, {"UB_PointMOut", "UB_PointMIn", "UB_PointMDis"}, 6, 24},
    {ids::kCmdMarkLines, {"UB_LineMOut", "UB_LineMIn", "UB_LineMDis"}, 0, 24},
    {ids::kCmdCreateSurfaces, {"UB_SelOut", "UB_SelIn", "UB_SelDis"}, 0, 24},
    {ids::kCmdMarkSurfacePoints, {"UB_SDrwOut", "UB_SDrwIn", "UB_SDrwDis"}, 0, 24},
    {ids::kCmdMarkCylinders, {"UB_CylOut", "UB_CylIn", "UB_CylDis"}, 0, 24},
    {ids::kCmdMarkFiducials, {"UB_FiducalOut", "UB_FiducalIn", "UB_FiducalDis"}, 0, 24},
    {ids::kCmdMarkControlPoints, {"UB_CtlOut", "UB_CtlIn", "UB_CtlDis"}, 0, 24},
    {ids::kCmdMeasure, {"UB_MeasOut", "UB_MeasIn", "UB_MeasDis"}, 6, 24},
    {ids::kCmdZoomToFit, {"UB_FitOut", "UB_FitIn", "UB_FitDis"}, 6, 24},
    {ids::kCmdZoomIn, {"UB_MagPlusOut", "UB_MagPlusIn", "UB_MagPlusDis"}, 0, 24},
    {ids::kCmdZoomOut, {"UB_MagMinusOut", "UB_MagMinusIn", "UB_MagMinusDis"}, 0, 24},
    {ids::kCmdZoomToArea, {"UB_FitAreaOut", "UB_FitAreaIn", "UB_FitAreaDis"}, 0, 24},
    {ids::kCmdPan, {"UB_PanOut", "UB_PanIn", "UB_PanDis"}, 0, 24},
    {ids::kCmdReferencingHelper, {"UB_RefHOut", "UB_RefHIn", "UB_RefHDis"}, 6, 24},
    {ids::kCmdReferenceMode, {"UB_RefOut", "UB_RefIn", "UB_RefDis"}, 0, 48},
};

namespace {
// The buttons of the UI modes, Select first (a click on the pressed member
// of the group selects it).
constexpr std::array<int, std::size(kUiModes) + 2> ModeButtonGroup() {
    // Two slots more than there are modes, for the two -1 entries that close the list. Modes with
    // buttons 7, 8 and 9 would give 7, 8, 9, -1, -1.
    std::array<int, std::size(kUiModes) + 2> group{};
    std::size_t n = 0;
    for (const UiModeEntry& entry : kUiModes) group[n++] = entry.ribbonButton;
    group[n++] = -1;
    group[n] = -1;
    return group;
}
constexpr std::array<int, std::size(kUiModes) + 2> kModeButtons = ModeButtonGroup();
// Stops the build if kUiModes is reordered so that Select no longer leads the group.
static_assert(kModeButtons[0] == kButtonSelect);
}  // namespace

// The bare pointer carries no length, so a reader has to stop at the -1 entries.
const int* const kRibbonGroups = kModeButtons.data();

namespace {
// A letter key with Ctrl, an arrow with Shift.
constexpr int Ctrl(char letter) {
    // The modifier shares one int with the key, so a single table entry describes the whole
    // combination.
    return kKeyCtrl | letter;
}
constexpr int Shift(int key) {
    return kKeyShift | key;
}
}  // namespace

// The extra last element is the closing 0 and has no partner in kKeyCommands. A new key goes
// before it, with its command at the same index there.
const int kKeyCodes[kNumKeys + 1] = {
    kVkLeft,      kVkRight,       kVkUp,     kVkDown,   Shift(kVkLeft), Shift(kVkRight),
    Shift(kVkUp), Shift(kVkDown), kVkEscape, Ctrl('S'), Ctrl('P'),      Ctrl('L'),
    Ctrl('E'),    Ctrl('F'),      Ctrl('N'), Ctrl('M'), Ctrl('I'),      Ctrl('O'),
    Ctrl('A'),    Ctrl('H'),      Ctrl('R'), kVkDelete, Ctrl('D'),      0};

// The first nine entries, the arrows with and without Shift and Escape, name no command. From
// index 9 on each key has one: Ctrl+S at 9 gives Select Items and Delete at 21 gives Delete. Some
// letters differ from common habit, as Ctrl+O zooms out and Ctrl+A zooms to an area.
const int kKeyCommands[kNumKeys] = {0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    ids::kCmdSelectItems,
                                    ids::kCmdMarkPoints,
                                    ids::kCmdMarkLines,
                                    ids::kCmdCreateSurfaces,
                                    ids::kCmdMarkFiducials,
                                    ids::kCmdMarkControlPoints,
                                    ids::kCmdMeasure,
                                    ids::kCmdZoomIn,
                                    ids::kCmdZoomOut,
                                    ids::kCmdZoomToArea,
                                    ids::kCmdPan,
                                    ids::kCmdReferenceMode,
                                    ids::kCmdDelete,
                                    ids::kCmdZoomToFit};

int ModeButton(int mode) {
    const UiModeEntry* entry = FindUiMode(mode);
    // A number that belongs to no mode, such as 7, gives -1, so check the result before using it
    // as an index into kRibbon.
    return entry ? entry->ribbonButton : -1;
}

}  // namespace cmd
