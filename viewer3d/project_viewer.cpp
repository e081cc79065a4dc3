/*
 * Keeps a 3D scene in step with a project's points, features, photographs and camera stations. A
 * RegisteredObject brings their notices to ProjectChanged, which offers each one to StationChanged
 * first, then queues it while updates are suspended or lets Apply change the scene at once.
 * SetUpdatesSuspended works the queue off on resuming, or rebuilds. The scene has to be taken
 * before an edit and given back after it, either for one change through TakenScene or once for a
 * whole replay through grabbedScene. ShowOptions copies the dialog's choices into the scene maker
 * and the view.
 */
#include "viewer3d/project_viewer.h"

#include <algorithm>

#include "features/feature.h"
#include "features/feature_collection.h"
#include "features/object_point.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/d3drm/i_direct3drm_frame.h"
#include "platform/d3drm/i_direct3drm_texture.h"
#include "platform/mfc/c_memory_exception.h"
#include "services/assertion.h"
#include "services/changable_collection.h"
#include "services/collection_reg_chng.h"
#include "services/messages.h"
#include "services/registered_object.h"
#include "services/registration.h"
#include "services/user_terminated_exception.h"
#include "viewer3d/project_viewer_options.h"

namespace {

// Hands a taken scene back on every path.
class TakenScene {
  public:
    // The textured flag is kept from the moment of taking, so ReleaseScene gets that same value
    // even if the maker's setting changes in between.
    TakenScene(ModelViewer* viewer, int textured) : viewer_(viewer), textured_(textured) {
        viewer_->GetScene(&frame_);
    }
    ~TakenScene() { Give(); }
    TakenScene(const TakenScene&) = delete;
    TakenScene& operator=(const TakenScene&) = delete;
    IDirect3DRMFrame* Frame() const { return frame_; }
    // Clearing frame_ makes a second call do nothing, so the destructor may follow an explicit
    // call. ReleaseScene still needs the frame and therefore comes before Release.
    void Give() {
        if (!frame_) return;
        viewer_->ReleaseScene(frame_, textured_);
        frame_->Release();
        frame_ = nullptr;
    }

  private:
    ModelViewer* viewer_;
    int textured_;
    IDirect3DRMFrame* frame_ = nullptr;
};

}  // namespace

// The function-local object starts with the default options on the first call. Callers get a
// reference, through which ShowOptions overwrites it.
ProjectViewer::Options& ProjectViewer::RememberedOptions() {
    static Options options;
    return options;
}

// The dialog's position indexes the table: Top, 0, gives 2 and Front, 2, gives 0. A value outside
// 0 to 5 also gives 0, the code of Front.
int ProjectViewer::ViewerDirection(int dialogDirection) {
    static const int codes[6] = {2, 3, 0, 1, 4, 5};
    return dialogDirection >= 0 && dialogDirection < 6 ? codes[dialogDirection] : 0;
}

// With options, ShowOptions(1) performs Init3D and the first build itself, after OK and after
// Cancel alike; without them both happen here. Observers are registered last, so that no notice
// arrives before there is a scene to change. A CException is reported and then passed on, so the
// construction fails.
ProjectViewer::ProjectViewer(VWindow* parent, Project* project, int withOptions)
    : ModelViewer(parent, withOptions), maker(project) {
    maker.modelSize = 5.0;
    maker.export_ = 0;
    maker.useAffine = 0;
    maker.showPoints = maker.showLines = 1;
    try {
        if (withOptions) {
            ShowOptions(1);
        } else {
            Init3D();
            RebuildScene();
        }
        ResetView(0);
        RegisterObservers();
    } catch (const CException&) {
        Report1063(__LINE__);
        throw;
    }
}

ProjectViewer::~ProjectViewer() {
    // The observer goes first, so that no notice reaches ProjectChanged while the rest of the
    // viewer is taken down.
    observer.reset();
    if (grabbedScene) ReleaseAndClear(grabbedScene);
}

void ProjectViewer::Report1063(int line) {
    ShowStringMessage(1063, "project_viewer.cpp", line);
}

