/*
 * Tests the collections, iterator, strings, paths, dictionary and class registry through their
 * public calls. Most collection tests keep their members in unique_ptrs or locals and hand raw
 * pointers to the collection, so removing a member does not delete it. The owners are declared
 * before the collections and therefore outlive them. Several tests fix exact growth sizes or
 * positions, so a change of growth or iteration policy shows up here first.
 */
#include "platform/views/v_archiver.h"
#include "platform/views/v_dictionary.h"
#include "platform/views/v_int_assoc.h"
#include "platform/views/v_iterator.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_path_string.h"
#include "platform/views/v_set.h"
#include "platform/views/v_string.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Member i holds the decimal text of i, so a separate VString("2") equals s[2] by content but not
// by identity.
std::vector<std::unique_ptr<VString>> strings(int n) {
    std::vector<std::unique_ptr<VString>> v;
    for (int i = 0; i < n; ++i) v.push_back(std::make_unique<VString>(std::to_string(i)));
    return v;
}

TEST(OrdCollect, GrowsByHalf) {
    auto s = strings(40);
    VOrdCollect c;
    // Starts with the initial capacity and then records each change, which gives the whole growth
    // sequence.
    std::vector<int> capacities{c.capacity()};
    for (auto& m : s) {
        c.add(m.get());
        if (capacities.back() != c.capacity()) capacities.push_back(c.capacity());
    }
    // Each step adds half, rounded down: 10 + 5 = 15, 15 + 7 = 22, 22 + 11 = 33, 33 + 16 = 49,
    // which holds all 40 members.
    EXPECT_EQ(capacities, (std::vector<int>{10, 15, 22, 33, 49}));
    // Half of 0 is 0, so an empty capacity needs its own first step, to 10.
    VOrdCollect none(0);
    none.add(s[0].get());
    EXPECT_EQ(none.capacity(), 10);
}

TEST(OrdCollect, EditingOperations) {
    auto s = strings(5);
    VOrdCollect c;
    c.add(s[0].get());
    c.add(s[1].get());
    c.add(s[0].get());
    // Both -1 and a position past the end append: 0 1 0 becomes 0 1 0 2, then 0 1 0 2 3.
    c.insertAt(-1, s[2].get());
    c.insertAt(c.count() + 5, s[3].get());
    c.insertAt(1, s[4].get());
    // 0 4 1 0 2 3
    EXPECT_EQ(c.count(), 6);
    EXPECT_EQ(c.idAt(1), s[4].get());
    EXPECT_EQ(c.idAt(5), s[3].get());
    EXPECT_EQ(c.idAt(6), nullptr);
    EXPECT_EQ(c.removeSame(s[0].get()), s[0].get());  // the first occurrence only
    // The list is now 4 1 0 2 3, so the second occurrence of 0 has moved from index 3 to 2.
    EXPECT_EQ(c.indexOfSame(s[0].get()), 2);
    // A different object with equal text: find and indexOf compare with isEqual, while the Same
    // forms compare pointers.
    VString probe("2");
    EXPECT_EQ(c.find(&probe), s[2].get());
    EXPECT_EQ(c.indexOf(&probe), 3);
    EXPECT_EQ(c.replaceAt(9, s[1].get()), nullptr);
    EXPECT_EQ(c.replaceSame(s[2].get(), s[1].get()), s[2].get());
    EXPECT_EQ(c.removeAt(-1), nullptr);
    // After the replacement the list is 4 1 0 1 3; taking out 4 leaves four members, and the null
    // added below makes five.
    EXPECT_EQ(c.removeAt(0), s[4].get());
    EXPECT_EQ(c.findSame(s[4].get()), nullptr);
    c.add(nullptr);  // null members are allowed
    EXPECT_EQ(c.count(), 5);
}

TEST(OrdCollect, SortAscendingAndDescending) {
    std::vector<std::unique_ptr<VString>> s;
    for (const char* t : {"d", "a", "c", "b"}) s.push_back(std::make_unique<VString>(t));
    VOrdCollect c;
    for (auto& m : s) c.add(m.get());
    c.sort(true);
    std::string order;
    for (VObject* m : c) order += static_cast<VString*>(m)->str();
    EXPECT_EQ(order, "abcd");
    c.sort(false);
    order.clear();
    for (VObject* m : c) order += static_cast<VString*>(m)->str();
    EXPECT_EQ(order, "dcba");
}

