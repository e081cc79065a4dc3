/*
 * Shows one photograph as a small picture with its number on top. The constructor that gets only a
 * path first has LoadThumbnail make the bitmap, then hands it to the constructor that sizes the
 * tile from it and adds the label. SmallCopy throws when the file is no readable image;
 * LoadThumbnail turns that into a message and a null bitmap, so a tile is built in either case.
 * Painting copies the stored bitmap and never goes back to the file.
 */
#include "windows/image_button.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "imaging/image.h"
#include "platform/mfc/c_exception.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/views/gui/v_bit_map.h"
#include "platform/views/gui/v_brush.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/views/v_ord_collect.h"
#include "resources/resource_ids.h"
#include "services/messages.h"
#include "windows/draw_image.h"

VANTREL_DEFINE_CLASS(ImageButton, HighlightButton)

namespace {
constexpr int kLabelHeight = 16;
constexpr int kNarrowLabel = 10;
constexpr int kWideLabel = 20;

// The file name part of a path, as the messages name files.
std::string namePart(const std::string& path) {
    // The colon counts as a separator too, so "C:a.jpg" gives "a.jpg". A path ending in a
    // separator gives an empty name.
    std::size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A null or empty bitmap measures 0, which leaves just the two borders; a 96 x 48 copy gives a
// tile of 100 x 52.
int sideOf(const VBitMap* b, bool width) {
    if (!b || b->isEmpty()) return 0;
    return width ? b->width() : b->height();
}
}  // namespace

ImageButton::ImageButton() = default;

ImageButton::ImageButton(VWindow* parent, const VString* path, int n)
    : ImageButton(parent, path, n, LoadThumbnail(path)) {}

ImageButton::ImageButton(VWindow* parent, const VString* path, int n,
                         std::unique_ptr<VBitMap> smallCopy)
    : HighlightButton(VFrame(0, 0, sideOf(smallCopy.get(), true) + 2 * kBorder,
                             sideOf(smallCopy.get(), false) + 2 * kBorder),
                      parent, 0) {
    if (path && !path->empty()) imagePath = std::make_unique<VString>(*path);
    if (smallCopy && !smallCopy->isEmpty()) {
        // The base class took its frame from smallCopy while it still held the bitmap, so the
        // pointer may be moved only here in the body.
        thumbnail = std::move(smallCopy);
        thumbnailWidth = thumbnail->width();
        thumbnailHeight = thumbnail->height();
    }
    try {
        numberLabel = std::make_unique<VTextBox>(
            VFrame(kBorder, kBorder, kNarrowLabel, kLabelHeight), this, "");
        // On a plate of its own: legible on dark pictures too.
        static const VBrush plate(VColor(255, 255, 255));
        // One static brush serves all the labels and outlives them; they are handed its address.
        numberLabel->setBackground(&plate);
        numberLabel->hide();
        // The number is still 0 and the label 10 wide at this point, so n = 12 widens it to 20 and
        // n = 7 leaves it.
        SetNumber(n);
    } catch (const CException&) {
        // The tile stays as far as it was built.
    }
}

ImageButton::~ImageButton() = default;

std::unique_ptr<VBitMap> ImageButton::SmallCopy(const std::string& path) {
    Image image(VString(path.c_str()), 0);
    int w = 0, h = 0;
    image.GetSize(w, h);
    // Checked before the divisions below, where a side of 0 would give an infinite scale.
    if (w <= 0 || h <= 0 || image.GetHandle() < 0)
        AfxThrowFileException(CFileException::invalidFile, -1, path.c_str());
    // The smaller ratio makes both sides fit: 40 x 20 gives min(2.4, 3.6) = 2.4, hence 96 x 48.
    // Images smaller than the box are enlarged.
    const double scale = std::min(double(kThumbnailWidth) / w, double(kThumbnailHeight) / h);
    // A long strip of 1000 x 2 has the scale 0.096 and a height that rounds to 0; one pixel is
    // kept.
    const int tw = std::max(1, static_cast<int>(std::lround(w * scale)));
    const int th = std::max(1, static_cast<int>(std::lround(h * scale)));
    auto copy = std::make_unique<VBitMap>(tw, th);
    VPort port(copy.get());
    if (port.open()) {
        DrawImage(image, port, 0, 0, tw, th);
        port.close();
    }
    return copy;
}

std::unique_ptr<VBitMap> ImageButton::LoadThumbnail(const VString* path) {
    if (!path || path->empty()) return nullptr;
    try {
        std::unique_ptr<VBitMap> copy = SmallCopy(path->str());
        if (copy && !copy->isEmpty()) return copy;
        return nullptr;
    } catch (const CFileException&) {
        // The kind is named by the extension, as for projects ("a JPG file").
        const std::string name = namePart(path->str());
        std::string kind = "bitmap";
        // Looking in the name alone keeps a dot in a folder name out. "a.b.jpg" gives JPG, while
        // "scan" and "scan." stay "bitmap".
        if (const std::size_t dot = name.rfind('.');
            dot != std::string::npos && dot + 1 < name.size()) {
            kind = name.substr(dot + 1);
            // The cast to unsigned char is needed because toupper is undefined for negative
            // values, which accented letters can have.
            for (char& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        ShowStringMessage(ids::kCannotOpen, name.c_str(), kind.c_str());
    } catch (const CException&) {
    }
    return nullptr;
}

void ImageButton::SetNumber(int n) {
    if (numberLabel) {
        // Compared with the old number, so the label is resized only on crossing 10: 9 to 10
        // widens it, 10 to 12 does nothing. The field must be updated after this.
        if (n >= 10 && number < 10)
            numberLabel->resize(kWideLabel, kLabelHeight);
        else if (n < 10 && number >= 10)
            numberLabel->resize(kNarrowLabel, kLabelHeight);
    }
    number = n;
    if (!numberLabel) return;
    numberLabel->hide();
    // Zero and negative numbers are stored but leave the label hidden.
    if (n >= 1) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", n);
        numberLabel->setText(text);
        numberLabel->show();
    }
}

int ImageButton::CompareNumber(const VObject* other) const {
    const auto* b = dynamic_cast<const ImageButton*>(other);
    if (!b) return 0;
    return number > b->number ? 1 : number < b->number ? -1 : 0;
}

void ImageButton::SortByNumber(VOrdCollect& tiles) {
    tiles.sortBy(true, [](VObject* a, VObject* b) {
        // The cast is unchecked: the collection must hold only ImageButton objects.
        return static_cast<ImageButton*>(a)->CompareNumber(b);
    });
}

int ImageButton::erase() {
    // The thumbnail covers the rest.
    DrawFrame();
    return 1;
}

int ImageButton::paint() {
    if (thumbnail) {
        VPort port(this);
        if (port.open()) {
            port.drawBitmap(*thumbnail, kBorder, kBorder);
            port.close();
        }
    }
    DrawFrame();
    return 1;
}