// NewScene must run before the scene is taken, so that BuildScene fills the new one. The frame is
// given back even when BuildScene throws, for instance because the user stopped it. Callers that
// want the view reset call ResetView themselves.
void ProjectViewer::RebuildScene() {
    ++rebuilds;
    NewScene();
    TakenScene taken(this, maker.showTextures);
    maker.BuildScene(taken.Frame());
}

// Builds a new RegisteredObject in place of any earlier one, which is how SetProject moves to
// another project. It covers what the project holds at this moment; members that arrive later are
// registered by WatchMember or StationChanged.
void ProjectViewer::RegisterObservers() {
    VANTREL_ASSERT(maker.project);
    Project* project = maker.project;
    observer = std::make_unique<RegisteredObject>(&ProjectViewer::ProjectChanged, this);
    observer->AddRegistration(project->GetRegistration());
    // A collection and its points are watched separately: the collection reports additions and
    // removals, a point reports changes to itself.
    for (ChangableCollection* points :
         {project->GetObjectPoints(), project->GetEpipolarPoints(), project->GetSurfacePoints()}) {
        observer->AddRegistration(&points->GetRegistration());
        for (int i = 0; i < points->count(); ++i)
            observer->AddRegistration(
                &static_cast<ObjectPoint*>(points->idAt(i))->GetRegistration());
    }
    if (FeatureCollection* features = project->GetFeatures()) {
        observer->AddRegistration(&features->GetRegistration());
        for (int i = 0; i < features->count(); ++i)
            observer->AddRegistration(&static_cast<Feature*>(features->idAt(i))->GetRegistration());
    }
    // Stations come and go with their photographs, and move when edited.
    if (PhotoCollection* photos = project->GetPhotoCollection())
        observer->AddRegistration(&photos->GetPhotographs()->GetRegistration());
    // The layout, its station list and single entries may each be null, and are then passed over.
    CameraLayout* layout = project->GetCameraLayout();
    if (ChangableCollection* stations = layout ? layout->GetStations() : nullptr) {
        observer->AddRegistration(&stations->GetRegistration());
        for (VObject* s : *stations)
            if (s) observer->AddRegistration(&static_cast<CameraStation*>(s)->GetRegistration());
    }
}

// Gathers the affected stations first, then treats them all in one taken scene. In a collection
// notice the member decides, otherwise the sender does. True tells ProjectChanged to stop there,
// even if nothing had to be drawn.
bool ProjectViewer::StationChanged(VObject* sender, RegisteredChange* notice) {
    std::vector<CameraStation*> stations;
    bool gone = false;
    if (auto* change = dynamic_cast<CollectionRegChng*>(notice)) {
        VObject* member = change->GetObject();
        const bool added = change->GetKind() == CollectionRegChng::kAdded;
        if (member && member->isA(CameraStationCls)) {
            auto* station = static_cast<CameraStation*>(member);
            // Registration follows the list even while suspended, because the later rebuild makes
            // only the scene and registers nothing.
            Registration* r = &station->GetRegistration();
            if (added)
                observer->AddRegistration(r);
            else if (observer->IsRegisteredWith(r))
                observer->Unregister(r);
            stations.push_back(station);
        } else if (member && member->isA(PhotographCls)) {
            // The stations of the photograph, found from their side.
            CameraLayout* layout = maker.project->GetCameraLayout();
            // Several stations may refer to the photograph. If none does, the list stays empty and
            // the notice counts as handled.
            if (ChangableCollection* all = layout ? layout->GetStations() : nullptr)
                for (VObject* o : *all)
                    if (o && static_cast<CameraStation*>(o)->GetPhotograph() == member)
                        stations.push_back(static_cast<CameraStation*>(o));
        } else {
            return false;
        }
        // Any kind but kAdded counts as gone. For a photograph this means its stations' symbols
        // are taken out although the stations are still in the layout's list.
        gone = !added;
    } else if (sender && sender->isA(CameraStationCls)) {
        stations.push_back(static_cast<CameraStation*>(sender));
    } else {
        return false;
    }
    if (stations.empty()) return true;
    if (suspended) {
        // The station may be gone before the replay: the next build shows
        // what is left.
        changedWhileSuspended = 1;
        rebuildNeeded = 1;
        return true;
    }
    // With stations hidden, a new or changed one has nothing to draw, but a removal still goes to
    // the maker.
    if (!gone && !maker.showStations) return true;
    try {
        TakenScene taken(this, maker.showTextures);
        // A changed station goes through AddStation just like a new one.
        for (CameraStation* station : stations) {
            if (gone)
                maker.RemoveStation(station, taken.Frame());
            else
                maker.AddStation(station, taken.Frame());
        }
    } catch (const UserTerminatedException&) {
    } catch (const CException&) {
        Report1063(__LINE__);
    }
    return true;
}

