#pragma once

#include "features/world_object.h"

class ChangeAgent;
class ChangeRecord;
class Extents;
class Unsigned32Array;
class VOrdCollect;
class VPointArray;

// The world object whose faces the planner's layout views drag: pairs of
// linked faces may not pass each other, and each drag is one undoable
// action. It loads PLG files whose links and neighbours sections pair the
// faces.
class EditWorldObject : public WorldObject {
    VANTREL_CLASS(EditWorldObject)
  public:
    static constexpr double kVersion = 1.0;

    EditWorldObject() = default;
    // A file that is not PLG leaves the object without a shape; a PLG file
    // that cannot be read throws CFileException.
    EditWorldObject(const char* path, ChangeAgent* agent);
    // Also turns the shape by the angles (degrees about x, y, z) and fits it
    // into the box.
    EditWorldObject(const char* path, ChangeAgent* agent, const Point3DDouble& angles,
                    const Extents& box);
    EditWorldObject(const EditWorldObject&) = delete;
    EditWorldObject& operator=(const EditWorldObject&) = delete;
    ~EditWorldObject() override;

    // Moves the first selected face by the delta, unless that carries it
    // through (or off) the plane of a face linked to it.
    void MoveFace(const Unsigned32Array& selection, const Point3DDouble& delta);
    // A new collection (the caller's, not its members): the first face seen
    // edge-on along the direction under the point, then its linked faces;
    // empty when none.
    VOrdCollect* PickFace(const Point3DDouble& point, const Point3DDouble& direction,
                          double tolerance) const;
    // Takes the pairs (owned).
    void SetLinks(VPointArray* pairs);
    VPointArray* GetLinks() const { return links; }
    int GetLinkCount() const { return linkCount; }
    void SetChangeAgent(ChangeAgent* agent) { changeAgent = agent; }
    int IsLocked() const { return GetLayoutFlag(); }

    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    void Load(const char* path, const Point3DDouble* angles, const Extents* box);
    void RecordShapeChange();
    void UndoShape(ChangeRecord* record);
    void ReleaseShape(ChangeRecord* record);
    int MergeShape(ChangeRecord* newRecord, ChangeRecord* pending);

    VPointArray* links = nullptr;  // owned
    int linkCount = 0;
    int snapshotNeeded = 1;
    ChangeAgent* changeAgent = nullptr;
};

VANTREL_CLASS_RECORD(EditWorldObject);
