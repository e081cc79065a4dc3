/*
 * Drives the Object Properties dialog through a scripted user on a project holding points, a
 * surface point, lines, a face and usually a cylinder. Run registers the outer handler and then
 * constructs the dialog, whose constructor returns only after the dialog has ended. Tests that
 * open a nested dialog register its handler from inside the outer one, before pressing the button
 * that runs it. Assertions on the project follow Run, when OK or Cancel has taken effect.
 */
#include "projectui/object_properties.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "features/feature_collection.h"
#include "features/line.h"
#include "features/material.h"
#include "features/object_name.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "features/surface_point.h"
#include "fitting/cylinder.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "platform/views/v_ord_collect.h"
#include "projectui/dialog_test_support.h"
#include "projectui/fake_selection_view.h"
#include "resources/resource_ids.h"

namespace t = vantrel::testing;

namespace {

constexpr int kVkEscape = 0x1B;

// One object of every kind: two points, a surface point, a marked line, a
// surface-drawn line, a face and a cylinder.
class Properties : public project_test::ProjectDialogTest {
  protected:
    // Row 0 of both lists is the project's default, so steel and walls land on row 1, the row that
    // the tests pick. No object is given a material or name here, so unassigned ones read back as
    // null.
    void SetUp() override {
        ProjectDialogTest::SetUp();
        view = std::make_unique<project_test::FakeSelectionView>(main.get());
        for (int i = 0; i < 3; ++i) {
            auto* p = new ObjectPoint(project->GetObjectPoints(), i + 1, nullptr);
            project->GetObjectPoints()->add(p);
            points.add(p);
        }
        surfacePoint = new SurfacePoint(project->GetSurfacePoints(), 10, nullptr);
        project->GetSurfacePoints()->add(surfacePoint);
        marked = new Line(nullptr, Line::kMarked);
        drawn = new Line(nullptr, Line::kSurfaceDrawn);
        auto* photo = new Photograph("/p/a.jpg");
        project->GetPhotoCollection()->AddPhotograph(photo);
        face = new SurfaceElement(&points, photo);
        for (Feature* f : {static_cast<Feature*>(marked), static_cast<Feature*>(drawn),
                           static_cast<Feature*>(face)})
            project->GetFeatures()->add(f);
        if (withCylinder) {
            cylinder = new Cylinder(project.get(), nullptr);
            project->GetFeatures()->add(cylinder);
        }
        steel = new Material();
        steel->SetName("Steel");
        project->GetMaterials()->add(steel);
        walls = new ObjectName(VString("Walls"));
        project->GetObjectNames()->add(walls);
        agent.Commit();
    }
    // The handler must be registered first, because the dialog runs inside its constructor. No
    // pending handlers afterwards shows that each expected dialog opened, nested ones included; a
    // suspended count of 0 shows that suspends and resumes were paired.
    void Run(VOrdCollect* selection, t::ScriptedUser::Handler h) {
        user.onDialog("ObjectProperties", std::move(h));
        ObjectProperties dialog(view.get(), project.get(), &agent, selection);
        EXPECT_EQ(user.pendingHandlers(), 0);
        EXPECT_EQ(view->suspended, 0);
    }
    // Every object of the project, by kind.
    std::vector<VObject*> Everything() {
        std::vector<VObject*> all;
        for (VObject* p : points) all.push_back(p);
        all.insert(all.end(), {surfacePoint, marked, drawn, face});
        if (cylinder) all.push_back(cylinder);
        return all;
    }
    static Material* MaterialOf(VObject* o) {
        return o->isA(FeatureCls) ? static_cast<Feature*>(o)->GetMaterial()
                                  : static_cast<ObjectPoint*>(o)->GetMaterial();
    }
    static ObjectName* NameOf(VObject* o) {
        return o->isA(FeatureCls) ? static_cast<Feature*>(o)->GetObjectName()
                                  : static_cast<ObjectPoint*>(o)->GetObjectName();
    }

