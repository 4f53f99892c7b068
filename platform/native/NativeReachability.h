#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/Reachability.h"

namespace platform {

/// Reachability of the native program: reachable while a network interface other than the
/// loopback is up (its operstate reads "up") at the last poll, unless a flag forces the answer. Listeners hear
/// of a change through `post` (the runtime's Post), so on a later frame; the host calls Poll
/// now and then, since the interfaces tell no one when they change.
class NativeReachability final : public Reachability {
public:
    using Poster = std::function<void(std::function<void()>)>;

    /// Where the kernel lists the network interfaces.
    static constexpr const char* NET_FOLDER = "/sys/class/net";

    explicit NativeReachability(Poster post, std::string netFolder = NET_FOLDER);

    /// The forced answer, or what the interfaces said at the last Poll (or at construction).
    bool IsReachable() override;
    /// Forces the answer (the program's online or offline flag); nullopt follows the interfaces.
    void Force(std::optional<bool> reachable);
    /// Reads the state and tells listeners when it differs from the last one seen.
    void Poll();

private:
    bool InterfaceUp() const;

    Poster post_;
    std::string netFolder_;
    std::optional<bool> forced_;
    bool interfaceUp_;
    bool lastSeen_;
};

}  // namespace platform
