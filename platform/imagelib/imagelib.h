#pragma once

// The image-file library: reads, converts and writes raster image
// files. An image is an integer handle; a negative handle means none or
// failure. Each image is held as a packed device-independent bitmap (a
// 40-byte header, a colour table of 2, 16 or 256 entries, then the rows
// bottom-up, each padded to a multiple of 4 bytes, 24-bit pixels as blue,
// green, red, 1-bit pixels most significant bit first), which callers may
// read and write in place.
//
// One thread only (decodeAhead runs threads of its own): the row callback,
// the decode size and the save option are settings of the library that
// hold for the calls that follow.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace imagelib {

struct BitmapInfoHeader {
    int32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;  // uncompressed
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

struct RgbQuad {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;
};
static_assert(sizeof(RgbQuad) == 4);

struct BitmapInfo256 {
    BitmapInfoHeader header;
    RgbQuad colors[256];
};

constexpr uint32_t kUncompressed = 0;

// Results.
constexpr int kOutOfMemory = -1;  // decode: memory (or a resource limit) ran out
constexpr int kInvalidFile = -2;  // decode: not an image the library reads
constexpr int kAborted = -3;      // decode: the row callback stopped it
constexpr int kUnreadable = -7;   // header read: the file cannot be read

// File types (fileType); the save format codes use the same numbers where
// they overlap.
constexpr int kTypeTiff = 0;
constexpr int kTypeBmp = 1;
constexpr int kTypePcx = 2;
constexpr int kTypeTarga = 3;
constexpr int kTypeGif = 4;
constexpr int kTypeWpg = 5;
constexpr int kTypeWmf = 6;
constexpr int kTypeDcx = 11;
constexpr int kTypeJpeg = 13;
constexpr int kTypeEps = 14;
constexpr int kTypePict = 15;
constexpr int kTypePhotoCD = 39;
constexpr int kTypePhotoshop = 41;
constexpr int kTypeOther = 99;

// Save format codes beyond the file types: -1 chooses by the file's
// extension; 0 is TIFF adding a page to an existing file; 7-10, 12 and
// 16-40 are further TIFF and BMP codes.
constexpr int kByExtension = -1;

// Called once by a header read with the page's header; -1 stops the read
// there (nothing decoded), anything else decodes the page into a handle.
using HeaderCallback = int (*)(void* context, const BitmapInfoHeader& header);
// Called once per decoded row; -1 aborts the decode.
using RowCallback = int (*)(void* context);

// Decodes the whole file (page 0) into a new handle; negative if unreadable.
int open(const std::string& path);
// Reads the header of one page without decoding it (see HeaderCallback).
// kUnreadable when the file is not an image the library reads; the
// callback's negative result when it stopped the read; else a handle.
int readHeader(const std::string& path, int page, HeaderCallback callback, void* context);
// The row callback of the decodes that follow; a null callback removes it.
void setRowCallback(void* context, RowCallback callback);
// The size of the next decodes; (0, 0) is the full size.
void setDecodeSize(int width, int height);
// Decodes one page into a new handle, or kOutOfMemory, kInvalidFile or
// kAborted. A page of a PhotoCD file is one of its resolutions: 0 Base
// (768 x 512), 1 Base/4, 2 Base/16, 3 4Base, 4 16Base.
int decode(const std::string& path, int page);
// Starts decoding the first pages of the JPEG files among the paths on a
// few threads, in that order, for the decodes of them at full size that
// follow (which take the pixels, as the same decode would have made them,
// once ready); endDecodeAhead stops it and lets go of what was not taken.
// Only the decodes of the calling thread take the pixels.
void decodeAhead(const std::vector<std::string>& paths);
void endDecodeAhead();
// The file's type (kType...), or -1 when it cannot be read.
int fileType(const std::string& path);
// The number of pages of the file; 0 when it cannot be read.
int pageCount(const std::string& path);
// The width and height of every page, from one reading of the file's
// headers; empty when it cannot be read.
std::vector<std::pair<int, int>> pageSizes(const std::string& path);
// Frees the handle; a bad handle is ignored.
void release(int handle);

// The packed bitmap of the image, with its size and depth; null for a bad
// handle. It stays valid until the image changes size or depth or is freed.
unsigned char* bitmapBlock(int handle, int& width, int& height, int& bits,
                           std::size_t* blockSize = nullptr);
// A new image holding a copy of a packed bitmap of `size` bytes; negative
// when the block is not a well-formed uncompressed bitmap of 1, 4, 8 or 24
// bits.
int fromPackedBitmap(const unsigned char* block, std::size_t size);
// A new 24-bit image decoded from the bytes of an encoded image file (PNG,
// BMP); negative when they are no image.
int fromEncoded(const unsigned char* data, std::size_t size);
// A new image of the size with every pixel and colour-table entry zero.
int createBlank(int width, int height, int bits);
// The header and the 256-entry colour table (unused entries zero); 0 on
// success.
int bitmapInfo(int handle, BitmapInfo256& info);
// Reads and replaces the 256-entry colour table (blue, green, red, 0 per
// entry; entries beyond the image's own table are ignored); 0 on success.
int getColorTable(int handle, unsigned char table[1024]);
int setColorTable(int handle, const unsigned char table[1024]);

// Gives the image a new size: the pixels that fit keep their place from the
// top left, the rest are zero. 0 on success.
int setSize(int handle, int width, int height);
// Resamples the pixels to the new size; non-zero on failure. Colour-mapped
// images become 24-bit unless their table is grey.
int resample(int handle, int width, int height);
// Converts the image to 24 bits in place; non-zero on failure.
int convertTo24(int handle);
// Contrast, then brightness, each -127..127 (clamped): contrast stretches
// the values about the middle grey by (128 + c) / (128 - c), brightness
// adds b. Colour-mapped images change their table. 0 on success.
int adjustContrastBrightness(int handle, int contrast, int brightness);
// Keeps only the rectangle of the image; non-zero when it is empty.
int crop(int handle, int x, int y, int width, int height);
// The current rectangle, used by drawing and saving (clipped to the image;
// the whole image until set); non-zero when the result is empty.
int setRect(int handle, int x, int y, int width, int height);
void getRect(int handle, int& x, int& y, int& width, int& height);

// The option of the saves that follow: the JPEG quality (95 by default).
void setSaveOption(int option);
// The text the saves that follow write into each new page (a TIFF page's
// description); empty writes none.
void setSaveComment(const std::string& comment);
// The text of one page written by setSaveComment; empty when there is none
// or the file cannot be read.
std::string pageComment(const std::string& path, int page);
// Writes the current rectangle to the path in the format (a format code,
// or kByExtension); 0 on success. The file is written next to the target
// and renamed over it, so a failed save leaves the previous file intact.
int save(int handle, const std::string& path, int format);
// True when files of the format code can be written.
bool canWrite(int format);

// Called when a view takes an image; nothing to do here.
void viewTakesImage(int flag);

// Drawing an image into a port is in platform/imagelib/gui/image_draw.h.

// How many decodes have run (a header read decodes nothing); for tests.
long decodeCount();
// How many decodes of that file have run.
long decodeCount(const std::string& path);

}  // namespace imagelib
