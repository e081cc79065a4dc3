#pragma once

// The main view's UI modes in one table: the number of each, the mode every
// photograph window takes in it, the ribbon button that shows it, and the
// string of its help text. The main view, the photograph windows, their
// point manager and the ribbon all read it.

#include "resources/resource_ids.h"

// What a mouse action in a photograph window does.
enum class PhotoViewMode : int {
    Select = 0,
    ZoomIn = 1,
    ZoomOut = 2,
    MarkPoints = 3,
    MarkLines = 4,
    ReferencePoint = 5,
    ReferenceLinked = 6,
    ReferenceCylinder = 7,
    Pan = 8,
    None = 9,
    Measure = 10,
    CreateSurfaces = 11,
    MarkFiducials = 12,
    ZoomArea = 13,
    MarkControlPoints = 14,
    MarkSurfacePoints = 15,
    MarkCylinders = 16,
};

// The main view's mode. The numbers are the ones other programs and the
// dialogs are told; no mode has number 7.
enum class UiMode : int {
    Select = 0,
    ZoomIn = 1,
    ZoomOut = 2,
    MarkPoints = 3,
    MarkLines = 4,
    MarkCylinders = 5,
    Pan = 6,
    Measure = 8,
    CreateSurfaces = 9,
    Reference = 10,
    MarkFiducials = 11,
    ZoomToArea = 12,
    MarkControlPoints = 13,
    MarkSurfacePoints = 14,
};

constexpr int Number(UiMode mode) {
    return static_cast<int>(mode);
}

namespace cmd {

// The button ribbon, left to right.
enum RibbonButtonIndex : int {
    kButtonNew,
    kButtonOpen,
    kButtonSave,
    kButtonOpenPhotographs,
    kButtonVisibleItems,
    kButton3DViewer,
    kButtonTableViewer,
    kButtonSelect,
    kButtonMarkPoints,
    kButtonMarkLines,
    kButtonCreateSurfaces,
    kButtonMarkSurfacePoints,
    kButtonMarkCylinders,
    kButtonMarkFiducials,
    kButtonMarkControlPoints,
    kButtonMeasure,
    kButtonZoomToFit,
    kButtonZoomIn,
    kButtonZoomOut,
    kButtonZoomToArea,
    kButtonPan,
    kButtonReferencingHelper,
    kButtonReferenceMode,
};

}  // namespace cmd

struct UiModeEntry {
    UiMode mode;
    // In Reference the reference manager sets each window's mode; in Mark
    // Fiducials a window whose camera has no fiducials selects instead.
    PhotoViewMode photoViewMode;
    cmd::RibbonButtonIndex ribbonButton;
    // The string of the help text: that of the command entering the mode.
    int help;
};

inline constexpr UiModeEntry kUiModes[] = {
    {UiMode::Select, PhotoViewMode::Select, cmd::kButtonSelect, ids::kCmdSelectItems},
    {UiMode::ZoomIn, PhotoViewMode::ZoomIn, cmd::kButtonZoomIn, ids::kCmdZoomIn},
    {UiMode::ZoomOut, PhotoViewMode::ZoomOut, cmd::kButtonZoomOut, ids::kCmdZoomOut},
    {UiMode::MarkPoints, PhotoViewMode::MarkPoints, cmd::kButtonMarkPoints, ids::kCmdMarkPoints},
    {UiMode::MarkLines, PhotoViewMode::MarkLines, cmd::kButtonMarkLines, ids::kCmdMarkLines},
    {UiMode::MarkCylinders, PhotoViewMode::MarkCylinders, cmd::kButtonMarkCylinders,
     ids::kCmdMarkCylinders},
    {UiMode::Pan, PhotoViewMode::Pan, cmd::kButtonPan, ids::kCmdPan},
    {UiMode::Measure, PhotoViewMode::Measure, cmd::kButtonMeasure, ids::kCmdMeasure},
    {UiMode::CreateSurfaces, PhotoViewMode::CreateSurfaces, cmd::kButtonCreateSurfaces,
     ids::kCmdCreateSurfaces},
    {UiMode::Reference, PhotoViewMode::None, cmd::kButtonReferenceMode, ids::kCmdReferenceMode},
    {UiMode::MarkFiducials, PhotoViewMode::MarkFiducials, cmd::kButtonMarkFiducials,
     ids::kCmdMarkFiducials},
    {UiMode::ZoomToArea, PhotoViewMode::ZoomArea, cmd::kButtonZoomToArea, ids::kCmdZoomToArea},
    {UiMode::MarkControlPoints, PhotoViewMode::MarkControlPoints, cmd::kButtonMarkControlPoints,
     ids::kCmdMarkControlPoints},
    {UiMode::MarkSurfacePoints, PhotoViewMode::MarkSurfacePoints, cmd::kButtonMarkSurfacePoints,
     ids::kCmdMarkSurfacePoints},
};

// The entry of a mode number; null for a number no mode has.
constexpr const UiModeEntry* FindUiMode(int number) {
    for (const UiModeEntry& entry : kUiModes)
        if (Number(entry.mode) == number) return &entry;
    return nullptr;
}
