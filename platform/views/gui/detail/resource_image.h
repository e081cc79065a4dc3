#pragma once

// Private: images of the embedded resources by name.

#include <QImage>

#include <string>

namespace vantrel::gui {

// The image of a BITMAP, CURSOR or ICON resource line of that name, else an
// embedded image file whose base name matches (case-insensitive); a null
// image when none.
QImage loadResourceImage(const std::string& type, const std::string& name);

}  // namespace vantrel::gui
