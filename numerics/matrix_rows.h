#pragma once

// What the matrices of doubles and of random variables share: the sizes, the
// row table over one block of storage, the checked element access and the
// checks of assignment and of block copies. Rows are 0-based pointers to
// the elements of columns 1 to n; the indexes of the interface are 1-based.

#include "numerics/row_store.h"
#include "platform/views/v_archiver.h"
#include "platform/views/v_object.h"
#include "services/assertion.h"
#include "services/check_version.h"

template <class T, int kInlineBytes>
class MatrixRows : public VObject {
  public:
    MatrixRows() = default;
    MatrixRows(const MatrixRows& M) : VObject(M) {}
    MatrixRows& operator=(const MatrixRows&) = delete;
    ~MatrixRows() override {
        store.release();
        m = nullptr;
        numRows = numCols = 0;
    }

    virtual int rows() const { return numRows; }
    virtual int cols() const { return numCols; }
    // 1 when every element lives in a full row reachable through m.
    virtual int fullAccess() const { return 1; }

  protected:
    // `rows` rows of `cols` elements (doubles are not cleared).
    void allocateRows(int rows, int cols) {
        VANTREL_ASSERT(rows >= 0 && cols >= 0);
        allocateShaped(rows, cols, [cols](int) { return cols; });
    }
    // Rows of rowLength(r) elements (r 0-based), for the packed forms.
    template <class LengthFn>
    void allocateShaped(int rows, int cols, LengthFn rowLength) {
        store.allocate(rows, rowLength);
        m = store.rows();
        numRows = rows;
        numCols = cols;
    }

    T& element(int rowIndex, int colIndex) {
        VANTREL_ASSERT(m);
        VANTREL_ASSERT(rowIndex >= 1 && rowIndex <= numRows && colIndex >= 1 &&
                       colIndex <= numCols);
        return m[rowIndex - 1][colIndex - 1];
    }
    // Row r from column 1, unchecked.
    T* row(int r) const { return store.rows()[r - 1]; }

    // The checks of assignment from M.
    void checkAssign(const MatrixRows& M) const {
        VANTREL_ASSERT(numRows == M.numRows && numCols == M.numCols);
        VANTREL_ASSERT(fullAccess());
        VANTREL_ASSERT(m);
    }
    // The checks of a block of M's size at (firstRow, firstCol).
    template <class Block>
    void checkBlock(const Block& M, int firstRow, int firstCol) const {
        // clang-format off
        VANTREL_ASSERT((firstRow >= 1) && (firstCol >= 1));
        VANTREL_ASSERT((firstRow+M.rows()-1) <= numRows);
        VANTREL_ASSERT((firstCol+M.cols()-1) <= numCols);
        // clang-format on
    }
    // Every element set to value (zero); needs full rows.
    void fill(const T& value) {
        VANTREL_ASSERT(fullAccess());
        VANTREL_ASSERT(m);
        for (int i = 1; i <= numRows; ++i) {
            T* r = row(i);
            for (int j = 0; j < numCols; ++j) r[j] = value;
        }
    }

    // The head of the record: version 1.0 and the sizes; then the elements
    // row by row follow.
    void putHead(VArchiver& archive) const {
        archive.putDouble(1.0);
        archive.putInt(numRows);
        archive.putInt(numCols);
        VANTREL_ASSERT(fullAccess());
    }
    // Reads the head; true when the elements can follow into this storage.
    // Stored sizes that are not this matrix's cannot be what was written:
    // a format error of the archive (nothing is read past the storage).
    bool getHead(VArchiver& archive, const VClass* cls) {
        CheckStoredVersion(archive, cls, 1.0, 1.0);
        int storedRows = -1, storedCols = -1;
        if (!archive.getInt(storedRows) || !archive.getInt(storedCols)) return false;
        if (!fullAccess() || storedRows != numRows || storedCols != numCols) {
            archive.markDamaged();
            return false;
        }
        return true;
    }

    int numRows = 0;
    int numCols = 0;
    RowStore<T, kInlineBytes> store;
    // The row table; null while the matrix has no storage.
    T** m = nullptr;
};
