#pragma once

// The project's features: a changeable collection, so additions and
// removals are recorded for undo. When two object points are referenced
// together it moves every feature from the old point to the surviving one
// and drops the features that become duplicates.

#include "services/changable_collection.h"

class Feature;
class ObjectPoint;
class Project;

class FeatureCollection : public ChangableCollection {
    VANTREL_CLASS(FeatureCollection)
  public:
    FeatureCollection();
    explicit FeatureCollection(ChangeAgent* agent);
    // The member features are not deleted.
    ~FeatureCollection() override;

    // The collection's agent and every member's.
    void SetChangeAgent(ChangeAgent* agent);
    // The first member from `start` on that f equals; null when none.
    Feature* FindEqual(Feature* f, int start) const;
    // Every feature of old moves to replacement; duplicates are removed.
    void ReplaceObjectPoint(ObjectPoint* old, ObjectPoint* replacement);
    bool CheckIntegrity(Project* project, VOrdCollect* report, int stage);

    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;
};

VANTREL_CLASS_RECORD(FeatureCollection);
