#include "services/change_agent.h"

#include "platform/views/v_archiver.h"
#include "platform/views/v_string.h"
#include "services/changable_collection.h"
#include "services/change_record.h"
#include "services/collection_reg_chng.h"
#include "services/registered_object.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The saved value of a Counter.
class ValueChange : public ChangeRecord {
  public:
    template <class C>
    ValueChange(int saved, C* client, void (C::*undo)(ChangeRecord*),
                void (C::*release)(ChangeRecord*), int (C::*merge)(ChangeRecord*, ChangeRecord*))
        : ChangeRecord(client, undo, release, merge), saved(saved) {}
    int saved;
};

// A model object with one value, edited through its agent like the model's
// classes are.
class Counter : public VObject {
  public:
    Counter(char name, ChangeAgent* agent, bool merges, std::string* log)
        : name(name), agent(agent), merges(merges), log(log) {}

    void SetValue(int v) {
        if (agent)
            agent->Record(new ValueChange(value, this, &Counter::UndoChange,
                                          &Counter::ReleaseChange, &Counter::MergeChange));
        value = v;
    }
    void UndoChange(ChangeRecord* r) {
        *log += name;
        SetValue(static_cast<ValueChange*>(r)->saved);
    }
    void ReleaseChange(ChangeRecord*) { ++released; }
    int MergeChange(ChangeRecord*, ChangeRecord*) { return merges ? 1 : 0; }

    char name;
    ChangeAgent* agent;
    bool merges;
    std::string* log;
    int value = 0;
    int released = 0;
};

// Runs a script of edits on counters A and B (which merge) and N (which
// does not): "A=3" sets A, "U" undoes, "C" commits.
struct Model {
    // Releasing the pending records calls the counters, so commit while they live.
    ~Model() { agent.Commit(); }
    std::string undoLog;
    ChangeAgent agent;
    Counter a{'A', &agent, true, &undoLog};
    Counter b{'B', &agent, true, &undoLog};
    Counter n{'N', &agent, false, &undoLog};

    void Run(const std::string& script) {
        std::istringstream in(script);
        std::string token;
        while (in >> token) {
            if (token == "U") {
                agent.Undo();
            } else if (token == "C") {
                agent.Commit();
            } else {
                Counter& c = token[0] == 'A' ? a : token[0] == 'B' ? b : n;
                c.SetValue(std::stoi(token.substr(2)));
            }
        }
    }
};

