#pragma once

// A stand-in for the main view in the dialog tests: the points picked in the
// photograph windows are a list of ids the test sets, highlights are
// recorded per point id, and the hand-overs are counted.

#include "features/object_point.h"
#include "platform/views/v_ord_collect.h"
#include "projectui/selection_view.h"
#include "services/change_agent.h"

#include <map>
#include <vector>

namespace project_test {

class FakeSelectionView : public SelectionView {
  public:
    explicit FakeSelectionView(VWindow* parent) : parent_(parent) {}

    VWindow* DialogParent() override { return parent_; }
    std::vector<long> GetFlaggedPointIds(int withFeaturePoints) override {
        return withFeaturePoints ? picked : pickedWithoutFeatures;
    }
    VOrdCollect* GetAllSelectedFeatures() override {
        auto* out = new VOrdCollect;
        for (VObject* f : features) out->add(f);
        return out;
    }
    void SetPointDisplayFlag(ObjectPoint* point, int set, int flag) override {
        int& bits = flags[point->GetId()];
        bits = set ? bits | flag : bits & ~flag;
    }
    void SelectPointsById(const std::vector<long>& ids) override { selectedById = ids; }
    void CommitChanges() override {
        ++commits;
        if (agent) agent->Commit();
    }
    void SuspendChildUpdates() override { ++suspended; }
    void ResumeChildUpdates() override { --suspended; }
    int SwitchToThreePoint() override { return ++toThreePoint; }
    int SwitchToScaleRotate() override { return ++toScaleRotate; }
    int SwitchToScaleRotateFull() override { return ++toScaleRotateFull; }
    int SelectItemsMode() override { return ++selectMode; }

    // Whether the point carries the highlight bit (4).
    bool Highlighted(long id) const {
        auto it = flags.find(id);
        return it != flags.end() && (it->second & 4) != 0;
    }

    std::vector<long> picked;
    std::vector<long> pickedWithoutFeatures;
    std::vector<VObject*> features;
    std::vector<long> selectedById;
    std::map<long, int> flags;
    int commits = 0;
    // The change agent a commit commits, when the test gives one.
    ChangeAgent* agent = nullptr;
    int suspended = 0;
    int toThreePoint = 0;
    int toScaleRotate = 0;
    int toScaleRotateFull = 0;
    int selectMode = 0;

  private:
    VWindow* parent_;
};

}  // namespace project_test
