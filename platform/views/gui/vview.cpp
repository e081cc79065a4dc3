/*
 * Defines VView as an abstract class on top of VWindow.
 */
#include "platform/views/gui/vview.h"

VANTREL_DEFINE_ABSTRACT_CLASS(VView, VWindow)
