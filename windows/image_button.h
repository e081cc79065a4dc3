#pragma once

#include <memory>
#include <string>

#include "platform/views/v_string.h"
#include "windows/highlight_button.h"

class VBitMap;
class VOrdCollect;
class VTextBox;

// The tile of one photograph: a small copy of its image file, sized to it,
// with the photograph's number in the top left corner.
class ImageButton : public HighlightButton {
    VANTREL_CLASS(ImageButton)

  public:
    static constexpr int kBorder = 2;
    // The box the small copies fit in, their proportions kept.
    static constexpr int kThumbnailWidth = 96;
    static constexpr int kThumbnailHeight = 72;

    ImageButton();
    // Reads the small copy of the image file; a file that cannot be read
    // shows message 404 and leaves a 4 x 4 tile.
    ImageButton(VWindow* parent, const VString* imagePath, int number);
    // A tile showing a small copy made already (null: none).
    ImageButton(VWindow* parent, const VString* imagePath, int number,
                std::unique_ptr<VBitMap> smallCopy);
    ~ImageButton() override;

    const VString* GetImagePath() const { return imagePath.get(); }
    void SetNumber(int n);
    int GetNumber() const { return number; }
    // 1 when this number is greater, -1 when smaller, 0 when equal or when
    // the other object is not a tile of a photograph.
    int CompareNumber(const VObject* other) const;
    // Sorts a collection of tiles by number, ascending.
    static void SortByNumber(VOrdCollect& tiles);

    const VTextBox* NumberLabel() const { return numberLabel.get(); }
    // The thumbnail shown, null when the image was not read.
    const VBitMap* Thumbnail() const { return thumbnail.get(); }

    int erase() override;
    // The thumbnail inside the frame; it is the tile's own drawing, so that
    // a click on the picture is a click on the tile.
    int paint() override;

    // The image of the file scaled to fit the thumbnail box. A file that
    // cannot be read as an image throws CFileException.
    static std::unique_ptr<VBitMap> SmallCopy(const std::string& path);

  private:
    // The small copy of the file, or null when it could not be read (message
    // 404 for a file that is no readable image).
    static std::unique_ptr<VBitMap> LoadThumbnail(const VString* path);

    std::unique_ptr<VTextBox> numberLabel;
    int number = 0;
    int thumbnailHeight = 0;
    int thumbnailWidth = 0;
    std::unique_ptr<VBitMap> thumbnail;
    std::unique_ptr<VString> imagePath;
};

VANTREL_CLASS_RECORD(ImageButton);
