/*
 * Holds only the class definition; the selection default stays inline in the header.
 */
#include "marking/selectable_object.h"

VANTREL_DEFINE_CLASS(SelectableObject, VObject)
