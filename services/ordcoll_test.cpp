/*
 * Checks ownership, archiving and identity: what OwningOrdCollect deletes, what an Unsigned32Array
 * holds after a round trip through VArchiver, and how Key compares and serves in a VDictionary.
 */
#include "services/ordcoll.h"

#include "platform/views/varchivr.h"
#include "platform/views/vdict.h"
#include "platform/views/vstring.h"
#include "services/key.h"
#include "services/u32array.h"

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
    // Points at the test's counter, which must outlive the object.
    int* deaths_;
};

TEST(OwningOrdCollect, DeletesItsMembers) {
    int deaths = 0;
    {
        OwningOrdCollect c;
        for (int i = 0; i < 3; ++i) c.add(new Counted(&deaths));
        // removeAt gives the member back to the caller: deleting it makes one death, and the two
        // left die with the collection, making three.
        VObject* taken = c.removeAt(0);
        delete taken;
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 3);
}

TEST(Unsigned32Array, ArchivesCapacityAndCount) {
    Unsigned32Array a(8);
    for (std::uint32_t v : {5u, 6u, 7u, 8u, 0xFFFFFFFFu}) a.append(v);
    VArchiver ar("", 1);
    ar.putObject(&a);
    ar.rewind();
    // version, count 8, size 4, 8 values, used 5
    const VStream& bytes = ar.stream();
    // 2 + 15 + 2 + 1 = 20 bytes; with the 52 that follow, the record takes 72. All eight slots are
    // written, though only five are used.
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
    // Capacity 8 ends at index 7.
    EXPECT_FALSE(b->get(8, v));

    Unsigned32Array grow;
    EXPECT_EQ(grow.capacity(), 1);
    for (std::uint32_t i = 0; i < 10; ++i) grow.append(i);
    EXPECT_EQ(grow.count(), 10);
    grow.removeAll();
    EXPECT_EQ(grow.count(), 0);
}

TEST(Key, IdentityOfTheWrappedObject) {
    // Equal text in two objects, so that comparing contents instead of addresses would fail the
    // test.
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
    // A second Key on the same pointer must find the entry.
    Key probe(&a);
    EXPECT_EQ(byObject.getValueAtKey(&probe), &value);
    Key other(&b);
    EXPECT_EQ(byObject.getValueAtKey(&other), nullptr);
}

}  // namespace
