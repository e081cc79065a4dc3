#include "fitting/cylinder.h"

#include "features/feature_collection.h"
#include "features/material.h"
#include "features/object_name.h"
#include "fitting/basic_affine.h"
#include "fitting/cylinder_test_support.h"
#include "model/cylinder_change.h"
#include "fitting/fitting_test_support.h"
#include "numerics/numerics_test_support.h"
#include "platform/win32/message_box.h"
#include "platform/views/v_string.h"
#include "services/change_agent.h"
#include "services/owning_ord_collect.h"
#include "model/project_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using cyltest::E;
using cyltest::P;
using cyltest::Scene;
using fittest::dbl;
using fittest::PointBody;
using numtest::ArchiveFile;
using numtest::Bytes;
using numtest::kCRLF;
using numtest::le;

namespace {

constexpr double kPi = 3.141592653589793;

// The report as one text, a line per entry.
std::string Text(VOrdCollect& report) {
    std::string out;
    for (VObject* line : report) out += std::string(static_cast<VString*>(line)->gs()) + "\n";
    return out;
}

void Clear(VOrdCollect& report) {
    for (VObject* line : report) delete line;
    report.removeAll();
}

// A scene whose first two stations lie in one plane with the axis: their
// centre planes cannot meet, so a cylinder marked only there never fits.
struct FailingScene : Scene {
    Photograph* a;
    Photograph* b;
    FailingScene() {
        const Eigen::Vector3d side = truth.axis.unitOrthogonal();
        a = AddPhoto(truth.point + 6.0 * side + 0.4 * truth.axis);
        b = AddPhoto(truth.point - 5.0 * side - 0.3 * truth.axis);
    }
};

}  // namespace

// Moving a mark to another cylinder records one change; undo puts it back
// and both cylinders refit; a second undo redoes.
TEST(CylinderMark, SetCylinderUndo) {
    win32::ScopedScriptedMessageBox boxes;
    Scene scene;
    const std::vector<Photograph*> p = scene.AddPhotos(3);
    Cylinder A, B;
    scene.Mark(p[0], &A);
    scene.Mark(p[1], &A);
    CylinderMark* moving = scene.Mark(p[2], &A);
    scene.Mark(p[0], &B);
    ASSERT_TRUE(A.IsSolved());
    ASSERT_FALSE(B.IsSolved());
    ChangeAgent agent;
    moving->SetChangeAgent(&agent);
    moving->SetCylinder(&B);
    EXPECT_EQ(agent.PendingCount(), 1);
    EXPECT_EQ(moving->GetCylinder(), &B);
    EXPECT_EQ(A.GetMarks()->count(), 2);
    EXPECT_TRUE(B.IsSolved()) << "B now has two usable marks";
    agent.Undo();
    EXPECT_EQ(moving->GetCylinder(), &A);
    EXPECT_EQ(A.GetMarks()->count(), 3);
    EXPECT_EQ(B.GetMarks()->count(), 1);
    EXPECT_TRUE(A.IsSolved());
    EXPECT_FALSE(B.IsSolved());
    agent.Undo();
    EXPECT_EQ(moving->GetCylinder(), &B);
    agent.Commit();
    EXPECT_EQ(boxes->countString(887), 0);
}

// Referencing moves the last mark of one cylinder onto another: the emptied
// cylinder leaves the project's features, and undo brings both back.
TEST(CylinderMark, MovingTheLastMarkIsUndone) {
    win32::ScopedScriptedMessageBox boxes;
    Scene scene;
    const std::vector<Photograph*> p = scene.AddPhotos(2);
    ChangeAgent agent;
    FeatureCollection features(&agent);
    auto* A = new Cylinder(nullptr, &agent);
    auto* B = new Cylinder(nullptr, &agent);
    for (Cylinder* c : {A, B}) {
        features.add(c);
        c->SetOwner(&features);
    }
    scene.Mark(p[0], A);
    CylinderMark* last = scene.Mark(p[1], B);
    agent.Commit();
    last->SetChangeAgent(&agent);
    last->SetCylinder(A);
    EXPECT_TRUE(A->IsSolved());
    EXPECT_EQ(features.count(), 1);
    EXPECT_FALSE(features.findSame(B));
    agent.Undo();
    ASSERT_EQ(features.count(), 2);
    EXPECT_TRUE(features.findSame(B));
    EXPECT_EQ(last->GetCylinder(), B);
    EXPECT_EQ(B->GetMarks()->count(), 1);
    EXPECT_FALSE(A->IsSolved());
    agent.Commit();
    // Cylinders go before the photographs that own the marks.
    for (VObject* f : std::vector<VObject*>(features.begin(), features.end())) delete f;
    features.removeAll();
    EXPECT_EQ(boxes->countString(887), 0);
}

