// A person's road from photographs to a project tied to the world: a
// project of three photographs of a small target field is opened, the
// control points are imported and marked on every photograph through the
// Control Points dialog, four more targets are marked on one photograph and
// referenced on the others, the project is processed, and the coordinate
// system is set with Scale/Rotate on three of the control points. The
// solved control points must land on their surveyed coordinates within
// their precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/control_points.h"
#include "features/geom_point.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "fitting/affine.h"
#include "fitting/affine_3_point.h"
#include "fitting/basic_affine.h"
#include "imaging/image.h"
#include "marking/image_graphic_view.h"
#include "marking/mark_photo_view.h"
#include "marking/mdi_photo_view.h"
#include "marking/modal_ref_manager.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "processing/testdata/project_scene.h"
#include "processing/testdata/synthetic.h"
#include "projectui/affinedlg.h"
#include "projectui/photo_control.h"
#include "projectui/three_point.h"
#include "table/edit_table.h"
#include "table/edit_table_dlg.h"
#include "table/edit_table_model.h"
#include "viewer3d/mdi_project_view.h"
#include "viewer3d/project_viewer.h"
#include "viewer3d/x_scene_maker.h"
#include "resources/resource_ids.h"
#include "services/units.h"
#include "services/changable_collection.h"

namespace t = vantrel::testing;

namespace {

namespace fs = std::filesystem;

constexpr int kImageW = 900, kImageH = 600;
constexpr int kVirtualShift = 0x10;

// A surveyed target (precision > 0) or a target of the object only.
struct Target {
    const char* name;
    double x, y, z;
    double precision;
};

// The origin, a point on the x axis and one on the y axis first: the
// coordinate system is set on them.
const Target kTargets[] = {
    {"O", 0.0, 0.0, 0.0, 0.005}, {"X", 1.0, 0.0, 0.0, 0.005}, {"Y", 0.0, 0.8, 0.0, 0.005},
    {"XY", 1.0, 0.8, 0.0, 0.01}, {"T1", 0.2, 0.3, 0.4, 0.01}, {"T2", 0.8, 0.2, 0.5, 0.01},
    {"T3", 0.5, 0.7, 0.3, 0.01}, {"T4", 0.3, 0.6, 0.6, 0.01}, {"a", 0.5, 0.1, 0.2, 0.0},
    {"b", 0.9, 0.5, 0.35, 0.0},  {"c", 0.1, 0.5, 0.15, 0.0},  {"d", 0.6, 0.45, 0.55, 0.0},
};
constexpr int kTargetCount = sizeof(kTargets) / sizeof(kTargets[0]);
constexpr int kControlCount = 8;

// Three stations about three metres from the field, looking at its middle.
const double kStations[3][3] = {{-0.62, -1.84, 1.98}, {0.5, -2.12, 2.12}, {1.62, -1.84, 1.98}};

struct Pixel {
    double x, y;
};

class ControlRoadTest : public apptest::AppTest {
  protected:
    // Where each target is seen on each photograph, in image pixels.
    void SeeTargets() {
        camera = synthetic::Camera(0);
        const double middle[3] = {0.5, 0.4, 0.3};
        for (int k = 0; k < 3; ++k) {
            BundleStation s;
            synthetic::LookAt(kStations[k], middle, 1.0, 0.1, s);
            for (int i = 0; i < kTargetCount; ++i) {
                BundlePoint p;
                p.value[0].value = kTargets[i].x;
                p.value[1].value = kTargets[i].y;
                p.value[2].value = kTargets[i].z;
                BundleMark mark;
                ASSERT_TRUE(synthetic::MakeMark(s, camera, p, 0, &mark)) << k << " " << i;
                seen[k][i] = {mark.a * kImageW, mark.b * kImageH};
            }
        }
    }

    // A grey photograph with a black target and a white centre at each
    // target's place.
    void WritePhotograph(int k, const std::string& path) {
        Image picture(kImageW, kImageH, 0);
        std::vector<unsigned char> row(3 * kImageW);
        for (int y = 0; y < kImageH; ++y) {
            for (int x = 0; x < kImageW; ++x) {
                unsigned char shade = 150;
                for (const Pixel& p : seen[k]) {
                    const double r = std::hypot(x + 0.5 - p.x, y + 0.5 - p.y);
                    if (r < 7) shade = r < 2.5 ? 255 : 0;
                }
                for (int c = 0; c < 3; ++c) row[3 * x + c] = shade;
            }
            picture.SetRow(y, -1, row.data());
        }
        picture.SetFileName(path.c_str());
        ASSERT_EQ(picture.Save(-1, 95), 0);
    }

