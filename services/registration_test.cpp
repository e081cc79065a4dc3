/*
 * Checks the observer list from both ends: who is called, in which order and with what, and that
 * neither side keeps a link to the other once one has left. A Thing holds a Registration and
 * notifies after each change; a Watcher holds a RegisteredObject that leads to Changed, which
 * appends a line to a shared log and then runs an optional action. The tests compare that log with
 * the expected calls, and use the actions to add, remove, destroy or notify while a walk is under
 * way.
 */
#include "services/registration.h"

#include "services/object_point_reg_chng.h"
#include "services/registered_object.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// An observed object: it changes its state first, then notifies.
struct Thing : VObject {
    // With a kind, the notice of an object point; without, no notice.
    void SetValue(int v, int kind = -1) {
        value = v;
        if (kind < 0) return registration.Notify(this);
        ObjectPointRegChng notice(kind);
        registration.NotifyChange(this, &notice);
    }
    int value = 0;
    Registration registration;
};

// A watcher whose callback logs what it sees and may run an action.
struct Watcher : VObject {
    explicit Watcher(std::string name, std::vector<std::string>* log)
        : name(std::move(name)), log(log) {}
    void Changed(VObject* sender, RegisteredChange* notice) {
        std::string entry = name;
        if (auto* thing = dynamic_cast<Thing*>(sender)) entry += "=" + std::to_string(thing->value);
        if (notice && notice->isA(ObjectPointRegChngCls))
            entry += "/" + std::to_string(static_cast<ObjectPointRegChng*>(notice)->GetKind());
        // Logged before the action runs, so the log shows the order in which callbacks began,
        // nested ones included.
        log->push_back(entry);
        // A copy, so that the action may replace itself or destroy this watcher.
        if (std::function<void()> act = action) act();
    }
    std::string name;
    std::vector<std::string>* log;
    std::function<void()> action;
    // As a member it is destroyed with the watcher, so ending a watcher's life also tests how its
    // registrations end.
    RegisteredObject observer{&Watcher::Changed, this};
};

using Log = std::vector<std::string>;

TEST(Registration, OneNoticePerChangeWithSenderAndNewState) {
    Log log;
    Thing thing;
    Watcher a("a", &log), b("b", &log);
    a.observer.AddRegistration(&thing.registration);
    a.observer.AddRegistration(&thing.registration);  // held once
    b.observer.AddRegistration(&thing.registration);
    thing.SetValue(5, 1);
    thing.registration.Notify(&thing);
    // SetValue(5, 1) passes a notice of kind 1, hence "/1"; the bare Notify passes none, so the
    // second round lacks the suffix.
    EXPECT_EQ(log, (Log{"a=5/1", "b=5/1", "a=5", "b=5"}));
    EXPECT_EQ(thing.registration.Count(), 2);
    EXPECT_EQ(a.observer.RegistrationCount(), 1);

    Registration empty;
    empty.Notify(&thing);  // never had an observer
}

TEST(Registration, DestroyingEitherSideDetachesIt) {
    Log log;
    Thing t1, t2;
    {
        Watcher w("w", &log);
        w.observer.AddRegistration(&t1.registration);
        w.observer.AddRegistration(&t2.registration);
        EXPECT_TRUE(t2.registration.Contains(&w.observer));
    }
    EXPECT_EQ(t1.registration.Count(), 0);
    EXPECT_EQ(t2.registration.Count(), 0);
    t1.SetValue(1);
    t2.SetValue(2);
    EXPECT_TRUE(log.empty());

    Watcher a("a", &log), b("b", &log);
    {
        Thing gone;
        a.observer.AddRegistration(&gone.registration);
        // Two observers put the list in its vector form before the destructor of the Thing walks
        // it.
        b.observer.AddRegistration(&gone.registration);
    }
    EXPECT_EQ(a.observer.RegistrationCount(), 0);
    EXPECT_EQ(b.observer.RegistrationCount(), 0);
    EXPECT_TRUE(log.empty());  // observers are not called
}

