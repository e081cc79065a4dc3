#include "exchange/export_names.h"

#include <gtest/gtest.h>

namespace {

TEST(ExportNames, NamesAreMadeLegalAndUniquePerFormat) {
    struct Case {
        ExportNames::Rule rule;
        const char* name;
        const char* legal;
    } cases[] = {
        {ExportNames::kObj, "Plain Red", "Plain_Red"},
        {ExportNames::kObj, "7Wood", "7Wood"},
        {ExportNames::kObj, "tab\there", "tab_here"},
        {ExportNames::kObj, "", "_"},
        {ExportNames::kVrml, "7Wood", "_7Wood"},
        {ExportNames::kVrml, "a7Wood", "a7Wood"},
        {ExportNames::kVrml, "-x", "_-x"},
        {ExportNames::kVrml, "roof.tiles #2", "roof_tiles__2"},
        {ExportNames::kVrml, "{a}[b]\"c'd,e\\", "_a__b__c_d_e_"},
        {ExportNames::kVrml, "Dach\xc3\xa4", "Dach\xc3\xa4"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExportNames(c.rule).Legal(c.name), c.legal) << c.name;

    // Two materials named alike, and a name that becomes another's.
    ExportNames names(ExportNames::kVrml);
    EXPECT_EQ(names.Unique("Wood"), "Wood");
    EXPECT_EQ(names.Unique("Wood"), "Wood_2");
    EXPECT_EQ(names.Unique("Wood_2"), "Wood_2_2");
    EXPECT_EQ(names.Unique("Wood"), "Wood_3");
    EXPECT_EQ(names.Unique("Wo od"), "Wo_od");
    EXPECT_EQ(names.Unique("Wo.od"), "Wo_od_2");
}

}  // namespace
