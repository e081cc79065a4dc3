#pragma once

class Image;
class VPort;

// Draws the image's current rectangle stretched into the rectangle of an
// open port, decoding the image first when needed; 0 when it was drawn.
int DrawImage(Image& image, VPort& port, int x, int y, int width, int height);
