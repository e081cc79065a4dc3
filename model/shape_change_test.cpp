#include "model/shape_change.h"

#include "platform/views/v_string.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace {

// The client of the records.
struct Shaped : VObject {
    void Undo(ChangeRecord*) {}
    void Release(ChangeRecord*) {}
    int Merge(ChangeRecord*, ChangeRecord*) { return 0; }
};

// A file-size limit for a scope: writing the temporary copy fails, for any
// user.
class ScopedFileSizeLimit {
  public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        struct rlimit small = old_;
        small.rlim_cur = bytes;
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~ScopedFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, handler_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

  private:
    struct rlimit old_ = {};
    void (*handler_)(int) = nullptr;
};

}  // namespace

TEST(ShapeChange, HoldsADeepCopyOrNullWhenTheCopyFails) {
    Shaped client;
    VString shape("a shape");
    ShapeChange record(&shape, &client, &Shaped::Undo, &Shaped::Release, &Shaped::Merge);
    std::unique_ptr<VObject> saved(record.TakeSavedShape());
    ASSERT_TRUE(saved && saved->isA(VStringCls));
    EXPECT_NE(saved.get(), &shape);
    EXPECT_EQ(static_cast<VString*>(saved.get())->str(), "a shape");
    EXPECT_EQ(record.GetSavedShape(), nullptr);

    ShapeChange none(nullptr, &client, &Shaped::Undo, &Shaped::Release, &Shaped::Merge);
    EXPECT_EQ(none.GetSavedShape(), nullptr);

    // A copy whose temporary file cannot be written is no copy.
    VString large(std::string(200000, 'x'));
    ScopedFileSizeLimit limit(1000);
    ShapeChange failed(&large, &client, &Shaped::Undo, &Shaped::Release, &Shaped::Merge);
    EXPECT_EQ(failed.GetSavedShape(), nullptr);
}