    // The fixture: the photographs, the survey of the control points as a
    // text file, and a project of the three photographs with their
    // calibrated camera, as the user saved it after importing them.
    std::string MakeFixture() {
        SeeTargets();
        fs::create_directories(dir / "field");
        std::ofstream survey(dir / "field" / "survey.txt");
        survey << "# name x y z precision (metres)\n";
        for (int i = 0; i < kControlCount; ++i)
            survey << kTargets[i].name << ' ' << kTargets[i].x << ' ' << kTargets[i].y << ' '
                   << kTargets[i].z << ' ' << kTargets[i].precision << '\n';
        survey.close();

        XqView maker;
        auto* project = new ::Project();
        project->SetDescription("Target field");
        project->SetApproximateSize(1.5);
        Camera* cam = project_scene::MakeCamera(camera);
        cam->SetName("Field camera");
        project->SetDefaultCamera(cam);
        maker.SetProject(project);
        for (int k = 0; k < 3; ++k) {
            const std::string image =
                (dir / "field" / ("view" + std::to_string(k + 1) + ".bmp")).string();
            WritePhotograph(k, image);
            auto* photo = new Photograph(image.c_str());
            photo->SetImageSize(kImageW, kImageH);
            photo->SetCamera(cam, 0);
            CameraStation* station = project->GetCameraLayout()->NewStation(cam);
            station->SetCamera(cam);
            photo->SetCameraStation(station, 1);
            station->SetPhotograph(photo);
            project->GetPhotoCollection()->AddPhotograph(photo);
        }
        const std::string path = (dir / "field.zvr").string();
        EXPECT_EQ(maker.SaveProject(path.c_str(), 1), 1);
        return path;
    }

    std::vector<MdiPhotoView*> PhotoWindows() {
        std::vector<MdiPhotoView*> out;
        for (VMdiView* child : view->Frame()->mdiChildren())
            if (auto* w = dynamic_cast<MdiPhotoView*>(child)) out.push_back(w);
        return out;
    }
    // The number of the photograph the window shows (0 to 2).
    int PhotoOf(MdiPhotoView* window) {
        const std::string name =
            fs::path(window->GetPhotoView()->GetPhotograph()->GetFileName().str())
                .filename()
                .string();
        return name[4] - '1';
    }
    // Brings the window forward with a click beside the photograph, as a
    // person does; in the referencing modes that click only activates it.
    void Activate(MdiPhotoView* window) {
        MarkPhotoView* pane = window->GetMarkPhotoView();
        Point2DDouble corner(kImageW, kImageH);
        pane->GetImagePane()->PhotoToView(corner);
        int w = 0, h = 0;
        pane->getClientSize(w, h);
        ASSERT_TRUE(corner.x() < w - 3 || corner.y() < h - 3) << "no room beside the photograph";
        const int x = corner.x() < w - 3 ? w - 2 : 2, y = corner.x() < w - 3 ? 2 : h - 2;
        // The press activates the window first, then reaches it.
        view->Frame()->activate(window);
        t::drain();
        t::click(pane, x, y);
        t::drain();
        // Coming back from another top-level window (the Control Points
        // dialog) activates the window once more, later: it waits for
        // another click.
        for (int i = 0; i < 3 && window->GetPhotoView()->GetActivationGuard(); ++i) {
            t::click(pane, x, y);
            t::drain();
        }
        EXPECT_EQ(window->GetPhotoView()->GetActivationGuard(), 0);
        ASSERT_EQ(view->Frame()->activeChild(), window);
    }
    // The view pixel nearest to where the target is seen in the window.
    void At(MdiPhotoView* window, int target, int& x, int& y) {
        Point2DDouble p(seen[PhotoOf(window)][target].x, seen[PhotoOf(window)][target].y);
        window->GetMarkPhotoView()->GetImagePane()->PhotoToView(p);
        x = static_cast<int>(std::lround(p.x()));
        y = static_cast<int>(std::lround(p.y()));
        int w = 0, h = 0;
        window->GetMarkPhotoView()->getClientSize(w, h);
        EXPECT_TRUE(x >= 0 && y >= 0 && x < w && y < h) << "target " << kTargets[target].name;
    }
    void ClickTarget(MdiPhotoView* window, int target, bool shift = false) {
        int x = 0, y = 0;
        At(window, target, x, y);
        MarkPhotoView* pane = window->GetMarkPhotoView();
        const int modifiers = shift ? t::kShift : t::kNoModifier;
        if (shift) t::keyDown(pane, kVirtualShift, t::kShift);
        t::mouseDown(pane, x, y, false, modifiers);
        t::mouseUp(pane, x, y, false, modifiers);
        if (shift) t::keyUp(pane, kVirtualShift);
        t::drain();
    }
    // The target whose place is nearest to the mark of the point on the
    // photograph of the window: what a person sees highlighted.
    int TargetOf(MdiPhotoView* window, ObjectPoint* point) {
        MarkedPoint* mark = point->GetMarkOn(window->GetPhotoView()->GetPhotograph());
        if (!mark) return -1;
        Point2DRandom at;
        mark->GetPosition(at);
        int best = -1;
        double nearest = 1e9;
        for (int i = 0; i < kTargetCount; ++i) {
            const Pixel& p = seen[PhotoOf(window)][i];
            const double d = std::hypot(p.x - at.x().getValue(), p.y - at.y().getValue());
            if (d < nearest) {
                nearest = d;
                best = i;
            }
        }
        return best;
    }
    int Find(const std::string& name) {
        for (int i = 0; i < kTargetCount; ++i)
            if (name == kTargets[i].name) return i;
        return -1;
    }

