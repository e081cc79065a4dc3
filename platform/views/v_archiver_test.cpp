/*
 * Checks the byte format of VArchiver by comparing what it writes with golden bytes spelled out by
 * hand, then reading those bytes and damaged variants of them back. The ArchiveFile tests go
 * through a fixture whose write() returns what a callback put and whose read() rebuilds a root
 * that the caller owns; the in-memory tests write to a VArchiver directly and rewind it before
 * reading. A class is named at its first record and given by number afterwards, and a shared
 * object that comes again is a back-reference to its number. Both numberings start at 0 and follow
 * the order of the records, so moving one record changes the numbers in those after it.
 * Collections do not free their members here, so the tests delete each distinct object themselves.
 */
#include "platform/views/v_archiver.h"

#include "platform/testsupport/archive_bytes.h"
#include "platform/views/v_assoc.h"
#include "platform/views/v_bool.h"
#include "platform/views/v_dictionary.h"
#include "platform/views/v_int_assoc.h"
#include "platform/views/v_location.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_point_array.h"
#include "platform/views/v_set.h"
#include "platform/views/v_stream.h"
#include "platform/views/v_string.h"
#include "platform/win32/lfile.h"
#include "platform/win32/message_box.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using Bytes = testsupport::Bytes;

namespace {

// Little-endian ints and doubles, written out by hand for the golden files.
using testsupport::le;
// The length is passed because the bytes begin with zeros, where a C string would end. 1.0 is
// 0x3FF0000000000000, so in little-endian order its F0 3F comes last.
const Bytes kOne = Bytes("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8);    // 1.0
const Bytes kTwo = Bytes("\x00\x00\x00\x00\x00\x00\x00\x40", 8);    // 2.0
const Bytes kThree = Bytes("\x00\x00\x00\x00\x00\x00\x08\x40", 8);  // 3.0
// Appending the literal "\0" would add nothing, hence a one-byte object. It has to stay above the
// golden constants that use it, since the globals of one file are initialised from top to bottom.
const Bytes kNul("\0", 1);

// A point-like class with three levels, each writing its own version first.
class GoldMatrix : public VObject {
    VANTREL_CLASS(GoldMatrix)
  public:
    // The version goes first, then the shape, then the values. Nothing in the record tells one
    // item from the next, so getFrom has to ask for the same types in the same order.
    void putTo(VArchiver& a) override {
        a.putDouble(1.0);
        a.putInt(rows);
        a.putInt(cols);
        for (double v : values) a.putDouble(v);
    }
    void getFrom(VArchiver& a) override {
        // The version is not used here, but it must still be read to bring the archive to the row
        // count.
        double version = 0;
        a.getDouble(version);
        a.getInt(rows);
        a.getInt(cols);
        // The shape is checked before the loop because values holds exactly three doubles. A
        // record claiming 100000 rows stops here: it is marked damaged and no value is read.
        if (rows != 1 || cols != 3) {
            a.markDamaged();
            return;
        }
        for (double& v : values) a.getDouble(v);
    }
    using VObject::getFrom;
    int rows = 1, cols = 3;
    double values[3] = {0, 0, 0};
};
class GoldVector : public GoldMatrix {
    VANTREL_CLASS(GoldVector)
  public:
    void putTo(VArchiver& a) override {
        // The class's own version precedes the whole record of its base, so a GoldPoint starts
        // with 2.0, 1.0, 1.0 before rows and cols.
        a.putDouble(1.0);
        GoldMatrix::putTo(a);
    }
    void getFrom(VArchiver& a) override {
        double version = 0;
        // Takes off this level's version; the base call then finds its own version next in the
        // archive.
        a.getDouble(version);
        GoldMatrix::getFrom(a);
    }
    using VObject::getFrom;
};
class GoldPoint : public GoldVector {
    VANTREL_CLASS(GoldPoint)
  public:
    void putTo(VArchiver& a) override {
        a.putDouble(2.0);
        GoldVector::putTo(a);
    }
    void getFrom(VArchiver& a) override {
        // Kept in the member, unlike the versions of the two base levels, so that a test can see
        // that the outermost version came first.
        a.getDouble(version);
        GoldVector::getFrom(a);
    }
    using VObject::getFrom;
    double version = 0;
};

// Every typed item once, for the text encoding.
class GoldItems : public VObject {
    VANTREL_CLASS(GoldItems)
  public:
    // The order and the byte lengths here fix the layout of kTextFile. A change needs the same
    // change in getFrom and in that constant.
    void putTo(VArchiver& a) override {
        a.putInt(i);
        a.putDouble(d);
        for (char c : chars) a.putChar(c);
        // Four bytes make one whole word, which text mode writes as an int line: 1, 0, 0, 0
        // becomes "1".
        a.putBytes(word, 4);
        // Three bytes do not fill a word, so text mode writes them as escaped chars: 'a', 1, 'c'
        // becomes "a\001c".
        a.putBytes(odd, 3);
        a.putString(text);
    }
    void getFrom(VArchiver& a) override {
        a.getInt(i);
        a.getDouble(d);
        for (char& c : chars) a.getChar(c);
        // The length must equal the one written, because in text mode it decides which bytes are
        // int lines and which are chars.
        a.getBytes(word, 4);
        a.getBytes(odd, 3);
        a.getString(text);
    }
    using VObject::getFrom;
    int i = 0;
    double d = 0;
    char chars[4] = {0, 0, 0, 0};
    unsigned char word[4] = {0, 0, 0, 0};
    unsigned char odd[3] = {0, 0, 0};
    std::string text;
};

// A node of a graph: a name, a link, children (not owned).
class GoldNode : public VObject {
    VANTREL_CLASS(GoldNode)
  public:
    ~GoldNode() override = default;
    // The two pointers and the embedded collection all go through putObject, so each becomes a
    // record with a number of its own. That is what lets a cycle end in a back-reference instead
    // of running on for ever.
    void putTo(VArchiver& a) override {
        a.putObject(name);
        a.putObject(next);
        a.putObject(&children);
    }
    // In a cycle this runs while an outer node is still being read, so a pointer it gets may lead
    // to a node whose later members are not filled in yet. Store such pointers here, but do not
    // look through them.
    void getFrom(VArchiver& a) override {
        name = static_cast<VString*>(a.getObject());
        next = static_cast<GoldNode*>(a.getObject());
        // The collection is part of the node, so the archive reads into it rather than creating a
        // new one. Its members are still objects that somebody else has to delete.
        a.getObject(&children);
    }
    using VObject::getFrom;
    VString* name = nullptr;
    GoldNode* next = nullptr;
    VOrdCollect children;
};

// A record whose reader throws, as a version check does for a newer file.
class GoldThrows : public VObject {
    VANTREL_CLASS(GoldThrows)
  public:
    // The exception is expected to pass through the archive to whoever called the read, unlike
    // damage, which gives a null root and an error number.
    void getFrom(VArchiver&) override { throw std::runtime_error("newer version"); }
    using VObject::getFrom;
};

// A class that puts a screen object up when created, and one derived from
// it: never stored, so never created from a file.
class GoldScreen : public VObject {
    VANTREL_CLASS(GoldScreen)
  public:
    // The constructor of a derived class runs this too, so the one counter shows the creation of
    // either class.
    GoldScreen() { ++made; }
    void getFrom(VArchiver&) override {}
    using VObject::getFrom;
    static inline int made = 0;
};
class GoldScreenPart : public GoldScreen {
    VANTREL_CLASS(GoldScreenPart)
};

}  // namespace

// Only the base is defined as unstored. GoldScreenPart uses the ordinary macro and must be refused
// all the same, because it takes the mark from its base.
VANTREL_DEFINE_UNSTORED_CLASS(GoldScreen, VObject)
VANTREL_DEFINE_CLASS(GoldScreenPart, GoldScreen)
VANTREL_DEFINE_CLASS(GoldMatrix, VObject)
VANTREL_DEFINE_CLASS(GoldVector, GoldMatrix)
VANTREL_DEFINE_CLASS(GoldPoint, GoldVector)
VANTREL_DEFINE_CLASS(GoldItems, VObject)
VANTREL_DEFINE_CLASS(GoldNode, VObject)
VANTREL_DEFINE_CLASS(GoldThrows, VObject)

namespace {

// What an archive wrote, through a real file.
class ArchiveFile : public ::testing::Test {
  protected:
    // The flag picks the encoding for writing only. read() needs none, because a record's first
    // letter tells them apart: 'A' for text, 'B' for binary.
    template <class F>
    Bytes write(F put, bool text = false) {
        return bytes_.write(put, text);
    }
    // Replaces the contents of the fixture's file, for tests that open path_ with a VArchiver of
    // their own.
    void store(const Bytes& bytes) { EXPECT_TRUE(testsupport::writeFile(path_, bytes)); }
    // The root read from these bytes (the caller owns it).
    VObject* read(const Bytes& bytes, int* error = nullptr) {
        // The null argument means that there is no object to read into, so the root is created
        // from the class named in the bytes.
        return bytes_.read(bytes, nullptr, error);
    }