// The fourth point of the second usable mark fits; a drag refits once, at
// its end; suspended changes fit once, at the resume; fits that fail while
// several cylinders resume together say so once.
TEST(Cylinder, WhenItRefits) {
    win32::ScopedScriptedMessageBox boxes;
    FailingScene scene;
    Cylinder c, d;
    d.SuspendRecompute();
    CylinderMark* m1 = scene.Mark(scene.a, &c);
    CylinderMark* m2 = scene.Mark(scene.b, &c);
    EXPECT_EQ(boxes->countString(887), 1) << "the fourth point of the second mark";
    EXPECT_FALSE(c.IsSolved());
    scene.Mark(scene.a, &d);
    scene.Mark(scene.b, &d);
    // Without an image size no point converts: every later fit fails.
    scene.a->SetImageSize(0, 0);
    scene.b->SetImageSize(0, 0);

    CylinderPoint* dragged = m1->GetPoints()[0];
    dragged->BeginMove();
    for (int k = 1; k <= 3; ++k) {
        Point2DRandom p = dragged->Position();
        p.x().Value() += 0.5;
        dragged->SetPosition(p);
    }
    EXPECT_EQ(boxes->countString(887), 1) << "no refit while dragging";
    dragged->EndMove();
    EXPECT_EQ(boxes->countString(887), 2);

    c.SuspendRecompute();
    for (int k = 0; k < 3; ++k) m2->PointsChanged();
    EXPECT_EQ(boxes->countString(887), 2);
    c.ResumeRecompute();
    EXPECT_EQ(boxes->countString(887), 3);

    VOrdCollect both;
    both.add(&c);
    both.add(&d);
    Cylinder::UpdateAll(&both, 0);
    Cylinder::UpdateAll(&both, 1);
    EXPECT_EQ(boxes->countString(887), 4) << "two failed fits, one message";
    EXPECT_FALSE(d.IsSolved());
}

// Removing a mark refits; removing the last takes the cylinder out of its
// collection (which, without an agent, deletes it).
TEST(Cylinder, RemovingMarks) {
    win32::ScopedScriptedMessageBox boxes;
    Scene scene;
    const std::vector<Photograph*> p = scene.AddPhotos(3);
    FeatureCollection features;
    auto* c = new Cylinder;
    features.add(c);
    c->SetOwner(&features);
    CylinderMark* m[3];
    for (int i = 0; i < 3; ++i) m[i] = scene.Mark(p[i], c);
    ASSERT_TRUE(c->IsSolved());
    m[2]->SetCylinder(nullptr);
    EXPECT_TRUE(c->IsSolved());
    m[1]->SetCylinder(nullptr);
    EXPECT_FALSE(c->IsSolved()) << "one usable mark left";
    EXPECT_EQ(features.count(), 1);
    m[0]->SetCylinder(nullptr);
    EXPECT_EQ(features.count(), 0);
    EXPECT_EQ(boxes->countString(887), 0);
}