// The caller says which type the member is, since GetRegistration is reached through the concrete
// class. The member is read here and must be alive, even when it is no longer to be watched.
void ProjectViewer::WatchMember(VObject* member, bool point, bool watch) {
    Registration* r = point ? &static_cast<ObjectPoint*>(member)->GetRegistration()
                            : &static_cast<Feature*>(member)->GetRegistration();
    if (watch)
        observer->AddRegistration(r);
    else if (observer->IsRegisteredWith(r))
        observer->Unregister(r);
}

// Records a notice for SetUpdatesSuspended, keeping the order of arrival. Once rebuildNeeded is
// set nothing more is queued, because the full build reads the project as it is by then.
void ProjectViewer::Queue(VObject* sender, RegisteredChange* notice) {
    changedWhileSuspended = 1;
    if (sender == maker.project) {
        // The affine data is refreshed at once rather than on resuming. Without useAffine no
        // rebuild is asked for, so changedWhileSuspended may be set while the queue is empty.
        maker.RefreshAffine();
        if (maker.useAffine) {
            rebuildNeeded = 1;
            ResetView(0);
        }
        return;
    }
    // The test comes before the push, so eleven entries fit: with ten queued, 10 > 10 is false and
    // one more goes in; the next notice finds 11 > 10 and asks for a rebuild. Repeated changes of
    // one point each take an entry.
    if (rebuildNeeded || QueuedCount() > kMostQueued) {
        rebuildNeeded = 1;
        return;
    }
    if (auto* change = dynamic_cast<CollectionRegChng*>(notice)) {
        VObject* member = change->GetObject();
        VANTREL_ASSERT(member && (member->isA(ObjectPointCls) || member->isA(FeatureCls)));
        const bool added = change->GetKind() == CollectionRegChng::kAdded;
        // This is done now, while the member can still be read; the replay leaves it out.
        WatchMember(member, member->isA(ObjectPointCls), added);
        // The member may be deleted before the replay: nothing queued
        // earlier may still point at it.
        if (!added)
            pending.erase(
                std::remove_if(pending.begin(), pending.end(),
                               [member](const Pending& p) { return p.member.object == member; }),
                pending.end());
        // If "P added", "P changed" and "Q changed" are queued, removing P leaves "Q changed"
        // followed by "P removed".
        pending.push_back({change->GetKind(), Typed(member)});
        return;
    }
    if (sender->isA(ObjectPointCls) || sender->isA(FeatureCls)) {
        pending.push_back({-1, Typed(sender)});
        return;
    }
    // No single visual can be replayed for any other sender, so the whole scene is built again.
    rebuildNeeded = 1;
    ResetView(0);
}

// The order of the tests matters. StationChanged has to take station and photograph members first,
// because the assertion further down accepts only points and features.
void ProjectViewer::ProjectChanged(VObject* sender, RegisteredChange* notice) {
    if (StationChanged(sender, notice)) return;
    if (suspended) {
        Queue(sender, notice);
        return;
    }
    if (sender == maker.project) {
        // grabbedScene is set only during a replay, and RebuildScene would take the scene a second
        // time.
        VANTREL_ASSERT(!grabbedScene);
        maker.RefreshAffine();
        if (!maker.useAffine) return;
        try {
            RebuildScene();
            ResetView(0);
        } catch (const UserTerminatedException&) {
        } catch (const CException&) {
            Report1063(__LINE__);
        }
        return;
    }
    if (auto* change = dynamic_cast<CollectionRegChng*>(notice)) {
        VObject* member = change->GetObject();
        VANTREL_ASSERT(member && (member->isA(ObjectPointCls) || member->isA(FeatureCls)));
        Apply(change->GetKind(), Typed(member), 0);
    } else if (sender->isA(ObjectPointCls) || sender->isA(FeatureCls)) {
        Apply(-1, Typed(sender), 0);
    } else {
        // Typed would cast this sender to Feature, so the member is put together without typed
        // pointers. Kind -2 does not use them.
        Apply(-2, Member{sender, nullptr, nullptr}, 0);
    }
}