    // The fixture opened with every photograph in a window.
    std::vector<MdiPhotoView*> OpenFixture(const std::string& file) {
        XqView& v = Make();
        v.Frame()->moveResize(0, 0, 860, 1000);
        v.Frame()->show();
        EXPECT_EQ(v.OpenStartupArgument(file.c_str()), 1);
        if (v.GetPhotographsDialog()) v.GetPhotographsDialog()->hide();
        Fire(ids::kCmdOpenAllPhotos);
        t::drain();
        return PhotoWindows();
    }
    // The fixture with every target marked on every photograph, processed.
    void OpenProcessed(std::vector<MdiPhotoView*>& windows) {
        const std::string file = MakeFixture();
        ASSERT_FALSE(HasFatalFailure());
        windows = OpenFixture(file);
        ASSERT_EQ(windows.size(), 3u);
        MarkAndReference(windows, 0, kTargetCount);
        ASSERT_FALSE(HasFatalFailure());
        Process(windows);
    }
    // Targets [from, to) marked on the first photograph, then referenced on
    // the others.
    void MarkAndReference(std::vector<MdiPhotoView*>& windows, int from, int to) {
        Fire(ids::kCmdMarkPoints);
        Activate(windows[0]);
        for (int target = from; target < to; ++target) ClickTarget(windows[0], target);
        view->FinishOperation();
        // The first photograph's window is the reference.
        Fire(ids::kCmdReferenceMode);
        ModalRefManager* reference = view->GetReferenceManager();
        ASSERT_EQ(reference->GetReferenceView(), windows[0]);
        for (int target = from; target < to; ++target)
            ClickTarget(windows[0], target, target > from);
        for (MdiPhotoView* window : {windows[1], windows[2]}) {
            Activate(window);
            for (int step = from; step < to; ++step) {
                ObjectPoint* asked = reference->GetReferencePoint();
                ASSERT_NE(asked, nullptr) << step;
                const int target = TargetOf(windows[0], asked);
                ASSERT_GE(target, from);
                ClickTarget(window, target);
            }
            EXPECT_EQ(reference->GetReferencePoint(), nullptr);
        }
        Fire(ids::kCmdSelectItems);
    }
    // Process, saving first; the photograph windows stay. A run that may
    // fail has its failure closed.
    void Process(std::vector<MdiPhotoView*>& windows, bool mustSolve = true) {
        User().boxes().answerString(341, win32::IDYES);
        User().onDialog("AuditSummary", [](t::DialogDriver& d) { d.press(103); });
        User().onDialog("ProcessOptions", [](t::DialogDriver& d) { d.press(11); });
        if (!mustSolve) User().onDialog("procfailure", [](t::DialogDriver& d) { d.press(101); });
        const int before = BoxCount(343);
        Fire(ids::kCmdProcess);
        if (!mustSolve) {
            windows = PhotoWindows();
            return;
        }
        EXPECT_EQ(User().pendingHandlers(), 0);
        EXPECT_EQ(BoxCount(343), before + 1);
        ASSERT_EQ(view->GetProject()->IsProcessed(), 1);
        windows = PhotoWindows();
        ASSERT_EQ(windows.size(), 3u);
    }
    ObjectPoint* PointOf(MdiPhotoView* window, int target) {
        for (VObject* o : *view->GetProject()->GetObjectPoints())
            if (TargetOf(window, static_cast<ObjectPoint*>(o)) == target)
                return static_cast<ObjectPoint*>(o);
        return nullptr;
    }