// The outline: the axis alone for no sides; rings of the radius around both
// ends, perpendicular to the axis and counter-clockwise seen from the first
// end; a transform of scale 2 doubles ring and axis; the frames of an axis
// along z; nothing for an unsolved cylinder.
TEST(Cylinder, Outline) {
    Cylinder unsolved;
    OwningOrdCollect *s = nullptr, *e = nullptr;
    Point3DDouble axis[2];
    EXPECT_EQ(unsolved.GetOutline(8, &s, &e, axis, 0.0, nullptr, 1.0, 0, 0), 0);
    EXPECT_FALSE(s || e);

    struct Case {
        Point3DDouble a, b;
    } cases[] = {{P({1, 2, 3}), P({2, 4, 7})},
                 {P({0, 0, 0}), P({0, 0, 5})},
                 {P({0, 0, 5}), P({0, 0.001, 0})},
                 {P({1, 1, 1}), P({-3, 2, 1})}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << E(c.b).transpose());
        Cylinder cyl;
        const Point3DDouble ends[2] = {c.a, c.b};
        cyl.SetAxis(ends);
        cyl.GetRadius() = 0.25;
        // Solved through a record whose solved flag is set.
        ArchiveFile file;
        Bytes bytes = file.write(cyl);
        bytes[bytes.size() - 4] = 1;
        std::unique_ptr<VObject> back(file.read(bytes, nullptr));
        ASSERT_TRUE(back);
        auto* solved = static_cast<Cylinder*>(back.get());
        ASSERT_TRUE(solved->IsSolved());

        EXPECT_EQ(solved->GetOutline(0, &s, &e, axis, 0.0, nullptr, 1.0, 0, 0), 1);
        EXPECT_FALSE(s || e);
        EXPECT_EQ((axis[0] - c.a).norm(), 0.0);

        ASSERT_EQ(solved->GetOutline(8, &s, &e, axis, 0.0, nullptr, 1.0, 0, 0), 1);
        std::unique_ptr<OwningOrdCollect> starts(s), endRing(e);
        s = e = nullptr;
        ASSERT_EQ(starts->count(), 8);
        ASSERT_EQ(endRing->count(), 8);
        const Eigen::Vector3d a = E(c.a), d = E(c.b) - E(c.a);
        for (int k = 0; k < 8; ++k) {
            const Eigen::Vector3d S = E(*static_cast<Point3DDouble*>(starts->idAt(k)));
            const Eigen::Vector3d En = E(*static_cast<Point3DDouble*>(endRing->idAt(k)));
            const Eigen::Vector3d S2 = E(*static_cast<Point3DDouble*>(starts->idAt((k + 1) % 8)));
            EXPECT_NEAR((S - a).norm(), 0.25, 1e-12);
            // Perpendicular, but for an axis within 0.9995 of z, whose ring
            // lies in the x-y plane.
            const double az = std::fabs(d.normalized().z());
            EXPECT_NEAR((S - a).dot(d) / (0.25 * d.norm()), 0.0,
                        1e-12 + (az > 0.9995 ? std::sqrt(1.0 - az * az) : 0.0));
            EXPECT_NEAR((En - S - d).norm(), 0.0, 1e-12);
            // Counter-clockwise seen from the first end towards the second.
            EXPECT_LT((S - a).cross(S2 - a).dot(d), 0.0);
        }

        BasicAffine doubling;
        doubling.SetScale(2.0);
        doubling.SetType(1);
        ASSERT_EQ(solved->GetOutline(4, &s, &e, axis, 0.0, &doubling, 1.0, 0, 0), 1);
        starts.reset(s);
        endRing.reset(e);
        s = e = nullptr;
        EXPECT_NEAR((E(axis[1]) - E(axis[0])).norm(), 2.0 * d.norm(), 1e-12);
        const Eigen::Vector3d S = E(*static_cast<Point3DDouble*>(starts->idAt(0)));
        EXPECT_NEAR((S - E(axis[0])).norm(), 0.5, 1e-12);
        // A transform that cannot convert gives nothing.
        BasicAffine broken;
        broken.SetScale(0.0);
        broken.SetType(1);
        broken.SetInverse(1);
        EXPECT_EQ(solved->GetOutline(4, &s, &e, axis, 0.0, &broken, 1.0, 0, 0), 0);
        EXPECT_FALSE(s || e);
        // A given radius, a scale and a flipped z.
        ASSERT_EQ(solved->GetOutline(4, &s, &e, axis, 1.0, nullptr, 3.0, 1, 1), 1);
        starts.reset(s);
        endRing.reset(e);
        s = e = nullptr;
        EXPECT_NEAR(axis[0].z(), -3.0 * c.a.z(), 1e-12);
        const Eigen::Vector3d F = E(*static_cast<Point3DDouble*>(starts->idAt(0)));
        EXPECT_NEAR((F - E(axis[0])).norm(), 3.0, 1e-12);
    }
}

