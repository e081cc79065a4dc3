#pragma once

#include <vector>

class Feature;
class ObjectPoint;

// What is selected in the open photograph windows, for the iterations of a
// conversation that walk the selection. The marking windows provide it.
class ConversationSelection {
  public:
    virtual ~ConversationSelection() = default;
    // The object points of the selected point marks, without repeats.
    virtual std::vector<ObjectPoint*> GetSelectedPoints() = 0;
    // The selected features, without repeats.
    virtual std::vector<Feature*> GetAllSelectedFeatures() = 0;
};
