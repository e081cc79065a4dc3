#pragma once

#include <string>

// A text font by face name and point size. Face names of the original
// platform ("MS Sans Serif", "Arial", "Courier New", "Times New Roman") map
// to the installed DejaVu families.
class VFont {
  public:
    // The library default font.
    VFont();
    VFont(const std::string& face, int pointSize, bool bold = false, bool italic = false);

    const std::string& face() const { return face_; }
    int pointSize() const { return pointSize_; }
    int pixelSize() const { return pixelSize_; }
    bool bold() const { return bold_; }
    bool italic() const { return italic_; }

    // The family the font system actually found; empty when no font is
    // installed at all.
    std::string resolvedFamily() const;
    // Line height and average character width in pixels (the base units of
    // dialog templates come from these).
    int height() const;
    int averageCharWidth() const;
    // Width and height of a single line of text.
    void textExtent(const std::string& text, int& w, int& h) const;

  private:
    std::string face_;
    int pointSize_ = 8;
    int pixelSize_ = 11;
    bool bold_ = false;
    bool italic_ = false;
};
