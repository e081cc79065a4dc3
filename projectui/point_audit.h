#pragma once

// The Point Audit: a modeless walk through a set of object points in the
// order the user chooses (id, number of photographs, tightness, largest ray
// angle; smallest or largest first). The current point is shown with its
// photographs, ray angle and tightness, highlighted and zoomed to in every
// photograph window, and can be tagged. The walk judges every usable
// photograph and point as good; the states the project had come back when
// the window goes.

#include "windows/oru_dialog.h"

#include <memory>
#include <string>
#include <vector>

class ObjectPoint;
class ProcessingView;
class Project;
class UseStateSnapshot;
class VButton;
class VOrdCollect;
class VRadioButton;
class VTextBox;

class PointAudit : public OruDialog {
    VANTREL_CLASS(PointAudit)

  public:
    // The highlight of the current point in the photograph windows.
    static constexpr int kHighlightFlag = 8;
    enum SortKey { kById = 0, kByPhotoCount = 1, kByTightness = 2, kByRayAngle = 3 };

    PointAudit();
    // points and project are not owned.
    PointAudit(ProcessingView* view, VOrdCollect* points, Project* project, const char* title);
    ~PointAudit() override;

    // Shows the window when there is a current point; 1 then, else 0.
    int Show();
    int close() override;

    // The walk.
    void Start();
    void Next();
    void Prev();
    void Tag();
    void ToggleSort();
    void Close();
    int GetCurrentIndex() const { return currentIndex; }
    int GetPointCount() const { return pointCount; }

    // The points in the order of the key and direction (1: largest first);
    // equal points keep the given order. Steps a progress task per point.
    static std::vector<ObjectPoint*> Sort(VOrdCollect* points, int key, int direction);

  private:
    void SortChoiceChanged();
    int SelectedKey() const;
    int SelectedDirection() const;
    void ClearHighlight();
    void ShowPoint();
    void Layout();
    void EnableWalk(bool on);

    ProcessingView* view = nullptr;
    VOrdCollect* points = nullptr;
    Project* project = nullptr;
    std::unique_ptr<UseStateSnapshot> states;
    std::vector<ObjectPoint*> sortedPoints;
    std::size_t position = 0;
    ObjectPoint* currentPoint = nullptr;
    int currentIndex = 1;
    int pointCount = 0;
    int needsSort = 1;
    int sortKey = 0;
    int sortDirection = 0;
    int expanded = 0;
    int fullWidth = 0;
    int fullHeight = 0;
    int closed = 0;
    std::unique_ptr<VButton> startButton, nextButton, prevButton, tagButton, sortButton,
        closeButton, helpButton;
    std::unique_ptr<VRadioButton> keyRadios[4], directionRadios[2];
    std::unique_ptr<VTextBox> idText, countText, photosText, angleText, tightnessText, indexText,
        totalText;
};

VANTREL_CLASS_RECORD(PointAudit);
