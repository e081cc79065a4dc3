#pragma once

// The project's solution as a plain text file: the adjustment settings, the
// project camera, every photograph that has a camera station with its
// station and camera, the control points, the points with coordinates, the
// marks, the features and which feature each photograph sees. Values are
// written as the project stores them; each value with a variance is
// followed, on a line of its own, by its standard deviation, negative when
// the quantity is held fixed.

#include <string>

class Project;

class BundleStore {
  public:
    BundleStore(Project* project, const char* path);
    BundleStore(const BundleStore&) = delete;
    BundleStore& operator=(const BundleStore&) = delete;

    // Writes the whole file through a temporary file; 1 when written, 0
    // when a write failed (no file left behind, a previous file unchanged).
    // Throws CFileException when the file cannot be created.
    int Write();

  private:
    Project* project;
    std::string fileName;
};
