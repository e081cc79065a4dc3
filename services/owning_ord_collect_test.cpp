#include "services/owning_ord_collect.h"

#include "platform/testsupport/test_bytes.h"
#include "platform/views/v_archiver.h"
#include "platform/views/v_dictionary.h"
#include "platform/views/v_string.h"
#include "services/key.h"
#include "services/unsigned32_array.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Counts its own destruction.
class Counted : public VObject {
  public:
    explicit Counted(int* deaths) : deaths_(deaths) {}
    ~Counted() override { ++*deaths_; }

  private:
    int* deaths_;
};

TEST(OwningOrdCollect, DeletesItsMembers) {
    int deaths = 0;
    {
        OwningOrdCollect c;
        for (int i = 0; i < 3; ++i) c.add(new Counted(&deaths));
        VObject* taken = c.removeAt(0);
        delete taken;
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 3);
}

// Reads a plain and an owning collection into its own members.
class CollectionHolder : public VObject {
    VANTREL_CLASS(CollectionHolder)
  public:
    void getFrom(VArchiver& archive) override {
        archive.getObject(&plain);
        archive.getObject(&owned);
    }
    VOrdCollect plain;
    OwningOrdCollect owned;
};
VANTREL_DEFINE_CLASS(CollectionHolder, VObject)

using testsupport::le;

// A hostile file can point an owning collection at objects the read did not
// create (a member, the collection's own slot array, the root): it must own
// none of them, or deleting the graph frees what was never allocated.
TEST(OwningOrdCollect, OwnsOnlyWhatTheReadCreated) {
    const std::string head = std::string("BcCollectionHolder\r\no") + "BcVOrdCollect\r\no" + le(0) +
                             "BcVObjArray\r\no" + le(0) + "BC" + le(1) + "o" + le(1) + "BC" +
                             le(2) + "o" + le(1);
    for (int target : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(target);
        VArchiver ar("", 1);
        std::string bytes = head + "BO" + le(target);
        ar.write(bytes.data(), int(bytes.size()));
        ar.rewind();
        std::unique_ptr<VObject> root(ar.getObject());
        if (root) {
            auto* h = static_cast<CollectionHolder*>(root.get());
            EXPECT_EQ(h->owned.idAt(0), nullptr);
        }
        EXPECT_TRUE(ar.isDamaged());
    }  // deleting the root must free nothing twice and nothing foreign
}

TEST(OwningOrdCollect, ReadTwiceIntoOneAddress) {
    // Claims belong to one read: a second read of an owning collection
    // into the same object is not taken for a second owner.
    OwningOrdCollect a;
    a.add(new VString("x"));
    VArchiver ar("", 1);
    ar.putObject(&a);
    for (int i = 0; i < 2; ++i) {
        ar.rewind();
        OwningOrdCollect into;
        ASSERT_EQ(ar.getObject(&into), &into);
        EXPECT_FALSE(ar.isDamaged());
        ASSERT_EQ(into.count(), 1);
    }
}

TEST(Unsigned32Array, ArchivesCapacityAndCount) {
    Unsigned32Array a(8);
    for (std::uint32_t v : {5u, 6u, 7u, 8u, 0xFFFFFFFFu}) a.append(v);
    VArchiver ar("", 1);
    ar.putObject(&a);
    ar.rewind();
    // version, count 8, size 4, 8 values, used 5
    const VStream& bytes = ar.stream();
    const int header = 2 + int(std::string("Unsigned32Array").size()) + 2 + 1;
    EXPECT_EQ(bytes.length(), header + 8 + 4 + 4 + 8 * 4 + 4);
    std::unique_ptr<VObject> back(ar.getObject());
    ASSERT_TRUE(back && back->isA(Unsigned32ArrayCls));
    auto* b = static_cast<Unsigned32Array*>(back.get());
    EXPECT_EQ(b->capacity(), 8);
    EXPECT_EQ(b->count(), 5);
    std::uint32_t v = 0;
    EXPECT_TRUE(b->get(4, v));
    EXPECT_EQ(v, 0xFFFFFFFFu);
    EXPECT_FALSE(b->get(8, v));

    // A record cut inside the block, read into an array that held values:
    // the count never points past what is left of the block.
    VArchiver cut("", 1);
    cut.write(bytes.bytes(), bytes.length() - 10);
    cut.rewind();
    Unsigned32Array into;
    for (std::uint32_t i = 0; i < 3; ++i) into.append(i);
    cut.getObject(&into);
    EXPECT_TRUE(cut.isDamaged());
    EXPECT_LE(into.count(), into.capacity());

    Unsigned32Array grow;
    EXPECT_EQ(grow.capacity(), 1);
    for (std::uint32_t i = 0; i < 10; ++i) grow.append(i);
    EXPECT_EQ(grow.count(), 10);
    grow.removeAll();
    EXPECT_EQ(grow.count(), 0);
}

TEST(Key, IdentityOfTheWrappedObject) {
    VString a("a"), b("a");
    Key ka(&a), ka2(&a), kb(&b);
    EXPECT_TRUE(ka.isEqual(&ka2));
    EXPECT_EQ(ka.hash(), ka2.hash());
    EXPECT_FALSE(ka.isEqual(&kb));
    EXPECT_FALSE(ka.isEqual(&a));

    VDictionary byObject;
    VString value("v");
    auto key = std::make_unique<Key>(&a);
    EXPECT_TRUE(byObject.atKeyPut(key.get(), &value));
    Key probe(&a);
    EXPECT_EQ(byObject.getValueAtKey(&probe), &value);
    Key other(&b);
    EXPECT_EQ(byObject.getValueAtKey(&other), nullptr);
}

}  // namespace