TEST(Iterator, ForwardRemovalSkipsAndBackwardSurvives) {
    auto s = strings(5);
    VOrdCollect c;
    for (auto& m : s) c.add(m.get());
    std::vector<VObject*> seen;
    VIterator it(c);
    while (VObject* m = it++) {
        seen.push_back(m);
        // Removing during a forward walk shifts later members down by one, under an iterator that
        // has already moved ahead.
        if (m == s[0].get()) c.removeSame(m);
    }
    // After removing 0, the iterator already holds 1 and skips 2.
    EXPECT_EQ(seen, (std::vector<VObject*>{s[0].get(), s[1].get(), s[3].get(), s[4].get()}));

    c.removeAll();
    for (auto& m : s) c.add(m.get());
    seen.clear();
    VIterator back(c, true);
    while (VObject* m = back--) {
        seen.push_back(m);
        // Going backward, the removed member is the last one, so no member still to be visited
        // changes its index.
        c.removeSame(m);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(c.count(), 0);

    // reset and toLast start the walks again.
    for (auto& m : s) c.add(m.get());
    VIterator again(c);
    // Runs the iterator to its end first, so that reset is tested on a finished walk.
    while (again.next()) {
    }
    again.reset();
    EXPECT_EQ(again.next(), s[0].get());
    again.toLast();
    EXPECT_EQ(again.previous(), s[4].get());
    EXPECT_EQ(again.previous(), s[3].get());
}

TEST(Set, GrowsWhenHalfFull) {
    auto s = strings(17);
    VSet set;
    for (int i = 0; i < 8; ++i) set.add(s[i].get());
    EXPECT_EQ(set.tableSize(), 15);
    // The ninth member finds 8 in 15 slots, more than half, and the table doubles.
    set.add(s[8].get());
    EXPECT_EQ(set.tableSize(), 30);
    for (int i = 9; i < 16; ++i) set.add(s[i].get());
    // The sixteenth member found 15 in 30 slots, exactly half, which does not grow the table; the
    // seventeenth finds 16 and does.
    EXPECT_EQ(set.tableSize(), 30);
    set.add(s[16].get());
    EXPECT_EQ(set.tableSize(), 60);
    VString dup("3");
    // An equal member is refused with null even though it is another object; a null member gets
    // the same answer.
    EXPECT_EQ(set.add(&dup), nullptr);
    EXPECT_EQ(set.add(nullptr), nullptr);
    VSet none(0);
    none.add(s[0].get());
    EXPECT_EQ(none.tableSize(), 15);
}

TEST(Set, RemovingFromTheMiddleOfARunKeepsTheRestFindable) {
    // One-character strings hash to their character: "a", "p" and 0x7F all
    // start at slot 7 of 15, "b" and "q" at slot 8, so they form one run.
    std::vector<std::unique_ptr<VString>> s;
    for (const char* t : {"a", "p", "\x7f", "b", "q"}) s.push_back(std::make_unique<VString>(t));
    // Five members stay below the growth point, so the table keeps the 15 slots on which the
    // collisions depend.
    VSet set;
    for (auto& m : s) set.add(m.get());
    // "p" starts at the same slot as "a", so its removal opens a gap inside the run. Members
    // beyond the gap must remain reachable, or lookups that stop at an empty slot would miss them.
    EXPECT_EQ(set.remove(s[1].get()), s[1].get());
    EXPECT_EQ(set.remove(s[1].get()), nullptr);
    for (std::size_t i = 0; i < s.size(); ++i)
        if (i != 1) {
            EXPECT_EQ(set.find(s[i].get()), s[i].get()) << i;
        }
    EXPECT_EQ(set.count(), 4);
    int walked = 0;
    VIterator it(set);
    while (it++) ++walked;
    // The walk must skip the empty slots and visit each remaining member once, not end at the
    // first gap.
    EXPECT_EQ(walked, 4);
}

TEST(StringHash, EvenPositionsOnly) {
    // Positions 0 and 2 count, "a" (0x61) and "c" (0x63); "b" and "d" add nothing, so strings that
    // differ only at odd positions collide.
    EXPECT_EQ(VString("abcd").hash(), 0x61 + 0x63);
    EXPECT_TRUE(VString("").isNull());
    VString a("abc"), b("abc");
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_EQ(a.compare(&b), 0);
}

TEST(Dictionary, KeysByEquality) {
    VDictionary d;
    VString k1("one"), k2("two"), v1("1"), v2("2");
    EXPECT_TRUE(d.atKeyPut(&k1, &v1));
    EXPECT_TRUE(d.atKeyPut(&k2, &v2));
    VString probe("one");
    // An equal key is refused and the first value stays, as the next lookup shows; atKeyPut does
    // not overwrite.
    EXPECT_FALSE(d.atKeyPut(&probe, &v2));
    EXPECT_EQ(d.getValueAtKey(&probe), &v1);
    EXPECT_EQ(d.removeKey(&probe), &v1);
    EXPECT_EQ(d.removeKey(&probe), nullptr);
    EXPECT_EQ(d.getValueAtKey(&k2), &v2);
    EXPECT_EQ(d.count(), 1);

    // The association passed in acts as the prototype, so this dictionary works with integer keys.
    VDictionary ints(std::make_unique<VIntAssoc>());
    for (int i = 0; i < 100; ++i) ints.addAssoc(new VIntAssoc(i * 8, i));
    // Only the key, 320, matters for the lookup; the probe's value 0 is ignored and the stored
    // pair gives 40.
    VIntAssoc key(40 * 8, 0);
    ASSERT_TRUE(ints.findAssoc(key));
    EXPECT_EQ(static_cast<VIntAssoc*>(ints.findAssoc(key))->intValue, 40);
    auto again = std::make_unique<VIntAssoc>(0, 0);
    // A refused association is not taken over, so the unique_ptr still deletes it; an accepted one
    // belongs to the dictionary, as with the plain new in the loop.
    EXPECT_EQ(ints.addAssoc(again.get()), nullptr);  // key present: refused, the caller keeps it
}

// A damaged file can name an association before its dictionary and again
// inside it: the discarded read deletes the association first, and the
// dictionary must not delete it again (cut anywhere after the dictionary,
// the read fails; the sanitizer build finds a second free).
TEST(Dictionary, ADiscardedReadDoesNotFreeAnEarlierAssociationTwice) {
    VString key("k"), value("v"), tail("the rest of the file");
    VDictionary dictionary;  // owns the association
    auto* assoc = new VAssoc(&key, &value);
    ASSERT_TRUE(dictionary.addAssoc(assoc));
    VOrdCollect top;
    // The order matters: the association must be written before the dictionary that owns it, and
    // the tail after both, so that cutting the end leaves these two readable.
    top.add(assoc);
    top.add(&dictionary);
    top.add(&tail);
    std::string bytes;
    {
        VArchiver out("", 1);
        out.putObject(&top);
        const VStream& s = out.stream();
        // The bytes are copied because the stream belongs to the archive, which is destroyed at
        // the end of this block.
        bytes.assign(reinterpret_cast<const char*>(s.bytes()),
                     static_cast<std::size_t>(s.length()));
    }
    for (std::size_t cut : {bytes.size() - 1, bytes.size() - 4}) {
        VArchiver in("", 1);
        in.setReportErrors(false);
        in.write(bytes.data(), static_cast<int>(cut));
        // Writing leaves the position at the end; without the rewind, getObject would not start at
        // the first byte.
        in.rewind();
        EXPECT_EQ(in.getObject(), nullptr) << cut;
        EXPECT_TRUE(in.isDamaged());
    }
}

TEST(PathString, Parts) {
    VPathString p("/home/user/project.v1.zvr");
    EXPECT_EQ(p.directory(), "/home/user/");
    EXPECT_EQ(p.fileName(), "project.v1.zvr");
    // Only the last dot starts the extension, so "project.v1" keeps its inner dot, and
    // setExtension replaces "zvr" alone.
    EXPECT_EQ(p.baseName(), "project.v1");
    EXPECT_EQ(p.extension(), "zvr");
    p.setExtension("cam");
    EXPECT_EQ(p, "/home/user/project.v1.cam");
    // Given without a trailing slash; the separator is put in, although directory() returns its
    // result with one.
    p.setDirectory("/tmp");
    EXPECT_EQ(p, "/tmp/project.v1.cam");
    EXPECT_TRUE(VPathString("/").exists());
}

}  // namespace

