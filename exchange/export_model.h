#pragma once

// The Export Model command: the Export Options dialog, the file name, the
// writer of the chosen type, and the report of what went wrong. Nothing of
// a failed export stays on disk, and no file of the project's photographs
// is ever written.

#include <functional>
#include <string>

class Export3D;
class Project;
class VWindow;

// folder: where the file chooser starts; locateMissingPhotos: the main
// view's search for photographs whose files have moved, run before writing.
void ExportModel(Project* project, Export3D& dialog, VWindow* parent, const std::string& folder,
                 const std::function<void()>& locateMissingPhotos);