TEST(Registration, DetachAndUnregisterLeaveNoLinks) {
    Log log;
    Thing thing;
    Watcher a("a", &log), b("b", &log);
    // This constructor registers at once, with a as the client; a.observer itself stays
    // unregistered throughout.
    RegisteredObject direct(&thing.registration, &Watcher::Changed, &a);
    EXPECT_TRUE(direct.IsRegisteredWith(&thing.registration));
    b.observer.AddRegistration(&thing.registration);

    // The link is cut once from the registration's side and once from the observer's; either way
    // both sides must lose it.
    thing.registration.Detach(&direct);
    b.observer.Unregister(&thing.registration);
    EXPECT_EQ(thing.registration.Count(), 0);
    EXPECT_EQ(direct.RegistrationCount(), 0);
    EXPECT_EQ(b.observer.RegistrationCount(), 0);
    thing.SetValue(3);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(direct.IsRegisteredWith(&thing.registration));
    EXPECT_FALSE(b.observer.IsRegisteredWith(&thing.registration));
    // Once apart, the two may join again.
    b.observer.AddRegistration(&thing.registration);
    EXPECT_TRUE(b.observer.IsRegisteredWith(&thing.registration));
    thing.SetValue(4);
    EXPECT_EQ(log, (Log{"b=4"}));
    b.observer.Unregister(&thing.registration);
    {
        // The same link with client and callback in the other order; the end of the scope must
        // undo it.
        RegisteredObject clientFirst(&thing.registration, &a, &Watcher::Changed);
        EXPECT_TRUE(clientFirst.IsRegisteredWith(&thing.registration));
        EXPECT_EQ(thing.registration.Count(), 1);
    }
    EXPECT_EQ(thing.registration.Count(), 0);
}

TEST(Registration, ChangesInsideCallbacks) {
    Log log;
    Thing thing;
    auto a = std::make_unique<Watcher>("a", &log);
    auto b = std::make_unique<Watcher>("b", &log);
    auto c = std::make_unique<Watcher>("c", &log);
    auto late = std::make_unique<Watcher>("late", &log);
    for (Watcher* w : {a.get(), b.get(), c.get()}) w->observer.AddRegistration(&thing.registration);

    // a removes b and registers a newcomer; c destroys itself.
    a->action = [&] {
        b->observer.Unregister(&thing.registration);
        late->observer.AddRegistration(&thing.registration);
        // Makes the action run once, so that the next SetValue does not repeat the removal.
        a->action = nullptr;
    };
    // Destroys the watcher while its own callback runs. Changed touches no member after the
    // action, so it can still return.
    c->action = [&] { c.reset(); };
    thing.SetValue(1);
    EXPECT_EQ(log, (Log{"a=1", "c=1"}));  // b was removed before its turn; late waits

    log.clear();
    thing.SetValue(2);
    // The list is now a, late: b was unregistered, c went with its watcher, and late was added
    // behind them.
    EXPECT_EQ(log, (Log{"a=2", "late=2"}));

    // A watcher destroyed by an earlier one's callback is not called.
    log.clear();
    // The snapshot is {a, late}; its second entry must be blanked while the first is being called.
    a->action = [&] { late.reset(); };
    thing.SetValue(3);
    EXPECT_EQ(log, (Log{"a=3"}));
}

TEST(Registration, CallbackMayNotifyAgainOrDestroyTheSender) {
    Log log;
    auto thing = std::make_unique<Thing>();
    Watcher a("a", &log), b("b", &log);
    a.observer.AddRegistration(&thing->registration);
    b.observer.AddRegistration(&thing->registration);

    a.action = [&] {
        a.action = nullptr;
        thing->SetValue(9);  // a nested notification of the same object
    };
    thing->SetValue(1);
    // a logs a=1, then its action sets 9 and the inner walk logs a=9 and b=9. Only then does the
    // outer walk reach b, which reads the value from the sender and so logs 9 and not 1.
    EXPECT_EQ(log, (Log{"a=1", "a=9", "b=9", "b=9"}));

    log.clear();
    // The Thing goes while its own SetValue is running. That works because SetValue does nothing
    // after Notify, and NotifyChange reads only its own pass once the flag is set.
    a.action = [&] { thing.reset(); };
    thing->SetValue(2);
    EXPECT_EQ(log, (Log{"a=2"}));  // the walk ends with its registration
    EXPECT_EQ(a.observer.RegistrationCount(), 0);
    EXPECT_EQ(b.observer.RegistrationCount(), 0);
}