    testsupport::ArchiveBytes bytes_;
    // Initialised from bytes_, so it must be declared after it.
    std::string path_ = bytes_.path();
    win32::ScopedScriptedMessageBox boxes_;
};

// A complete first record of a string: class name, 'o' for shared, length without the NUL, text,
// NUL. It suits non-empty text only, since an empty string is written as the length 0 with no NUL
// after it.
Bytes stringRecord(const char* text) {
    return "BcVString\r\no" + le(int(std::strlen(text))) + text + kNul;
}

// Golden files, written from the encoding rules.
const Bytes kNullFile = "0";
// Length 3, the three letters and the NUL; the string is object 0 and its class is class 0.
const Bytes kStringFile = stringRecord("abc");
// The collection is object 0, its slot array object 1 and the string object 2, so the second slot
// is "BO" with 2. The first 2 after the collection's marker is its member count, the next the
// number of slots.
const Bytes kSharedCollectionFile =
    "BcVOrdCollect\r\no" + le(2) + "BcVObjArray\r\no" + le(2) + stringRecord("abc") + "BO" + le(2);
// The number after "BC" counts classes, not objects: VOrdCollect is 0, VObjArray 1 and VString 2.
// The 'o' and the contents follow as in a first record.
const Bytes kKnownClassFile = "BcVOrdCollect\r\no" + le(2) + "BcVObjArray\r\no" + le(2) +
                              stringRecord("abc") + "BC" + le(2) + "o" + le(1) + "x" + kNul;
// The versions come outermost first, 2.0 for GoldPoint, then 1.0 for GoldVector and for
// GoldMatrix. After them come 1 row, 3 columns and the values 1.0, 2.0 and 3.0.
const Bytes kPointFile =
    "BcGoldPoint\r\no" + kTwo + kOne + kOne + le(1) + le(3) + kOne + kTwo + kThree;

// The hash table is stored with its empty slots: 15 of them, with "ab" in slot 7 and "0" for each
// of the others. The last int is the member count. A change to the hash or to the starting size of
// the table would move the string and alter these bytes.
Bytes setFile() {
    Bytes b =
        "BcVSet\r\no"
        "BcVObjArray\r\no" +
        le(15);
    // The conditional binds before the +=, so each turn appends either the string record or a
    // single "0".
    for (int i = 0; i < 15; ++i) b += i == 7 ? "BcVString\r\no" + le(2) + "ab" + kNul : "0";
    return b + le(1);
}
// The same layout as the set's: 15 slots, then the count. The association with key 16 and value 5
// lies in slot 2 and stores its two ints.
Bytes dictionaryFile() {
    Bytes b =
        "BcVDictionary\r\no"
        "BcVObjArray\r\no" +
        le(15);
    for (int i = 0; i < 15; ++i) b += i == 2 ? "BcVIntAssoc\r\no" + le(16) + le(5) : "0";
    return b + le(1);
}
// Text mode: ints and doubles as lines, escaped chars, words of a block as
// ints, the rest as chars, strings with their raw bytes.
const Bytes kTextFile = Bytes("AcGoldItems\r\no") + "-5\r\n" + "1.23457e+06\r\n" + "x" + "\\012" +
                        "\\134" + "\\600" + "1\r\n" + "a\\001c" + "3\r\n" + "a\nb" + kNul;

// The values that kTextFile spells out; the caller owns the result. The four chars cover a plain
// one and three escaped ones: newline is \012, backslash \134, and '\x80' is \600 because -128 has
// 0x180 in its low nine bits, which is octal 600.
GoldItems* makeItems() {
    auto* g = new GoldItems;
    g->i = -5;
    g->d = 1234567.0;
    g->chars[0] = 'x';
    g->chars[1] = '\n';
    g->chars[2] = '\\';
    g->chars[3] = '\x80';
    g->word[0] = 1;
    g->odd[0] = 'a';
    g->odd[1] = 1;
    g->odd[2] = 'c';
    g->text = "a\nb";
    return g;
}

TEST_F(ArchiveFile, NullAndStringRecords) {
    EXPECT_EQ(write([](VArchiver& a) { a.putObject(nullptr); }), kNullFile);
    EXPECT_EQ(read(kNullFile), nullptr);

    VString abc("abc");
    EXPECT_EQ(write([&](VArchiver& a) { a.putObject(&abc); }), kStringFile);
    // The unique_ptr deletes the root alone. That is enough for a string, while tests with
    // collections have to delete the members too.
    std::unique_ptr<VObject> back(read(kStringFile));
    ASSERT_TRUE(back && back->isA(VStringCls));
    EXPECT_EQ(*static_cast<VString*>(back.get()), "abc");

    // An empty and a null string are both the int 0 and read back as null.
    VString empty("");
    EXPECT_EQ(write([&](VArchiver& a) { a.putObject(&empty); }), "BcVString\r\no" + le(0));
    std::unique_ptr<VObject> none(read("BcVString\r\no" + le(0)));
    ASSERT_TRUE(none);
    EXPECT_TRUE(static_cast<VString*>(none.get())->isNull());
}

TEST_F(ArchiveFile, SharedMemberIsWrittenOnceAndReadAsOneInstance) {
    VString abc("abc");
    VOrdCollect list;
    list.add(&abc);
    list.add(&abc);
    EXPECT_EQ(write([&](VArchiver& a) { a.putObject(&list); }), kSharedCollectionFile);

    std::unique_ptr<VObject> back(read(kSharedCollectionFile));
    ASSERT_TRUE(back && back->isA(VOrdCollectCls));
    auto* c = static_cast<VOrdCollect*>(back.get());
    ASSERT_EQ(c->count(), 2);
    // Compares pointers, not texts: two equal strings would mean that the back-reference had been
    // read as a new object.
    EXPECT_EQ(c->idAt(0), c->idAt(1));
    EXPECT_EQ(*static_cast<VString*>(c->idAt(0)), "abc");
    // Both slots hold the same string, so it is deleted once, through either of them.
    delete c->idAt(0);
}

TEST_F(ArchiveFile, SecondObjectOfAClassUsesItsNumber) {
    VString abc("abc"), x("x");
    VOrdCollect list;
    list.add(&abc);
    list.add(&x);
    EXPECT_EQ(write([&](VArchiver& a) { a.putObject(&list); }), kKnownClassFile);
    std::unique_ptr<VObject> back(read(kKnownClassFile));
    auto* c = static_cast<VOrdCollect*>(back.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(*static_cast<VString*>(c->idAt(1)), "x");
    // The two members are different objects, so freeAll deletes each of them once.
    c->freeAll();
}

TEST_F(ArchiveFile, UnsharedObjectsAreWrittenInFullAndDoNotShiftNumbers) {
    VString t("t"), s("s");
    // An unshared object has the marker 't' instead of 'o' and takes no object number.
    t.setUnsharedMark(1);
    VOrdCollect list;
    list.add(&t);
    list.add(&t);
    list.add(&s);
    list.add(&s);
    // The string t appears twice in full, the second time with its class as number 2. Since
    // neither copy takes a number, s is object 2, after the collection and the slot array, and its
    // repeat is "BO" with 2.
    const Bytes expected = "BcVOrdCollect\r\no" + le(4) + "BcVObjArray\r\no" + le(4) +
                           "BcVString\r\nt" + le(1) + "t" + kNul + "BC" + le(2) + "t" + le(1) +
                           "t" + kNul + "BC" + le(2) + "o" + le(1) + "s" + kNul + "BO" + le(2);
    EXPECT_EQ(write([&](VArchiver& a) { a.putObject(&list); }), expected);
    std::unique_ptr<VObject> back(read(expected));
    auto* c = static_cast<VOrdCollect*>(back.get());
    ASSERT_TRUE(c);
    EXPECT_NE(c->idAt(0), c->idAt(1));
    EXPECT_EQ(c->idAt(2), c->idAt(3));
    // Reading made two separate copies of t but one s, so there are three objects to delete for
    // four slots.
    delete c->idAt(0);
    delete c->idAt(1);
    delete c->idAt(2);
}

TEST_F(ArchiveFile, NestedVersionsOfAClassFamily) {
    GoldPoint p;
    p.values[0] = 1.0;
    p.values[1] = 2.0;
    p.values[2] = 3.0;
    EXPECT_EQ(write([&](VArchiver& a) { a.putObject(&p); }), kPointFile);
    std::unique_ptr<VObject> back(read(kPointFile));
    // Holds because the class check accepts derived classes: the root is a GoldPoint, two levels
    // below GoldMatrix.
    ASSERT_TRUE(back && back->isA(GoldMatrixCls));
    auto* q = static_cast<GoldPoint*>(back.get());
    EXPECT_EQ(q->version, 2.0);
    EXPECT_EQ(q->values[2], 3.0);
}

TEST_F(ArchiveFile, SetAndDictionaryTablesAsTheyLie) {
    VString ab("ab");
    VSet set;
    set.add(&ab);
    EXPECT_EQ(write([&](VArchiver& a) { a.putObject(&set); }), setFile());
    std::unique_ptr<VObject> back(read(setFile()));
    auto* s = static_cast<VSet*>(back.get());
    ASSERT_TRUE(s && s->isA(VSetCls));
    EXPECT_EQ(s->count(), 1);
    // Another object with the same text: the lookup goes by content, so finding the member shows
    // that its stored slot still agrees with the hash.
    VString probe("ab");
    ASSERT_TRUE(s->find(&probe));
    // The set does not own its members, so the string it read is deleted here.
    delete s->find(&probe);

    VDictionary dict(std::make_unique<VIntAssoc>());
    // The dictionary owns its associations, so nothing here deletes this one or the one read back.
    dict.addAssoc(new VIntAssoc(16, 5));
    EXPECT_EQ(write([&](VArchiver& a) { a.putObject(&dict); }), dictionaryFile());
    std::unique_ptr<VObject> dback(read(dictionaryFile()));
    auto* d = static_cast<VDictionary*>(dback.get());
    ASSERT_TRUE(d && d->isA(VDictionaryCls));
    // The value differs from the stored 5, so the lookup succeeds only if it compares the keys
    // alone.
    VIntAssoc key(16, 0);
    ASSERT_TRUE(d->findAssoc(key));
    EXPECT_EQ(static_cast<VIntAssoc*>(d->findAssoc(key))->intValue, 5);
}

TEST_F(ArchiveFile, TextModeItemsAndEscapes) {
    std::unique_ptr<GoldItems> items(makeItems());
    EXPECT_EQ(write([&](VArchiver& a) { a.putObject(items.get()); }, true), kTextFile);
    // The leading 'A' switches the reader to text; the call is the same as for a binary file.
    std::unique_ptr<VObject> back(read(kTextFile));
    auto* g = static_cast<GoldItems*>(back.get());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->i, -5);
    EXPECT_DOUBLE_EQ(g->d, 1234570.0);  // six significant digits
    EXPECT_EQ(std::string(g->chars, 4), std::string(items->chars, 4));
    EXPECT_EQ(g->word[0], 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(g->odd), 3), "a\001c");
    EXPECT_EQ(g->text, "a\nb");
}

TEST_F(ArchiveFile, SmallValueClasses) {
    VLocation where(-1, 2);
    VBool flag(0xFFFF);
    VOrdCollect list;
    list.add(&where);
    list.add(&flag);
    // Small as the members are, their values are stored as full ints: -1 is four FF bytes, and the
    // flag 0xFFFF comes out as 65535, not as 1.
    const Bytes expected = "BcVOrdCollect\r\no" + le(2) + "BcVObjArray\r\no" + le(2) +
                           "BcVLocation\r\no" + le(-1) + le(2) + "BcVBool\r\no" + le(65535);
    EXPECT_EQ(write([&](VArchiver& a) { a.putObject(&list); }), expected);
    std::unique_ptr<VObject> back(read(expected));
    auto* c = static_cast<VOrdCollect*>(back.get());
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->idAt(0)->isEqual(&where));
    EXPECT_TRUE(c->idAt(1)->isEqual(&flag));
    c->freeAll();
}

