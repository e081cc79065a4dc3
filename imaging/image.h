#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imaging/logical_palette.h"
#include "platform/views/v_object.h"
#include "platform/views/v_path_string.h"
#include "platform/views/v_string.h"

class VOrdCollect;

// The program's one wrapper of an image of the image-file library: a page
// of an image file, a blank image, a copy of another image, or a bitmap
// resource. It is lazy: constructing it from a file reads nothing; the
// first size query reads the header, the first handle query decodes the
// pixels under a progress task that the user can quit.
//
// Rows are numbered from the top although the library stores them
// bottom-up; channels 0, 1 and 2 are the stored bytes of a 24-bit pixel
// (blue, green, red).
class Image : public VObject {
    VANTREL_CLASS(Image)

  public:
    Image();
    // A page of a file; reads nothing.
    Image(const VString& fileName, int page);
    // The reduced load of the chip cache: decodes at the target size. Reads
    // the header at once when the file exists.
    Image(const VString& fileName, int page, int targetWidth, int targetHeight);
    // A blank image (every pixel zero), 8 bits when eightBit is non-zero,
    // else 24.
    Image(int width, int height, int eightBit);
    Image(const Image& source);
    // The bitmap resource of that name.
    explicit Image(const VString& bitmapName);
    Image& operator=(const Image&) = delete;
    ~Image() override;

    // --- header, decoding, pages
    void GetSize(int& width, int& height);
    int GetBitsPerPixel();
    VString GetFileName() const { return fileName; }
    void SetFileName(const VString& name) { fileName = name; }
    // Decodes on first use; negative when there is no image. While a decode
    // runs (a window repainting from the progress dialog) it answers -1 and
    // starts nothing.
    int GetHandle();
    // Adopts a library handle made elsewhere.
    void SetHandle(int newHandle);
    void SetPage(int newPage);
    int GetPage() const { return page; }
    int GetPageCount();
    void SetTargetSize(int width, int height);
    int IsPhotoCD();
    // Selects the PhotoCD page of exactly that size; other sizes, and files
    // that are not PhotoCD files, change nothing.
    void SetPhotoCDResolution(int width, int height);
    // For a photograph stored at width by height that is to be scaled by
    // quality: a PhotoCD page of the scaled width does the scaling itself
    // (quality becomes 1.0), else the page of the stored size is taken.
    // Nothing for other files or a size of 0.
    void SelectPhotoCDPage(int width, int height, double& quality);
    const LogicalPalette* GetPalette() const { return palette.get(); }
    int IsGrey() const { return grey; }
    int IsLoaded() const { return loaded; }
    int IsLoading() const { return loading; }
    int IsHeaderRead() const { return headerRead; }
    void Release();
    // The patterns of readable image files, as new strings the caller owns.
    static void AddFilePatterns(VOrdCollect& patterns);
    // The same joined with ";" ("*.tga;*.tif;...").
    static std::string FilePatternText();
    void CopyPixelsFrom(const Image& source);

    // --- chips: reduced copies kept on disk (ChipCache)
    int GetChipLevelCount();
    // A new image the caller owns, or null beyond the level count.
    Image* GetChip(int level);
    Image* GetSmallestChip();
    // The level's nominal size, not fitted to the image.
    void GetChipSize(int level, int& width, int& height);
    // Decodes again: a reduced image from the chip of its size where a
    // level has that size, else the whole file.
    void Reload();

    // --- pixels and saving
    // Writes the current rectangle to the file name; 0 on success. Without a
    // decoded image nothing is written and the result is -1.
    int Save(int format, int option);
    void SetRect(int x, int y, int width, int height);
    void Resize(int width, int height);
    // Keeps only the rectangle of the image.
    void Crop(int left, int top, int width, int height);
    int GetRow(int row, int channel, unsigned char* out);
    void SetRow(int row, int channel, const unsigned char* in);
    int LockPixels();
    void UnlockPixels();
    int GetPixel(float x, float y, int channel, int interpolate, unsigned char* out);
    // GetPixel (channel -1) at count points (xs[i], ys[i]) into out, one
    // byte a point for 8 bits and three for 24. A point not wanted
    // (want[i] == 0) or outside the image gets miss in every byte, also
    // when interpolating. 0 when the pixels are not locked.
    int GetPixelRow(const float* xs, const float* ys, const unsigned char* want, int count,
                    int interpolate, unsigned char miss, unsigned char* out);
    void CopyColourTableFrom(const Image* source);
    void AdjustContrastBrightness(int brightness, int contrast);
    // Writes the rectangle into the top left of a binary PPM file of
    // ppmWidth x ppmHeight pixels, the rest grey (127). The image itself is
    // left as it is.
    void WritePPM(const VPathString& name, int cropX, int cropY, int cropWidth, int cropHeight,
                  int ppmWidth, int ppmHeight);
    int GetMemorySize(int& bytes);

