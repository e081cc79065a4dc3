/*
 * Declares a window through which edits from two panels and placements from the edit views reach
 * one photograph's station and camera. The panels call it through the ManualEdits overrides, while
 * the edit views report back through the station and target hooks. A relocation passes through the
 * mode: the first press leads to mode 6, a placement to mode 7, and another press there undoes it.
 * The buttons are owned here by unique_ptr, whereas the station, photograph, panels and photograph
 * pane are held as plain pointers.
 */
#pragma once

#include <memory>

#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "planning/manual_edits.h"
#include "planning/planning_tool_view.h"

class ManCamComp;
class OruDialog;
class ManCSComp;
class Photograph;
class VButton;
class WirePhotoView;

// The manual orientation window of one photograph: the station is placed
// and aimed in three edit views and the camera adjusted on two panels until
// the model's wireframe over the photograph lies on the photographed
// object. Relocate Station places the station anew (modes 6 and 7).
class ManualView : public PlanningToolView, public ManualEdits {
    VANTREL_CLASS(ManualView)

  public:
    ManualView();
    ManualView(VMdiAppView* parent, ChangeAgent* agent, Photograph* photograph, Project* project);
    // The body must stay out of line while VButton is just forward-declared here: destroying the
    // unique_ptr members needs the complete type.
    ~ManualView() override;

    void SetMode(int newMode);
    int GetMode() const { return mode; }

    // --- ManualEdits
    void SetFocalLength(double value, int interim) override;
    void SetPrincipalPointX(double value, int interim) override;
    void SetPrincipalPointY(double value, int interim) override;
    void SetFormatWidth(double value, int interim) override;
    void SetFormatHeight(double value, int interim) override;
    void SetTilt(double value, int interim) override;
    void SetDistance(double value, int interim) override;
    // While the lock is on, station distance divided by focal length stays constant, so changing
    // either one moves the other: going from 50 to 70 multiplies the distance by 1.4.
    void SetScaleLock(int on) override;
    void SetFineAdjust(int on) override;
    void SetHoldImage(int on) override;
    // Hiding the panel also switches the scale lock off.
    void ShowCameraPanel(int on) override;
    // The qualified name sends the edit to the view base; an unqualified call would come back here
    // and recurse without end.
    void SetMoveTogether(int on) override { PlanningToolView::SetMoveTogether(on); }

    // --- the edit views' hooks
    void StationPlaced(CameraLayoutEditView* view, const Point3DDouble& point, int x,
                       int y) override;
    void StationPicked(CameraStation* picked) override;
    void TargetDragFinished() override;

    void Redraw() override;
    void SetUnits(const Units& units) override;
    void SetProject(Project* project) override;
    void LayoutChanged(VObject* object, RegisteredChange* change) override;
    void SetUpdatesSuspended(int flag) override;
    int ChildActivated(XqMdiView* other) override;
    void GetMinimumSize(int& width, int& height) override;

    void Relocate();
    WirePhotoView* GetPhotoView() const { return photoView; }
    ManCamComp* GetCameraPanel() const { return cameraPanel; }
    ManCSComp* GetStationPanel() const { return stationPanel; }
    // Null while the photograph has no station, so check it before use.
    CameraStation* GetStation() const { return station; }
    Photograph* GetPhotograph() const { return photograph; }
    VButton* GetRelocateButton() const { return relocateButton.get(); }
    int IsScaleLocked() const { return scaleLock; }

    int resized(int w, int h) override;

  private:
    void Layout();
    void PanelSize(OruDialog* panel, int& w, int& h);
    void ApplyMode(int newMode);
    void ShowOwnStation();
    void HideOwnStation();
    void TrackStation();
    void ShowCandidates();
    void RemoveCandidates();
    void EnablePanels(int on);
    void CreateStation();
    void BeginEdit(int interim);
    void EndEdit(int interim, int cameraEdit);
    void EndStationEdit(int interim);
    void CameraValue(int which, double value, int interim);
    void FollowScaleLock(VObject* changed);
    void NewPhotoView();
    void Close();
    void Help();

    int photoNumber = 0;
    int createdStation = 0;
    Photograph* photograph = nullptr;
    int fineAdjust = 0;
    int refreshPanels = 1;
    int busy = 0;
    double scaleRatio = 0.0;
    int scaleLock = 0;
    int holdImage = 0;
    int commitPending = 1;
    ManCSComp* stationPanel = nullptr;
    Point3DDouble savedTarget;
    int savedMode = 0;
    Point3DRandom savedPosition;
    std::unique_ptr<VButton> helpButton, closeButton, relocateButton;
    int mode = 0;
    CameraStation* station = nullptr;
    ManCamComp* cameraPanel = nullptr;
    WirePhotoView* photoView = nullptr;
};

VANTREL_CLASS_RECORD(ManualView);
