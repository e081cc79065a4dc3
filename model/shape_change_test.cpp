/*
 * Checks that a shape record holds a separate copy of its shape, gives that copy away once, and
 * holds null for a null shape or a failed copy. The client's callbacks are empty because no undo
 * is run.
 */
#include "model/shape_change.h"

#include "platform/testsupport/scoped_file_size_limit.h"
#include "platform/views/v_string.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The client of the records.
struct Shaped : VObject {
    void Undo(ChangeRecord*) {}
    void Release(ChangeRecord*) {}
    int Merge(ChangeRecord*, ChangeRecord*) { return 0; }
};

}  // namespace

TEST(ShapeChange, HoldsADeepCopyOrNullWhenTheCopyFails) {
    Shaped client;
    VString shape("a shape");
    ShapeChange record(&shape, &client, &Shaped::Undo, &Shaped::Release, &Shaped::Merge);
    // Taking the shape passes ownership to the test and empties the record, hence the null
    // expected below.
    std::unique_ptr<VObject> saved(record.TakeSavedShape());
    ASSERT_TRUE(saved && saved->isA(VStringCls));
    EXPECT_NE(saved.get(), &shape);
    EXPECT_EQ(static_cast<VString*>(saved.get())->str(), "a shape");
    EXPECT_EQ(record.GetSavedShape(), nullptr);

    ShapeChange none(nullptr, &client, &Shaped::Undo, &Shaped::Release, &Shaped::Merge);
    EXPECT_EQ(none.GetSavedShape(), nullptr);

    // A copy whose temporary file cannot be written is no copy.
    VString large(std::string(200000, 'x'));
    // Set only now, so that the first copy is made without the limit; 200000 characters cannot fit
    // under 1000.
    testsupport::ScopedFileSizeLimit limit(1000);
    ShapeChange failed(&large, &client, &Shaped::Undo, &Shaped::Release, &Shaped::Merge);
    EXPECT_EQ(failed.GetSavedShape(), nullptr);
}