    // Scale/Rotate, Scale Only between the two targets, selected on the
    // first photograph.
    // The targets' points selected on the first photograph: clicked, or by
    // their ids where other windows cover the photograph.
    void Select(std::vector<MdiPhotoView*>& windows, std::initializer_list<int> targets) {
        if (selectById) {
            std::vector<long> ids;
            for (int target : targets) ids.push_back(PointOf(windows[0], target)->GetId());
            view->SelectPointsById(ids);
            return;
        }
        bool first = true;
        for (int target : targets) {
            ClickTarget(windows[0], target, !first);
            first = false;
        }
    }
    void ScaleOnly(std::vector<MdiPhotoView*>& windows, int a, int b, const char* distance) {
        Select(windows, {a, b});
        Fire(ids::kCmdScaleRotate);
        Affinedlg* axes = view->GetScaleRotateDialog();
        ASSERT_NE(axes, nullptr);
        t::DialogDriver sr(axes);
        if (axes->isHidden()) {  // the three-point dialog came up: hand over
            t::DialogDriver(view->GetThreePointDialog()).chooseRadio(ids::kTypeScale);
        }
        ASSERT_FALSE(axes->isHidden());
        axes->move(870, 0);
        sr.chooseRadio(ids::kTypeScale);
        sr.press(ids::kDefineScale);
        sr.setText(ids::kDistance, distance);
        sr.press(ids::kAxesOk);
        EXPECT_TRUE(axes->isHidden());
    }
    // Scale/Rotate, 3 Point: the three targets get the coordinates typed.
    void ThreePointFrame(std::vector<MdiPhotoView*>& windows, const int targets[3],
                         const double typed[3][3]) {
        Fire(ids::kCmdScaleRotate);
        ThreePoint* three = view->GetThreePointDialog();
        ASSERT_NE(three, nullptr);
        if (three->isHidden())
            t::DialogDriver(view->GetScaleRotateDialog()).chooseRadio(ids::kTypeThreePoint);
        ASSERT_FALSE(three->isHidden());
        three->move(870, 0);  // beside the photographs
        t::DialogDriver tp(three);
        for (int i = 0; i < 3; ++i) {
            Select(windows, {targets[i]});
            tp.press(ids::kDefinePoint1 + i);
            for (int c = 0; c < 3; ++c) {
                char text[64];
                std::snprintf(text, sizeof text, "%.10g", typed[i][c]);
                tp.setText(ids::kTarget1X + 3 * i + c, text);
            }
        }
        tp.press(ids::kAxesOk);
        EXPECT_TRUE(three->isHidden());
    }
    // Mark Control Points, Import... of a text list, a click on the target
    // of each control point the dialog asks for on the first photograph,
    // Close.
    // Import... of a text list in metres from the Control Points dialog,
    // moved beside the program's window where it covers no photograph.
    void ImportList(ControlPoints* dialog, const std::string& list) {
        User().onDialog("CONTROLIMPORT", [&](t::DialogDriver& d) {
            d.chooseRadio(12);  // a text file
            d.selectComboEntry(61, Units::kMetres);
            d.setText(62, list);
            d.press(101);
        });
        dialog->move(870, 0);
        t::DialogDriver(dialog).press(14);  // Import...
        EXPECT_EQ(User().pendingHandlers(), 0);
    }
    void ImportAndTie(std::vector<MdiPhotoView*>& windows, const std::string& list, int count) {
        Fire(ids::kCmdMarkControlPoints);
        ControlPoints* dialog = view->GetControlPointsDialog();
        ASSERT_NE(dialog, nullptr);
        ImportList(dialog, list);
        t::DialogDriver control(dialog);
        ASSERT_EQ(dialog->GetPointCount(), count);
        Activate(windows[0]);
        for (int step = 0; step < count; ++step) {
            const int target = Find(control.text(31));
            ASSERT_GE(target, 0) << control.text(31);
            ClickTarget(windows[0], target);
        }
        control.press(15);  // Close
    }