// Whatever is not a point is cast to Feature without a test, so callers check with isA beforehand.
// The object must be alive.
ProjectViewer::Member ProjectViewer::Typed(VObject* object) {
    if (object->isA(ObjectPointCls)) return {object, static_cast<ObjectPoint*>(object), nullptr};
    return {object, nullptr, static_cast<Feature*>(object)};
}

// kind: a collection change, -1 a changed point or feature, -2 anything
// else. A removed member is used as a key only: it may be gone already.
void ProjectViewer::Apply(int kind, const Member& member, int replaying) {
    std::unique_ptr<TakenScene> taken;
    // During a replay the entries share grabbedScene. Otherwise the scene is taken for this one
    // change and goes back when taken is destroyed.
    IDirect3DRMFrame* frame = grabbedScene;
    try {
        if (!frame) {
            taken = std::make_unique<TakenScene>(this, maker.showTextures);
            frame = taken->Frame();
        }
        if (kind >= 0) {
            VANTREL_ASSERT(kind == CollectionRegChng::kAdded ||
                           kind == CollectionRegChng::kRemoved);
            const bool added = kind == CollectionRegChng::kAdded;
            // In a replay Queue has already done this, and a removed member may no longer be read.
            if (!replaying) WatchMember(member.object, member.point != nullptr, added);
            if (added && member.point)
                maker.AddPoint(member.point, frame);
            else if (added)
                maker.AddFeature(member.feature, frame);
            else if (member.point)
                maker.RemovePoint(member.point, frame);
            else
                maker.RemoveFeature(member.feature, frame);
        } else if (kind == -1 && member.point) {
            // A changed point takes the same call as an added one; features are treated alike
            // below.
            maker.AddPoint(member.point, frame);
        } else if (kind == -1) {
            maker.AddFeature(member.feature, frame);
        } else {
            VANTREL_ASSERT(!replaying);
            // RebuildScene takes the scene itself, so the one held here must go back first.
            taken.reset();
            RebuildScene();
            ResetView(0);
        }
    } catch (const UserTerminatedException&) {
    } catch (const CException&) {
        // The scene goes back before the message is shown. As the exception ends here, a replay
        // carries on with its next entry.
        taken.reset();
        Report1063(__LINE__);
    }
}

// Suspending only sets flags. Resuming does one of three things: nothing if no change came in, a
// full build if rebuildNeeded is set, or a replay of the queue.
int ProjectViewer::SetUpdatesSuspended(int suspend, int iconic) {
    suspended = suspend;
    // Setting this in advance makes Queue drop point and feature entries while the window is
    // minimised.
    if (suspend && iconic) rebuildNeeded = 1;
    if (suspend) return 0;
    // A window minimised and restored without a change in between keeps its scene, so the advance
    // request is withdrawn.
    if (rebuildNeeded && !changedWhileSuspended) rebuildNeeded = 0;
    if (!changedWhileSuspended) return 0;
    changedWhileSuspended = 0;
    std::vector<Pending> queued;
    // The swap leaves pending empty for the next suspension, whichever way the work below ends.
    queued.swap(pending);
    try {
        if (rebuildNeeded) {
            RebuildScene();
        } else if (!queued.empty()) {
            ++replays;
            GetScene(&grabbedScene);
            // Apply finds the scene through the member grabbedScene, so TakenScene does not fit
            // here. This guard gives the scene back and clears the member even if the loop throws;
            // otherwise later changes would go on using the old frame.
            struct Hand {
                ProjectViewer* v;
                ~Hand() {
                    v->ReleaseScene(v->grabbedScene, v->maker.showTextures);
                    ReleaseAndClear(v->grabbedScene);
                }
            } hand{this};
            // The last argument marks a replay, in which registrations are left alone and kind -2
            // is not allowed.
            for (const Pending& p : queued) Apply(p.collectionKind, p.member, 1);
        }
    } catch (const UserTerminatedException&) {
    } catch (const CMemoryException&) {
        ShowLowMemory();
    } catch (const CException&) {
        Report1063(__LINE__);
    }
    rebuildNeeded = 0;
    return 0;
}

