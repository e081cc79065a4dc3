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
        // A DXF layer name holds ASCII only: a character of two bytes or of
        // four is one "_"; a byte that begins no character is one too.
        {ExportNames::kDxf, "\xce\xa9mega Dach\xc3\xa4", "_mega_Dach_"},
        {ExportNames::kDxf, "\xf0\x9f\x93\xb7$-_1", "_$-_1"},
        {ExportNames::kDxf, "M\xfcller", "M_ller"},
        {ExportNames::kObj, "\xce\xa9mega", "\xce\xa9mega"},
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
