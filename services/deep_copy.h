#pragma once

// Copies an object graph by writing it to a temporary archive file (prefix
// "zv" in the temporary directory) and reading it back. Shared references
// stay shared inside the copy.

#include "platform/views/v_archiver.h"

class DeepCopy : public VArchiver {
  public:
    DeepCopy();

    // The copy, or null when the temporary file cannot be made or the read
    // fails. Throws CFileException (cause 13, disk full) when the write
    // fails. The temporary file is removed on every path.
    VObject* Copy(const VObject* object);
};
