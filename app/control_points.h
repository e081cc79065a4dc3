#pragma once

#include <memory>
#include <vector>

#include "marking/control_point_list.h"
#include "windows/oru_dialog.h"

class ControlPointManager;
class GeomPoint;
class Material;
class MarkingHost;
class ObjectPoint;
class Project;
class ProjectViewer;
class ThreeDShape;
class VButton;
class VCheckBox;
class VListBox;
class VRadioButton;
class VTextBox;

// The Control Points dialog: the named points of the project's control
// shape as a list, or the shape in a small 3D view with the current point
// red; the current point's name, coordinates and precision; the walk the
// control-point manager follows while the user marks them; and the import
// of control points.
class ControlPoints : public OruDialog, public ControlPointList {
    VANTREL_CLASS(ControlPoints)

  public:
    // The 3D view's own symbol sizes (percent of the model), times the
    // [ProjectViewer(3D_Viewer)] ControlViewerScale.
    static constexpr double kPointSizePercent = 0.6;
    static constexpr double kLineSizePercent = 0.4;

    ControlPoints();
    ControlPoints(MarkingHost* host, VWindow* owner);
    ~ControlPoints() override;

    // Binds to the project's control shape (a default three-axis shape when
    // it has none); 0 when it has no camera layout or no shape.
    int SetProject(Project* project);
    // 3 while the Mark Control Points mode is on.
    void ShowActive(int state);

    // --- ControlPointList
    void SetControlManager(ControlPointManager* manager) override { controlManager = manager; }
    int First(GeomPoint*& point) override;
    int Next(GeomPoint*& point) override;
    int Previous(GeomPoint*& point) override;
    int GetCurrent(GeomPoint*& point) override;
    void SelectControlPoint(GeomPoint* point) override;
    void Refresh() override;

    // --- the buttons and the list
    void FirstPressed();
    void NextPressed();
    void PrevPressed();
    void ListSelected();
    void ShowList(int list);
    void AutoAdvanceClicked();
    void ImportPressed();
    void ClosePressed();
    void ReactivatePressed();

    int close() override;
    int resized(int w, int h) override;

    int GetCurrentIndex() const { return currentIndex; }
    int GetPointCount() const { return pointCount; }
    int IsListShown() const { return listShown; }
    Project* GetShapeProject() const { return shapeProject.get(); }
    ProjectViewer* GetViewer() const { return viewer.get(); }
    VListBox* GetList() const { return list.get(); }

  private:
    // Lets go of the shape and everything made from it.
    void Unbind();
    GeomPoint* PointAt(int index) const;
    void BuildShapeProject();
    void ReleaseShapeProject();
    void FillList();
    void UpdateCurrent();
    void ShowDetails();
    void UpdateButtons();
    bool SomeUnmarked(int from, int to);
    void MakeCurrent(int index);

    ObjectPoint* highlightedPoint = nullptr;
    std::unique_ptr<Material> highlightMaterial;
    std::vector<ObjectPoint*> pointMapping;  // by the index of the named point
    Project* project = nullptr;
    int listShown = 1;
    int autoAdvance = 1;
    ControlPointManager* controlManager = nullptr;
    int pointCount = 0;
    int currentIndex = 0;
    GeomPoint* current = nullptr;
    ThreeDShape* shape = nullptr;
    MarkingHost* host = nullptr;
    std::unique_ptr<VButton> firstButton, nextButton, prevButton, importButton, closeButton,
        helpButton, reactivateButton;
    std::unique_ptr<VCheckBox> autoAdvanceBox;
    std::unique_ptr<VTextBox> texts[10];  // items 30 to 39
    std::unique_ptr<VListBox> list;
    std::unique_ptr<VRadioButton> listRadio, viewRadio;
    std::unique_ptr<Project> shapeProject;
    std::unique_ptr<ProjectViewer> viewer;
};

VANTREL_CLASS_RECORD(ControlPoints);
