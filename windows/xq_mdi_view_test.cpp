/*
 * Checks how MDI children and their owner talk to each other, using a real frame window, a child
 * kind that counts its calls and an owner that records what it is told. Bind connects the two: a
 * child's activation, closing and suspend requests run through the stored callbacks into Owner,
 * which sets the suspension flag back on every bound child. A child left unbound must still handle
 * the same calls. The last test covers moving out of the maximised state and the defaults of the
 * base hooks.
 */
#include "windows/xq_mdi_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/views/gui/v_mdi_app_view.h"

namespace {

// A child kind that redraws when its owner lifts the suspension.
class TestChild : public XqMdiView {
  public:
    TestChild(VMdiAppView* parent, const char* title) : XqMdiView(0, "UI_PVIEW", parent, title) {}
    void RefreshUI() override { ++refreshes; }
    int GetViewMode() override { return 3; }
    // The old flag is read before the base call overwrites it. Only a change from set to clear
    // counts as a redraw, so a repeated 0 adds none.
    void SetUpdatesSuspended(int flag) override {
        bool dropped = UpdatesSuspended() && !flag;
        XqMdiView::SetUpdatesSuspended(flag);
        if (dropped) ++redraws;
    }
    // The base's mdiActivated leads here. NotifyActivation passes the owner this child, not the
    // other one, and then calls RefreshUI.
    int ChildActivated(XqMdiView* other) override {
        previous = other;
        NotifyActivation(other, GetViewMode());
        return 1;
    }
    int close() override {
        NotifyClosed();
        return 0;
    }
    int refreshes = 0;
    int redraws = 0;
    XqMdiView* previous = nullptr;
};

// The owner's side, as the main view keeps it.
struct Owner {
    std::vector<std::pair<XqMdiView*, int>> activations;
    std::vector<XqMdiView*> requests;
    std::vector<XqMdiView*> closed;
    std::vector<TestChild*> children;
    int suspendDepth = 0;
    void Activated(XqMdiView* v, int mode) { activations.emplace_back(v, mode); }
    void Request(XqMdiView* v) { requests.push_back(v); }
    void Closed(XqMdiView* v) { closed.push_back(v); }
    // Requests nest: two suspends take the depth from 0 to 2, and only the first flags the
    // children. Each Resume needs an earlier Suspend, or the depth turns negative and the next
    // Suspend flags nobody.
    void Suspend() {
        if (suspendDepth++ == 0)
            for (TestChild* c : children) c->SetUpdatesSuspended(1);
    }
    void Resume() {
        if (--suspendDepth == 0)
            for (TestChild* c : children) c->SetUpdatesSuspended(0);
    }
    // The callbacks keep a plain pointer to this owner, so it must outlive their use.
    void Bind(TestChild* c) {
        children.push_back(c);
        c->SetCloseCallback(this, &Owner::Closed);
        c->SetActivationCallbacks(this, &Owner::Activated, &Owner::Request);
        c->SetSuspendCallback(this, &Owner::Suspend, &Owner::Resume);
    }
};

class MdiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        frame = std::make_unique<VMdiAppView>(VFrame(20, 20, 640, 480));
        frame->show();
    }
    // The frame goes while owner, which bound callbacks point to, still exists.
    void TearDown() override { frame.reset(); }
    std::unique_ptr<VMdiAppView> frame;
    Owner owner;
};

}  // namespace

TEST_F(MdiTest, ChildrenTellTheirOwnerOfActivationAndClosing) {
    auto* a = new TestChild(frame.get(), "Photo 1");
    auto* b = new TestChild(frame.get(), "Photo 2");
    owner.Bind(a);
    owner.Bind(b);
    a->show();
    b->show();
    // Drops anything reported during show, so the entries below come from activate.
    owner.activations.clear();
    frame->activate(a);
    ASSERT_FALSE(owner.activations.empty());
    EXPECT_EQ(owner.activations.back(), std::make_pair(static_cast<XqMdiView*>(a), 3));
    EXPECT_GT(a->refreshes, 0);
    // The child that was active is handed over.
    frame->activate(b);
    EXPECT_EQ(b->previous, a);
    EXPECT_EQ(owner.activations.back(), std::make_pair(static_cast<XqMdiView*>(b), 3));

    b->RequestActivation();
    EXPECT_EQ(owner.requests, std::vector<XqMdiView*>{b});

    // A size change reports the activation again, with the view mode.
    owner.activations.clear();
    // Both sizes exceed the minimum of 64, so resized skips its enlarging branch, which returns
    // without notifying.
    a->resized(200, 150);
    ASSERT_FALSE(owner.activations.empty());
    EXPECT_EQ(owner.activations.back().second, 3);

    a->requestClose();
    EXPECT_EQ(owner.closed, std::vector<XqMdiView*>{a});
}

TEST_F(MdiTest, SuspendedRedrawingIsResumedOnce) {
    auto* a = new TestChild(frame.get(), "Photo 1");
    auto* b = new TestChild(frame.get(), "Photo 2");
    owner.Bind(a);
    owner.Bind(b);
    a->RequestSuspendUpdates();
    b->RequestSuspendUpdates();
    EXPECT_EQ(a->UpdatesSuspended(), 1);
    EXPECT_EQ(b->UpdatesSuspended(), 1);
    // The depth falls from 2 to 1, so both children stay suspended.
    b->RequestResumeUpdates();
    EXPECT_EQ(a->redraws, 0);
    a->RequestResumeUpdates();
    EXPECT_EQ(a->UpdatesSuspended(), 0);
    EXPECT_EQ(a->redraws, 1);
    EXPECT_EQ(b->redraws, 1);
}

TEST_F(MdiTest, ChildWithoutCallbacksReachesNoOwner) {
    auto* a = new TestChild(frame.get(), "Alone");
    a->show();
    frame->activate(a);
    a->resized(100, 100);
    a->RequestActivation();
    a->RequestSuspendUpdates();
    a->RequestResumeUpdates();
    EXPECT_EQ(a->NotifyActivation(nullptr, 0), 1);
    a->requestClose();
    EXPECT_TRUE(owner.activations.empty());
}

TEST_F(MdiTest, MoveToRestoresAMaximisedChildFirst) {
    auto* a = new TestChild(frame.get(), "Photo 1");
    a->show();
    a->maximize();
    ASSERT_TRUE(a->isMaximized());
    a->MoveTo(30, 40);
    EXPECT_FALSE(a->isMaximized());
    // Tiling into a cell: restored again, then moved and sized.
    a->maximize();
    // A cell this large stays clear of the minimum, so resized does not enlarge it.
    a->MoveTo(VRect::fromSize(10, 20, 200, 150));
    EXPECT_FALSE(a->isMaximized());
    int x, y, w, h;
    a->getRel(x, y, w, h);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);
    a->GetMinimumSize(w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(XqMdiView::kLayoutCoordinate, 596);
    // The base answers of the hooks a child kind does not override.
    EXPECT_EQ(a->HasContent(), 0);
    EXPECT_EQ(a->ContainsScreenPoint(17, 5), 17);
    // The qualified call bypasses TestChild's override, which would return 3.
    EXPECT_EQ(a->XqMdiView::GetViewMode(), 0);
}