    BundleCamera camera;
    Pixel seen[3][kTargetCount] = {};
    bool selectById = false;
};

TEST_F(ControlRoadTest, MarkControlOnThreePhotographsReferenceProcessAndScaleRotate) {
    const std::string file = MakeFixture();
    ASSERT_FALSE(HasFatalFailure());
    XqView& v = Make();
    v.Frame()->moveResize(0, 0, 860, 1000);
    v.Frame()->show();
    ASSERT_EQ(v.OpenStartupArgument(file.c_str()), 1);
    if (v.GetPhotographsDialog()) v.GetPhotographsDialog()->hide();
    Fire(ids::kCmdOpenAllPhotos);
    t::drain();
    std::vector<MdiPhotoView*> windows = PhotoWindows();
    ASSERT_EQ(windows.size(), 3u);

    // Mark Control Points: the project has no survey yet, so the user
    // imports it from the dialog.
    Fire(ids::kCmdMarkControlPoints);
    ControlPoints* dialog = v.GetControlPointsDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(v.GetUiMode(), 13);
    ImportList(dialog, (dir / "field" / "survey.txt").string());
    t::DialogDriver control(dialog);
    ASSERT_EQ(dialog->GetPointCount(), kControlCount);
    EXPECT_EQ(control.text(31), "O");

    // On each photograph the dialog asks for one control point after the
    // other; the user clicks its target.
    for (MdiPhotoView* window : windows) {
        Activate(window);
        for (int step = 0; step < kControlCount; ++step) {
            const int target = Find(control.text(31));
            ASSERT_GE(target, 0) << control.text(31);
            ASSERT_LT(target, kControlCount);
            ClickTarget(window, target);
        }
        if (window == windows[0]) {
            t::saveWindowPng(v.Frame(), "app-control-road-marking");
            t::saveWindowPng(dialog, "app-control-road-control-points");
        }
    }
    EXPECT_TRUE(Boxes().shown().empty()) << Boxes().last()->request.text;
    ASSERT_EQ(v.GetProject()->GetObjectPoints()->count(), kControlCount);
    for (VObject* o : *v.GetProject()->GetObjectPoints()) {
        auto* point = static_cast<ObjectPoint*>(o);
        ASSERT_TRUE(point->IsControl());
        const int target = Find(point->GetControlPoint()->GetName().str());
        for (MdiPhotoView* window : windows)
            EXPECT_EQ(TargetOf(window, point), target) << kTargets[target].name;
    }
    control.press(15);  // Close
    EXPECT_EQ(v.GetUiMode(), 0);

    // Four more targets on the first photograph, then referenced on the
    // other two.
    MarkAndReference(windows, kControlCount, kTargetCount);
    ASSERT_FALSE(HasFatalFailure());
    t::saveWindowPng(v.Frame(), "app-control-road-referenced");
    ASSERT_EQ(v.GetProject()->GetObjectPoints()->count(), kTargetCount);
    for (VObject* o : *v.GetProject()->GetObjectPoints()) {
        auto* point = static_cast<ObjectPoint*>(o);
        const int target = TargetOf(windows[0], point);
        for (MdiPhotoView* window : windows)
            EXPECT_EQ(TargetOf(window, point), target) << kTargets[target].name;
    }

    // Process: the project is saved first, then the audit and the steps.
    Process(windows);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(BoxCount(341), 1);
    t::saveWindowPng(v.Frame(), "app-control-road-processed");

    // Scale/Rotate: the scale between O and X, the origin O, the x axis
    // through X and the y axis through Y.
    Fire(ids::kCmdScaleRotate);
    Affinedlg* axes = v.GetScaleRotateDialog();
    ASSERT_NE(axes, nullptr);
    axes->move(870, 0);
    t::drain();
    t::DialogDriver sr(axes);
    sr.chooseRadio(13);  // Scale && Rotate
    ClickTarget(windows[0], Find("O"));
    ClickTarget(windows[0], Find("X"), true);
    sr.press(151);
    sr.setText(130, "1.0");
    ClickTarget(windows[0], Find("O"));
    sr.press(152);
    ClickTarget(windows[0], Find("X"));
    sr.press(153);
    ClickTarget(windows[0], Find("Y"));
    sr.press(154);
    t::saveWindowPng(axes, "app-control-road-scale-rotate");
    sr.press(50);
    EXPECT_EQ(BoxCount(ids::kSelectPoints), 0);
    EXPECT_TRUE(axes->isHidden());

    BasicAffine* transform = v.GetProject()->GetActiveTransform();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->GetType(), BasicAffine::kScaleRotate);
    ASSERT_TRUE(transform->IsValid());
    int controlled = 0;
    for (VObject* o : *v.GetProject()->GetObjectPoints()) {
        auto* point = static_cast<ObjectPoint*>(o);
        const int target = TargetOf(windows[0], point);
        ASSERT_GE(target, 0);
        const Target& given = kTargets[target];
        Point3DRandom solved;
        point->GetPosition(solved);
        Point3DDouble at(solved.x().getValue(), solved.y().getValue(), solved.z().getValue());
        ASSERT_TRUE(transform->ConvertPoint(at));
        // The other targets are held by the photographs alone: a
        // centimetre is what three photographs at three metres give.
        const double within = given.precision > 0 ? given.precision : 0.01;
        controlled += point->IsControl();
        EXPECT_NEAR(at.x(), given.x, within) << given.name;
        EXPECT_NEAR(at.y(), given.y, within) << given.name;
        EXPECT_NEAR(at.z(), given.z, within) << given.name;
    }
    EXPECT_EQ(controlled, kControlCount);
}

}  // namespace

