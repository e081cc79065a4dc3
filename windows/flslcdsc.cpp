/*
 * Holds only the class macro; constructor, preview and chooser are header code.
 */
#include "windows/flslcdsc.h"

VANTREL_DEFINE_CLASS(FileSelectDesc, ExtFileSelector)
