#pragma once

#include <memory>

#include "marking/photo_view.h"

class DisplayList;
class MarkedPoint;
class PointManager;
class Project;
class RegisteredChange;
class RegisteredObject;

// The photo view in which a person marks: a press in Mark Points makes a
// mark with a new object point through the point manager; in Select a press
// selects the mark under the pointer, a drag of 5 pixels moves it, and
// DeleteSelection removes the selected marks. The marks are drawn by a
// display list that follows the photograph's change notices, so undo shows.
class MarkPhotoView : public PhotoView {
    VANTREL_CLASS(MarkPhotoView)

  public:
    // View pixels a pressed mark must be dragged before it moves.
    static constexpr int kDragThreshold = 5;

    MarkPhotoView();
    MarkPhotoView(Photograph* photograph, Project* project, VWindow* parent, int style,
                  int useReduced);
    ~MarkPhotoView() override;

    void SetPointManager(PointManager* manager) { pointManager = manager; }
    DisplayList* GetDisplayList() const { return displayList.get(); }
    int IsMovingMark() const { return movingMark; }

    void PointerEvent(int x, int y, int pressed) override;
    void Click(const Point2DDouble& viewPoint, const Point2DDouble& photoPoint,
               const Point2DDouble& imagePoint) override;
    void Drag(int x, int y, int pressed) override;
    void CancelAction() override;
    int HasSelection() override;
    void ClearSelection() override;
    void SelectAll() override;
    void DeleteSelection() override;

    // A type-0 mark at the photo point, given its object point and added to
    // the photograph; null without a point manager.
    MarkedPoint* MakeMark(const Point2DDouble& photoPoint);

    // Shows the photograph of a project that took the open one's place,
    // with its marks.
    void SetPhotograph(Photograph* photograph, Project* project);
    // Ends a capture and a move in progress.
    void FinishOperation();

  private:
    void RegisterWatchers();
    void ClearForPress();
    VObject* HitTest(const Point2DDouble& viewPoint, int kinds);
    void SelectAt(const Point2DDouble& viewPoint, int kinds);
    void StartMove(const Point2DDouble& photoPoint);
    void MoveMarkTo(const Point2DDouble& photoPoint);
    void FinishMove();
    void MarksChanged(VObject* sender, RegisteredChange* notice);
    void MarkMoved(VObject* sender, RegisteredChange* notice);

    Point2DDouble pressPoint{-1, -1};
    PointManager* pointManager = nullptr;
    int movingMark = 0;
    int dragPending = 0;
    MarkedPoint* moving = nullptr;
    Project* project = nullptr;
    std::unique_ptr<DisplayList> displayList;
    std::unique_ptr<RegisteredObject> marksWatcher;
    std::unique_ptr<RegisteredObject> markWatcher;
};

VANTREL_CLASS_RECORD(MarkPhotoView);
