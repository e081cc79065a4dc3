#pragma once

// What the referencing, control-point, fiducial and weld tools ask of the
// main view, which implements it: the window their dialogs belong to, the
// referencing of two points, the highlights in every photo window, undo and
// commit of the pending changes, and the modes they return to.

class ObjectPoint;
class VWindow;

class MarkingHost {
  public:
    virtual ~MarkingHost() = default;

    virtual VWindow* DialogParent() = 0;
    // Merges a into b through the point manager; 0 when refused.
    virtual int ReferencePoints(ObjectPoint* a, ObjectPoint* b) = 0;
    // Sets (set 1) or clears the display flag of the point in every photo
    // window it is marked on.
    virtual void SetPointDisplayFlag(ObjectPoint* point, int set, int flag) = 0;
    virtual void ZoomPhotosToFlagged(int flag) = 0;
    virtual void CommitChanges() = 0;
    // Undoes the pending changes (one action).
    virtual int UndoCommand() = 0;
    virtual int GetUiMode() const = 0;
    virtual int SelectItemsMode() = 0;
    virtual int MarkControlPointsMode() = 0;
    // The weld window asks to go once its own handling is done.
    virtual void EndWeld() = 0;
};
