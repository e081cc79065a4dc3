#pragma once

// What the coordinate-system, measure and object-properties dialogs need of
// the main view: the points picked in the photograph windows (by id, so that
// a dialog never holds a point that may be deleted behind it), their
// highlighting, the redraw of the child windows and the hand-over between
// the two coordinate-system dialogs. The main view implements it.

#include <vector>

class ObjectPoint;
class VOrdCollect;
class VWindow;

class SelectionView {
  public:
    virtual ~SelectionView() = default;

    virtual VWindow* DialogParent() = 0;
    // The ids of the object points selected in all photograph windows, each
    // once, the points of selected features included when withFeaturePoints.
    virtual std::vector<long> GetFlaggedPointIds(int withFeaturePoints) = 0;
    // A new collection (the caller's) of the features selected in all
    // photograph windows.
    virtual VOrdCollect* GetAllSelectedFeatures() = 0;
    // Sets (set 1) or clears the display flag bits of the point in every
    // photograph window it is marked on.
    virtual void SetPointDisplayFlag(ObjectPoint* point, int set, int flag) = 0;
    // Clears the selection of the photograph windows, then selects there
    // every point of the project whose id is given.
    virtual void SelectPointsById(const std::vector<long>& ids) = 0;
    virtual void CommitChanges() = 0;
    virtual void SuspendChildUpdates() = 0;
    virtual void ResumeChildUpdates() = 0;

    // The coordinate-system dialogs hand over to each other in place.
    virtual int SwitchToThreePoint() = 0;
    virtual int SwitchToScaleRotate() = 0;
    virtual int SwitchToScaleRotateFull() = 0;
    // Leaves the measure mode.
    virtual int SelectItemsMode() = 0;
};
