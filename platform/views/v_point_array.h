#pragma once

// A growable array of integer points, each a pair of 32-bit ints (x, y),
// kept as the element block of a container of element size 8. It carries
// one int of its own besides the points, stored with them.

#include "platform/views/v_container.h"

class VPointArray : public VContainer {
    VANTREL_CLASS(VPointArray)
  public:
    explicit VPointArray(int points = 0);

    int count() const { return elementCount(); }
    // Appends a point; false when the memory cannot be had.
    bool add(int x, int y);
    // The coordinates of point i (0 to count - 1).
    int x(int i) const { return at(i)[0]; }
    int y(int i) const { return at(i)[1]; }
    void set(int i, int x, int y);

    int GetValue() const { return value_; }
    void SetValue(int value) { value_ = value; }

    // The container's contents, then the int of its own.
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;
    void getFrom(VArchiver& archive, VObject*, bool) override { getFrom(archive); }

  private:
    const int* at(int i) const;

    int value_ = 0;
};

VANTREL_CLASS_RECORD(VPointArray);
