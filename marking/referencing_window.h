#pragma once

#include "marking/photo_view.h"

class Cylinder;
class DisplayList;
class GeomPoint;
class MarkedPoint;
class MarkPhotoView;
class MdiPhotoView;
class ObjectPoint;
class Photograph;
class VOrdCollect;

// A photo window as the referencing, control-point, fiducial and weld tools
// use it: its photograph and mode, the highlight bits of its items, its
// selection and its caption. It holds nothing of its own; a window without
// a marking view answers "nothing" to every question.
class ReferencingWindow {
  public:
    explicit ReferencingWindow(MdiPhotoView* window);

    MdiPhotoView* Window() const { return window; }
    MarkPhotoView* View() const { return view; }
    DisplayList* List() const;
    Photograph* GetPhotograph() const;

    PhotoViewMode GetMode() const;
    void SetMode(PhotoViewMode mode);
    void SetMode(int mode) { SetMode(static_cast<PhotoViewMode>(mode)); }

    // Display bits of items (8 the reference highlight, 2 the selection).
    void SetPointFlag(ObjectPoint* point, int flag);
    void ClearPointFlag(ObjectPoint* point, int flag);
    void SetCylinderFlag(Cylinder* cylinder, int flag);
    void ClearCylinderFlag(Cylinder* cylinder, int flag);
    void ClearFlagEverywhere(int flag);
    void Redraw();
    // Scrolls so that the items with the flag are in view.
    void ZoomToFlagged(int flag);
    void RepaintMarkOf(ObjectPoint* point);

    MarkedPoint* GetMarkOn(ObjectPoint* point) const;
    // The first mark of the photograph whose point is tied to that control
    // point.
    MarkedPoint* MarkOfControlPoint(GeomPoint* control) const;
    // New lists the caller deletes: the object points of the selected
    // ordinary marks, in selection order, and the selected cylinders.
    VOrdCollect* SelectedPointsOfMarks() const;
    VOrdCollect* SelectedCylinders() const;
    // Rubber lines from the marks of the point's line neighbours on this
    // photograph; whether there were any.
    int MarkLinePartners(ObjectPoint* point);

    // The caption reads "<prefix> <number>".
    void SetCaptionPrefix(const char* prefix);
    void BringToTop();
    // What the window had in progress ends as it loses the activation.
    void LostActivation();

  private:
    MdiPhotoView* window;
    MarkPhotoView* view;
};
