/*
 * Draws an image through its imagelib handle, or returns 1 undrawn when the handle is negative.
 */
#include "windows/draw_image.h"

#include "imaging/image.h"
#include "platform/imagelib/gui/image_draw.h"

int DrawImage(Image& image, VPort& port, int x, int y, int width, int height) {
    const int handle = image.GetHandle();
    if (handle < 0) return 1;
    return imagelib::draw(handle, port, x, y, width, height);
}
