#pragma once

#include <any>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/state/GameEvent.h"

namespace Tamber {

/// An untyped event argument (the game passes strings).
using EventArg = std::any;

/// A handler bound to (receiver, method). Two handlers are equal when both the receiver and
/// the method are the same, so a component can rebuild the handler it registered to remove it.
template <class... Args>
class EventHandler {
public:
    template <class C>
    EventHandler(C* receiver, void (C::*method)(Args...))
        : receiver_(receiver), method_(sizeof(method), '\0'), fn_([receiver, method](Args... a) { (receiver->*method)(a...); }) {
        std::memcpy(method_.data(), &method, sizeof(method));
    }
    void operator()(Args... args) const { fn_(args...); }
    bool operator==(const EventHandler& o) const { return receiver_ == o.receiver_ && method_ == o.method_; }

private:
    const void* receiver_;
    std::string method_;  ///< the bytes of the member-function pointer
    std::function<void(Args...)> fn_;
};

using Handler0 = EventHandler<>;
using Handler1 = EventHandler<const EventArg&>;
using Handler2 = EventHandler<const EventArg&, const EventArg&>;
using Handler3 = EventHandler<const EventArg&, const EventArg&, const EventArg&>;

/// The game event bus: four independent tables, one per handler arity, each mapping an event
/// to its handlers in registration order. Broadcasts are synchronous. The tables belong to
/// the current engine::Runtime.
class EventManager {
public:
    template <class H>
    using Table = std::map<GameEvent, std::vector<H>>;

    static void AddHandler(GameEvent e, const Handler0& h) { Add(Tables().eventTable, e, h); }
    static void AddHandler(GameEvent e, const Handler1& h) { Add(Tables().eventTableDouble, e, h); }
    static void AddHandler(GameEvent e, const Handler2& h) { Add(Tables().eventTableTriple, e, h); }
    static void AddHandler(GameEvent e, const Handler3& h) { Add(Tables().eventTableFourth, e, h); }

    static void RemoveHandler(GameEvent e, const Handler0& h) { Remove(Tables().eventTable, e, h); }
    static void RemoveHandler(GameEvent e, const Handler1& h) { Remove(Tables().eventTableDouble, e, h); }
    static void RemoveHandler(GameEvent e, const Handler2& h) { Remove(Tables().eventTableTriple, e, h); }
    static void RemoveHandler(GameEvent e, const Handler3& h) { Remove(Tables().eventTableFourth, e, h); }

    static void Broadcast(GameEvent e) { Call(Tables().eventTable, e); }
    static void Broadcast(GameEvent e, const EventArg& a) { Call(Tables().eventTableDouble, e, a); }
    static void Broadcast(GameEvent e, const EventArg& a, const EventArg& b) { Call(Tables().eventTableTriple, e, a, b); }
    static void Broadcast(GameEvent e, const EventArg& a, const EventArg& b, const EventArg& c) {
        Call(Tables().eventTableFourth, e, a, b, c);
    }

    /// The four tables of the current runtime.
    struct EventTables {
        Table<Handler0> eventTable;
        Table<Handler1> eventTableDouble;
        Table<Handler2> eventTableTriple;
        Table<Handler3> eventTableFourth;
    };
    static EventTables& Tables();

private:
    template <class H>
    static void Add(Table<H>& table, GameEvent e, const H& h) {
        table[e].push_back(h);
    }
    template <class H>
    static void Remove(Table<H>& table, GameEvent e, const H& h) {
        auto it = table.find(e);
        if (it == table.end()) return;
        auto& list = it->second;
        for (auto r = list.rbegin(); r != list.rend(); ++r)
            if (*r == h) {
                list.erase(std::next(r).base());
                break;
            }
        if (list.empty()) table.erase(it);
    }
    template <class H, class... A>
    static void Call(Table<H>& table, GameEvent e, const A&... args) {
        auto it = table.find(e);
        if (it == table.end()) return;
        // The list held when the broadcast begins: changes made by handlers count from the next one.
        std::vector<H> snapshot = it->second;
        for (const H& h : snapshot) h(args...);
    }
};

}  // namespace Tamber