namespace {

// What the saved project must give back: the transforms by their points'
// ids and their parameters, and the ties by point id and control name.
struct Stored {
    int axesType = -1, threeType = -1;
    long scale1 = 0, scale2 = 0;
    double distance = 0;
    long three[3] = {};
    double targets[3][3] = {};
    std::vector<std::pair<long, std::string>> ties;
    bool operator==(const Stored&) const = default;
};

Stored StoredOf(Project* p) {
    Stored s;
    if (Affine* axes = p->GetAxesTransform()) {
        s.axesType = axes->GetType();
        ObjectPoint *a = nullptr, *b = nullptr;
        axes->GetScaleDefinition(s.distance, a, b);
        s.scale1 = a ? a->GetId() : 0;
        s.scale2 = b ? b->GetId() : 0;
    }
    if (Affine3Point* three = p->GetAffine3PointTransform()) {
        s.threeType = three->GetType();
        ObjectPoint* op[3] = {};
        three->GetObjectPoints(op[0], op[1], op[2]);
        Point3DDouble t[3];
        three->GetTargetPoints(t[0], t[1], t[2]);
        for (int i = 0; i < 3; ++i) {
            s.three[i] = op[i] ? op[i]->GetId() : 0;
            for (int c = 0; c < 3; ++c) s.targets[i][c] = t[i](c + 1);
        }
    }
    for (VObject* o : *p->GetObjectPoints()) {
        auto* point = static_cast<ObjectPoint*>(o);
        if (point->IsControl() && point->GetControlPoint())
            s.ties.emplace_back(point->GetId(), point->GetControlPoint()->GetName().str());
    }
    return s;
}

}  // namespace

// The road that ended in a crash while saving: a processed project is given
// a scale and a three-point frame, a control list is imported and its
// points tied on a photograph, and Process saves first. The file must be
// written, read back with the same transforms and ties, and write the same
// bytes again; the solved project must then sit on the control points: at
// twice its old coordinates plus the shift of the list.
TEST_F(ControlRoadTest, SaveAfterTransformsImportAndTiesKeepsEverything) {
    std::vector<MdiPhotoView*> windows;
    OpenProcessed(windows);
    ASSERT_FALSE(HasFatalFailure());
    // As the user meets it: the processed project saved, then opened.
    const std::string processed = (dir / "processed.zvr").string();
    ASSERT_EQ(view->SaveProject(processed.c_str(), 1), 1);

    // S Scale Only, 3 the three-point frame, T import and tie, U undo.
    const struct {
        const char* name;
        const char* steps;
    } roads[] = {
        {"scale, then three points", "S3T"},
        {"three points, then scale", "3ST"},
        {"each replaced", "SS33T"},
        {"the last tie undone", "S3TU"},
    };
    const char* controls[] = {"T1", "T2", "T3", "T4"};
    const double shift[3] = {5, -3, 1};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        ResetUser();
        const std::string path = (dir / "road.zvr").string();
        fs::copy_file(processed, path, fs::copy_options::overwrite_existing);
        windows = OpenFixture(path);
        ASSERT_EQ(windows.size(), 3u);
        std::map<long, Point3DDouble> old;
        for (VObject* o : *view->GetProject()->GetObjectPoints()) {
            Point3DRandom at;
            static_cast<ObjectPoint*>(o)->GetPosition(at);
            old[static_cast<ObjectPoint*>(o)->GetId()] =
                Point3DDouble(at.x().getValue(), at.y().getValue(), at.z().getValue());
        }
        int tied = 0;
        for (const char* step = road.steps; *step; ++step) {
            if (*step == 'S') {
                ScaleOnly(windows, Find("O"), Find("X"), step[1] == 'S' ? "20" : "10");
            } else if (*step == '3') {
                const int frame[3] = {Find("O"), Find("X"), Find("Y")};
                const double typed[3][3] = {{100, 200, 10}, {110, 200, 10}, {100, 208, 10}};
                ThreePointFrame(windows, frame, typed);
            } else if (*step == 'T') {
                const std::string list = (dir / "field" / "control.txt").string();
                std::ofstream out(list);
                for (const char* name : controls) {
                    const Point3DDouble& at = old[PointOf(windows[0], Find(name))->GetId()];
                    char line[160];
                    std::snprintf(line, sizeof line, "%s %.10f %.10f %.10f 0.001\n", name,
                                  2 * at.x() + shift[0], 2 * at.y() + shift[1],
                                  2 * at.z() + shift[2]);
                    out << line;
                }
                out.close();
                ImportAndTie(windows, list, 4);
                tied = 4;
            } else if (*step == 'U') {
                Fire(ids::kCmdUndo);
                --tied;
            }
            ASSERT_FALSE(HasFatalFailure()) << *step;
        }
        const Stored before = StoredOf(view->GetProject());
        ASSERT_EQ(static_cast<int>(before.ties.size()), tied);
        for (const auto& [id, name] : before.ties) {
            ObjectPoint* point = PointOf(windows[0], Find(name));
            ASSERT_NE(point, nullptr) << name;
            EXPECT_EQ(point->GetId(), id) << name << " is tied where it was clicked";
        }

        const std::string unsaved = apptest::ReadAll(path);
        // A tie undone leaves its point without coordinates (it is no longer
        // a control point): the bundle alone cannot place it, and may fail.
        const bool undone = std::strchr(road.steps, 'U') != nullptr;
        Process(windows, !undone);
        ASSERT_FALSE(HasFatalFailure());
        const std::string saved = apptest::ReadAll(path);
        EXPECT_NE(saved, unsaved);
        {
            XqView reader;
            ASSERT_EQ(reader.OpenProject(path.c_str(), 1), 1);
            EXPECT_EQ(StoredOf(reader.GetProject()), before);
            const std::string again = (dir / "again.zvr").string();
            ASSERT_EQ(reader.SaveProject(again.c_str(), 1), 1);
            EXPECT_EQ(apptest::ReadAll(again), saved) << "a second save writes the same bytes";
        }

        if (undone) continue;
        // The marks are exact: what is left is the solution's own noise.
        for (VObject* o : *view->GetProject()->GetObjectPoints()) {
            auto* point = static_cast<ObjectPoint*>(o);
            ASSERT_EQ(old.count(point->GetId()), 1u);
            const Point3DDouble& was = old[point->GetId()];
            Point3DRandom at;
            point->GetPosition(at);
            for (int c = 1; c <= 3; ++c) {
                const double expected = 2 * was(c) + shift[c - 1];
                const double noise = std::max(3 * at(c).stdDev(), 1e-6);
                EXPECT_NEAR(at(c).getValue(), expected, noise) << "point " << point->GetId();
            }
        }
    }
}