    // Read in SetUp, so a derived fixture must change it before calling Properties::SetUp.
    bool withCylinder = true;
    std::unique_ptr<project_test::FakeSelectionView> view;
    VOrdCollect points;
    SurfacePoint* surfacePoint = nullptr;
    Line* marked = nullptr;
    Line* drawn = nullptr;
    SurfaceElement* face = nullptr;
    Cylinder* cylinder = nullptr;
    Material* steel = nullptr;
    ObjectName* walls = nullptr;
};

// Runs the dialog once per scope except kNew, with the same two objects selected each time. An
// object must end with steel and walls if it is in the scope and with null if not, which catches
// both missed and extra objects.
TEST_F(Properties, EachScopeGivesMaterialAndNameToExactlyItsObjects) {
    VOrdCollect selection;
    selection.add(points.idAt(1));
    selection.add(cylinder);
    struct Case {
        int scope;
        std::set<VObject*> members;
        const char* count;
    } cases[] = {
        {ObjectProperties::kSelected, {points.idAt(1), cylinder}, " 2 selected objects"},
        {ObjectProperties::kExisting, {}, " 8 existing objects"},
        {ObjectProperties::kPoints,
         {points.idAt(0), points.idAt(1), points.idAt(2)},
         "  3 3d points"},
        {ObjectProperties::kLines, {marked}, "  1 3d lines"},
        {ObjectProperties::kCylinders, {cylinder}, " 1 cylinders"},
        {ObjectProperties::kSurfaces, {face}, " 1 surface elements"},
        {ObjectProperties::kSurfaceDrawing, {drawn, surfacePoint}, " 2 surface drawings"},
    };
    for (Case& c : cases) {
        // Clears what the previous case assigned, so leftover values can neither pass as results
        // nor make a scope look mixed.
        for (VObject* o : Everything()) {
            o->isA(FeatureCls) ? static_cast<Feature*>(o)->SetMaterial(nullptr)
                               : static_cast<ObjectPoint*>(o)->SetMaterial(nullptr);
            o->isA(FeatureCls) ? static_cast<Feature*>(o)->SetObjectName(nullptr)
                               : static_cast<ObjectPoint*>(o)->SetObjectName(nullptr);
        }
        // All eight objects are expected here: three points, a surface point, two lines, a face
        // and a cylinder.
        if (c.scope == ObjectProperties::kExisting)
            for (VObject* o : Everything()) c.members.insert(o);
        Run(&selection, [&](t::DialogDriver& d) {
            EXPECT_TRUE(d.isChecked(ids::kScopeFirst));  // a selection opens on it
            d.chooseRadio(ids::kScopeFirst + c.scope);
            EXPECT_EQ(d.text(ids::kScopeCount), c.count);
            EXPECT_EQ(d.text(ids::kPropertiesMaterial), "White");
            d.selectComboEntry(ids::kPropertiesMaterial, 1);
            d.selectComboEntry(ids::kPropertiesName, 1);
            d.press(ids::kPropertiesOk);
        });
        for (VObject* o : Everything()) {
            const bool member = c.members.count(o) > 0;
            EXPECT_EQ(MaterialOf(o), member ? steel : nullptr) << "scope " << c.scope;
            EXPECT_EQ(NameOf(o), member ? walls : nullptr) << "scope " << c.scope;
        }
        // Only the kNew scope may change the project's current values.
        EXPECT_EQ(project->GetCurrentMaterial(), nullptr);
    }
}

// Without a selection the dialog opens on kNew. The current name is null at first and shows as row
// 0, Default.
TEST_F(Properties, NewObjectsScopeSetsTheProjectsCurrentValues) {
    Run(nullptr, [&](t::DialogDriver& d) {
        EXPECT_TRUE(d.isChecked(ids::kScopeFirst + ObjectProperties::kNew));
        EXPECT_EQ(d.text(ids::kScopeCount), " all new objects");
        EXPECT_EQ(d.text(ids::kPropertiesName), "Default");
        d.selectComboEntry(ids::kPropertiesMaterial, 1);
        d.selectComboEntry(ids::kPropertiesName, 1);
        d.screenshot("object_properties");
        d.press(ids::kPropertiesOk);
    });
    EXPECT_EQ(project->GetCurrentMaterial(), steel);
    EXPECT_EQ(project->GetCurrentObjectName(), walls);
    // Objects that already exist must not receive the new current material.
    for (VObject* o : Everything()) EXPECT_EQ(MaterialOf(o), nullptr);
    EXPECT_TRUE(agent.IsModified());
}

class WithoutCylinders : public Properties {
  protected:
    void SetUp() override {
        withCylinder = false;
        Properties::SetUp();
    }
};

TEST_F(WithoutCylinders, MixedScopesShowNoSelectionAndEmptyScopesAreDisabled) {
    // Steel is row 1 and the other two points count as row 0, so the merged index goes 1, -1, -1
    // and the combo shows nothing. The names all agree on row 0.
    static_cast<ObjectPoint*>(points.idAt(0))->SetMaterial(steel);
    Run(nullptr, [&](t::DialogDriver& d) {
        d.chooseRadio(ids::kScopeFirst + ObjectProperties::kPoints);
        EXPECT_EQ(d.text(ids::kPropertiesMaterial), "");
        EXPECT_EQ(d.text(ids::kPropertiesName), "Default");
        d.chooseRadio(ids::kScopeFirst + ObjectProperties::kCylinders);
        EXPECT_EQ(d.text(ids::kScopeCount), " 0 cylinders");
        for (int id : {ids::kPropertiesMaterial, ids::kPropertiesName, ids::kPropertiesMaterials,
                       ids::kPropertiesNames})
            EXPECT_FALSE(d.isEnabled(id)) << id;
        d.press(ids::kPropertiesCancel);
    });
}

TEST_F(Properties, CancelEscapeAndTheCloseBoxChangeNothing) {
    // Picks a material for all existing objects and then leaves the dialog in the given way, so
    // each ending has a pick that it must discard.
    const auto pickThen = [&](auto end) {
        Run(nullptr, [&](t::DialogDriver& d) {
            d.chooseRadio(ids::kScopeFirst + ObjectProperties::kExisting);
            d.selectComboEntry(ids::kPropertiesMaterial, 1);
            end(d);
        });
    };
    pickThen([](t::DialogDriver& d) { d.press(ids::kPropertiesCancel); });
    pickThen([](t::DialogDriver& d) { t::typeKey(d.dialog(), kVkEscape); });
    pickThen([](t::DialogDriver& d) { d.closeBox(); });
    for (VObject* o : Everything()) EXPECT_EQ(MaterialOf(o), nullptr);
}

// The name pick is made before the nested dialog and must be gone after it, because accepting
// gathers the scopes anew. Only the later material pick reaches the objects.
TEST_F(Properties, AcceptedMaterialsDialogDropsPicksAndRefillsTheList) {
    Run(nullptr, [&](t::DialogDriver& d) {
        d.chooseRadio(ids::kScopeFirst + ObjectProperties::kExisting);
        d.selectComboEntry(ids::kPropertiesName, 1);
        user.onDialog("MaterialDlg", [&](t::DialogDriver& m) {
            m.press(ids::kMaterialAdd);
            m.setText(ids::kMaterialName, "Glass");
            m.press(ids::kMaterialOk);
        });
        d.press(ids::kPropertiesMaterials);
        EXPECT_EQ(d.text(ids::kPropertiesName), "Default");
        // White is row 0 and Steel row 1, so the added Glass is row 2.
        d.selectComboEntry(ids::kPropertiesMaterial, 2);
        EXPECT_EQ(d.text(ids::kPropertiesMaterial), "Glass");
        d.press(ids::kPropertiesOk);
    });
    EXPECT_EQ(NameOf(marked), nullptr);
    EXPECT_EQ(MaterialOf(marked)->GetName().str(), "Glass");
}

// Deletes a name that is both the project's current one and in use by a line. OK in the names
// dialog acts on the project at once, so the changes hold although the outer dialog is cancelled.
// walls points to a deleted object afterwards and must not be dereferenced.
TEST_F(Properties, NamesDialogAddsSmoothNamesAndForgetsADeletedCurrentName) {
    project->SetCurrentObjectName(walls);
    marked->SetObjectName(walls);
    Run(nullptr, [&](t::DialogDriver& d) {
        user.onDialog("ObjectNameDlg", [&](t::DialogDriver& n) {
            EXPECT_FALSE(n.isEnabled(ids::kNameDelete));
            n.press(ids::kNameAdd);
            EXPECT_EQ(n.text(ids::kNameField), "newName");
            EXPECT_TRUE(n.isChecked(ids::kNameSmooth));
            n.setText(ids::kNameField, "Roof");
            // Roof is row 2 at this point; deleting Walls moves it to row 1, where it is checked
            // below.
            n.selectListEntry(ids::kNameList, 1);
            n.press(ids::kNameDelete);
            n.press(ids::kNameOk);
        });
        d.press(ids::kPropertiesNames);
        // The dialog is on kNew; with the current name gone it falls back to row 0.
        EXPECT_EQ(d.text(ids::kPropertiesName), "Default");
        d.press(ids::kPropertiesCancel);
    });
    VOrdCollect* names = project->GetObjectNames();
    ASSERT_EQ(names->count(), 2);
    EXPECT_EQ(static_cast<ObjectName*>(names->idAt(1))->GetName().str(), "Roof");
    EXPECT_EQ(static_cast<ObjectName*>(names->idAt(1))->IsSmooth(), 1);
    EXPECT_EQ(project->GetCurrentObjectName(), nullptr);
    EXPECT_EQ(marked->GetObjectName(), nullptr);
}

TEST_F(Properties, NamesDialogRefusesBadNames) {
    Run(nullptr, [&](t::DialogDriver& d) {
        user.onDialog("ObjectNameDlg", [&](t::DialogDriver& n) {
            n.selectListEntry(ids::kNameList, 1);
            n.setText(ids::kNameField, "Default");
            n.press(ids::kNameOk);
            // Renaming Walls to Default leaves two entries with the same name, and the count is 2.
            // The dialog stays open, so the next attempt adds one more for 1st floor and makes 3.
            EXPECT_EQ(user.boxes().countString(ids::kBadName), 2);
            n.setText(ids::kNameField, "1st floor");
            n.press(ids::kNameOk);
            EXPECT_EQ(user.boxes().countString(ids::kBadName), 3);
            n.press(ids::kNameCancel);
        });
        d.press(ids::kPropertiesNames);
        d.press(ids::kPropertiesCancel);
    });
    // The refused names were only in the working copy, which Cancel drops.
    EXPECT_EQ(walls->GetName().str(), "Walls");
}

}  // namespace