// Points are the container's block of int pairs, then the array's own int.
TEST_F(ArchiveFile, PointArrayIsItsPairsOfInts) {
    VPointArray links;
    links.add(1, -2);
    links.add(3, 4);
    links.SetValue(7);
    const Bytes head = "BcVPointArray\r\no";
    // The 2 is the number of points and the 8 the size of one in bytes, two ints of four. The
    // pairs follow, and the 7 is the array's own value.
    const Bytes expected = head + le(2) + le(8) + le(1) + le(-2) + le(3) + le(4) + le(7);
    EXPECT_EQ(write([&](VArchiver& a) { a.putObject(&links); }), expected);
    std::unique_ptr<VObject> back(read(expected));
    auto* p = static_cast<VPointArray*>(back.get());
    ASSERT_TRUE(p);
    ASSERT_EQ(p->count(), 2);
    EXPECT_EQ(p->x(0), 1);
    EXPECT_EQ(p->y(0), -2);
    EXPECT_EQ(p->x(1), 3);
    EXPECT_EQ(p->y(1), 4);
    EXPECT_EQ(p->GetValue(), 7);
    EXPECT_EQ(p->x(2), 0);  // past the end

    // Elements of another size are not points.
    int error = 0;
    // An element size of 4 would leave room for only one of a point's two ints, so the whole
    // record is refused.
    VObject* odd = read(head + le(2) + le(4) + le(1) + le(2) + le(7), &error);
    EXPECT_EQ(odd, nullptr);
    EXPECT_NE(error, 0);
    // Does nothing when the test passes, since odd is null; it frees the object if the expectation
    // above fails.
    delete odd;
}