// Its own name: the group's name, "C" and the number; rebuilt after the
// group changes. A material coloured from a photograph is stored as the
// default.
TEST(Cylinder, NamesAndMaterials) {
    Cylinder c;
    ArchiveFile file;
    Bytes bytes = file.write(c);
    bytes.replace(bytes.size() - 8, 4, le(12));
    std::unique_ptr<VObject> back(file.read(bytes, nullptr));
    ASSERT_TRUE(back);
    auto* twelve = static_cast<Cylinder*>(back.get());
    ASSERT_EQ(twelve->GetId(), 12);
    EXPECT_STREQ(twelve->GetObjectName(1)->GetName().gs(), "DefaultC12");
    EXPECT_EQ(twelve->GetObjectName(0), nullptr);
    ObjectName tanks{VString("Tanks")};
    twelve->SetObjectName(&tanks);
    EXPECT_STREQ(twelve->GetObjectName(1)->GetName().gs(), "TanksC12");
    EXPECT_EQ(twelve->GetObjectName(0), &tanks);

    Material fixed, photo;
    photo.SetDiffuseType(Material::PhotoTexture);
    twelve->SetMaterial(&photo);
    EXPECT_EQ(twelve->GetMaterial(), nullptr);
    twelve->SetMaterial(&fixed);
    EXPECT_EQ(twelve->GetMaterial(), &fixed);
    twelve->SetMaterial(nullptr);
}

// The record of a cylinder with one mark of two points, byte by byte; read
// back equal and written again byte-identical. A 1.1 record reads unsolved
// with the constructor's class code.
TEST(Cylinder, GoldenRecordWithMarks) {
    auto head = [](const char* name) { return Bytes("Bc") + name + kCRLF + "o"; };
    auto variable = [](double v, double var) { return dbl(1.0) + dbl(v) + dbl(var) + le(0); };
    // Objects: 0 cylinder, 1 and 2 its (empty) point list, 3 and 4 the mark
    // list, 5 mark, 6 point, 7 position, 8 and 9 its coordinates, 10 point,
    // 11 position, 12 and 13 coordinates, 14 and 15 the axis ends. Classes
    // are numbered in the same order of first use.
    const Bytes featureBody = dbl(1.1) + le(0) + le(0) + head("VOrdCollect") + le(0) +
                              head("VObjArray") + le(0) + "0" + "0";
    const Bytes cylinderPoint0 = head("CylinderPoint") + dbl(1.1) + le(0x5CB45D49) + "BO" + le(5) +
                                 dbl(1.2) + head("Point2DRandom") + dbl(1.0) + dbl(1.0) + dbl(1.0) +
                                 le(1) + le(2) + head("RandomVariable") + variable(10.5, 0.25) +
                                 "BC" + le(6) + "o" + variable(20.0, 0.25) + "0";
    const Bytes cylinderPoint1 = "BC" + le(4) + "o" + dbl(1.1) + le(0x5CB45D49) + "BO" + le(5) +
                                 dbl(1.2) + "BC" + le(5) + "o" + dbl(1.0) + dbl(1.0) + dbl(1.0) +
                                 le(1) + le(2) + "BC" + le(6) + "o" + variable(30.0, 0.25) + "BC" +
                                 le(6) + "o" + variable(40.0, 0.25) + "0";
    const Bytes mark = head("CylinderMark") + dbl(1.1) + le(0x5CB45D48) + "BO" + le(0) + "0" +
                       cylinderPoint0 + cylinderPoint1 + "0" + "0";
    const Bytes body = head("Cylinder") + dbl(1.3) + le(0x5CB45D47) + featureBody + "BC" + le(1) +
                       "o" + le(1) + "BC" + le(2) + "o" + le(1) + mark + head("Point3DDouble") +
                       PointBody(1, 2, 3) + "BC" + le(7) + "o" + PointBody(4, 5, 6) + dbl(0.5);
    // Number and solved flag: a fresh cylinder's, and a fitted one's of the
    // project.
    const Bytes fresh = body + le(0) + le(0);
    const Bytes golden = body + le(7) + le(1);

    auto* c = new Cylinder;
    auto* m = new CylinderMark;
    m->SetPoint(
        0, new CylinderPoint(Point2DRandom(RandomVariable(10.5, 0.25), RandomVariable(20.0, 0.25)),
                             nullptr));
    m->SetPoint(
        1, new CylinderPoint(Point2DRandom(RandomVariable(30.0, 0.25), RandomVariable(40.0, 0.25)),
                             nullptr));
    c->AddMark(m);
    m->SetCylinder(c);  // already listed: only the pointer is new
    const Point3DDouble ends[2] = {P({1, 2, 3}), P({4, 5, 6})};
    c->SetAxis(ends);
    c->GetRadius() = 0.5;
    ArchiveFile file;
    EXPECT_EQ(file.write(*c), fresh);

    std::unique_ptr<VObject> back(file.read(golden, nullptr));
    ASSERT_TRUE(back && back->isA(CylinderCls));
    auto* r = static_cast<Cylinder*>(back.get());
    EXPECT_TRUE(r->IsSolved());
    EXPECT_EQ(r->GetId(), 7);
    EXPECT_EQ(r->GetRadius(), 0.5);
    ASSERT_TRUE(r->GetMarks() && r->GetMarks()->count() == 1);
    auto* rm = static_cast<CylinderMark*>(r->GetMarks()->idAt(0));
    EXPECT_EQ(rm->GetCylinder(), r);
    EXPECT_EQ(rm->PointCount(), 2);
    EXPECT_EQ(rm->GetPoints()[1]->GetCylinderMark(), rm);
    EXPECT_EQ(rm->GetPoints()[1]->Position().y().Value(), 40.0);
    EXPECT_EQ(file.write(*r), golden);
    for (std::size_t n = 1; n < golden.size(); n += 7)
        EXPECT_FALSE(std::unique_ptr<VObject>(file.read(golden.substr(0, n), nullptr)))
            << "prefix " << n;
    // A damaged class code is reported by the check.
    for (const char* what : {"Cylinder", "CylinderMark"}) {
        Bytes damaged = golden;
        const std::size_t at = damaged.find(Bytes(what) + kCRLF) + std::strlen(what) + 3 + 8;
        damaged.replace(at, 4, le(0x1234));
        std::unique_ptr<VObject> bad(file.read(damaged, nullptr));
        ASSERT_TRUE(bad);
        auto* bc = static_cast<Cylinder*>(bad.get());
        auto* bm = static_cast<CylinderMark*>(bc->GetMarks()->idAt(0));
        VOrdCollect lines;
        int deleteMe = 0;
        if (std::string(what) == "Cylinder")
            EXPECT_FALSE(bc->CheckIntegrity(nullptr, &lines, 0));
        else
            EXPECT_EQ(bm->CheckIntegrity(nullptr, &lines, 0, deleteMe), 0);
        EXPECT_EQ(Text(lines), std::string("e A ") + what +
                                   " object has incorrect class code so is probably corrupted.\n");
        Clear(lines);
        bad.reset();
        delete bm;
    }
    back.reset();  // the marks forget it
    delete rm;
    delete c;
    delete m;

    // Version 1.1: no class code, no solved flag.
    const Bytes old = head("Cylinder") + dbl(1.1) + featureBody + "0" + head("Point3DDouble") +
                      PointBody(0, 0, 0) + "BC" + le(3) + "o" + PointBody(0, 0, 1) + dbl(0.5) +
                      le(3);
    std::unique_ptr<VObject> v11(file.read(old, nullptr));
    ASSERT_TRUE(v11);
    EXPECT_FALSE(static_cast<Cylinder*>(v11.get())->IsSolved());
    VOrdCollect report;
    static_cast<Cylinder*>(v11.get())->CheckIntegrity(nullptr, &report, 0);
    EXPECT_EQ(Text(report).find("class code"), std::string::npos);
    EXPECT_NE(Text(report).find("e Cylinder 3 has no CylinderMarks."), std::string::npos);
    Clear(report);
}

