/*
 * Defines the class record and default constructor of a plain ModelViewer subclass.
 */
#include "planning/layout_viewer.h"

VANTREL_DEFINE_CLASS(LayoutViewer, ModelViewer)

LayoutViewer::LayoutViewer() = default;