TEST_F(ArchiveFile, StreamRecord) {
    VStream s(4);
    s.write("hey", 3);
    // The capacity of 4 does not appear in the record: only the three bytes written are stored,
    // with their number just before them.
    const Bytes expected = "BcVStream\r\no" + le(3) + le(3) + le(1) + le(3) + "hey";
    EXPECT_EQ(write([&](VArchiver& a) { a.putObject(&s); }), expected);
    std::unique_ptr<VObject> back(read(expected));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(&s));
}

TEST_F(ArchiveFile, CyclesAndSharedMembersKeepIdentity) {
    VString shared("shared");
    GoldNode a, b;
    a.name = &shared;
    b.name = &shared;
    a.next = &b;
    b.next = &a;
    // The node holds itself and its neighbour as children, so back-references occur inside the
    // embedded collection as well as in the links.
    a.children.add(&a);
    a.children.add(&b);
    write([&](VArchiver& ar) { ar.putObject(&a); });

    // write() has left its bytes in the fixture's file, which this archive opens by its path.
    VArchiver ar(path_.c_str(), 1);
    ASSERT_TRUE(ar.open(VArchiver::kRead));
    std::unique_ptr<GoldNode> ra(static_cast<GoldNode*>(ar.getObject()));
    ar.close();
    ASSERT_TRUE(ra);
    GoldNode* rb = ra->next;
    ASSERT_TRUE(rb);
    // The link from b back to a is read while a itself is unfinished. It can only resolve if an
    // object gets its number before its getFrom runs.
    EXPECT_EQ(rb->next, ra.get());
    EXPECT_EQ(ra->name, rb->name);
    EXPECT_EQ(*ra->name, "shared");
    EXPECT_EQ(ra->children.idAt(0), ra.get());
    EXPECT_EQ(ra->children.idAt(1), rb);
    // The name is shared by both nodes and deleted once. The second node is deleted by hand and
    // the first by its unique_ptr, since a node does not free what it points to.
    delete ra->name;
    delete rb;
}

TEST_F(ArchiveFile, RecordsFollowingEachOtherShareTheTables) {
    VString abc("abc");
    Bytes bytes = write([&](VArchiver& a) {
        a.putObject(&abc);
        a.putObject(&abc);
    });
    // The second root record is a back-reference to object 0, the string written just before.
    // Numbering runs on through one transfer and does not restart with each root.
    EXPECT_EQ(bytes, kStringFile + "BO" + le(0));
    store(bytes);
    VArchiver a(path_.c_str(), 1);
    a.open(VArchiver::kRead);
    std::unique_ptr<VObject> first(a.getObject());
    VObject* second = a.getObject();
    EXPECT_EQ(first.get(), second);
    // Reaching the end between two records also gives null but leaves the error at 0, so callers
    // have to look at getError() to tell it from damage.
    EXPECT_EQ(a.getObject(), nullptr);  // the end of the file
    EXPECT_EQ(a.getError(), 0);
}