// Hostile records read as null: a mark list holding something else, a
// point slot holding the mark itself.
TEST(Cylinder, HostileRecords) {
    auto head = [](const char* name) { return Bytes("Bc") + name + kCRLF + "o"; };
    const Bytes featureBody = dbl(1.1) + le(0) + le(0) + head("VOrdCollect") + le(0) +
                              head("VObjArray") + le(0) + "0" + "0";
    auto tail = [&](int pointClass) {
        return head("Point3DDouble") + dbl(1.0) + dbl(1.0) + dbl(1.0) + le(1) + le(3) + dbl(0) +
               dbl(0) + dbl(0) + "BC" + le(pointClass) + "o" + dbl(1.0) + dbl(1.0) + dbl(1.0) +
               le(1) + le(3) + dbl(0) + dbl(0) + dbl(1) + dbl(0.5) + le(1) + le(0);
    };
    const Bytes start =
        head("Cylinder") + dbl(1.3) + le(0x5CB45D47) + featureBody + "BC" + le(1) + "o";
    const Bytes noMarks = start + le(0) + "BC" + le(2) + "o" + le(0) + tail(3);
    const Bytes stringInList = start + le(1) + "BC" + le(2) + "o" + le(1) + head("VString") +
                               le(1) + "a" + Bytes(1, '\0') + tail(4);
    const Bytes markAsPoint = head("CylinderMark") + dbl(1.1) + le(0x5CB45D48) + "0" + "0" + "BO" +
                              le(0) + "0" + "0" + "0";
    ArchiveFile file;
    const project_test::LiveCounts before;
    EXPECT_TRUE(std::unique_ptr<VObject>(file.read(noMarks, nullptr)));
    EXPECT_FALSE(std::unique_ptr<VObject>(file.read(stringInList, nullptr)));
    EXPECT_FALSE(std::unique_ptr<VObject>(file.read(markAsPoint, nullptr)));
    EXPECT_EQ(project_test::LiveCounts(), before);
    // Sound, for contrast: the same mark with empty slots.
    std::unique_ptr<VObject> empty(file.read(
        head("CylinderMark") + dbl(1.1) + le(0x5CB45D48) + "0" + "0" + "0" + "0" + "0" + "0",
        nullptr));
    ASSERT_TRUE(empty && empty->isA(CylinderMarkCls));
    EXPECT_EQ(static_cast<CylinderMark*>(empty.get())->PointCount(), 0);
    // A version 1.0 mark keeps the constructor's class code.
    std::unique_ptr<VObject> old(
        file.read(head("CylinderMark") + dbl(1.0) + "0" + "0" + "0" + "0" + "0" + "0", nullptr));
    ASSERT_TRUE(old);
    VOrdCollect report;
    int deleteMe = 0;
    static_cast<CylinderMark*>(old.get())->CheckIntegrity(nullptr, &report, 0, deleteMe);
    EXPECT_EQ(Text(report).find("class code"), std::string::npos) << Text(report);
    Clear(report);
}