namespace {

TEST(ClassRegistry, FindsByExactNameAndTestsDerivation) {
    for (const char* name : {"VObject", "VString", "VPathString", "VOrdCollect", "VObjArray",
                             "VSet", "VDictionary", "VAssoc", "VIntAssoc", "VBool", "VLocation",
                             "VStream", "VFile", "VArchiver", "VContainer"}) {
        const VClass* c = VClass::find(name);
        ASSERT_TRUE(c) << name;
        EXPECT_STREQ(c->name(), name);
    }
    // Names match case for case, so the lower-case spelling finds nothing.
    EXPECT_EQ(VClass::find("vstring"), nullptr);
    EXPECT_EQ(VClass::find("VCollection")->construct(), nullptr);
    // construct() returns a new object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<VObject> made(VClass::find("VDictionary")->construct());
    ASSERT_TRUE(made);
    // isA follows the base records upward: a dictionary is a set and a collection, but not a
    // string.
    EXPECT_TRUE(made->isA(VSetCls));
    EXPECT_TRUE(made->isA(VCollectionCls));
    EXPECT_FALSE(made->isA(VStringCls));
    EXPECT_TRUE(VPathString("x").isA(VStringCls));
    EXPECT_STREQ(made->className(), "VDictionary");
}

}  // namespace
