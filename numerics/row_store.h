#pragma once

// The storage of the matrix classes: a table of row pointers and the rows,
// all in one block so that a matrix costs one allocation and its elements lie
// together in memory. Rows may have different lengths (the packed upper
// triangle of a symmetric matrix). Small blocks (a 2D or 3D point) live
// inside the object and cost no allocation at all.
//
// Row r (0-based) is rows()[r]; exchanging two row pointers exchanges the
// rows, which the elimination uses.

#include "platform/mfc/c_memory_exception.h"
#include "services/assertion.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

template <class T, int kInlineBytes>
class RowStore {
  public:
    RowStore() = default;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;
    ~RowStore() { release(); }

    // Makes `numRows` rows; row r has rowLength(r) elements. Throws the
    // memory exception when the block cannot be had. Elements of a trivial
    // type are left uninitialised; others are default-constructed.
    template <class LengthFn>
    void allocate(int numRows, LengthFn rowLength) {
        release();
        if (numRows <= 0) return;
        std::size_t elements = 0;
        for (int r = 0; r < numRows; ++r) {
            long long len = rowLength(r);
            VANTREL_ASSERT(len >= 0);
            elements += static_cast<std::size_t>(len);
            if (elements > kMaxElements) AfxThrowMemoryException();
        }
        std::size_t tableBytes = roundUp(sizeof(T*) * static_cast<std::size_t>(numRows));
        std::size_t bytes = tableBytes + sizeof(T) * elements;
        void* block = nullptr;
        if (bytes <= static_cast<std::size_t>(kInlineBytes)) {
            block = inline_;
        } else {
            block = ::operator new(bytes, std::align_val_t(kAlign), std::nothrow);
            if (!block) AfxThrowMemoryException();
        }
        T** table = static_cast<T**>(block);
        T* data = reinterpret_cast<T*>(static_cast<unsigned char*>(block) + tableBytes);
        std::size_t made = 0;
        try {
            for (int r = 0; r < numRows; ++r) {
                table[r] = data + made;
                std::size_t len = static_cast<std::size_t>(rowLength(r));
                for (std::size_t k = 0; k < len; ++k, ++made) new (data + made) T;
            }
        } catch (...) {
            destroy(data, made);
            freeBlock(block);
            throw;
        }
        block_ = block;
        data_ = data;
        count_ = elements;
        numRows_ = numRows;
    }

    // Frees everything; rows() becomes null.
    void release() {
        if (!block_) return;
        destroy(data_, count_);
        freeBlock(block_);
        block_ = nullptr;
        data_ = nullptr;
        count_ = 0;
        numRows_ = 0;
    }

    T** rows() const { return static_cast<T**>(block_); }
    // Every element, in storage order (not row order once rows were exchanged).
    T* data() const { return data_; }
    std::size_t count() const { return count_; }
    int numRows() const { return numRows_; }

  private:
    static constexpr std::size_t kMaxElements = std::size_t(1) << 31;
    static constexpr std::size_t kAlign = alignof(T) > 8 ? alignof(T) : 8;

    static std::size_t roundUp(std::size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

    static void destroy(T* data, std::size_t n) {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (std::size_t k = n; k-- > 0;) data[k].~T();
        }
    }

    void freeBlock(void* block) {
        if (block != static_cast<void*>(inline_))
            ::operator delete(block, std::align_val_t(kAlign));
    }

    void* block_ = nullptr;
    T* data_ = nullptr;
    std::size_t count_ = 0;
    int numRows_ = 0;
    alignas(kAlign) unsigned char inline_[kInlineBytes > 0 ? kInlineBytes : 1];
};
