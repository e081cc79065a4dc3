/*
 * Drives the materials dialog through a scripted user and checks what reaches the project. Each
 * dialog test hands Run a handler that acts as the user while the constructor of MaterialDlg
 * blocks, and looks at the project after Run returns. The list starts with the project's own
 * "White" at entry 0 and the fixture's "Red" at entry 1. The name rules that Ok applies are also
 * tested on their own, without a dialog.
 */
#include "projectui/material_dlg.h"

#include <gtest/gtest.h>

#include <string>

#include "features/colour.h"
#include "features/feature_collection.h"
#include "features/line.h"
#include "features/material.h"
#include "features/object_point.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "platform/views/v_ord_collect.h"
#include "projectui/dialog_test_support.h"
#include "projectui/fake_selection_view.h"
#include "projectui/name_rules.h"
#include "resources/resource_ids.h"

namespace t = vantrel::testing;

namespace {

// Gives red two users, a point and a line, so that tests can see whether a change or a deletion
// reaches them. The raw pointers are only for looking: the objects are added to the project's
// collections.
class Materials : public project_test::ProjectDialogTest {
  protected:
    void SetUp() override {
        ProjectDialogTest::SetUp();
        view = std::make_unique<project_test::FakeSelectionView>(main.get());
        red = new Material();
        red->SetName("Red");
        red->SetColours(Colour(84, 84, 84), Colour(255, 0, 0), Colour(), Colour(), 0.25);
        project->GetMaterials()->add(red);
        point = new ObjectPoint(project->GetObjectPoints(), 1, nullptr);
        project->GetObjectPoints()->add(point);
        point->SetMaterial(red);
        line = new Line(nullptr, 0);
        project->GetFeatures()->add(line);
        line->SetMaterial(red);
        // Commits the setup, so that it is not still pending when the dialog makes its own
        // changes.
        agent.Commit();
    }
    int Run(t::ScriptedUser::Handler h) {
        // The handler has to be registered first, because the constructor on the next line returns
        // only when the dialog has ended.
        user.onDialog("MaterialDlg", std::move(h));
        MaterialDlg dialog(main.get(), view.get(), project.get());
        // A handler still pending would mean that the dialog never opened and the handler's checks
        // never ran.
        EXPECT_EQ(user.pendingHandlers(), 0);
        // The fake view counts up on suspend and down on resume, so 0 shows that the calls were
        // balanced, on OK as well as on Cancel.
        EXPECT_EQ(view->suspended, 0);
        return dialog.GetCurrent();
    }
    VOrdCollect* List() { return project->GetMaterials(); }
    std::unique_ptr<project_test::FakeSelectionView> view;
    Material* red = nullptr;
    ObjectPoint* point = nullptr;
    Line* line = nullptr;
};

TEST(NameRules, IdentifiersAreLettersDigitsDashAndUnderscoreNotBeginningWithADigit) {
    struct Case {
        const char* name;
        // A dash or underscore may come first, and a dash alone is enough. The last name holds
        // bytes outside ASCII, which do not count as letters.
        bool valid;
    } cases[] = {{"Steel", true}, {"steel_2-b", true}, {"", false},
                 {"2nd", false},  {"a b", false},      {"a.b", false},
                 {"_x", true},    {"-", true},         {"\xc3\xa9t\xc3\xa9", false}};
    for (const Case& c : cases) EXPECT_EQ(IsIdentifierName(c.name), c.valid) << c.name;
}

TEST_F(Materials, EntryZeroIsShownLocked) {
    Run([&](t::DialogDriver& d) {
        EXPECT_EQ(d.text(ids::kMaterialName), "White");
        EXPECT_FALSE(d.isEnabled(ids::kMaterialDelete));
        // The fixed-colour item stands for the radio group, and the red wheel for the nine colour
        // wheels.
        EXPECT_FALSE(d.isEnabled(ids::kMaterialFixed));
        EXPECT_FALSE(d.isEnabled(ids::kMaterialDiffuseRed));
        EXPECT_FALSE(d.isEnabled(ids::kMaterialShininess));
        // Entry 1 shows that the lock of entry 0 is lifted again when another material is
        // selected.
        d.selectListEntry(ids::kMaterialList, 1);
        EXPECT_EQ(d.text(ids::kMaterialName), "Red");
        EXPECT_EQ(d.text(ids::kMaterialDiffuseRed), "255");
        EXPECT_EQ(d.text(ids::kMaterialShininess), "0.25");
        EXPECT_TRUE(d.isEnabled(ids::kMaterialDelete));
        EXPECT_FALSE(d.isEnabled(ids::kMaterialPhoto));  // fixed colour: no photograph
        d.screenshot("materials");
        d.press(ids::kMaterialCancel);
    });
}

TEST_F(Materials, BadNamesShowTheMessageOncePerNameAndKeepTheDialogOpen) {
    struct Case {
        const char* typed;
        // "White" gives two messages because both entries with that name are reported, the default
        // material and the renamed one. The other bad names break the rule by themselves and are
        // reported once.
        int messages;
    } cases[] = {{"", 1}, {"9lives", 1}, {"two words", 1}, {"White", 2}, {"Copper", 0}};
    for (const Case& c : cases) {
        // The boxes of earlier rounds stay counted, so each round compares with the count before
        // it.
        const int before = user.boxes().countString(ids::kBadName);
        bool stayedOpen = false;
        const int result = Run([&](t::DialogDriver& d) {
            d.selectListEntry(ids::kMaterialList, 1);
            d.setText(ids::kMaterialName, c.typed);
            d.press(ids::kMaterialOk);
            // Read inside the handler, while the dialog exists; after Run it is gone.
            stayedOpen = d.dialog()->isModal();
            if (stayedOpen) d.press(ids::kMaterialCancel);
        });
        EXPECT_EQ(user.boxes().countString(ids::kBadName) - before, c.messages) << c.typed;
        EXPECT_EQ(stayedOpen, c.messages > 0) << c.typed;
        // Entry 1 is selected, so an accepted dialog returns 1. The refused rounds end with Cancel
        // and leave "Red" unchanged for the next one, which is why the valid name comes last.
        EXPECT_EQ(result, c.messages > 0 ? -1 : 1) << c.typed;
    }
    EXPECT_EQ(red->GetName().str(), "Copper");
}

TEST_F(Materials, TwoNewMaterialsWithTheSameNameAreRefusedTwice) {
    Run([&](t::DialogDriver& d) {
        d.press(ids::kMaterialAdd);
        d.press(ids::kMaterialAdd);
        // The second new material is the one shown, so the later text "Glass" renames entry 3 and
        // leaves entry 2 as it was.
        EXPECT_EQ(d.text(ids::kMaterialName), "NewMaterial");
        d.press(ids::kMaterialOk);
        EXPECT_EQ(user.boxes().countString(ids::kBadName), 2);
        d.setText(ids::kMaterialName, "Glass");
        d.press(ids::kMaterialOk);
    });
    // White, Red and the two new ones, which are appended in the order they were added. ASSERT
    // stops the test here, before idAt could read past a shorter list.
    ASSERT_EQ(List()->count(), 4);
    EXPECT_EQ(static_cast<Material*>(List()->idAt(2))->GetName().str(), "NewMaterial");
    EXPECT_EQ(static_cast<Material*>(List()->idAt(3))->GetName().str(), "Glass");
}

TEST_F(Materials, EditsReachTheMaterialOnlyOnOkAndColoursStayInRange) {
    Run([&](t::DialogDriver& d) {
        d.selectListEntry(ids::kMaterialList, 1);
        // Offset 1 is the green of diffuse and offset 3 the red of specular. The first round makes
        // the same edits as the second but cancels, so green must still be 0.
        d.setText(ids::kMaterialDiffuseRed + 1, "300");
        d.setText(ids::kMaterialDiffuseRed + 3, "12.9");
        d.setText(ids::kMaterialShininess, "0.75");
        d.press(ids::kMaterialCancel);
    });
    Colour a, diffuse, specular, e;
    double shine = 0;
    red->GetColours(a, diffuse, specular, e, shine);
    EXPECT_EQ(diffuse.Green(), 0);
    Run([&](t::DialogDriver& d) {
        d.selectListEntry(ids::kMaterialList, 1);
        d.setText(ids::kMaterialDiffuseRed + 1, "300");
        d.setText(ids::kMaterialDiffuseRed + 3, "12.9");
        d.setText(ids::kMaterialShininess, "0.75");
        d.press(ids::kMaterialOk);
    });
    red->GetColours(a, diffuse, specular, e, shine);
    // 300 is held to 255, and 12.9 loses its fraction and becomes 12.
    EXPECT_EQ(diffuse.Green(), 255);
    EXPECT_EQ(specular.Red(), 12);
    EXPECT_DOUBLE_EQ(shine, 0.75);
    // OK copies the edits into the existing material, so the point still refers to the same
    // object.
    EXPECT_EQ(point->GetMaterial(), red);
}

TEST_F(Materials, DeletingTheCurrentMaterialLeavesNoReferenceToIt) {
    // Makes red the material for new objects too, a third reference that OK has to clear besides
    // those of the point and the line.
    project->SetCurrentMaterial(red);
    Run([&](t::DialogDriver& d) {
        d.selectListEntry(ids::kMaterialList, 1);
        d.press(ids::kMaterialDelete);
        EXPECT_EQ(d.text(ids::kMaterialName), "White");
        d.press(ids::kMaterialOk);
    });
    // OK has deleted red by now, so the checks go through the project, the point and the line and
    // must not read red itself.
    EXPECT_EQ(List()->count(), 1);
    EXPECT_EQ(project->GetCurrentMaterial(), nullptr);
    EXPECT_EQ(point->GetMaterial(), nullptr);
    EXPECT_EQ(line->GetMaterial(), nullptr);
}

TEST_F(Materials, APhotographMaterialShowsItsPhotographsEntry) {
    auto* a = new Photograph("/p/a.jpg");
    auto* b = new Photograph("/p/b.jpg");
    project->GetPhotoCollection()->AddPhotograph(a);
    project->GetPhotoCollection()->AddPhotograph(b);
    red->SetDiffuseType(Material::PhotoTexture);
    red->SetPhotograph(b);
    agent.Commit();
    Run([&](t::DialogDriver& d) {
        d.selectListEntry(ids::kMaterialList, 1);
        EXPECT_TRUE(d.isChecked(ids::kMaterialTexture));
        EXPECT_TRUE(d.isEnabled(ids::kMaterialPhoto));
        // The second photograph is at combo entry 2, after the entry for no particular photograph
        // and the first one. The leading space comes from the dialog's format.
        EXPECT_EQ(d.text(ids::kMaterialPhoto), " 2");
        // Entry 0 names no photograph, so OK must clear the pointer that red had to b.
        d.selectComboEntry(ids::kMaterialPhoto, 0);
        d.press(ids::kMaterialOk);
    });
    EXPECT_EQ(red->GetPhotograph(), nullptr);
}

TEST_F(Materials, EscapeAndTheCloseBoxCancel) {
    EXPECT_EQ(Run([&](t::DialogDriver& d) {
                  d.selectListEntry(ids::kMaterialList, 1);
                  d.setText(ids::kMaterialName, "Renamed");
                  // 0x1B is the Escape key. Entry 1 is selected, so without the cancel the result
                  // would be 1 and not -1.
                  t::typeKey(d.dialog(), 0x1B);
              }),
              -1);
    EXPECT_EQ(Run([&](t::DialogDriver& d) { d.closeBox(); }), -1);
    // The typed name reached only the working copy, which was dropped with the dialog.
    EXPECT_EQ(red->GetName().str(), "Red");
}

}  // namespace