TEST(ChangeAgent, UndoScenarios) {
    struct Case {
        const char* script;
        int a, b, n;
        int pending;
        const char* undoOrder;  // clients undone, in order
    } cases[] = {
        // Successive edits of one object merge into the record of the first.
        {"A=1 A=2 A=3", 3, 0, 0, 1, ""},
        {"A=1 A=2 A=3 U", 0, 0, 0, 1, "A"},
        // A, B, A: the second A merges into the first; undo runs B then A.
        {"A=1 B=2 A=3", 3, 2, 0, 2, ""},
        {"A=1 B=2 A=3 U", 0, 0, 0, 2, "BA"},
        // A second Undo undoes the restoring edits: the action is redone.
        {"A=1 B=2 A=3 U U", 3, 2, 0, 2, "BAAB"},
        // Records of a client that never merges all stay.
        {"N=1 N=2", 0, 0, 2, 2, ""},
        {"N=1 N=2 U", 0, 0, 0, 2, "NN"},
        // Only the newest pending record of the client is offered.
        {"N=1 A=5 N=2", 5, 0, 2, 3, ""},
        // Commit empties; nothing is left to undo.
        {"A=1 B=1 C", 1, 1, 0, 0, ""},
        {"A=1 C U", 1, 0, 0, 0, ""},
        {"U C", 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Model m;
        m.Run(c.script);
        EXPECT_EQ(m.a.value, c.a) << c.script;
        EXPECT_EQ(m.b.value, c.b) << c.script;
        EXPECT_EQ(m.n.value, c.n) << c.script;
        EXPECT_EQ(m.agent.PendingCount(), c.pending) << c.script;
        EXPECT_EQ(m.agent.IsEmpty(), c.pending == 0) << c.script;
        EXPECT_EQ(m.undoLog, c.undoOrder) << c.script;
    }
}

TEST(ChangeAgent, ReleaseOnCommitAndMergeButNotAfterUndo) {
    Model m;
    m.Run("A=1 A=2");
    EXPECT_EQ(m.a.released, 1);  // the absorbed record
    m.Run("U");
    EXPECT_EQ(m.a.released, 1);  // undone records are deleted unreleased
    m.Run("C");
    EXPECT_EQ(m.a.released, 2);  // the inverse record
}

// Releasing a record may record edits of its own (what goes takes its
// dependants with it): the commit commits them too, nothing is left to undo.
TEST(ChangeAgent, EditsMadeWhileReleasingAreCommittedWithTheAction) {
    struct Dependant : VObject {
        void Release(ChangeRecord*) { model->b.SetValue(model->b.value + 1); }
        void Undo(ChangeRecord*) {}
        int Merge(ChangeRecord*, ChangeRecord*) { return 0; }
        Model* model = nullptr;
    };
    Model m;
    Dependant d;
    d.model = &m;
    m.agent.Record(
        new ValueChange(0, &d, &Dependant::Undo, &Dependant::Release, &Dependant::Merge));
    m.Run("A=1 C");
    EXPECT_EQ(m.b.value, 1);
    EXPECT_EQ(m.agent.PendingCount(), 0);
    m.Run("U");
    EXPECT_EQ(m.a.value, 1);
    EXPECT_EQ(m.b.value, 1);
    EXPECT_EQ(m.undoLog, "");
}

// Counts the agent's notices.
struct AgentWatcher : VObject {
    void Changed(VObject* sender, RegisteredChange*) {
        ++calls;
        last = sender;
    }
    int calls = 0;
    VObject* last = nullptr;
};

TEST(ChangeAgent, ModifiedFlagAndNotices) {
    Model m;
    AgentWatcher w;
    RegisteredObject observer(&m.agent.GetRegistration(), &AgentWatcher::Changed, &w);
    EXPECT_FALSE(m.agent.IsModified());
    EXPECT_TRUE(m.agent.IsEmpty());

    m.Run("C U");  // before the first record: nobody is told
    EXPECT_EQ(w.calls, 0);

    m.Run("A=1 B=1 A=2");
    EXPECT_TRUE(m.agent.IsModified());
    EXPECT_EQ(w.calls, 1);  // the first record only
    EXPECT_EQ(w.last, &m.agent);

    m.Run("C");
    EXPECT_TRUE(m.agent.IsModified());  // commit keeps the flag
    EXPECT_EQ(w.calls, 2);
    m.agent.ClearModified();

    m.Run("A=3 A=4");  // a merged record sets the flag too
    EXPECT_TRUE(m.agent.IsModified());
    m.agent.ClearModified();
    m.Run("U");  // the restoring edits are records too
    EXPECT_TRUE(m.agent.IsModified());
    EXPECT_EQ(w.calls, 5);  // A=3, then the first restoring record and the undo
    m.agent.ClearModified();
    m.agent.SetModified();
    EXPECT_TRUE(m.agent.IsModified());
}

// A member that tells when it goes.
struct Member : VObject {
    explicit Member(std::map<const Member*, bool>* alive) : alive(alive) { (*alive)[this] = true; }
    ~Member() override { (*alive)[this] = false; }
    std::map<const Member*, bool>* alive;
};

// Records every notice of a collection and whether the member lived.
struct CollectionWatcher : VObject {
    void Changed(VObject* sender, RegisteredChange* notice) {
        auto* c = static_cast<CollectionRegChng*>(notice);
        ASSERT_TRUE(notice && notice->isA(CollectionRegChngCls));
        kinds.push_back(c->GetKind());
        senders.push_back(sender);
        memberAlive.push_back((*alive)[static_cast<Member*>(c->GetObject())]);
    }
    void ClientCall(ChangableCollection* collection, VObject*) {
        clientCalls += collection ? "(c)" : "(null)";
    }
    std::map<const Member*, bool>* alive = nullptr;
    std::vector<int> kinds;
    std::vector<VObject*> senders;
    std::vector<bool> memberAlive;
    std::string clientCalls;
};

struct CollectionFixture : ::testing::Test {
    void SetUp() override {
        watcher.alive = &alive;
        list.Register(&observer);
        list.SetClient(&watcher, &CollectionWatcher::ClientCall);
    }
    // The pending records name the collection: commit while it lives.
    void TearDown() override { agent.Commit(); }
    std::map<const Member*, bool> alive;
    ChangeAgent agent;
    ChangableCollection list{&agent};
    CollectionWatcher watcher;
    RegisteredObject observer{&CollectionWatcher::Changed, &watcher};
};

TEST_F(CollectionFixture, AddUndoneThenCommittedDeletesMember) {
    auto* m = new Member(&alive);
    list.add(m);
    EXPECT_EQ(list.count(), 1);
    agent.Undo();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(watcher.kinds, (std::vector<int>{0, 1}));
    EXPECT_EQ(watcher.senders[1], &list);
    EXPECT_EQ(watcher.clientCalls, "(c)(null)");
    EXPECT_TRUE(alive[m]);  // the pending removal holds it
    agent.Commit();
    EXPECT_FALSE(alive[m]);
}

TEST_F(CollectionFixture, RemovalUndoneKeepsMemberAndRedoRemovesAgain) {
    auto* m1 = new Member(&alive);
    auto* m2 = new Member(&alive);
    list.add(m1);
    list.insertAt(0, m2);
    agent.Commit();
    EXPECT_EQ(list.idAt(0), m2);

    EXPECT_EQ(list.removeSame(m1), m1);
    EXPECT_EQ(list.removeSame(m1), nullptr);  // not present any more
    EXPECT_TRUE(alive[m1]);
    agent.Undo();
    EXPECT_EQ(list.indexOfSame(m1), 1);
    agent.Commit();
    EXPECT_TRUE(alive[m1]);  // the re-add releases nothing

    list.removeSame(m1);
    agent.Undo();
    agent.Undo();  // redo of the removal
    EXPECT_EQ(list.indexOfSame(m1), -1);
    agent.Commit();
    EXPECT_FALSE(alive[m1]);
    list.freeAll();
}

// Undo puts removed members back where they stood, also when one action
// removed several or moved one, and again after a redo.
TEST_F(CollectionFixture, UndoRestoresTheOrderExactly) {
    std::vector<VObject*> m;
    for (int i = 0; i < 5; ++i) m.push_back(list.add(new Member(&alive)));
    agent.Commit();
    auto order = [this] { return std::vector<VObject*>(list.begin(), list.end()); };

    list.removeSame(m[0]);
    list.removeSame(m[3]);
    list.removeSame(m[2]);
    EXPECT_EQ(order(), (std::vector<VObject*>{m[1], m[4]}));
    agent.Undo();
    EXPECT_EQ(order(), m);
    agent.Undo();  // redo
    EXPECT_EQ(order(), (std::vector<VObject*>{m[1], m[4]}));
    agent.Undo();
    EXPECT_EQ(order(), m);
    agent.Commit();

    list.removeSame(m[1]);  // moved to the end
    list.add(m[1]);
    agent.Undo();
    EXPECT_EQ(order(), m);
    agent.Commit();
    list.freeAll();
}

TEST_F(CollectionFixture, MemberPutBackInTheSameActionSurvivesCommit) {
    auto* m = new Member(&alive);
    list.add(m);
    agent.Commit();
    list.removeSame(m);  // moved to the front: removed, then inserted again
    list.insertAt(0, m);
    agent.Commit();
    EXPECT_TRUE(alive[m]);
    EXPECT_EQ(list.count(), 1);
    list.freeAll();
}

TEST_F(CollectionFixture, MemberRemovedTwiceInOneActionIsDeletedOnce) {
    auto* m = new Member(&alive);
    list.add(m);
    agent.Commit();
    list.removeSame(m);
    list.add(m);
    list.removeSame(m);
    agent.Undo();  // back in the list; the redo removes it twice again
    EXPECT_EQ(list.indexOfSame(m), 0);
    agent.Undo();
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(alive[m]);
    agent.Commit();  // the first removal's release leaves it to the last
    EXPECT_FALSE(alive[m]);
}

TEST_F(CollectionFixture, WithoutAgentRemovalDeletesAfterTellingObservers) {
    list.SetChangeAgent(nullptr);
    auto* m = new Member(&alive);
    list.add(m);
    EXPECT_TRUE(agent.IsEmpty());
    EXPECT_NE(list.removeSame(m), nullptr);
    EXPECT_EQ(watcher.kinds, (std::vector<int>{0, 1}));
    EXPECT_TRUE(watcher.memberAlive[1]);  // told before the deletion
    EXPECT_FALSE(alive[m]);
}

TEST_F(CollectionFixture, SilentOperationsAreNeitherRecordedNorAnnounced) {
    auto* m = new Member(&alive);
    list.VOrdCollect::add(m);
    VOrdCollect other;
    other.add(m);
    other.add(m);
    list.CopyFrom(other);
    EXPECT_EQ(list.count(), 2);
    list.RemoveSilently(m);
    list.copyFrom(other);
    EXPECT_EQ(list.count(), 2);
    EXPECT_TRUE(agent.IsEmpty());
    EXPECT_TRUE(watcher.kinds.empty());
    list.removeAll();
    delete m;
}

TEST(ChangableCollectionArchive, WritesVersionThenContents) {
    ChangableCollection list;
    VString one("one"), two("two");
    list.add(&one);
    list.add(&two);
    VArchiver archive;
    ASSERT_TRUE(archive.putObject(&list));
    archive.rewind();
    std::unique_ptr<VObject> read(archive.getObject());
    ASSERT_TRUE(read && read->isA(ChangableCollectionCls));
    auto* copy = static_cast<ChangableCollection*>(read.get());
    ASSERT_EQ(copy->count(), 2);
    EXPECT_EQ(*static_cast<VString*>(copy->idAt(1)), "two");
    copy->freeAll();
}

TEST(ChangeRecordDeath, RecordWithoutClientIsAnInternalError) {
    ChangeRecord record;
    EXPECT_DEATH(record.Undo(), "client");
}

}  // namespace
