/*
 * Stores and restores a shape together with its links and origin. Reading must follow the order of
 * writing: version, base shape, link count, links, origin.
 */
#include "planning/three_d_edit_shape.h"

#include <algorithm>

#include "model/archive_read.h"
#include "platform/views/v_archiver.h"
#include "platform/views/v_point_array.h"
#include "services/check_version.h"

VANTREL_DEFINE_CLASS(ThreeDEditShape, ThreeDShape)

ThreeDEditShape::~ThreeDEditShape() {
    VArchiver::deleteHeld(links);
}

void ThreeDEditShape::putTo(VArchiver& archive) {
    archive << kVersion;
    ThreeDShape::putTo(archive);
    archive << linkCount;
    archive.putObject(links);
    archive.putObject(&origin);
}

void ThreeDEditShape::getFrom(VArchiver& archive) {
    const double version = CheckStoredVersion(archive, &ThreeDEditShapeCls, 1.0, kVersion);
    ThreeDShape::getFrom(archive);
    if (archive.isDamaged()) return;
    int count = 0;
    archive >> count;
    auto* read = ReadOwned<VPointArray>(archive, VPointArrayCls);
    if (archive.isDamaged()) return;
    // The old links are freed only after the new ones were read undamaged, so a damaged archive
    // leaves them and their count in place.
    VArchiver::deleteHeld(links);
    links = read;
    // The count never claims more pairs than were read.
    linkCount = links != nullptr ? std::clamp(count, 0, links->count()) : 0;
    origin = Point3DDouble(0, 0, 0);
    // Version 1.0 data has no origin, so the zero set above stands.
    if (version >= 1.1) ReadInto(archive, origin);
}
