/*
 * Holds only the class definition macro; the methods are inline in the header.
 */
#include "marking/display_epipolar_mark.h"

VANTREL_DEFINE_CLASS(DisplayEpipolarMark, DisplayMarkedPoint)
