/*
 * Defines VView as an abstract window class based on VWindow.
 */
#include "platform/views/gui/v_view.h"

VANTREL_DEFINE_ABSTRACT_CLASS(VView, VWindow)
