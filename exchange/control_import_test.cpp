/*
 * Drives the Control Import dialog with a scripted user and checks what reaches the project: the
 * world object's shape, the ties of the control points, the message boxes and the undo state. The
 * fixture writes an input file to a temporary folder, runs the modal dialog with a handler that
 * fills in its fields, and compares world objects by pointer to see whether an import took place.
 * Units, precision, tying and the cube come first, then refused and truncated input.
 */
#include "exchange/control_import.h"

#include <gtest/gtest.h>

#include "exchange/dxf_file_reader.h"
#include "features/geom_point.h"
#include "features/object_point.h"
#include "features/three_d_shape.h"
#include "features/world_object.h"
#include "model/camera_layout.h"
#include "model/project.h"
#include "numerics/point_3d_double.h"
#include "platform/testing/scripted_user.h"
#include "platform/testsupport/archive_bytes.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/gui/v_window.h"
#include "platform/views/v_ord_collect.h"
#include "projectui/dialog_test_support.h"
#include "resources/resource_ids.h"
#include "services/change_agent.h"

#include <fstream>
#include <memory>
#include <string>

namespace t = vantrel::testing;

namespace {

// Builds a DXF with nothing but an ENTITIES section, so no header names a version or code page.
// std::to_string writes six decimals, so 1000 becomes 1000.000000. The closing EOF group is
// needed: the reader hands out an entity only once the next group with code 0 has arrived, and
// ENDSEC would otherwise be lost.
std::string DxfPoints(const std::vector<std::array<double, 3>>& points) {
    std::string text = "  0\nSECTION\n  2\nENTITIES\n";
    for (const auto& p : points)
        text += "  0\nPOINT\n 10\n" + std::to_string(p[0]) + "\n 20\n" + std::to_string(p[1]) +
                "\n 30\n" + std::to_string(p[2]) + "\n";
    return text + "  0\nENDSEC\n  0\nEOF\n";
}

class ControlImportTest : public project_test::ProjectDialogTest {
  protected:
    void SetUp() override {
        // The readers are static and outlast a single test, so TearDown sets them back to null.
        // The DXF reader must be in place before a dialog imports a file.
        WorldObject::SetShapeReaders(nullptr, &DXFFileReader::ReadInto);
        ProjectDialogTest::SetUp();
    }
    void TearDown() override {
        ProjectDialogTest::TearDown();
        WorldObject::SetShapeReaders(nullptr, nullptr);
    }
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = folder.file(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    void Run(t::ScriptedUser::Handler h) {
        // The handler has to be registered first, because the constructor below runs the dialog
        // modally and returns only after it has closed. A count of zero pending handlers then
        // shows that the dialog opened and used this one.
        user.onDialog("CONTROLIMPORT", std::move(h));
        ControlImport dialog(project.get(), main.get());
        EXPECT_EQ(user.pendingHandlers(), 0);
    }
    // Imports a file with the unit entry and precision; false when no new
    // world object came of it (the dialog is then cancelled).
    bool ImportFile(const std::string& path, int unit = Units::kMetres,
                    const std::string& precision = "0.001") {
        // An import that succeeds installs a new WorldObject instead of refilling the present one,
        // so a changed pointer is the sign of success.
        WorldObject* before = project->GetCameraLayout()->GetWorldObject();
        Run([&](t::DialogDriver& d) {
            // No type button is pressed, so .dxf and .ctl files alike go through the type the
            // dialog starts with.
            d.selectComboEntry(61, unit);
            d.setText(69, precision);
            d.setText(62, path);
            d.press(101);
            d.press(102);  // nothing more when OK has closed it
        });
        return project->GetCameraLayout()->GetWorldObject() != before;
    }
    // Null stands for a missing layout, world object or shape. Ask again after each import, as a
    // shape fetched earlier may have been replaced.
    ThreeDShape* World() const {
        CameraLayout* layout = project->GetCameraLayout();
        return layout && layout->GetWorldObject() ? layout->GetWorldObject()->GetShape() : nullptr;
    }
    // Ties a new object point to gp and returns it, so that a test can see after the import which
    // point it is tied to.
    ObjectPoint* AddControl(GeomPoint* gp) {
        ChangableCollection* ops = project->GetObjectPoints();
        auto* op = new ObjectPoint(ops, project->NextPointId(), nullptr);
        ops->add(op);
        op->SetControl(1, gp);
        return op;
    }

    testsupport::TempFolder folder;
};

TEST_F(ControlImportTest, ADxfInMillimetresArrivesInMetres) {
    // The unit applies to the precision as well as to the coordinates: 1000 mm arrives as 1.0 m
    // and a precision of 2 mm as 0.002 m.
    ASSERT_TRUE(ImportFile(Write("a.dxf", DxfPoints({{1000, 0, 0}})), Units::kMillimetres, "2"));
    ASSERT_TRUE(World());
    GeomPoint* p = World()->FindPointByName("_dxf0");
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->GetPoint()->x(), 1.0);
    EXPECT_DOUBLE_EQ(p->GetPrecision(), 0.002);
}

TEST_F(ControlImportTest, TextListPointsKeepTheirOwnPrecision) {
    // A has only a name and three coordinates and takes the dialog's 0.01; the fifth word of B
    // overrides that with 0.5.
    std::string path = Write("points.ctl", "# survey\nA 1 2 3\nB 4 5 6 0.5\n");
    ASSERT_TRUE(ImportFile(path, Units::kMetres, "0.01"));
    ASSERT_TRUE(World());
    EXPECT_DOUBLE_EQ(World()->FindPointByName("A")->GetPrecision(), 0.01);
    EXPECT_DOUBLE_EQ(World()->FindPointByName("B")->GetPrecision(), 0.5);
}

TEST_F(ControlImportTest, ControlPointsAreTiedAgainByNameOrPosition) {
    // The present shape: a named point, a generated one and one the new
    // file will not hold.
    auto* world = new WorldObject;
    auto* shape = new ThreeDShape("old.ctl");
    auto add = [shape](const char* name, double x) {
        auto* gp = new GeomPoint(new Point3DDouble(x, 0, 0));
        gp->SetName(VString(name));
        shape->AddPoint(gp);
        return gp;
    };
    // One point for each way of tying. CP1 moves from x = 9 to x = 1 and can only match by name;
    // _dxf7 has a generated name and finds _c9 at the same place, x = 2; "lost" has no counterpart
    // and must be copied into the new shape.
    ObjectPoint* byName = AddControl(add("CP1", 9));
    ObjectPoint* byPosition = AddControl(add("_dxf7", 2));
    ObjectPoint* copied = AddControl(add("lost", 5));
    project->GetCameraLayout()->SetWorldObject(world);
    world->SetShape(shape);

    ASSERT_TRUE(ImportFile(Write("new.ctl", "CP1 1 0 0\n_c9 2 0 0\n")));
    ThreeDShape* now = World();
    ASSERT_TRUE(now);
    ASSERT_NE(now, shape);
    EXPECT_EQ(byName->GetControlPoint(), now->FindPointByName("CP1"));
    EXPECT_EQ(byPosition->GetControlPoint(), now->FindPointByName("_c9"));
    ASSERT_TRUE(now->HoldsPoint(copied->GetControlPoint()));
    EXPECT_EQ(copied->GetControlPoint()->GetName().str(), "lost");
    // The old shape is gone: nothing is left to undo back to it.
    EXPECT_TRUE(agent.IsEmpty());
    // An empty undo list must not make the project look unchanged, since the import still has to
    // be saved.
    EXPECT_TRUE(agent.IsModified());
}

TEST_F(ControlImportTest, TheCubeNamesItsCorners) {
    Run([&](t::DialogDriver& d) {
        d.chooseRadio(13);
        EXPECT_FALSE(d.isEnabled(62));
        EXPECT_TRUE(d.isEnabled(66));
        // Width 2, height 6 and depth 4 about the origin give half sizes of 1 along x, 3 along z
        // and 2 along y. The back right top corner is therefore (1, 2, 3), and the coordinates of
        // the front left bottom one add up to -6. Three different sizes would reveal swapped axes.
        d.setText(66, "2");
        d.setText(67, "6");
        d.setText(68, "4");
        d.press(101);
    });
    ASSERT_TRUE(World());
    EXPECT_EQ(World()->GetPoints()->count(), 8);
    Point3DDouble* brt = World()->FindPointByName("brt")->GetPoint();
    EXPECT_EQ(brt->x(), 1.0);
    EXPECT_EQ(brt->y(), 2.0);
    EXPECT_EQ(brt->z(), 3.0);
    Point3DDouble* flb = World()->FindPointByName("flb")->GetPoint();
    EXPECT_EQ(flb->x() + flb->y() + flb->z(), -6.0);
}

TEST_F(ControlImportTest, FailuresLeaveTheWorldObjectAndKeepTheDialogOpen) {
    // A first import gives the failing ones a shape that they must leave in place.
    ASSERT_TRUE(ImportFile(Write("first.ctl", "A 1 2 3\n")));
    ThreeDShape* before = World();
    struct Case {
        const char* name;
        std::function<void(t::DialogDriver&)> fill;
        int message;
    } cases[] = {
        {"missing file", [](t::DialogDriver& d) { d.setText(62, "/nonexistent/x.dxf"); },
         ids::kCannotOpenForReading},
        {"no geometry",
         [this](t::DialogDriver& d) { d.setText(62, Write("empty.dxf", "0\nSECTION\n0\nEOF\n")); },
         ids::kImportNoGeometry},
        {"bad precision", [](t::DialogDriver& d) { d.setText(69, "1e999"); }, ids::kBadNumber},
        {"bad unit", [](t::DialogDriver& d) { d.setText(69, "1 furlong"); }, ids::kBadUnit},
        {"zero cube",
         [](t::DialogDriver& d) {
             d.chooseRadio(13);
             d.setText(67, "0");
         },
         ids::kBadNumber},
        {"text cube",
         [](t::DialogDriver& d) {
             d.chooseRadio(13);
             d.setText(63, "left");
         },
         ids::kBadNumber},
    };
    // OK shows the message and leaves the dialog open, so Cancel is needed to end the modal run.
    // Clearing the boxes first keeps the counts of one case out of the next.
    for (const Case& c : cases) {
        user.boxes().clear();
        Run([&](t::DialogDriver& d) {
            c.fill(d);
            d.press(101);
            d.press(102);
        });
        EXPECT_EQ(user.boxes().countString(c.message), 1) << c.name;
        EXPECT_EQ(World(), before) << c.name;
    }
}

// A list that holds no usable point, or a line whose numbers are not finite,
// never reaches the project: the control point stays on the old shape and
// the project's archive does not change by a byte.
TEST_F(ControlImportTest, ListsWithoutUsablePointsLeaveTheProjectAsItWas) {
    ASSERT_TRUE(ImportFile(Write("first.ctl", "A 1 2 3\n")));
    AddControl(World()->FindPointByName("A"));
    agent.Commit();
    testsupport::ArchiveBytes archive;
    // The baseline is taken after the control point has been added and committed, so that a later
    // difference comes from the imports.
    const auto before = archive.write(*project);
    ThreeDShape* shape = World();
    // The binary text is built with its length of 18, because it contains zero bytes and a plain C
    // string would end after the first 8. Blank and comment lines are skipped without a 930 box,
    // yet the list as a whole is still reported as having no geometry.
    struct Case {
        const char* name;
        std::string text;
        int badLines;  // 930 boxes
    } cases[] = {
        {"empty", "", 0},
        {"comments only", "# survey\n#\n   \n", 0},
        {"binary", std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\xff\xfe", 18), 1},
        {"nan", "N1 nan 0 0\n", 1},
        {"inf", "N2 inf 0 0\n", 1},
        {"-inf", "N3 1 -inf 0\n", 1},
        {"out of range", "N4 1 1e999 0\n", 1},
        {"nan precision", "N5 0 0 0 nan\n", 1},
    };
    for (const Case& c : cases) {
        user.boxes().clear();
        EXPECT_FALSE(ImportFile(Write("list.ctl", c.text))) << c.name;
        EXPECT_EQ(user.boxes().countString(ids::kImportNoGeometry), 1) << c.name;
        EXPECT_EQ(user.boxes().countString(930), c.badLines) << c.name;
        EXPECT_EQ(World(), shape) << c.name;
        EXPECT_EQ(archive.write(*project), before) << c.name;
    }
}

TEST_F(ControlImportTest, RefusedLinesAreToldAndTheRestIsRead) {
    // Box 930 appears once for an import, however many lines were refused: "nan among numbers"
    // loses both B and C but expects one box. C falls because of its precision, inf, whereas the
    // word "target" in the same place is no number and is ignored.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> points;
        bool told;
    } cases[] = {
        {"duplicate name", "D 1 2 3\nD 4 5 6\nE 7 8 9\n", {"D", "E"}, true},
        {"nan among numbers", "A 1 2 3\nB nan 2 3\nC 1 2 3 inf\n", {"A"}, true},
        {"crlf and tabs", "A\t1\t2\t3\r\nB 4 5 6 0.1\r\n", {"A", "B"}, false},
        {"words after the numbers", "A 1 2 3 target\n", {"A"}, false},
        // Names in UTF-8 stay; a list in Windows-1252 is read as such.
        {"utf-8 names",
         "\xCE\xA9 1 2 3\nM\xC3\xBCller 1 2 4\n",
         {"\xCE\xA9", "M\xC3\xBCller"},
         false},
        {"windows-1252 names", "M\xFCller 1 2 3\n", {"M\xC3\xBCller"}, false},
    };
    for (const Case& c : cases) {
        user.boxes().clear();
        ASSERT_TRUE(ImportFile(Write("list.ctl", c.text))) << c.name;
        ASSERT_TRUE(World() && World()->GetPoints()) << c.name;
        ASSERT_EQ(World()->GetPoints()->count(), int(c.points.size())) << c.name;
        // Names are looked up in UTF-8, so the single Windows-1252 byte FC has to come out as the
        // two bytes C3 BC.
        for (const std::string& name : c.points)
            EXPECT_TRUE(World()->FindPointByName(VString(name.c_str()))) << c.name << " " << name;
        EXPECT_EQ(user.boxes().countString(930), c.told ? 1 : 0) << c.name;
    }
}

TEST_F(ControlImportTest, ATruncatedDxfIsImportedAfterTheMessage) {
    std::vector<std::array<double, 3>> points;
    // 3000 points exceed the reader's limit of 2500. The first 2500 are kept and the import still
    // succeeds, unlike the failures above.
    for (int i = 0; i < 3000; ++i) points.push_back({double(i), 0, 0});
    ASSERT_TRUE(ImportFile(Write("big.dxf", DxfPoints(points))));
    EXPECT_EQ(user.boxes().countString(ids::kImportTruncated), 1);
    ASSERT_TRUE(World());
    EXPECT_EQ(World()->GetPoints()->count(), 2500);
}

TEST_F(ControlImportTest, Screenshot) {
    Run([&](t::DialogDriver& d) {
        d.screenshot("control_import");
        d.press(102);
    });
    EXPECT_FALSE(World());
}

}  // namespace
