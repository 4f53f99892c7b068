/*
 * Checks the event bus that connects game components: handlers are registered per event and per
 * argument count, and a broadcast runs the matching ones in the order they were added. Recorder
 * writes into one shared log, which makes order and repetition visible, while BonusListener
 * registers through its enable and disable hooks, so a test can drop a handler in mid-broadcast by
 * deactivating an object. The tables belong to the current Runtime, which the fixture creates
 * before each test body runs.
 */
#include "game/state/EventManager.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/RuntimeApi.h"

namespace Tamber {
namespace {

/// A receiver that notes each call in a shared log.
struct Recorder {
    std::vector<std::string>* log;
    std::string name;
    void On() { log->push_back(name); }
    void OnOther() { log->push_back(name + ".other"); }
    // The cast takes the payload only if it holds exactly a std::string and otherwise throws
    // std::bad_any_cast. That is why the tests wrap the literal in std::string before making an
    // EventArg of it.
    void OnValue(const EventArg& value) { log->push_back(name + ":" + std::any_cast<std::string>(value)); }
};

/// A component that listens to OnBonus while it is active, as every game component does.
class BonusListener : public engine::Component {
public:
    // No handle is kept for later: OnDisable builds an equal handler from the same receiver and
    // method, and that is enough to find this one again.
    void OnEnable() override { EventManager::AddHandler(GameEvent::OnBonus, Handler0(this, &BonusListener::OnBonus)); }
    void OnDisable() override {
        EventManager::RemoveHandler(GameEvent::OnBonus, Handler0(this, &BonusListener::OnBonus));
    }
    void OnBonus() {
        calls++;
        // An empty std::function throws when called, so listeners without a hook just count.
        if (onBonus) onBonus();
    }
    int calls = 0;
    std::function<void()> onBonus;
};

class EventManagerTest : public ::testing::Test {
protected:
    // Looks only at eventTable, where handlers made with Handler0 are entered. It uses count
    // because operator[] would create the entry it is asking about.
    bool HasEntry(GameEvent e) const { return EventManager::Tables().eventTable.count(e) > 0; }

    engine::Runtime rt;
    std::vector<std::string> log;
    Recorder a{&log, "A"};
    Recorder b{&log, "B"};
};

TEST_F(EventManagerTest, BroadcastWithoutHandlersDoesNothing) {
    EventManager::Broadcast(GameEvent::OnIncomeUp);
    // These calls pass one, two and three arguments, so together with the first line each argument
    // count is tried with nobody registered.
    EventManager::Broadcast(GameEvent::OnPlaySound, EventArg(std::string("AddPop")));
    EventManager::Broadcast(GameEvent::OnStart, EventArg(1), EventArg(2));
    EventManager::Broadcast(GameEvent::OnStart, EventArg(1), EventArg(2), EventArg(3));
    EXPECT_FALSE(HasEntry(GameEvent::OnIncomeUp));
}

TEST_F(EventManagerTest, HandlerAddedTwiceRunsTwiceUntilRemovedTwice) {
    EventManager::AddHandler(GameEvent::OnFloorUp, Handler0(&a, &Recorder::On));
    EventManager::AddHandler(GameEvent::OnFloorUp, Handler0(&a, &Recorder::On));
    EventManager::Broadcast(GameEvent::OnFloorUp);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "A"}));

    // A freshly built handler for the same receiver and method is the same handler.
    EventManager::RemoveHandler(GameEvent::OnFloorUp, Handler0(&a, &Recorder::On));
    log.clear();
    EventManager::Broadcast(GameEvent::OnFloorUp);
    EXPECT_EQ(log, (std::vector<std::string>{"A"}));

    // The second removal takes out the last copy, and the entry for the event has to go with it
    // rather than stay behind as an empty list.
    EventManager::RemoveHandler(GameEvent::OnFloorUp, Handler0(&a, &Recorder::On));
    EXPECT_FALSE(HasEntry(GameEvent::OnFloorUp));
}

TEST_F(EventManagerTest, RemovingTheLastHandlerRemovesTheEntryUntilAddedAgain) {
    EventManager::AddHandler(GameEvent::OnFloorDown, Handler0(&a, &Recorder::On));
    EventManager::RemoveHandler(GameEvent::OnFloorDown, Handler0(&a, &Recorder::On));
    EXPECT_FALSE(HasEntry(GameEvent::OnFloorDown));
    EventManager::Broadcast(GameEvent::OnFloorDown);
    EXPECT_TRUE(log.empty());

    EventManager::AddHandler(GameEvent::OnFloorDown, Handler0(&b, &Recorder::On));
    EXPECT_TRUE(HasEntry(GameEvent::OnFloorDown));
    EventManager::Broadcast(GameEvent::OnFloorDown);
    EXPECT_EQ(log, (std::vector<std::string>{"B"}));
}

