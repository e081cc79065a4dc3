#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/views/v_object.h"
#include "platform/views/v_string.h"

class Image;

// The reduced copies (chips) of one photograph, kept at a few resolution
// levels in one multi-page chip file beside it, so that a window far smaller
// than the photograph never decodes it at full size more than once per
// level. PhotoCD files carry their own reduced pages and get no chip file.
//
// The chip file is the photograph's whole file name with ".cch" added, and
// each page records the photograph's byte size and modification time: a
// chip file of an older photograph is deleted and made again.
//
// A cache is short-lived: Image's chip operations make one for each call.
class ChipCache : public VObject {
    VANTREL_CLASS(ChipCache)

  public:
    ChipCache() = default;
    ~ChipCache() override;

    void SetImageFile(const VString& file);
    // The [Image] ImageResolutions setting: 0 means every level.
    int GetLevelCount();
    // The nominal size of a level (from 1), before fitting to the photograph.
    void GetLevelSize(int level, int& width, int& height);
    // A new image holding the chip of the level (the caller owns it), or null
    // when the level is beyond a non-zero level count.
    Image* GetChip(int level);
    Image* GetSmallestChip() { return GetChip(1); }

    // The photograph's proportions applied to a nominal size.
    void FitToAspect(int& width, int& height);
    // The chip of exactly that size from the chip file, decoded; null when
    // there is none.
    Image* FindChip(int width, int height);
    // Decodes the reduced load and adds it to the chip file where it can be.
    void MakeChip(Image* image);
    int HasDiskSpace(Image* image);
    // 1 when no file can be made in the chip's folder; the first failure of
    // a run tells the user.
    int WriteTestFails();
    VString GetChipPath() const;
    int IsPhotoCD();
    static int GetPhotoCDPage(int width);

    // True while a chip is being made: the user's input is swallowed then.
    static int IsSwallowingInput();
    // What each chip page records of the photograph; empty when the
    // photograph cannot be read.
    std::string SourceStamp() const;
    // Lets the next failed write test warn again (tests).
    static void ResetWriteWarning();

  private:
    const VString& File();

    std::unique_ptr<VString> imageFile;
};

VANTREL_CLASS_RECORD(ChipCache);
