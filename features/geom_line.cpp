/*
 * Wraps the base record in a version number of its own, so a line adds no data when stored.
 */
#include "features/geom_line.h"

#include "platform/views/v_archiver.h"
#include "services/check_version.h"

VANTREL_DEFINE_CLASS(GeomLine, GeomFeature)

void GeomLine::putTo(VArchiver& archive) {
    archive << 1.0;
    GeomFeature::putTo(archive);
}

void GeomLine::getFrom(VArchiver& archive) {
    CheckStoredVersion(archive, &GeomLineCls, 1.0, 1.0);
    GeomFeature::getFrom(archive);
}
