#pragma once

// A block of fixed-size elements (owned), archived as the element count, the
// element size and the block.

#include "platform/views/v_object.h"

class VContainer : public VObject {
    VANTREL_CLASS(VContainer)
  public:
    explicit VContainer(int elementSize = 1, int elementCount = 0);
    VContainer(const VContainer& other);
    VContainer& operator=(const VContainer& other);
    ~VContainer() override;

    int elementSize() const { return elementSize_; }
    int elementCount() const { return count_; }
    void* data() { return block_; }
    const void* data() const { return block_; }
    // Resizes to n elements, keeping the old ones and zeroing new room;
    // false (nothing changed) when the memory cannot be had.
    bool resize(int elementCount);
    // Sets the element size and drops the block.
    void reset(int elementSize);

    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;
    void getFrom(VArchiver& archive, VObject*, bool) override { getFrom(archive); }

  protected:
    char* block_ = nullptr;
    int count_ = 0;
    int elementSize_ = 1;
};

VANTREL_CLASS_RECORD(VContainer);