  private:
    void InitMembers();
    void ReadHeader();
    void ThrowIfUnopenable() const;
    void Load();
    void MakePalette();
    void MakeBlank(int blankWidth, int blankHeight, int eightBit);
    int GetPixelInterpolated(float x, float y, int channel, unsigned char* out);
    // The bilinear value of four levels at the fractions fx and fy,
    // truncated to a byte; GetPixelRow's blocks compute the same.
    static unsigned char Blend(float p00, float p10, float p01, float p11, float fx, float fy);
    // The address of a row counted from the top in the locked block.
    const unsigned char* LockedRow(int row) const;

    int headerRead;
    int height;
    int width;
    VString fileName;
    int loaded;
    int loading;
    int rowStride;
    unsigned char* pixelBlock;
    unsigned char* pixels;
    int pixelsLocked;
    int bitsPerPixel;
    int grey;
    std::unique_ptr<LogicalPalette> palette;
    int targetHeight;
    int targetWidth;
    int handle;
    int page;
    // While locked: the colour table holds the grey ramp, so colour-table
    // indices can be interpolated as levels.
    int rampTable;
    // The locked image's size and depth, so that pixel reads need no
    // library call.
    int lockedWidth;
    int lockedHeight;
    int lockedBits;
};

VANTREL_CLASS_RECORD(Image);

// While it lives, the photographs of these files are decoded ahead on a few
// threads, in this order, and the images of them that decode at full size
// take those pixels; what was not taken is let go at its end.
class ImageDecodeAhead {
  public:
    explicit ImageDecodeAhead(const std::vector<std::string>& fileNames);
    ~ImageDecodeAhead();
    ImageDecodeAhead(const ImageDecodeAhead&) = delete;
    ImageDecodeAhead& operator=(const ImageDecodeAhead&) = delete;
};

// The pixel reads are inline: resampling calls them for every output pixel.

inline const unsigned char* Image::LockedRow(int row) const {
    return pixels + std::size_t(rowStride) * std::size_t(lockedHeight - row - 1);
}

inline int Image::GetPixel(float x, float y, int channel, int interpolate, unsigned char* out) {
    if (!pixelsLocked) return 0;
    if (interpolate) return GetPixelInterpolated(x, y, channel, out);
    int w = lockedWidth, h = lockedHeight, bits = lockedBits;
    if (channel < -1 || channel > 2 || !(x >= 0) || !(y >= 0) || !(x < float(w)) || !(y < float(h)))
        return 0;
    int col = int(std::floor(x)), row = int(std::floor(y));
    const unsigned char* p = LockedRow(row);
    if (bits == 8) {
        out[0] = p[col];
    } else if (channel == -1) {
        std::memcpy(out, p + 3 * std::size_t(col), 3);
    } else {
        out[0] = p[3 * col + channel];
    }
    return 1;
}

inline unsigned char Image::Blend(float p00, float p10, float p01, float p11, float fx, float fy) {
    const float v = p00 + (p10 - p00) * fx + (p01 - p00) * fy + fx * fy * (p00 + p11 - p01 - p10);
    return (unsigned char)std::clamp(v, 0.0f, 255.0f);
}

inline int Image::GetPixelInterpolated(float x, float y, int channel, unsigned char* out) {
    int w = lockedWidth, h = lockedHeight, bits = lockedBits;
    if (channel < -1 || channel > 2 || !std::isfinite(x) || !std::isfinite(y) || w <= 0 || h <= 0)
        return 0;
    // Neighbours beyond the image repeat its edge.
    auto clampX = [w](float v) { return int(std::clamp(v, 0.0f, float(w - 1))); };
    auto clampY = [h](float v) { return int(std::clamp(v, 0.0f, float(h - 1))); };
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    const float fx = x - fx0, fy = y - fy0;
    if (bits == 8 && !rampTable) {
        // Colour-table indices are not levels: take the nearest pixel.
        const unsigned char* p = LockedRow(clampY(std::floor(y + 0.5f)));
        out[0] = p[clampX(std::floor(x + 0.5f))];
        return 1;
    }
    int x0 = clampX(fx0), x1 = clampX(fx0 + 1), y0 = clampY(fy0), y1 = clampY(fy0 + 1);
    const unsigned char* r0 = LockedRow(y0);
    const unsigned char* r1 = LockedRow(y1);
    auto blend = [&](int offset0, int offset1) {
        return Blend(r0[offset0], r0[offset1], r1[offset0], r1[offset1], fx, fy);
    };
    if (bits == 8) {
        out[0] = blend(x0, x1);
    } else if (channel == -1) {
        for (int k = 0; k < 3; ++k) out[k] = blend(3 * x0 + k, 3 * x1 + k);
    } else {
        out[0] = blend(3 * x0 + channel, 3 * x1 + channel);
    }
    return 1;
}
