#pragma once

// The windowed half of the image-file library: drawing an image into a
// port. The rest of the library needs no window.

class VPort;

namespace imagelib {

// Draws the current rectangle stretched into the rectangle of an open port
// (nearest pixel, as the screen copies do); 0 on success.
int draw(int handle, VPort& port, int x, int y, int width, int height);

}  // namespace imagelib
