#pragma once

// Camera files (".cam"): an object archive holding one camera, written in
// binary mode without marks or photographs, so that a calibrated camera can
// be carried from project to project.

#include <string>

class Camera;
class VWindow;

class CameraFile {
  public:
    enum Result {
        kOk = 0,
        kCannotOpen,   // the file could not be opened or created
        kNotACamera,   // no camera in the file (or a damaged one)
        kHasPhotos,    // the camera carries photographs or marks
        kWriteFailed,  // writing or checking the new file failed
        kVersion,      // a camera record of a later version
    };

    // Writes a copy of the camera without marks to a temporary file in the
    // target's folder, reads it back and renames it over the target; the
    // previous file survives every failure.
    static Result Save(Camera* camera, const char* path);
    // Reads the camera of the file; null with the reason on failure. A
    // camera that carries photographs or fiducial marks is refused (and
    // freed with what it carried). A camera record of a later version
    // throws VersionException.
    static Camera* Load(const char* path, Result& result);
    // The name of the camera stored in the file, read without the rest;
    // false when the file holds no camera.
    static bool ReadName(const char* path, std::string& name);
};
