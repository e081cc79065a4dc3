/*
 * Keeps a single program-wide source, null until one is installed; Install hands back the old one
 * so that a caller can restore it.
 */
#include "imaging/photo_cd_resolutions.h"

namespace {
PhotoCDResolutions* installed = nullptr;
}

PhotoCDResolutions::Question::~Question() = default;
PhotoCDResolutions::~PhotoCDResolutions() = default;

PhotoCDResolutions* PhotoCDResolutions::Installed() {
    return installed;
}

PhotoCDResolutions* PhotoCDResolutions::Install(PhotoCDResolutions* source) {
    PhotoCDResolutions* previous = installed;
    installed = source;
    return previous;
}
