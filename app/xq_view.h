#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/command_sink.h"
#include "windows/ui_mode.h"
#include "marking/marking_host.h"
#include "projectui/photo_windows_owner.h"
#include "projectui/project_view.h"
#include "numerics/point_3d_double.h"
#include "projectui/processing_view.h"
#include "projectui/selection_view.h"

class Affinedlg;
class Export3D;
class KeyboardMouse;
class MdiPhotoView;
class PhotoView;
class PhotoViewManager;
class PointManager;
class ControlPointManager;
class ControlPoints;
class EditTable;
class MdiProjectView;
class FiducialMarkingDlg;
class ModalRefManager;
class SurfaceDrawManager;
class UnrefWeld;
class VisibilityDlg;
struct VRect;
class ExportVRML;
class ConversationLink;
class MainFrame;
class Measure;
class ThreePoint;
class PhotoControl;
class PointAudit;
class Residualdisplay;
class VOrdCollect;
class VTimer;
class Photograph;
class RegisteredChange;
class RegisteredObject;
class Splash;
class TextStatusBar;
class VComboBox;
class VDialog;
class VMenuItem;
class Help;
class VPrinter;
class VantlUI;
class XqMdiView;

// The main view: it owns the open project (through its base), the main
// window with its menu, ribbon, photo list and status bar, the UI state
// machine and the current UI mode, and carries out every command of the
// menu, the ribbon and the keys.
class XqView : public ProjectView,
               public CommandSink,
               public ProcessingView,
               public PhotoWindowsOwner,
               public SelectionView,
               public MarkingHost {
    VANTREL_CLASS(XqView)

  public:
    XqView();
    ~XqView() override;

    // Menu, ribbon, keys, status bar and photo list; once, after
    // construction.
    void SetupUI();

    MainFrame* Frame() const { return frame.get(); }
    VantlUI* GetUIManager() const { return uiManager.get(); }
    VComboBox* GetPhotoList() const { return photoList; }
    // The folder the program keeps its files in ([General] path, else the
    // program's own data folder, created when needed).
    const std::string& GetDataPath() const { return dataPath; }
    std::string GetAppTitle() const;
    std::string GetVersionText() const;
    int IsModified() const;
    XqMdiView* ActiveMdiChild() const;
    // The path of the project file; empty while the project is untitled.
    std::string GetProjectFile() const { return projectPath.str(); }

    // Sizes the main window to 705 by 500, shows the splash box, then the
    // main window maximised (705 by 500 is its size when restored).
    void ShowWithSplash();
    Splash* GetSplash() const { return splash.get(); }

    // --- project
    void SetProject(Project* project) override;
    void CloseProject() override;
    // 1 when the user cancelled (or a save failed), 0 when the project is
    // closed or none was open.
    int AskSaveAndClose();
    // The ask-save question alone, the project staying open: 1 cancelled.
    int AskSave();
    // The close request of the main window: ask-save, then the window goes
    // and the loop ends. 1 when cancelled.
    int QueryClose();
    void SetTitle(const char* path);
    void ForgetProjectFile();
    // Finds photographs whose image files have moved: the project file's
    // folder, then the folder of the last find, then the user. Case is kept:
    // an exact name first, then one that differs only in case.
    int LocateMissingPhotos(int flag);
    int FindPhotoInDirectory(Photograph* photo, const std::string& directory);
    // Opens a project named on the command line when it is an existing file
    // whose extension, upper-cased, is "ZVR"; 1 when it was opened.
    int OpenStartupArgument(const char* path);
    static int IsStartupProject(const char* path);

    // --- commands (each returns 1)
    int NewProjectCommand();
    int OnOpen();
    int OpenRecentProject(const std::string& path);
    int SaveCommand();
    int SaveAsCommand();
    int ProjectInformation();
    int Exit();
    int ImportPhotographs();
    PhotoControl* GetPhotographsDialog() const { return photographsDialog.get(); }
    int OpenPhotographs();
    int CamerasCommand();
    int ExportCameraStations();
    int ExportModel();
    int ExportOrthoPhoto();
    int ImageEnhance();
    // The photo-coloured VRML export; no command opens it.
    int ExportVRMLFile();
    int UndoCommand() override;
    int DeleteSelected();
    int SelectAll();
    int TileWindows();
    int CascadeWindows();
    int ArrangeIcons();
    int IconizeAll();
    int ZoomToFit();
    int ZoomToFitAll();
    int HelpTopics();
    int Tutorials();
    int About();
    int ToggleAutoActivate();
    int FinishOperation();
    int CursorLeft();
    int CursorRight();
    int CursorUp();
    int CursorDown();
    int EnterKey();
    // --- photograph windows
    int OpenAllPhotos();
    int VisibleItemsCommand();
    int UnreferenceSelected();
    int TagSelected();
    int ClearSelectedTags();
    int ClearAllTags();
    PhotoViewManager* GetPhotoViewManager() const { return photoManager.get(); }
    PointManager* GetPointManager() const { return pointManager.get(); }
    VisibilityDlg* GetVisibilityDialog() const { return visibilityDialog.get(); }
    KeyboardMouse* GetKeyboardMouse() const { return keyboardMouse.get(); }
    MdiPhotoView* CreatePhotoWindow(Photograph* photo, const VRect& frame);
    void WirePhotoWindow(MdiPhotoView* window);
    void RecoverPhotoWindows();
    void ApplyPhotoViewMode(UiMode mode, PhotoView* view);
    void OnChildClosed(XqMdiView* child);
    void OnChildActivated(XqMdiView* child, int viewMode);
    void OnActivateRequest(XqMdiView* child);
    // The Window menu's list of the open windows, rebuilt once the event
    // loop comes round (never under the item being chosen), and its choice.
    void RebuildOpenWindows();
    int ActivateWindow(int index);
    // The photo windows' selection or marks changed.
    void OnPhotoViewChange(int keepSelection, int measured);
    // Every child but the active one (and the reference window) clears its
    // selection.
    void ClearOtherSelections();
    // New collections (the caller's) of the object points selected in all
    // photograph windows: behind ordinary marks, and of every kind (with
    // the points of selected features when asked).
    VOrdCollect* GetSelectedPoints();
    VOrdCollect* GetFlaggedItems(int withFeaturePoints);
    // New collections, without repeats, of the object points behind the
    // selected curve marks and behind the selected surface marks.
    VOrdCollect* GetSelectedCurvePoints();
    VOrdCollect* GetSelectedSurfacePoints();
    void RedrawPoint(ObjectPoint* point);

    // --- processing and audits
    int ProcessCommand();
    int AuditCommand();
    int PointAuditAll();
    int PointAuditSelected();
    int ExportTextFile();
    int ResidualDisplayCommand();
    // --- coordinate system, measure and object properties
    int ObjectPropertiesCommand();
    int ScaleRotateCommand();
    int SwitchToThreePoint() override;
    int SwitchToScaleRotate() override;
    int SwitchToScaleRotateFull() override;
    int MeasureMode();
    Affinedlg* GetScaleRotateDialog() const { return scaleRotateDialog.get(); }
    ThreePoint* GetThreePointDialog() const { return threePointDialog.get(); }
    Measure* GetMeasureDialog() const { return measureDialog.get(); }
    // --- SelectionView (the photograph windows' selection)
    std::vector<long> GetFlaggedPointIds(int withFeaturePoints) override;
    VOrdCollect* GetAllSelectedFeatures() override;
    // Open a 3D Viewer: an MDI child that shows the project's model.
    int Open3DViewer();
    void Wire3DViewer(MdiProjectView* window);
    // A 3D viewer's mouse mode follows the UI mode: its second mode while
    // any mode but Select is on.
    void Set3DViewerMode(UiMode mode, MdiProjectView* window);
    // A viewer opened or activated in a mode other than Select takes the
    // main view back to Select.
    void Apply3DViewerMode(MdiProjectView* window);
    // Open a Table Viewer: an MDI child that lists the project's points.
    int OpenTableViewer();
    void SelectPointsById(const std::vector<long>& ids) override;
    PointAudit* GetPointAudit() const { return pointAudit.get(); }
    Residualdisplay* GetResidualDisplay() const { return residualDisplay.get(); }
    // The residual display the photograph windows are to show.
    int GetResidualsOn() const { return residualsOn; }
    int GetResidualFactor() const { return residualFactor; }

    // --- ProcessingView
    VWindow* DialogParent() override;
    std::string ApplicationTitle() const override { return GetAppTitle(); }
    int ProjectModified() const override { return IsModified(); }
    int SaveOpenProject() override { return SaveCommand(); }
    void InstallProject(Project* project) override;
    void SuspendChildren() override { SuspendChildUpdates(); }
    void ResumeChildren() override { ResumeChildUpdates(); }
    void SetPointDisplayFlag(ObjectPoint* point, int set, int flag) override;
    void ZoomPhotosToFlagged(int flag) override;
    void RefreshPoint(ObjectPoint* point) override;
    void SetResidualDisplay(int on, int factor) override;
    void ClosePointAudit() override;
    void CloseResidualDisplay() override;

    // --- UI modes
    int SelectItemsMode() override;
    int ZoomInMode();
    int ZoomOutMode();
    int MarkPointsMode();
    int MarkLinesMode();
    int MarkCylindersMode();
    int PanMode();
    int CreateSurfacesMode();
    int ZoomToAreaMode();
    int MarkSurfacePointsMode();
    void ResetMode() { SelectItemsMode(); }
    void LeaveMode();
    void BroadcastUiMode(UiMode mode);
    void SetReferencingHelperOff(int on);
    int GetUiMode() const override { return Number(uiMode); }
    int GetAutoActivate() const { return autoActivate; }
    int GetReferencingHelperOn() const { return referencingHelperOn; }
    // The marking precision given to photographs as their windows open
    // ([Process] pw) and the point weight of new object points (su).
    double GetMarkingPrecision() const { return pw; }
    double GetPointWeight() const { return su; }

    // --- referencing, control points, fiducials and the weld
    int ReferenceMode();
    int ToggleReferencingHelper();
    int MarkFiducialsMode();
    int MarkControlPointsMode() override;
    int UncontrolSelected();
    int WeldUnreferenced();
    void EndWeld() override;
    int ReferencePoints(ObjectPoint* a, ObjectPoint* b) override;
    ModalRefManager* GetReferenceManager() const { return referenceManager.get(); }
    ControlPointManager* GetControlPointManager() const { return controlManager.get(); }
    ControlPoints* GetControlPointsDialog() const { return controlPointsDialog.get(); }
    FiducialMarkingDlg* GetFiducialDialog() const { return fiducialDialog.get(); }
    UnrefWeld* GetWeldDialog() const { return weldDialog.get(); }

    // --- state
    void UpdateUI();
    void SetModal(int on);
    void SuspendChildUpdates() override;
    void ResumeChildUpdates() override;
    // --- photo windows
    void OpenPhotoWindow(Photograph* photo) override;
    void OpenPhotoWindows(VOrdCollect* photos) override;
    void CommitChanges() override;

    // --- window events
    void Resized(int w, int h);
    void ShowMenuHelp(const char* text);

    // --- CommandSink
    bool HasCommand(int command) const override;
    void RunCommand(int command) override;
    void RunKey(int keyIndex) override;
    // Runs a handler; an exception it lets through is reported in a warning
    // box and the program goes on with the project as it is.
    void Dispatch(int (XqView::*handler)());
    static std::string ExceptionName(const std::exception& e);

    // The conversation with other programs; its server starts with the
    // program.
    ConversationLink* GetConversation() const { return conversation.get(); }

    // Whether the main window was closed (Exit, the close box).
    bool IsClosed() const { return closed; }

    // --- operations no command reaches: the planner's printing, the
    // description preview of layout files, the display toggles
    int PrintLayout();
    // Two camera stations a page, each drawn as the planner prints it.
    void PrintLayoutPages(VPrinter& printer);
    // Makes [General] path current; returns the directory that was.
    std::string SwitchToConfiguredDirectory(std::string& previous);
    int LayoutDescriptionPreview(const char* fileName, VDialog* dialog);
    // The description stored in a camera-layout file; 0 when there is none
    // or the file is of another version (which is reported).
    static int ReadLayoutDescription(const char* fileName, std::string& description);
    int TogglePointIds(VMenuItem* item);
    int ToggleTags(VMenuItem* item);
    int HelpSearch();
    // Opens the photographs of the stations selected in the active planning
    // window.
    void OpenStationPhotos();
    XqMdiView* UpdateSelectionState(void* unused);

  protected:
    void SetTitleFromPath(const char* path) override { SetTitle(path); }
    void AddRecentProject(const char* path) override;
    void BeginBusy() override;
    void EndBusy() override;
    void* MessageOwner() override;

  private:
    using Handler = int (XqView::*)();
    struct CommandHandler {
        int command;
        Handler handler;
    };
    static Handler HandlerOf(int command);
    // The commands of each family and their handlers, each defined in the
    // family's file (app/xq_view_<family>.cpp).
    static std::span<const CommandHandler> ProjectFileCommands();
    static std::span<const CommandHandler> PhotographCommands();
    static std::span<const CommandHandler> MarkingCommands();
    static std::span<const CommandHandler> ReferencingCommands();
    static std::span<const CommandHandler> ProcessingCommands();
    static std::span<const CommandHandler> CoordinateSystemCommands();
    static std::span<const CommandHandler> ViewerCommands();
    static std::span<const CommandHandler> WindowCommands();
    static std::span<const CommandHandler> HelpCommands();
    // Opens a page of the main help file (tutorial 0) or of the tutorial's.
    int OpenHelp(int tutorial, void (Help::*page)());
    // Gives the menu items and ribbon buttons the help contexts of their
    // topics, for F1 and help mode.
    void SetMenuHelpContexts();
    static bool IsRegularFile(const std::string& path);
    // The string with its first %s replaced by the argument.
    static std::string Format(int id, const std::string& argument);
    void CheckConfiguration();
    void LoadProcessWeights();
    void GiveWeights(Project* project);
    void OnChangeNotice(VObject* source, RegisteredChange* notice);
    void CreatePhotoList();
    void OnPhotoListSelect();
    void PlainMode(UiMode mode);
    void ListOpenWindows();
    void MoveCursor(int dx, int dy);
    void CloseWindow();
    void HidePhotographsDialog();
    int SaveTo(const std::string& path);
    int OpenPointAudit(VOrdCollect* points, int titleId);
    // Tool windows go once their own handler has returned.
    void ReleaseToolWindows();
    // The tool dialogs move to the project taking the open one's place.
    void RebindToolDialogs(Project* project);

    std::unique_ptr<MainFrame> frame;
    std::unique_ptr<ConversationLink> conversation;
    std::unique_ptr<Splash> splash;
    std::unique_ptr<PhotoControl> photographsDialog;
    std::unique_ptr<VOrdCollect> pointAuditPoints;
    std::unique_ptr<PointAudit> pointAudit;
    std::unique_ptr<Residualdisplay> residualDisplay;
    std::unique_ptr<Affinedlg> scaleRotateDialog;
    std::unique_ptr<ThreePoint> threePointDialog;
    std::unique_ptr<Measure> measureDialog;
    std::unique_ptr<VTimer> releaseTimer;
    std::unique_ptr<VTimer> stateTimer;
    std::unique_ptr<VTimer> windowsTimer;
    int releasePointAudit = 0;
    int releaseResidualDisplay = 0;
    int residualsOn = 0;
    int residualFactor = 1;
    std::unique_ptr<Export3D> exportDialog;  // made on the first Export Model
    // Made on the first VRML export.
    std::unique_ptr<ExportVRML> vrmlExportDialog;
    std::unique_ptr<VantlUI> uiManager;
    // The managers the point manager passes its work on to.
    std::unique_ptr<ModalRefManager> referenceManager;
    std::unique_ptr<SurfaceDrawManager> surfaceDrawManager;
    std::unique_ptr<ControlPointManager> controlManager;
    std::unique_ptr<PointManager> pointManager;
    std::unique_ptr<ControlPoints> controlPointsDialog;
    std::unique_ptr<FiducialMarkingDlg> fiducialDialog;
    std::unique_ptr<UnrefWeld> weldDialog;
    int releaseWeld = 0;
    // A fiducial dialog whose mode ended, until its own handler is done.
    std::unique_ptr<FiducialMarkingDlg> retiredFiducialDialog;
    std::unique_ptr<PhotoViewManager> photoManager;
    std::unique_ptr<VisibilityDlg> visibilityDialog;
    std::unique_ptr<KeyboardMouse> keyboardMouse;
    // The diagonal place of the next photograph window.
    int cascadeIndex = 0;
    // The arrow key being run came with Shift.
    int keyShift = 0;
    // The solved project takes the open one's place: the windows stay.
    int swappingProject = 0;
    int clearingSelections = 0;
    VComboBox* photoList = nullptr;  // a child window of the ribbon
    std::unique_ptr<RegisteredObject> registeredObject;
    std::unique_ptr<TextStatusBar> menuHelpContents;
    Point3DDouble positionWeights;
    Point3DDouble angleWeights;
    double su = 10.0;
    double pw = 1.0;
    std::string dataPath;
    UiMode uiMode = UiMode::Select;
    UiMode savedUiMode = UiMode::Select;
    int autoActivate = 1;
    int referencingHelperOn = 0;
    bool closed = false;
};

VANTREL_CLASS_RECORD(XqView);