// A transfer starts its numbering afresh whatever the one before it wrote:
// an archive used again writes what a new one writes, after large and small
// graphs alike (the numbering tables keep their storage between transfers).
TEST_F(ArchiveFile, EachTransferNumbersAfresh) {
    // The strings are handed out only when the vector is complete. Archives identify objects by
    // address, so nothing may be added to it once writing has begun.
    auto graph = [](int n) {
        auto strings = std::make_unique<std::vector<VString>>();
        for (int i = 0; i < n; ++i) strings->emplace_back(std::to_string(i).c_str());
        return strings;
    };
    auto small = graph(3), large = graph(5000);
    auto put = [](VArchiver& a, std::vector<VString>& strings) {
        // The first pass writes each string in full and gives it its place in the vector as its
        // number, so the second pass writes "BO" with 0, 1, 2 and so on.
        for (VString& s : strings) a.putObject(&s);
        for (VString& s : strings) a.putObject(&s);  // back-references
    };
    const Bytes smallBytes = write([&](VArchiver& a) { put(a, *small); });
    const Bytes largeBytes = write([&](VArchiver& a) { put(a, *large); });
    // A file of its own, because write() uses the fixture's path for the expected bytes.
    const std::string again = path_ + ".again";
    VArchiver a(again.c_str(), 1);
    // One archive goes from large to small, back to large, and then through small twice. A number
    // left over from an earlier transfer would turn a first record into a back-reference and
    // change the bytes.
    for (auto* strings : {large.get(), small.get(), large.get(), small.get(), small.get()}) {
        ASSERT_TRUE(a.open(VArchiver::kCreate));
        put(a, *strings);
        a.close();
        EXPECT_EQ(testsupport::readFile(again), strings == small.get() ? smallBytes : largeBytes)
            << strings->size() << " strings";
    }
    std::remove(again.c_str());
}

// Records of every kind at every offset of the stream's 1024-byte blocks:
// shared, unshared, back-references and nulls, as the encoding rules give
// them, and read back with their identities.
TEST_F(ArchiveFile, ManyRecordsAcrossBlockEdges) {
    constexpr int kCount = 3000;
    // Owns the originals, as the list only points to them. Being declared before the list, it is
    // destroyed after it.
    std::vector<std::unique_ptr<VObject>> owned;
    // Mirrors the table a writer keeps: an object found here has been written in full and is now a
    // back-reference. Unshared objects are not entered.
    std::map<const VObject*, int> numbers;  // shared objects written so far
    int nextNumber = 2;                     // after the collection and its slots
    bool locationNamed = false, stringNamed = false;
    VOrdCollect list;
    Bytes body;
    // Builds the start of a full record and updates the counters, so it must be called exactly
    // once for each such record and in writing order. An unshared object returns before a number
    // is taken, yet its class still counts as named.
    auto head = [&](const VObject* object, bool& named, const char* name, int cls) {
        Bytes h = named ? "BC" + le(cls) : "Bc" + Bytes(name) + "\r\n";
        named = true;
        if (object->unsharedMark()) return h + "t";
        numbers[object] = nextNumber++;
        return h + "o";
    };
    // Gives the bytes expected for one slot: null, then back-reference, then a full record. Class
    // numbers 2 and 3 are right because member 0 is a VLocation and the first string is member 4.
    auto record = [&](const VObject* object) -> Bytes {
        if (!object) return "0";
        if (!object->unsharedMark() && numbers.count(object)) return "BO" + le(numbers[object]);
        if (object->isA(VLocationCls)) {
            auto* p = static_cast<const VLocation*>(object);
            return head(object, locationNamed, "VLocation", 2) + le(p->x) + le(p->y);
        }
        auto* s = static_cast<const VString*>(object);
        Bytes text = s->isNull() ? "" : s->gs();
        Bytes h = head(object, stringNamed, "VString", 3) + le(int(text.size()));
        // An empty text ends after its length 0, without a NUL. Member 184 is such a case, since
        // 184 % 23 is 0.
        return text.empty() ? h : h + text + kNul;
    };
    for (int i = 0; i < kCount; ++i) {
        VObject* member = nullptr;
        // Repeats an earlier member. It can be null, as slot 104 repeats slot 101, but it is not
        // itself a repeat, because i - 3 leaves the remainder 3 when divided by 7.
        if (i % 7 == 6) {
            member = list.idAt(i - 3);  // once more
        } else if (i % 17 != 16) {
            if (i % 5 == 4)
                owned.push_back(std::make_unique<VString>(Bytes(i % 23, char('a' + i % 26))));
            else
                owned.push_back(std::make_unique<VLocation>(std::int16_t(i), std::int16_t(-i)));
            member = owned.back().get();
            // Member 94 gets this mark, and slot 97 repeats it, so that string is written in full
            // twice.
            if (i % 19 == 18) member->setUnsharedMark(1);
        }
        list.add(member);
        // Must follow the order of the slots, since record() hands out numbers as it goes.
        body += record(member);
    }
    const Bytes expected =
        "BcVOrdCollect\r\no" + le(kCount) + "BcVObjArray\r\no" + le(kCount) + body;
    const Bytes bytes = write([&](VArchiver& a) { a.putObject(&list); });
    ASSERT_EQ(bytes.size(), expected.size());
    // Tests the comparison as a bool, so a mismatch does not print two long byte strings.
    EXPECT_TRUE(bytes == expected);

    std::unique_ptr<VObject> back(read(bytes));
    ASSERT_TRUE(back && back->isA(VOrdCollectCls));
    auto* c = static_cast<VOrdCollect*>(back.get());
    ASSERT_EQ(c->count(), kCount);
    std::set<VObject*> distinct;
    for (int i = 0; i < kCount; ++i) {
        VObject* original = list.idAt(i);
        // Hides the fixture's read() inside this loop; the calls further down are to the function
        // again.
        VObject* read = c->idAt(i);
        ASSERT_EQ(read == nullptr, original == nullptr) << i;
        if (!read) continue;
        ASSERT_EQ(read->getIsA(), original->getIsA()) << i;
        if (original->isA(VLocationCls)) {
            EXPECT_TRUE(read->isEqual(original)) << i;
        } else {
            auto text = [](VObject* o) {
                auto* s = static_cast<VString*>(o);
                return s->isNull() ? Bytes() : Bytes(s->gs());
            };
            EXPECT_EQ(text(read), text(original)) << i;
        }
        if (i % 7 == 6) {
            // A repeated slot holds the same pointer if the original is shared, and a separate
            // copy if it is unshared.
            EXPECT_EQ(read == c->idAt(i - 3), !original->unsharedMark()) << i;
        }
        distinct.insert(read);
    }
    // Empties the collection without deleting anything. The set then frees each object once,
    // however many slots pointed to it.
    c->removeAll();
    for (VObject* object : distinct) delete object;

    // Cut inside the records near block edges: null, quietly.
    for (std::size_t cut : {std::size_t(1023), std::size_t(1024), std::size_t(1025),
                            std::size_t(4096 + 7), bytes.size() - 1}) {
        int error = 0;
        // The last cut takes away just one byte, the NUL that ends the nine-character string in
        // slot 2999.
        EXPECT_EQ(read(bytes.substr(0, cut), &error), nullptr) << cut;
        EXPECT_EQ(error, VArchiver::kDamaged) << cut;
    }
}

