#pragma once

#include "platform/views/v_path_string.h"

// A path that can shorten itself for display in a dialog: the leading
// directories give way to "/..." so that the file name and the last
// directories that fit stay.
class ShortPathString : public VPathString {
    VANTREL_CLASS(ShortPathString)

  public:
    ShortPathString() = default;
    explicit ShortPathString(const char* path) : VPathString(path) {}

    // The path shortened to fewer than maximum characters.
    void Shorten(VString& out, int maximum) const;
};

VANTREL_CLASS_RECORD(ShortPathString);
