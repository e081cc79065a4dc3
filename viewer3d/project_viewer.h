#pragma once

#include <memory>
#include <vector>

#include "viewer3d/model_viewer.h"
#include "viewer3d/x_scene_maker.h"

class Project;
class ProjectViewerOptions;
class RegisteredChange;
class RegisteredObject;

// The model viewer of the open project: its scene maker builds the scene
// and keeps it current from the project's change notices, visual by visual.
// While suspended (a minimised window, or bulk changes of the main view) the
// notices are queued and worked off when redrawing resumes; more than ten of
// them, or any change while minimised, give one full rebuild instead.
class ProjectViewer : public ModelViewer {
  public:
    // The options shared by every project viewer of a run: the last ones
    // taken with OK.
    struct Options {
        int scaleRotation = 1, points = 1, lines = 1, surfaces = 0, cylinders = 0;
        int centerLines = 0, photoTextures = 0, surfaceDraw = 0, cameraStations = 0;
        int orthographic = 0, resetDirection = 2;  // the dialog's order: Front
    };
    // Queued entries beyond this number give way to a rebuild.
    static constexpr int kMostQueued = 10;

    ProjectViewer(VWindow* parent, Project* project, int withOptions);
    ~ProjectViewer() override;

    void RebuildScene();
    void RegisterObservers();
    void ProjectChanged(VObject* sender, RegisteredChange* notice);
    void ShowOptions(int first) override;
    void SetProject(Project* project);
    int SetUpdatesSuspended(int suspend, int iconic);

    static Options& RememberedOptions();
    // The dialog's reset direction (Top, Bottom, Front, Back, Left, Right)
    // as the viewer's direction code.
    static int ViewerDirection(int dialogDirection);

    XSceneMaker& Maker() { return maker; }
    int RebuildCount() const { return rebuilds; }
    int ReplayCount() const { return replays; }
    int QueuedCount() const { return static_cast<int>(pending.size()); }

  private:
    // One queued notice: a collection change (kind and member) or a changed
    // point or feature. The member is used as a key only until it is known
    // to be alive: a removal drops the entries queued for it before.
    // The member's typed pointers are taken while it is alive: a removed
    // member is never read again, not even to convert its pointer.
    struct Member {
        VObject* object = nullptr;
        ObjectPoint* point = nullptr;
        Feature* feature = nullptr;
    };
    struct Pending {
        int collectionKind = -1;  // -1: a changed object
        Member member;
    };
    static Member Typed(VObject* object);
    void Apply(int collectionKind, const Member& member, int replaying);
    // A notice of a station, of the station list or of the photo list: the
    // station's symbol is placed again, or taken out when the station or
    // its photograph left the project. False for any other notice.
    bool StationChanged(VObject* sender, RegisteredChange* notice);
    void Queue(VObject* sender, RegisteredChange* notice);
    void Report1063(int line);
    void WatchMember(VObject* member, bool point, bool watch);

    XSceneMaker maker;
    int suspended = 0;
    int changedWhileSuspended = 0;
    IDirect3DRMFrame* grabbedScene = nullptr;
    std::vector<Pending> pending;
    int rebuildNeeded = 0;
    std::unique_ptr<RegisteredObject> observer;
    std::unique_ptr<ProjectViewerOptions> optionsDlg;
    int rebuilds = 0;
    int replays = 0;
};
