#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/RuntimeApi.h"
#include "sdk/Singleton.h"

namespace Orvel::SDK {

/// Typed access to the remote configuration the analytics service delivers, and the news of
/// its arrival. One per process, kept across scene loads.
class OrvelRemoteConfigsManager : public Singleton<OrvelRemoteConfigsManager> {
public:
    /// An event without arguments: handlers run in the order added.
    class Event {
    public:
        int Add(std::function<void()> handler) {
            handlers_.emplace_back(++lastHandle_, std::move(handler));
            return lastHandle_;
        }
        void Remove(int handle) {
            std::erase_if(handlers_, [handle](const auto& h) { return h.first == handle; });
        }
        void Raise() {
            auto handlers = handlers_;  // a handler may add or remove another
            for (auto& [handle, handler] : handlers) handler();
        }

    private:
        std::vector<std::pair<int, std::function<void()>>> handlers_;
        int lastHandle_ = 0;
    };

    Event OnRemoteConfigsUpdated;       ///< each time the service reports new remote values
    Event OnRemoteConfigReady;          ///< once, when the values first become ready after start
    bool isRemoteConfigsReady = false;  ///< readiness seen; goes from false to true once

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// The analytics client's readiness, asked afresh (not the flag seen so far).
    static bool IsRemoteConfigsReady();
    /// The remote value of `key` as int, float, std::string or bool. False, with `result` at its
    /// zero value, when the values are not ready, the key is absent or the text does not parse
    /// as T; a text that does not parse is logged as an error.
    template <class T>
    static bool TryGetRemoteConfigValue(const std::string& key, T& result);

private:
    void OnRemoteConfigsUpdatedByClient();

    static bool Fetch(const std::string& key, const std::string& typeName,
                      const std::function<bool(const std::string&)>& store);
    static bool Parse(const std::string& text, int& out);
    static bool Parse(const std::string& text, float& out);
    static bool Parse(const std::string& text, std::string& out);
    static bool Parse(const std::string& text, bool& out);
    template <class T>
    static bool Parse(const std::string&, T&) {
        return false;  // an unsupported type fails like a text that does not parse
    }
    template <class T>
    static std::string TypeName();
};

template <class T>
std::string OrvelRemoteConfigsManager::TypeName() {
    if constexpr (std::is_same_v<T, int>)
        return "int";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else if constexpr (std::is_same_v<T, std::string>)
        return "string";
    else if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else
        return typeid(T).name();
}

template <class T>
bool OrvelRemoteConfigsManager::TryGetRemoteConfigValue(const std::string& key, T& result) {
    result = T{};
    bool found =
        Fetch(key, TypeName<T>(), [&result](const std::string& text) { return Parse(text, result); });
    if (!found) result = T{};
    return found;
}

}  // namespace Orvel::SDK