// The check and its repairs: a mark still being marked is sound; a mark
// without cylinder or photograph is deleted by the repair; a cylinder
// without marks leaves its collection; a mark of another cylinder in the
// list is pointed back.
TEST(Cylinder, CheckAndRepair) {
    win32::ScopedScriptedMessageBox boxes;
    Scene scene;
    Photograph* photo = scene.AddPhoto(Scene::kStations[0]);
    Cylinder c;
    CylinderMark* partial = scene.Mark(photo, &c);
    partial->SetPoint(3, nullptr);
    VOrdCollect report;
    int deleteMe = 0;
    EXPECT_EQ(partial->CheckIntegrity(nullptr, &report, 0, deleteMe), 1) << Text(report);
    EXPECT_EQ(partial->CheckIntegrity(nullptr, &report, 3, deleteMe), 1);
    EXPECT_EQ(deleteMe, 0);
    EXPECT_TRUE(c.CheckIntegrity(nullptr, &report, 0)) << Text(report);
    EXPECT_EQ(report.count(), 0);

    CylinderMark* loose = scene.Mark(photo, nullptr);
    EXPECT_EQ(loose->CheckIntegrity(nullptr, &report, 0, deleteMe), 0);
    EXPECT_EQ(Text(report), "e CylinderMark has no Cylinder.\n");
    Clear(report);
    EXPECT_EQ(loose->CheckIntegrity(nullptr, &report, 3, deleteMe), 1);
    EXPECT_EQ(deleteMe, 1);
    EXPECT_EQ(Text(report), "r CylinderMark with no Cylinder has been deleted.\n");
    EXPECT_FALSE(photo->GetCylinderMarks()->findSame(loose));
    delete loose;
    Clear(report);

    auto* orphan = new CylinderMark;
    orphan->SetCylinder(&c);
    EXPECT_EQ(orphan->CheckIntegrity(nullptr, &report, 0, deleteMe), 0);
    EXPECT_EQ(Text(report), "e CylinderMark missing photograph pointer.\n");
    Clear(report);
    orphan->CheckIntegrity(nullptr, &report, 3, deleteMe);
    EXPECT_EQ(deleteMe, 1);
    EXPECT_EQ(Text(report), "r CylinderMark missing photograph will be deleted.\n");
    EXPECT_EQ(c.GetMarks()->count(), 1);
    delete orphan;
    Clear(report);

    // A listed mark that points elsewhere.
    Cylinder other;
    auto* stray = new CylinderMark;
    stray->SetCylinder(&other);
    c.GetMarks()->add(stray);
    EXPECT_FALSE(c.CheckIntegrity(nullptr, &report, 0));
    EXPECT_EQ(Text(report), "e CylinderMark's pointer to its cylinder is bad.\n");
    Clear(report);
    c.CheckIntegrity(nullptr, &report, 2);
    EXPECT_EQ(Text(report), "r CylinderMark's pointer to its cylinder has been fixed.\n");
    EXPECT_EQ(stray->GetCylinder(), &c);
    EXPECT_EQ(other.GetMarks()->count(), 0);
    Clear(report);
    delete stray;

    // A mark its cylinder does not list, on a photograph that does not list
    // it; a point that belongs elsewhere.
    auto* unlisted = scene.Mark(photo, &c);
    c.GetMarks()->removeSame(unlisted);
    photo->GetCylinderMarks()->RemoveSilently(unlisted);
    EXPECT_EQ(unlisted->CheckIntegrity(nullptr, &report, 0, deleteMe), 0);
    EXPECT_EQ(Text(report),
              "e CylinderMark's Cylinder does not point back.\n"
              "e A CylinderMark's Photograph does not point back.\n");
    Clear(report);
    EXPECT_EQ(unlisted->CheckIntegrity(nullptr, &report, 3, deleteMe), 1);
    EXPECT_EQ(Text(report),
              "r CylinderMark's Cylinder now corrects points back.\n"
              "r CylinderMark's Photograph now point back correctly.\n");
    EXPECT_TRUE(c.GetMarks()->findSame(unlisted));
    EXPECT_TRUE(photo->GetCylinderMarks()->findSame(unlisted));
    Clear(report);
    unlisted->GetPoints()[2]->SetCylinderMark(partial);
    EXPECT_EQ(unlisted->CheckIntegrity(nullptr, &report, 0, deleteMe), 0);
    EXPECT_EQ(Text(report),
              "e A CylinderPoint's CylinderMark does not refer back\n"
              "e A CylinderMark has one or more bad CylinderPoints.\n");
    Clear(report);
    unlisted->CheckIntegrity(nullptr, &report, 3, deleteMe);
    EXPECT_EQ(deleteMe, 1);
    EXPECT_NE(Text(report).find("r CylinderMark will be deleted because of bad CylinderPoints."),
              std::string::npos);
    EXPECT_FALSE(c.GetMarks()->findSame(unlisted));
    EXPECT_FALSE(photo->GetCylinderMarks()->findSame(unlisted));
    delete unlisted;
    Clear(report);

    // No marks at all: pass 1 takes it out of its collection.
    FeatureCollection features;
    auto* empty = new Cylinder;
    features.add(empty);
    empty->SetOwner(&features);
    EXPECT_FALSE(empty->CheckIntegrity(nullptr, &report, 0));
    EXPECT_EQ(Text(report), "e Cylinder 0 has no CylinderMarks.\n");
    Clear(report);
    EXPECT_TRUE(empty->CheckIntegrity(nullptr, &report, 1));
    EXPECT_EQ(Text(report), "r Cylinder 0 will be deleted since it has no marks.\n");
    EXPECT_EQ(features.count(), 0);
    Clear(report);
    EXPECT_EQ(boxes->countString(887), 0);
}