TEST_F(EventManagerTest, RemovingAHandlerNeverAddedChangesNothing) {
    EventManager::RemoveHandler(GameEvent::OnBonusExit, Handler0(&a, &Recorder::On));  // no entry at all
    EXPECT_FALSE(HasEntry(GameEvent::OnBonusExit));

    EventManager::AddHandler(GameEvent::OnBonusExit, Handler0(&a, &Recorder::On));
    // Each of these four removals differs from the registered handler in one respect, so a
    // comparison that ignored receiver, method, event or argument count would silence A.
    EventManager::RemoveHandler(GameEvent::OnBonusExit, Handler0(&b, &Recorder::On));        // other receiver
    EventManager::RemoveHandler(GameEvent::OnBonusExit, Handler0(&a, &Recorder::OnOther));   // other method
    EventManager::RemoveHandler(GameEvent::OnBonus, Handler0(&a, &Recorder::On));            // other event
    EventManager::RemoveHandler(GameEvent::OnBonusExit, Handler1(&a, &Recorder::OnValue));   // other arity
    EventManager::Broadcast(GameEvent::OnBonusExit);
    EXPECT_EQ(log, (std::vector<std::string>{"A"}));
}

TEST_F(EventManagerTest, ArityTablesAreSeparateForTheSameEvent) {
    EventManager::AddHandler(GameEvent::OnPlaySound, Handler1(&a, &Recorder::OnValue));
    EventManager::AddHandler(GameEvent::OnPlaySound, Handler0(&b, &Recorder::On));
    // With one argument only the Handler1 registration of A answers; the broadcast without
    // arguments below reaches only B.
    EventManager::Broadcast(GameEvent::OnPlaySound, EventArg(std::string("AddPop")));
    EXPECT_EQ(log, (std::vector<std::string>{"A:AddPop"}));
    log.clear();
    EventManager::Broadcast(GameEvent::OnPlaySound);
    EXPECT_EQ(log, (std::vector<std::string>{"B"}));
}

TEST_F(EventManagerTest, HandlerRemovedDuringABroadcastStillRunsInIt) {
    auto& listenerA = rt.CreateObject("A").AddComponent<BonusListener>();
    auto& listenerB = rt.CreateObject("B").AddComponent<BonusListener>();
    std::vector<const BonusListener*> order;
    listenerA.onBonus = [&] {
        order.push_back(&listenerA);
        // Deactivating the object runs B's OnDisable, which removes its handler while the
        // broadcast is still going. B is called all the same, because the broadcast works through
        // the handlers present when it began. A handler must therefore cope with one call after
        // its component was disabled; the second broadcast leaves B at one call and brings A to
        // two.
        listenerB.gameObject().SetActive(false);
    };
    listenerB.onBonus = [&] { order.push_back(&listenerB); };

    EventManager::Broadcast(GameEvent::OnBonus);
    EXPECT_EQ(order, (std::vector<const BonusListener*>{&listenerA, &listenerB}));
    EventManager::Broadcast(GameEvent::OnBonus);
    EXPECT_EQ(listenerA.calls, 2);
    EXPECT_EQ(listenerB.calls, 1);
}

TEST_F(EventManagerTest, HandlerAddedDuringABroadcastRunsFromTheNextOne) {
    auto& listener = rt.CreateObject("A").AddComponent<BonusListener>();
    listener.onBonus = [&] { EventManager::AddHandler(GameEvent::OnBonus, Handler0(&b, &Recorder::On)); };
    EventManager::Broadcast(GameEvent::OnBonus);
    EXPECT_TRUE(log.empty());
    // Stops the listener from registering b once more during the second broadcast.
    listener.onBonus = nullptr;
    EventManager::Broadcast(GameEvent::OnBonus);
    EXPECT_EQ(log, (std::vector<std::string>{"B"}));
}

TEST_F(EventManagerTest, FailureInAHandlerEndsTheBroadcastAndReachesTheBroadcaster) {
    auto& listener = rt.CreateObject("A").AddComponent<BonusListener>();
    listener.onBonus = [] { throw std::runtime_error("handler failed"); };
    // Registered after the listener, so b stands behind the handler that throws; the empty log
    // shows that the rest of the list is skipped.
    EventManager::AddHandler(GameEvent::OnBonus, Handler0(&b, &Recorder::On));
    EXPECT_THROW(EventManager::Broadcast(GameEvent::OnBonus), std::runtime_error);
    EXPECT_TRUE(log.empty());
}

TEST_F(EventManagerTest, EachRuntimeHasItsOwnTables) {
    EventManager::AddHandler(GameEvent::OnAddJuggle, Handler0(&a, &Recorder::On));
    {
        engine::Runtime other;
        EventManager::Broadcast(GameEvent::OnAddJuggle);
        EXPECT_TRUE(log.empty());
    }
    // Constructing the inner runtime made it the current one, and its tables were empty. This one
    // has to be selected again before the handler registered at the start can be reached.
    rt.MakeCurrent();
    EventManager::Broadcast(GameEvent::OnAddJuggle);
    EXPECT_EQ(log, (std::vector<std::string>{"A"}));
}

}  // namespace
}  // namespace Tamber