TEST(Registration, OrderKeptAsObserversComeAndGo) {
    Log log;
    Thing thing;
    Watcher a("a", &log), b("b", &log), c("c", &log);
    a.observer.AddRegistration(&thing.registration);
    a.observer.Unregister(&thing.registration);
    EXPECT_EQ(thing.registration.Count(), 0);
    b.observer.AddRegistration(&thing.registration);
    a.observer.AddRegistration(&thing.registration);
    c.observer.AddRegistration(&thing.registration);
    b.observer.Unregister(&thing.registration);
    b.observer.AddRegistration(&thing.registration);
    thing.SetValue(1);
    // a joins alone and leaves, so b takes the single place; a then makes the vector and c
    // follows. When b leaves and rejoins it goes to the end, which gives a, c, b.
    EXPECT_EQ(log, (Log{"a=1", "c=1", "b=1"}));
}

// A photo window watches thousands of marks, made in any order.
TEST(Registration, WatcherOfManyRegistrations) {
    Log log;
    std::vector<std::unique_ptr<Thing>> things;
    for (int i = 0; i < 3000; ++i) things.push_back(std::make_unique<Thing>());
    std::vector<Thing*> order;
    // 1237 shares no factor with 3000, so the products modulo 3000 visit each index exactly once,
    // in scattered order.
    for (int i = 0; i < 3000; ++i) order.push_back(things[std::size_t(i * 1237 % 3000)].get());
    auto watcher = std::make_unique<Watcher>("w", &log);
    for (Thing* t : order) {
        watcher->observer.AddRegistration(&t->registration);
        // order.front() is things[0], registered in the first round, so each repeat must leave the
        // count alone.
        watcher->observer.AddRegistration(&order.front()->registration);  // held once
    }
    EXPECT_EQ(watcher->observer.RegistrationCount(), 3000);
    // Of every three things the first is unregistered, the second destroyed and the third left
    // alone, so 1000 of the 3000 links remain, those with i % 3 == 2.
    for (std::size_t i = 0; i < things.size(); i += 3) {
        watcher->observer.Unregister(&things[i]->registration);
        things[i + 1].reset();  // the other side goes
    }
    EXPECT_EQ(watcher->observer.RegistrationCount(), 1000);
    for (std::size_t i = 0; i < things.size(); ++i) {
        if (!things[i]) continue;
        EXPECT_EQ(watcher->observer.IsRegisteredWith(&things[i]->registration), i % 3 == 2) << i;
        EXPECT_EQ(things[i]->registration.Count(), i % 3 == 2 ? 1 : 0) << i;
    }
    things[2]->SetValue(7);
    EXPECT_EQ(log, (Log{"w=7"}));
    // Ends the remaining 1000 links from the watcher's side at one go.
    watcher.reset();
    for (const auto& t : things) {
        if (!t) continue;
        EXPECT_EQ(t->registration.Count(), 0);
    }
}

TEST(Registration, CopyOfObservedObjectStartsWithoutObservers) {
    Log log;
    Thing thing;
    Watcher a("a", &log);
    a.observer.AddRegistration(&thing.registration);
    // The implicit copy constructor of Thing copies value but uses Registration's own, which
    // leaves the observers behind.
    Thing copy(thing);
    EXPECT_EQ(copy.registration.Count(), 0);
    copy.SetValue(4);
    EXPECT_TRUE(log.empty());
}

TEST(RegisteredObjectDeath, InternalErrors) {
    // EXPECT_DEATH runs its statement in a child process and looks for the given text in the error
    // output, so the test itself goes on after each death.
    RegisteredObject noClient;
    EXPECT_DEATH(noClient.Callback(nullptr, nullptr), "client");
    Registration registration;
    RegisteredObject neverRegistered;
    EXPECT_DEATH(neverRegistered.Unregister(&registration), "registrations");
}

}  // namespace
