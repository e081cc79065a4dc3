/*
 * Checks colours, materials and object names: the conversion to hue, lightness and saturation,
 * what counts as equal, and the stored form. The record tests compare written bytes with sequences
 * built by hand, so a change in field order, field width or version shows up as a difference.
 * Older and unsupported versions are built the same way.
 */
#include "features/material.h"

#include "features/colour.h"
#include "features/feature_test_support.h"
#include "features/object_name.h"
#include "model/photograph.h"
#include "services/version_exception.h"

#include <gtest/gtest.h>

#include <memory>

using feature_test::Bytes;
using feature_test::Golden;

namespace {

// Channels are divided by 256, not 255, so white reaches a lightness of 255 / 256 = 0.99609375 and
// never 1. For (255, 255, 128) the largest and smallest channel add up to 383 / 256, which is
// above 1, so their difference 127 / 256 is divided by 2 minus that sum: 127 / 129, about 0.984.
TEST(Colour, ToHLSDividesBy256) {
    struct Case {
        unsigned char r, g, b;
        double hue, saturation, lightness;
    };
    const Case cases[] = {
        {0, 0, 0, 0.0, 0.0, 0.0},
        {255, 255, 255, 0.0, 0.0, 0.99609375},
        {255, 0, 0, 1.0, 1.0, 0.498046875},  // red is hue 1, not 0
        {0, 255, 0, 1.0 / 3.0, 1.0, 0.498046875},
        {0, 0, 255, 2.0 / 3.0, 1.0, 0.498046875},
        {128, 128, 128, 0.0, 0.0, 0.5},
        // Light colours take the other saturation branch.
        {255, 255, 128, 1.0 / 6.0, 127.0 / 256.0 / (2.0 - 383.0 / 256.0), 383.0 / 512.0},
    };
    for (const Case& c : cases) {
        // No expected value is negative, so an output that the conversion fails to set is noticed.
        double h = -1, s = -1, l = -1;
        Colour(c.r, c.g, c.b).ToHLS(h, s, l);
        EXPECT_NEAR(h, c.hue, 1e-12) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_NEAR(s, c.saturation, 1e-12) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_NEAR(l, c.lightness, 1e-12) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

TEST(Material, EqualityIgnoresTheNameAndFollowsTheDiffuseType) {
    Photograph photo;
    Material a, b;
    b.SetName("Other");
    EXPECT_TRUE(a.isEqual(&b));

    Colour black, grey(84, 84, 84), white(255, 255, 255), red(255, 0, 0);
    // White diffuse, black specular and emissive and shininess 0 are what a new material has, so
    // the grey ambient is the only difference from a.
    b.SetColours(grey, white, black, black, 0.0);
    EXPECT_FALSE(a.isEqual(&b));  // fixed colour: the ambient counts

    Material t1, t2;
    t1.SetDiffuseType(Material::PhotoTexture);
    t2.SetDiffuseType(Material::PhotoTexture);
    t1.SetPhotograph(&photo);
    t2.SetPhotograph(&photo);
    // Only ambient and diffuse differ from t1. Specular and emissive stay black because they count
    // for the photograph types as well.
    t2.SetColours(grey, red, black, black, 0.0);
    EXPECT_TRUE(t1.isEqual(&t2));  // photograph types: the photograph counts, not the colours
    t2.SetPhotograph(nullptr);
    EXPECT_FALSE(t1.isEqual(&t2));
    t2.SetPhotograph(&photo);
    // Puts the colours back to those of a new material, which leaves the shininess as the only
    // difference.
    t2.SetColours(black, white, black, black, 0.5);
    EXPECT_FALSE(t1.isEqual(&t2));  // shininess always counts

    // A name made from a text is smooth, one made without is not. The two "Default" checks below
    // tie the fixed text of the shared default to the one loaded from the string table.
    EXPECT_TRUE(ObjectName(VString("Walls")).IsSmooth());
    EXPECT_FALSE(ObjectName().IsSmooth());
    EXPECT_STREQ(ObjectName().GetName().gs(), "Default");
    EXPECT_STREQ(defaultObjectName.GetName().gs(), "Default");
    EXPECT_STREQ(defaultMaterial.GetName().gs(), "White");
}

class Records : public feature_test::ArchiveFiles {};

// Follows the field order of Material::putTo, with a null photograph. The one ambient value fills
// all three channels, and the shininess is left out below version 1.1, as in records of that age.
Bytes MaterialRecord(double version, int type, unsigned char ambient, double shininess) {
    Golden g;
    g.Head("Material").D(version).String("Brick").I(type).Null();
    g.Colour(ambient, ambient, ambient).Colour(200, 100, 50).Colour(1, 2, 3).Colour(4, 5, 6);
    if (version >= 1.1) g.D(shininess);
    return g.bytes();
}

TEST_F(Records, MaterialAndObjectNameGoldenBytes) {
    Material m;
    m.SetName("Brick");
    m.SetDiffuseType(Material::PhotoColor);
    m.SetColours(Colour(84, 84, 84), Colour(200, 100, 50), Colour(1, 2, 3), Colour(4, 5, 6), 0.0);
    const Bytes golden = MaterialRecord(1.1, 2, 84, 0.0);
    EXPECT_EQ(Write(&m), golden);
    std::unique_ptr<VObject> back(Read(golden));
    ASSERT_TRUE(back && back->isA(MaterialCls));
    auto* read = static_cast<Material*>(back.get());
    EXPECT_TRUE(read->isEqual(&m));
    EXPECT_STREQ(read->GetName().gs(), "Brick");
    EXPECT_EQ(Write(read), golden);
    ExpectEveryCutRefused(golden);

    // A 1.0 record has no shininess: it reads as 0.5; 1.1 keeps a stored 0.
    std::unique_ptr<VObject> old(Read(MaterialRecord(1.0, 0, 84, 0.0)));
    ASSERT_TRUE(old);
    Colour a, d, s, e;
    double shininess = -1;
    static_cast<Material*>(old.get())->GetColours(a, d, s, e, shininess);
    EXPECT_EQ(shininess, 0.5);
    EXPECT_EQ(d.Red(), 200);
    EXPECT_EQ(e.Blue(), 6);
    EXPECT_EQ(read->GetDiffuseType(), Material::PhotoColor);
    read->GetColours(a, d, s, e, shininess);
    EXPECT_EQ(shininess, 0.0);

    ObjectName name(VString("Roof"));
    Golden n;
    // The final 1 is the smooth flag, which the constructor from a text sets.
    n.Head("ObjectName").D(1.0).String("Roof").I(1);
    EXPECT_EQ(Write(&name), n.bytes());
    std::unique_ptr<VObject> nameBack(Read(n.bytes()));
    ASSERT_TRUE(nameBack && nameBack->isA(ObjectNameCls));
    EXPECT_STREQ(static_cast<ObjectName*>(nameBack.get())->GetName().gs(), "Roof");
    EXPECT_EQ(Write(nameBack.get()), n.bytes());

    Colour c(9, 8, 7);
    Golden cg;
    cg.Colour(9, 8, 7);
    EXPECT_EQ(Write(&c), cg.bytes());
}

TEST_F(Records, VersionsOutsideTheirRangeAreRefused) {
    Golden colour, name;
    colour.Head("Colour").D(1.1).C(1).C(2).C(3);
    name.Head("ObjectName").D(2.0).String("x").I(0);
    // Apart from their versions the records are well formed, so the version is what gets them
    // refused. Material accepts 1.0 to 1.1, and ObjectName accepts 1.0 alone.
    for (const Bytes& bytes : {MaterialRecord(1.2, 0, 0, 0.0), MaterialRecord(0.9, 0, 0, 0.0),
                               colour.bytes(), name.bytes()})
        EXPECT_THROW(delete Read(bytes), VersionException);
}

}  // namespace
