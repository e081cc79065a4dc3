#pragma once

// The photo-coloured VRML 1.0 export: its options dialog, the file name,
// the writer and the report of what went wrong. No command of the menus
// opens it.

#include <functional>

class ExportVRML;
class Project;
class VOrdCollect;
class VWindow;

// selected: the features selected in the photograph windows (the caller
// keeps them); locateMissingPhotos: the main view's search for moved
// photographs, run before writing.
void ExportVRMLFile(Project* project, ExportVRML& dialog, VWindow* parent, VOrdCollect* selected,
                    const std::function<void()>& locateMissingPhotos);