void ProjectViewer::SetProject(Project* project) {
    maker.project = project;
    // The textures belong to the photographs of the old project: a
    // photograph of the new one may be made at a freed one's address.
    maker.textures.Reset(0);
    maker.pixelToTexturesNormalizedSpace.Reset(0);
    RegisterObservers();
    // The affine data must belong to the new project before the build uses it.
    maker.RefreshAffine();
    try {
        RebuildScene();
        ResetView(0);
    } catch (const UserTerminatedException&) {
    } catch (const CException&) {
        Report1063(__LINE__);
        throw;
    }
}

// With first set this also has to bring up the 3D view, whether the user takes OK or Cancel,
// because the constructor leaves Init3D and the first build to it.
void ProjectViewer::ShowOptions(int first) {
    try {
        // The dialog is made on first use and kept. Only then does it take the remembered options;
        // later runs start from its own last accepted values.
        if (!optionsDlg) {
            optionsDlg = std::make_unique<ProjectViewerOptions>(this);
            optionsDlg->SetValues(RememberedOptions());
        }
        VANTREL_ASSERT(optionsDlg);
        // The values before the run are kept to find out what changed. The size flag is ignored
        // here, as it belongs to an earlier run.
        Options old;
        int ignored = 0;
        optionsDlg->GetValues(old, ignored);
        optionsDlg->Run();
        if (optionsDlg->WasCancelled()) {
            if (first) {
                // The projection and direction the dialog shows hold from the
                // first frame, or the two disagree until the user changes them.
                SetOrthographic(old.orthographic);
                SetResetDirection(ViewerDirection(old.resetDirection));
                Init3D();
                RebuildScene();
            }
            return;
        }
        Options now;
        int sizesChanged = 0;
        optionsDlg->GetValues(now, sizesChanged);
        RememberedOptions() = now;
        maker.useAffine = now.scaleRotation;
        maker.showPoints = now.points;
        maker.showLines = now.lines;
        maker.showSurfaces = now.surfaces;
        maker.showCylinders = now.cylinders;
        maker.cylindersAsLines = now.centerLines;
        maker.showTextures = now.photoTextures;
        maker.showCurves = now.surfaceDraw;
        maker.showStations = now.cameraStations;
        // Projection and reset direction are left out, since they alter the view and not the
        // scene. Going from perspective to orthographic alone skips the rebuild and ends in
        // SetOrthographic and ResetView(0).
        const bool shownChanged =
            old.scaleRotation != now.scaleRotation || old.points != now.points ||
            old.lines != now.lines || old.surfaces != now.surfaces ||
            old.cylinders != now.cylinders || old.centerLines != now.centerLines ||
            old.photoTextures != now.photoTextures || old.surfaceDraw != now.surfaceDraw ||
            old.cameraStations != now.cameraStations;
        if (first) {
            SetOrthographic(now.orthographic);
            SetResetDirection(ViewerDirection(now.resetDirection));
            Init3D();
            RebuildScene();
        } else if (shownChanged || sizesChanged) {
            RebuildScene();
        }
        if (first) {
            ResetView(0);
            return;
        }
        // The direction is set before either ResetView(0) below, so that the reset already uses
        // it.
        if (old.resetDirection != now.resetDirection)
            SetResetDirection(ViewerDirection(now.resetDirection));
        if (old.orthographic != now.orthographic) {
            SetOrthographic(now.orthographic);
            ResetView(0);
        } else if (old.resetDirection != now.resetDirection) {
            ResetView(0);
        } else {
            ResetView(1);
        }
    } catch (const UserTerminatedException&) {
    } catch (const CMemoryException&) {
        ShowLowMemoryCorruption();
    } catch (const CException&) {
        Report1063(__LINE__);
    }
}
