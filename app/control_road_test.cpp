// A person's road from photographs to a project tied to the world: a
// project of three photographs of a small target field is opened, the
// control points are imported and marked on every photograph through the
// Control Points dialog, four more targets are marked on one photograph and
// referenced on the others, the project is processed, and the coordinate
// system is set with Scale/Rotate on three of the control points. The
// solved control points must land on their surveyed coordinates within
// their precision.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/control_points.h"
#include "features/geom_point.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "fitting/basic_affine.h"
#include "imaging/image.h"
#include "marking/image_graphic_view.h"
#include "marking/mark_photo_view.h"
#include "marking/mdi_photo_view.h"
#include "marking/modal_ref_manager.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "numerics/point_3d_random.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "processing/testdata/project_scene.h"
#include "processing/testdata/synthetic.h"
#include "projectui/affinedlg.h"
#include "projectui/photo_control.h"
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

    BundleCamera camera;
    Pixel seen[3][kTargetCount] = {};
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
    const std::string survey = (dir / "field" / "survey.txt").string();
    User().onDialog("CONTROLIMPORT", [&](t::DialogDriver& d) {
        d.chooseRadio(12);  // a text file
        d.selectComboEntry(61, Units::kMetres);
        d.setText(62, survey);
        d.press(101);
    });
    // Beside the program's window, where it covers no photograph.
    dialog->move(870, 0);
    t::DialogDriver control(dialog);
    control.press(14);  // Import...
    EXPECT_EQ(User().pendingHandlers(), 0);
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
    Fire(ids::kCmdMarkPoints);
    Activate(windows[0]);
    for (int target = kControlCount; target < kTargetCount; ++target)
        ClickTarget(windows[0], target);
    v.FinishOperation();
    // The first photograph's window is the reference.
    Fire(ids::kCmdReferenceMode);
    ModalRefManager* reference = v.GetReferenceManager();
    ASSERT_EQ(reference->GetReferenceView(), windows[0]);
    for (int target = kControlCount; target < kTargetCount; ++target)
        ClickTarget(windows[0], target, target > kControlCount);
    for (MdiPhotoView* window : {windows[1], windows[2]}) {
        Activate(window);
        for (int step = kControlCount; step < kTargetCount; ++step) {
            ObjectPoint* asked = reference->GetReferencePoint();
            ASSERT_NE(asked, nullptr) << step;
            const int target = TargetOf(windows[0], asked);
            ASSERT_GE(target, kControlCount);
            ClickTarget(window, target);
        }
        EXPECT_EQ(reference->GetReferencePoint(), nullptr);
    }
    t::saveWindowPng(v.Frame(), "app-control-road-referenced");
    Fire(ids::kCmdSelectItems);
    ASSERT_EQ(v.GetProject()->GetObjectPoints()->count(), kTargetCount);
    for (VObject* o : *v.GetProject()->GetObjectPoints()) {
        auto* point = static_cast<ObjectPoint*>(o);
        const int target = TargetOf(windows[0], point);
        for (MdiPhotoView* window : windows)
            EXPECT_EQ(TargetOf(window, point), target) << kTargets[target].name;
    }

    // Process: the project is saved first, then the audit and the steps.
    User().boxes().answerString(341, win32::IDYES);
    User().onDialog("AuditSummary", [](t::DialogDriver& d) { d.press(103); });
    User().onDialog("ProcessOptions", [](t::DialogDriver& d) { d.press(11); });
    Fire(ids::kCmdProcess);
    EXPECT_EQ(User().pendingHandlers(), 0);
    EXPECT_EQ(BoxCount(341), 1);
    EXPECT_EQ(BoxCount(343), 1);
    ASSERT_EQ(v.GetProject()->IsProcessed(), 1);
    windows = PhotoWindows();
    ASSERT_EQ(windows.size(), 3u);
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