// The largest angle between the stations seen from the axis middle, folded
// into 0..90 degrees.
TEST(Cylinder, MaxIntersectionAngle) {
    win32::ScopedScriptedMessageBox boxes;
    Scene scene;
    const Eigen::Vector3d mid = scene.truth.point;
    Photograph* p1 = scene.AddPhoto(mid + Eigen::Vector3d(6, 0, 0));
    Photograph* p2 = scene.AddPhoto(mid + Eigen::Vector3d(0, 6, 0));
    Photograph* p3 = scene.AddPhoto(mid + Eigen::Vector3d(-6, 0.5, 0));
    Cylinder c;
    c.SuspendRecompute();
    scene.Mark(p1, &c);
    EXPECT_EQ(c.MaxIntersectionAngle(), 0.0);
    scene.Mark(p3, &c);
    const Point3DDouble ends[2] = {P(mid - scene.truth.axis), P(mid + scene.truth.axis)};
    c.SetAxis(ends);
    // Nearly opposite stations fold to a small angle.
    EXPECT_NEAR(c.MaxIntersectionAngle(), std::atan2(0.5, 6.0) * 180.0 / kPi, 1e-5);
    scene.Mark(p2, &c);
    EXPECT_NEAR(c.MaxIntersectionAngle(), 90.0, 1e-5);
}
