/*
 * Holds only the class macro; the selector's behaviour is inline in the header.
 */
#include "windows/file_select_desc.h"

VANTREL_DEFINE_CLASS(FileSelectDesc, ExtFileSelector)
