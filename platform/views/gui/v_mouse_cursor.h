#pragma once

#include <memory>
#include <string>

namespace vantrel::gui {
struct CursorData;
}

// A mouse cursor: one of the standard shapes (the kinds of
// VNotifier::setCursor) or a cursor image from the resources by name
// ("UC_Plus"); a name that is not found gives the arrow.
class VMouseCursor {
  public:
    explicit VMouseCursor(int standardKind = 0);
    explicit VMouseCursor(const std::string& resourceName);
    ~VMouseCursor();
    VMouseCursor(const VMouseCursor&) = delete;
    VMouseCursor& operator=(const VMouseCursor&) = delete;

    int kind() const { return kind_; }
    // True when a resource cursor was found.
    bool isCustom() const;
    // Sets the cursor on a native window (void*: the layer's widget).
    void applyTo(void* widget) const;

  private:
    int kind_ = 0;
    std::unique_ptr<vantrel::gui::CursorData> d_;
};
