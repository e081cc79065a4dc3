/*
 * Expands the class-definition macro for Transform, with VObject as its base.
 */
#include "numerics/transform.h"

VANTREL_DEFINE_CLASS(Transform, VObject)
