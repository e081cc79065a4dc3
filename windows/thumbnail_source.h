#pragma once

#include <memory>
#include <string>

class VBitMap;

// Where the photograph tiles get their small copies of image files. The
// image layer installs its source at start-up; without one every tile is
// empty. The tiles ask for page 0 of the file.
class ThumbnailSource {
  public:
    virtual ~ThumbnailSource();

    // A small copy of the image of the file, fit for a strip tile. A file
    // that cannot be read as an image throws CFileException; other failures
    // throw the platform's other exceptions.
    virtual std::unique_ptr<VBitMap> SmallCopy(const std::string& path) = 0;

    // The installed source, or null. Not owned.
    static ThumbnailSource* Installed();
    // Installs a source (null: none); returns the previous one.
    static ThumbnailSource* Install(ThumbnailSource* source);
};