// With a Table Viewer and a 3D Viewer open, every change of the coordinate
// system shows in both at once: Scale Only, the three-point frame, then
// None. The three-point dialog gives the axes transform its type; the
// viewers, told of the new transform, must already find it in force.
TEST_F(ControlRoadTest, TheViewersFollowEveryChangeOfTheCoordinateSystem) {
    std::vector<MdiPhotoView*> windows;
    OpenProcessed(windows);
    ASSERT_FALSE(HasFatalFailure());
    Project* project = view->GetProject();

    Fire(ids::kCmdOpenTableViewer);
    User().onDialog("PROJECTVIEWEROPTIONS", [](t::DialogDriver& d) { d.press(301); });
    Fire(ids::kCmdOpen3DViewer);
    EXPECT_EQ(User().pendingHandlers(), 0);
    EditTable* table = nullptr;
    MdiProjectView* viewer = nullptr;
    for (VMdiView* child : view->Frame()->mdiChildren()) {
        if (auto* w = dynamic_cast<EditTable*>(child)) table = w;
        if (auto* w = dynamic_cast<MdiProjectView*>(child)) viewer = w;
    }
    ASSERT_NE(table, nullptr);
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(viewer->GetViewer()->Maker().useAffine, 1);
    selectById = true;

    ObjectPoint* probe = PointOf(windows[0], Find("T3"));
    ASSERT_NE(probe, nullptr);
    Point3DRandom solved;
    probe->GetPosition(solved);
    // What the table shows of the probe, and what it should show.
    auto shown = [&](int column) {
        std::string text;
        table->GetModel()->CellText(table->GetModel()->RowOf(probe->GetId()), column, text);
        return text;
    };
    auto expect = [&](const char* label) {
        Point3DDouble at(solved.x().getValue(), solved.y().getValue(), solved.z().getValue());
        if (BasicAffine* active = project->GetActiveTransform()) {
            ASSERT_TRUE(active->ConvertPoint(at));
        }
        for (int c = 1; c <= 3; ++c) {
            char text[64];
            std::snprintf(text, sizeof text, "%f", at(c));
            EXPECT_EQ(shown(c), text) << label << " column " << c;
        }
        // The panel's "Scale:" line, as the user reads it.
        EXPECT_EQ(t::DialogDriver(table->GetPanel()).text(ids::kPanelScale), label);
        EXPECT_EQ(viewer->GetViewer()->Maker().affine, project->GetActiveTransform()) << label;
    };
    expect("Not scaled");

    ScaleOnly(windows, Find("O"), Find("X"), "10");
    ASSERT_FALSE(HasFatalFailure());
    expect("Scaled");

    const int frame[3] = {Find("O"), Find("X"), Find("Y")};
    const double typed[3][3] = {{100, 200, 10}, {110, 200, 10}, {100, 208, 10}};
    ThreePointFrame(windows, frame, typed);
    ASSERT_FALSE(HasFatalFailure());
    expect("Scaled and rotated");

    // None, from the three-point dialog: both transforms are switched off.
    Fire(ids::kCmdScaleRotate);
    ThreePoint* three = view->GetThreePointDialog();
    ASSERT_FALSE(three->isHidden());
    t::DialogDriver(three).chooseRadio(ids::kTypeNone);
    t::DialogDriver(three).press(ids::kAxesOk);
    EXPECT_TRUE(three->isHidden());
    EXPECT_EQ(project->GetActiveTransform(), nullptr);
    expect("Not scaled");
}

