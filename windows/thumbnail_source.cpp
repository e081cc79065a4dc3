/*
 * A single file-local pointer, null at first, holds the installed source; Install swaps it without
 * deleting the old one.
 */
#include "windows/thumbnail_source.h"

namespace {
ThumbnailSource* installed = nullptr;
}

ThumbnailSource::~ThumbnailSource() = default;

ThumbnailSource* ThumbnailSource::Installed() {
    return installed;
}

ThumbnailSource* ThumbnailSource::Install(ThumbnailSource* source) {
    ThumbnailSource* previous = installed;
    installed = source;
    return previous;
}
