#pragma once

#include <memory>

#include "platform/views/v_ord_collect.h"

class Feature;
class MarkPhotoView;
class MdiPhotoView;
class ObjectPoint;
class Photograph;
class Progress;
class Project;
class RegisteredChange;
class RegisteredObject;
class VMdiAppView;
struct VRect;

// The keeper of the open photo windows: it opens a photograph's window or
// raises the one already open, opens many at once in a grid, remembers which
// kinds of items are shown and gives that to every window it opens, applies
// visibility, residuals and point flags to all windows at once, gathers the
// selections of all windows, and closes the window of a photograph that
// leaves the project. It owns none of the windows.
class PhotoViewManager : public VObject {
    VANTREL_CLASS(PhotoViewManager)

  public:
    // Points, lines, surfaces, cylinders, surface drawing and fiducials;
    // ids, tags and residuals hidden.
    static constexpr int kStartItemBits = 0x1c7;

    // The cells of a grid of n windows over a w by h client: per row
    // ceil(sqrt(n)) columns, rows enough for n, each cell rounded to the
    // nearest pixel; one window takes the whole client.
    struct Grid {
        int columns = 1;
        int rows = 1;
        int cellWidth = 0;
        int cellHeight = 0;
        // The frame of the i-th window in reading order.
        VRect Cell(int index) const;
    };
    static Grid TileGrid(int count, int width, int height);

    PhotoViewManager();
    ~PhotoViewManager() override;
    PhotoViewManager(const PhotoViewManager&) = delete;
    PhotoViewManager& operator=(const PhotoViewManager&) = delete;

    void SetProject(Project* project);
    void AddWindow(MdiPhotoView* window);
    void RemoveWindow(MdiPhotoView* window);
    VOrdCollect* GetViews() { return &windows; }
    MdiPhotoView* FindWindow(Photograph* photograph) const;
    int GetItemBits() const { return itemBits; }
    int GetResidualFactor() const { return residualFactor; }

    // A new window on the photograph (placed in the frame when one is
    // given); null when its window was open already (it is raised) or the
    // new one could not be made ready. Exceptions of the image are passed on.
    MdiPhotoView* OpenOrRaise(const VRect* frame, Photograph* photograph, VMdiAppView* mainView,
                              Project* project, int style, int useReduced);
    // Opens (or raises) a window for each photograph; with tile they take
    // the cells of a grid over the client. A Quit of its progress stops
    // there, the windows opened so far staying open.
    void OpenSeveral(VOrdCollect* photographs, VMdiAppView* mainView, Project* project,
                     int useReduced, int tile);

    // Shows or hides one kind of item in every window and in those opened
    // later; a bit already in that state repaints nothing.
    void SetVisible(int bit, int visible);
    // Residuals in every open window; windows opened later start without.
    void SetResidualDisplay(int factor, int on);
    void SetPointFlag(ObjectPoint* point, int set, int flag);
    void RepaintPoint(ObjectPoint* point);
    void RedrawFeature(Feature* feature);
    void ZoomToFlagged(int flag);

    // New collections (the caller's) of the object points selected in all
    // windows, each once.
    VOrdCollect* GetSelectedObjectPoints(int withFeaturePoints);
    VOrdCollect* GetSelectedPointsOfNormalMarks() { return SelectedPointsOfMarks(0); }
    VOrdCollect* GetSelectedPointsOfCurveMarks() { return SelectedPointsOfMarks(1); }
    VOrdCollect* GetSelectedPointsOfSurfaceMarks() { return SelectedPointsOfMarks(2); }
    // The features selected in all windows, each once.
    VOrdCollect* GetSelectedFeatures();

    // The object points of a window's selected marks, and of its selected
    // features when asked.
    static VOrdCollect* SelectedObjectPointsOf(MarkPhotoView* view, int withFeaturePoints);

  private:
    VOrdCollect* SelectedPointsOfMarks(int type);
    void PhotographsChanged(VObject* sender, RegisteredChange* notice);

    std::unique_ptr<RegisteredObject> photoObserver;
    int residualFactor = 1;
    int itemBits = kStartItemBits;
    std::unique_ptr<Progress> progress;
    VOrdCollect windows;
};

VANTREL_CLASS_RECORD(PhotoViewManager);