// Ties land on the mark clicked for the control point the dialog asks for,
// whatever clicks come between: one swallowed by bringing the photograph
// forward, one beside the photograph, the same mark clicked twice, a
// control point chosen in the list before the photograph is brought
// forward. A click that ties nothing leaves the list where it is.
TEST_F(ControlRoadTest, TiesLandOnTheMarkClicked) {
    std::vector<MdiPhotoView*> windows;
    OpenProcessed(windows);
    ASSERT_FALSE(HasFatalFailure());
    const std::string list = (dir / "field" / "control.txt").string();
    {
        std::ofstream out(list);
        // Surveyed to the micrometre, far from the model's origin.
        for (int i = 4; i < 8; ++i) {
            char line[160];
            std::snprintf(line, sizeof line, "%s %.6f %.6f %.6f 0.0015\n", kTargets[i].name,
                          kTargets[i].x + 2076.002668, kTargets[i].y - 1180.5, kTargets[i].z);
            out << line;
        }
    }
    // c: the target asked for; s: the photograph brought forward from another
    // one, then the target asked for (the press only activates); m: beside
    // the photograph; r: the last target clicked again (its point is tied
    // to the control point now asked for instead); l: the last row of the
    // list chosen, then the photograph brought forward from another one.
    const struct {
        const char* name;
        const char* clicks;
    } sequences[] = {
        {"in order", "cccc"},
        {"a swallowed click", "cscscc"},
        {"a missed click", "cmccmc"},
        {"the same mark twice", "ccrcc"},
        {"a row chosen in the list", "clcc"},
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        ResetUser();
        Fire(ids::kCmdMarkControlPoints);
        ControlPoints* dialog = view->GetControlPointsDialog();
        ASSERT_NE(dialog, nullptr);
        ImportList(dialog, list);
        ASSERT_EQ(dialog->GetPointCount(), 4);
        t::DialogDriver control(dialog);
        // Every digit of the list, to check it against its source.
        EXPECT_EQ(control.text(31), "T1");
        EXPECT_EQ(control.text(34), "2076.202668 m");
        EXPECT_EQ(control.text(36), "-1180.2 m");
        EXPECT_EQ(control.text(39), "0.0015 m");
        if (sequence.name == sequences[0].name)
            t::saveWindowPng(dialog, "app-control-points-imported");
        Activate(windows[0]);
        std::map<std::string, int> ties;  // control point -> target
        int last = -1;
        for (const char* click = sequence.clicks; *click; ++click) {
            SCOPED_TRACE(std::string("click ") + *click);
            const std::string asked = control.text(31);
            int target = Find(asked);
            if (*click == 's' || *click == 'l') {
                if (*click == 'l') t::DialogDriver(dialog).selectListEntry(100, 3);
                view->Frame()->activate(windows[1]);
                t::drain();
                view->Frame()->activate(windows[0]);
                t::drain();
                if (*click == 'l') {
                    EXPECT_EQ(control.text(31), "T4") << "the row chosen stays asked for";
                    continue;
                }
                ASSERT_GT(windows[0]->GetPhotoView()->GetActivationGuard(), 0);
                const std::string before = control.text(31);
                ClickTarget(windows[0], Find(before));
                EXPECT_EQ(control.text(31), before) << "a swallowed click moves nothing";
                continue;
            }
            if (*click == 'm') {
                MarkPhotoView* pane = windows[0]->GetMarkPhotoView();
                int w = 0, h = 0;
                pane->getClientSize(w, h);
                t::click(pane, w - 2, 2);
                t::drain();
                EXPECT_EQ(control.text(31), asked) << "a missed click moves nothing";
                continue;
            }
            if (*click == 'r') target = last;
            ClickTarget(windows[0], target);
            std::erase_if(ties, [target](const auto& tie) { return tie.second == target; });
            ties[asked] = target;
            last = target;
        }
        std::map<std::string, int> made;
        for (VObject* o : *view->GetProject()->GetObjectPoints()) {
            auto* point = static_cast<ObjectPoint*>(o);
            if (point->IsControl() && point->GetControlPoint())
                made[point->GetControlPoint()->GetName().str()] = TargetOf(windows[0], point);
        }
        EXPECT_EQ(made, ties);
        EXPECT_TRUE(Boxes().shown().empty()) << Boxes().last()->request.text;
        // The next sequence starts untied.
        t::DialogDriver(dialog).press(15);  // Close
        for (VObject* o : *view->GetProject()->GetObjectPoints())
            if (static_cast<ObjectPoint*>(o)->IsControl())
                static_cast<ObjectPoint*>(o)->SetControl(0, nullptr);
    }
}