TEST_F(ArchiveFile, UnknownClassIsReportedAndReadsAsNull) {
    // A class line longer than a name can be reads as its first 50 characters.
    const std::string fifty = "VStringVStringVStringVStringVStringVStringVStringV";
    // The name limit is checked with and without a line end: "VString" eight times is 56
    // characters, of which the message shows 50, and with 200 more characters and no line end it
    // shows the same 50.
    const struct {
        Bytes bytes;
        std::string message;
    } cases[] = {
        {"BcNoSuchClass\r\no", "VArchiver: The class NoSuchClass is unknown."},
        {"Bc" + fifty + "String\r\no", "VArchiver: The class " + fifty + " is unknown."},
        {"Bc" + fifty + "String" + Bytes(200, 'x'),
         "VArchiver: The class " + fifty + " is unknown."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        int error = 0;
        EXPECT_EQ(read(c.bytes, &error), nullptr);
        EXPECT_EQ(error, VArchiver::kUnknownClass);
        // last() is checked before it is followed, as it is null if no box was shown.
        ASSERT_TRUE(boxes_->last());
        EXPECT_EQ(boxes_->last()->request.text, c.message);
        EXPECT_EQ(boxes_->last()->request.caption, "ERROR!");
    }
}

TEST_F(ArchiveFile, ClassNotStoredInFilesIsRefusedAsUnknown) {
    EXPECT_FALSE(GoldScreenCls.storedInFiles());
    EXPECT_FALSE(GoldScreenPartCls.storedInFiles());  // the mark is inherited
    EXPECT_TRUE(VOrdCollectCls.storedInFiles());
    // A collection of two slots with the first already filled, so the refusal comes when part of
    // the graph has been built.
    const Bytes slot =
        "BcVOrdCollect\r\no" + le(2) + "BcVObjArray\r\no" + le(2) + stringRecord("a");
    const struct {
        Bytes bytes;
        const char* name;
    } cases[] = {
        {"BcGoldScreen\r\no", "GoldScreen"},
        {"BcGoldScreenPart\r\no", "GoldScreenPart"},
        {slot + "BcGoldScreen\r\no", "GoldScreen"},
        {Bytes("AcGoldScreenPart\r\no"), "GoldScreenPart"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int error = 0;
        EXPECT_EQ(read(c.bytes, &error), nullptr);
        EXPECT_EQ(error, VArchiver::kUnknownClass);
        ASSERT_TRUE(boxes_->last());
        EXPECT_EQ(boxes_->last()->request.text,
                  std::string("VArchiver: The class ") + c.name + " is unknown.");
    }
    // Must come before the screen object below, whose constructor raises the counter.
    EXPECT_EQ(GoldScreen::made, 0);
    // Such an object is still read into when the caller gives it.
    GoldScreen screen;
    // With an object given, the archive returns that same object and has none to create, so the
    // refusal does not apply.
    EXPECT_EQ(bytes_.read("BcGoldScreen\r\no", &screen), &screen);
}

// The three string readers read one encoding alike: the text up to its first
// NUL; a damaged string marks the archive damaged and leaves the destination
// (for the buffer form: empties it unless it was too short to be touched).
TEST(InMemoryArchive, StringReadersAgree) {
    const Bytes nul("\0", 1);
    const struct {
        const char* what;
        Bytes bytes;
        bool ok;
        std::string text;    // what a good read gives
        int capacity;        // of the buffer form
        const char* buffer;  // the buffer afterwards ("-": untouched)
    } cases[] = {
        {"plain", le(3) + "abc" + nul, true, "abc", 8, "abc"},
        {"empty", le(0), true, "", 8, ""},
        {"fills the buffer", le(3) + "abc" + nul, true, "abc", 4, "abc"},
        {"one too long for the buffer", le(4) + "abcd" + nul, true, "abcd", 4, "-"},
        {"inner NUL ends the text", le(3) + "a" + nul + "c" + nul, true, "a", 8, "a"},
        {"no NUL at the end", le(3) + "abcd", false, "", 8, ""},
        {"cut short", le(5) + "abc", false, "", 8, "-"},
        {"negative length", le(-1) + "abc" + nul, false, "", 8, "-"},
        {"largest length", le(0x7fffffff) + "abc" + nul, false, "", 0x7fffffff, "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the raw bytes in without any encoding and rewinds, so that the reader starts at
        // their first byte. Each reader gets a new archive, because reading moves the position and
        // damage stays marked.
        auto archive = [&c] {
            auto a = std::make_unique<VArchiver>("", 1);
            a->write(c.bytes.data(), int(c.bytes.size()));
            a->rewind();
            return a;
        };
        // The old text makes a failed read visible: if anything were copied before the string
        // proved good, it would be gone.
        std::string text = "old";
        auto a1 = archive();
        EXPECT_EQ(a1->getString(text), c.ok);
        EXPECT_EQ(text, c.ok ? c.text : "old");
        EXPECT_EQ(a1->isDamaged(), !c.ok);

        VString vtext("old");
        auto a2 = archive();
        EXPECT_EQ(a2->getString(vtext), c.ok);
        EXPECT_EQ(std::string(vtext.gs()), c.ok ? c.text : "old");

        // The buffer form also refuses a text one byte too long for it.
        const bool fits =
            c.ok && int(c.text.size()) < c.capacity && int(c.bytes.size()) - 5 < c.capacity;
        // Capped at 64 so that the case with capacity 0x7fffffff does not allocate that much. The
        // reader is told the larger figure there, so it must refuse the length before it writes
        // anything.
        std::vector<char> buffer(std::min(c.capacity, 64) + 1, '\0');
        std::strcpy(buffer.data(), "-");
        auto a3 = archive();
        // The size less 5 is the stored length, without its four length bytes and the NUL. Four
        // letters give 9 - 5 = 4, not below a capacity of 4, so they are refused, while three
        // letters and their NUL just fill it.
        EXPECT_EQ(a3->getString(buffer.data(), c.capacity), fits);
        EXPECT_STREQ(buffer.data(), c.buffer);
        EXPECT_EQ(a3->isDamaged(), !fits);
    }
}

// A stale count, above or below the slots, reads as the count reported
// while the members are the slots' (each freed once by the owner's freeAll);
// a recount mends the count, and until then the collection writes back what
// it read.
TEST_F(ArchiveFile, AStaleCountReadsAsStored) {
    const Bytes head = "BcVOrdCollect\r\no";
    // The class number 2 assumes that a VOrdCollect and a VObjArray have been named first, so
    // these bytes fit only behind head and a slot array.
    const Bytes ab = stringRecord("a") + "BC" + le(2) + "o" + le(1) + "b" + kNul;
    const Bytes twoSlots = "BcVObjArray\r\no" + le(2) + ab;
    const Bytes nullTail = "BcVObjArray\r\no" + le(3) + ab + "0";
    // stored is the count in the file, count what count() gives and reported what reportedCount()
    // gives. A trailing null slot stays only if the stored count matches the slots: with three
    // slots, 3 gives a count of 3, but 1 and 4 give 2.
    struct Case {
        int stored;
        const Bytes* slots;
        int count;
        int reported;
    } cases[] = {{0, &twoSlots, 2, 0}, {1, &twoSlots, 2, 1}, {2, &twoSlots, 2, 2},
                 {3, &twoSlots, 2, 3}, {5, &twoSlots, 2, 5}, {1, &nullTail, 2, 1},
                 {3, &nullTail, 3, 3}, {4, &nullTail, 2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " over " << c.slots->size() << " bytes");
        const Bytes file = head + le(c.stored) + *c.slots;
        std::unique_ptr<VObject> root(read(file));
        ASSERT_TRUE(root && root->isA(VOrdCollectCls));
        auto* list = static_cast<VOrdCollect*>(root.get());
        EXPECT_EQ(list->count(), c.count);
        EXPECT_EQ(list->reportedCount(), c.reported);
        EXPECT_EQ(list->membersInSlots(), 2);
        if (c.count == 2) {
            // The stale count is written back unchanged, while the slots are cut to the two
            // members, even if the file had a third, null one.
            EXPECT_EQ(bytes_.write(*list), head + le(c.stored) + twoSlots);
        }
        // Counts the members themselves, so the case with three slots goes from 3 to 2 here as
        // well.
        list->recount();
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->reportedCount(), 2);
        EXPECT_STREQ(static_cast<VString*>(list->idAt(1))->gs(), "b");
        list->freeAll();
    }
    // A count far above what the file could still hold stays refused.
    EXPECT_EQ(read(head + le(0x7ffffff0) + twoSlots), nullptr);
}

// The count a stale read reports moves with the members added and removed
// until an emptying (or a recount) mends it.
TEST(OrderedCollection, AStaleCountMovesWithTheMembersUntilMended) {
    testsupport::ArchiveBytes bytes;
    const Bytes file = "BcVOrdCollect\r\no" + le(0) + "BcVObjArray\r\no" + le(2) +
                       stringRecord("a") + "BC" + le(2) + "o" + le(1) + "b" + kNul;
    std::unique_ptr<VObject> root(bytes.read(file));
    ASSERT_TRUE(root);
    auto* list = static_cast<VOrdCollect*>(root.get());
    ASSERT_EQ(list->reportedCount(), 0);
    list->add(new VString("c"));
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->reportedCount(), 1);
    // removeAt hands the member back, and deleting it is up to the caller.
    delete list->removeAt(2);
    EXPECT_EQ(list->reportedCount(), 0);
    list->freeAll();
    list->add(new VString("d"));
    // The emptying put the reported count right; had it only gone down by the two members from 0,
    // the new one would give -1.
    EXPECT_EQ(list->reportedCount(), 1);
    list->freeAll();
}

// Every proper prefix of a golden file and every hostile variant fails: the
// root reads as null, nothing leaks, nothing overflows.
TEST_F(ArchiveFile, DamagedInputsFailCleanly) {
    std::vector<Bytes> golden = {kStringFile, kSharedCollectionFile, kKnownClassFile, kPointFile,
                                 setFile(),   dictionaryFile(),      kTextFile};
    // Starts at one byte because an empty file is not damaged: it reads as null with no error.
    for (const Bytes& file : golden)
        for (std::size_t n = 1; n < file.size(); ++n) {
            int error = 0;
            VObject* root = read(file.substr(0, n), &error);
            EXPECT_EQ(root, nullptr) << "prefix " << n << " of " << file.size();
            EXPECT_NE(error, 0) << "prefix " << n;
            delete root;
        }
    // A file cut short says nothing itself; its reader reports the file.
    EXPECT_TRUE(boxes_->shown().empty());

    const Bytes collectionHead = "BcVOrdCollect\r\no";
    const Bytes arrayHead = "BcVObjArray\r\no";
    struct Case {
        const char* what;
        Bytes bytes;
        bool throws = false;  // a nested reader throws; the read passes it on
    };
    // Numbers decide several cases. "BO" with 0 in place of the slot array names the collection
    // itself, which is the wrong class. In the association owned twice, the objects are list 0,
    // slots 1, first dictionary 2, its slots 3 and the association 4, so "BO" with 4 puts it into
    // the second dictionary too, and both would delete it. In the last case the dictionary is
    // among its own members when the exception passes through.
    const Case cases[] = {
        {"negative count", collectionHead + le(-1) + arrayHead + le(-1)},
        {"slot count the file cannot hold", collectionHead + le(2) + arrayHead + le(0x7fffffff)},
        {"string length 2^31", "BcVString\r\no" + le(int(0x80000000u)) + "abc" + kNul},
        {"string length 2^31 - 1", "BcVString\r\no" + le(0x7fffffff) + "abc" + kNul},
        {"string without its NUL", "BcVString\r\no" + le(3) + "abcd"},
        {"back-reference past the table",
         collectionHead + le(2) + arrayHead + le(2) + stringRecord("a") + "BO" + le(7)},
        {"negative back-reference", collectionHead + le(1) + arrayHead + le(1) + "BO" + le(-1)},
        {"class index past the table",
         collectionHead + le(1) + arrayHead + le(1) + "BC" + le(9) + "o"},
        {"unknown class in a slot",
         collectionHead + le(1) + arrayHead + le(1) + "BcVStrin\r\no" + le(1) + "a" + kNul},
        {"slot array replaced by a back-reference", collectionHead + le(0) + "BO" + le(0)},
        {"bad object marker", "BcVString\r\nx" + le(1) + "a" + kNul},
        {"class name without its line end",
         "BcVStringVStringVStringVStringVStringVStringVString"
         "VString\r\no"},
        {"set count flipped", Bytes("BcVSet\r\no") + arrayHead + le(1) + stringRecord("a") + le(5)},
        {"set count negative", Bytes("BcVSet\r\no") + arrayHead + le(0) + le(-3)},
        {"dictionary member not an association",
         Bytes("BcVDictionary\r\no") + arrayHead + le(1) + stringRecord("a") + le(1)},
        {"dictionary association owned twice",
         Bytes("BcVOrdCollect\r\no") + le(2) + arrayHead + le(2) + "BcVDictionary\r\no" +
             arrayHead + le(1) + "BcVIntAssoc\r\no" + le(1) + le(2) + le(1) + "BC" + le(2) + "o" +
             "BC" + le(1) + "o" + le(1) + "BO" + le(4) + le(1)},
        {"stream length beyond its buffer",
         "BcVStream\r\no" + le(0) + le(9) + le(1) + le(3) + "abc"},
        {"stream buffer the file cannot hold",
         "BcVStream\r\no" + le(0) + le(3) + le(1) + le(0x7ffffff0) + "abc"},
        {"point of another size", "BcGoldPoint\r\no" + kTwo + kOne + kOne + le(100000) + le(3)},
        {"text int without a line end", Bytes("AcGoldItems\r\no") + "123456789012345678901234"},
        {"garbage", "\xFF\xFE"},
        {"dictionary holding itself when a member throws",
         Bytes("BcVDictionary\r\no") + arrayHead + le(2) + "BO" + le(0) + "BcGoldThrows\r\no",
         true},
    };
    for (const Case& c : cases) {
        if (c.throws) {
            // No root comes back from a throwing read, so there is nothing here to delete.
            EXPECT_THROW(read(c.bytes), std::runtime_error) << c.what;
            continue;
        }
        int error = 0;
        VObject* root = read(c.bytes, &error);
        EXPECT_EQ(root, nullptr) << c.what;
        EXPECT_NE(error, 0) << c.what;
        delete root;
    }
}

TEST_F(ArchiveFile, NestingIsBounded) {
    // The first level names both classes and the deeper ones use their numbers, 0 for the
    // collection and 1 for the slot array. The final "0" is the null in the innermost slot.
    auto nested = [](int levels) {
        Bytes b;
        for (int i = 0; i < levels; ++i)
            b += i == 0 ? Bytes("BcVOrdCollect\r\no") + le(1) + "BcVObjArray\r\no" + le(1)
                        : Bytes("BC") + le(0) + "o" + le(1) + "BC" + le(1) + "o" + le(1);
        return b + "0";
    };
    // Each collection holds the next through its slot array: two records a level.
    std::unique_ptr<VObject> fine(read(nested(300)));
    ASSERT_TRUE(fine);
    int depth = 0;
    for (VObject* c = fine.get(); c; c = static_cast<VOrdCollect*>(c)->idAt(0)) ++depth;
    EXPECT_EQ(depth, 300);
    // Fetches the next collection before deleting the current one, as the link is lost with it.
    // The loop starts below the root, which the unique_ptr still owns.
    for (VObject* c = static_cast<VOrdCollect*>(fine.get())->idAt(0); c;) {
        VObject* next = static_cast<VOrdCollect*>(c)->idAt(0);
        delete c;
        c = next;
    }
    int error = 0;
    // Reading goes one call deeper for each nested record, so without a bound this input would use
    // up the stack. It has to end as damage instead.
    EXPECT_EQ(read(nested(100000), &error), nullptr);
    EXPECT_EQ(error, VArchiver::kDamaged);
}

TEST_F(ArchiveFile, WriteFailureIsSeenAfterClose) {
    VString abc("abc");
    VArchiver a(path_.c_str(), 1);
    ASSERT_TRUE(a.open(VArchiver::kCreate));
    // Reports success although nothing has reached the file yet: the bytes are still buffered, so
    // a caller has to ask ok() after close().
    EXPECT_EQ(a.putObject(&abc), 1);
    win32::failNextWrites(1);
    a.close();  // the final flush fails
    EXPECT_FALSE(a.ok());
    // Clears the setting, which would otherwise outlast this test and could fail a write in
    // another one.
    win32::failNextWrites(0);
}

TEST(InMemoryArchive, CopiesAnObject) {
    VString abc("abc");
    std::unique_ptr<VObject> copy(abc.copy());
    ASSERT_TRUE(copy);
    // Without this check, a copy() that returned the object itself would pass the comparison
    // below.
    EXPECT_NE(copy.get(), &abc);
    EXPECT_TRUE(copy->isEqual(&abc));
}

TEST(InMemoryArchive, StreamFormsAreTheTypedItems) {
    VArchiver ar("", 1);
    ar << 2.4 << -3;
    const VStream& bytes = ar.stream();
    // Eight bytes for the double and four for the int, with no class name or marker around them.
    ASSERT_EQ(bytes.length(), 12);
    const unsigned char expected[12] = {0x33, 0x33, 0x33, 0x33, 0x33, 0x33,
                                        0x03, 0x40, 0xFD, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(bytes.bytes(), expected, 12), 0);
    ar.rewind();
    double version = 0;
    int n = 0;
    ar >> version >> n;
    EXPECT_EQ(version, 2.4);
    EXPECT_EQ(n, -3);
}

// A top record of another class than the one asked for is refused, and
// everything its read made is freed: an association owns neither its key
// nor its value, so deleting it alone would leave both behind (the leak
// check of the sanitizer build sees them).
TEST(InMemoryArchive, ATopRecordOfAnotherClassIsRefusedWhole) {
    VString key("key");
    VString value("value");
    VAssoc assoc(&key, &value);
    for (const VClass* top : {&VOrdCollectCls, &VAssocCls}) {
        VArchiver ar("", 1);
        // This test sets up no scripted message box, so the archive must not try to show the
        // refusal.
        ar.setReportErrors(false);
        ASSERT_EQ(ar.putObject(&assoc), 1);
        ar.rewind();
        // Set before getObject, which applies it to the root. The same bytes are refused for
        // VOrdCollect and accepted for VAssoc.
        ar.setTopClass(top);
        std::unique_ptr<VObject> read(ar.getObject());
        if (top != &VAssocCls) {
            EXPECT_EQ(read, nullptr);
            EXPECT_TRUE(ar.isDamaged());
            continue;
        }
        ASSERT_TRUE(read && read->isA(VAssocCls));
        auto* again = static_cast<VAssoc*>(read.get());
        EXPECT_TRUE(again->key->isEqual(&key));
        delete again->key;
        delete again->value;
    }
}

TEST(InMemoryArchive, NotArchivableClassIsReported) {
    // Has to exist before putObject, as the report is made while writing and not on a later read.
    win32::ScopedScriptedMessageBox boxes;
    VObject plain;
    VArchiver a("", 1);
    a.putObject(&plain);
    ASSERT_TRUE(boxes->last());
    EXPECT_EQ(boxes->last()->request.text, "Class VObject is not archivable");
}

}  // namespace
