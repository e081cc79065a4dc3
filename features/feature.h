#pragma once

// The base of the model elements built from object points: lines (two
// points), surface elements (three) and cylinders (none of their own). It
// holds the ordered point list, the change agent, the owning collection, the
// material, the object name and the observers. Every point of a feature has
// the feature in its own feature list; the two sides are kept in step. Every
// live feature is on the list of all features.

#include "features/colour.h"
#include "services/registration.h"
#include "model/live_registry.h"

class ChangeAgent;
class ChangeRecord;
class FeatureCollection;
class Material;
class ObjectName;
class ObjectPoint;
class Project;
class VOrdCollect;

class Feature : public VObject {
    VANTREL_CLASS(Feature)
  public:
    // For the archive: maxElements -1 until read.
    Feature();
    explicit Feature(int max);
    Feature(ChangeAgent* agent, int max);
    Feature(const Feature&) = delete;
    Feature& operator=(const Feature&) = delete;
    // Leaves every point's feature list and the list of all features.
    ~Feature() override;

    // The virtual operations, in their slot order.
    virtual Colour GetColour(Project* project);
    virtual ObjectName* GetObjectName(int perFeature = 0);
    virtual void SetObjectName(ObjectName* name);
    virtual void SetMaterial(Material* m);
    // The string a version 2.0 file named the feature with, until the
    // project replaces it (compared by identity only, never used).
    VObject* GetStoredNameString() const { return storedNameString; }
    void ForgetStoredNameString() { storedNameString = nullptr; }
    virtual void PointChanged() {}
    virtual bool CheckIntegrity(Project* project, VOrdCollect* report, int stage);

    // The undo callbacks of the feature's FeatureChange records.
    void ApplyChange(ChangeRecord* record);
    void ReleaseChange(ChangeRecord* record);
    int CanMergeChange(ChangeRecord* newRecord, ChangeRecord* pending);

    void SetChangeAgent(ChangeAgent* agent) { changeAgent = agent; }
    ChangeAgent* GetChangeAgent() const { return changeAgent; }
    void SetOwner(FeatureCollection* collection) { owner = collection; }
    FeatureCollection* GetOwner() const { return owner; }

    void AddObjectPoint(ObjectPoint* op);
    ObjectPoint* GetObjectPoint(int index) const;
    int Count() const { return numElements; }
    bool FindIndex(const ObjectPoint* op, int* index) const;
    // Recorded for undo; the feature moves from the old point to op.
    void ReplaceObjectPointAt(ObjectPoint* op, int index);
    // Takes the point out of the list only (the point's destructor).
    void RemoveObjectPoint(ObjectPoint* op);
    // Same count and every point among the other's (order and repetition ignored).
    bool SamePoints(const Feature* other) const;
    bool AllPointsHaveApproximation() const;
    VOrdCollect* GetPoints() const { return points; }

    Registration& GetRegistration() { return registration; }
    Material* GetMaterial() const { return material; }
    static LiveRegistry* AllInstances();
    // Where it stands on that registry.
    const RegistrySlot& RegistryPlace() const { return registryPlace; }

    // A feature with the same points.
    bool isEqual(const VObject* other) const override;
    bool free() override;

    // The feature body (subclasses write it after their own version).
    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  protected:
    friend class FeatureCollection;
    // A feature that joins no list: comparison probes of the collection.
    struct Probe {};
    Feature(Probe, int max);

    Registration registration;
    int numElements = 0;
    int maxElements = -1;
    ChangeAgent* changeAgent = nullptr;
    FeatureCollection* owner = nullptr;
    VOrdCollect* points = nullptr;  // owned list, points not owned
    ObjectName* objectName = nullptr;
    VObject* storedNameString = nullptr;
    Material* material = nullptr;

  private:
    RegistrySlot registryPlace;
    bool probe = false;
};

VANTREL_CLASS_RECORD(Feature);
