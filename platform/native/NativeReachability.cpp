#include "platform/native/NativeReachability.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace platform {

namespace {

// The loopback flag of an interface's flags word (IFF_LOOPBACK).
constexpr unsigned long LOOPBACK_FLAG = 0x8;

std::string FirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool IsLoopback(const std::filesystem::path& interface) {
    if (interface.filename() == "lo") return true;
    std::string flags = FirstLine(interface / "flags");
    return !flags.empty() && (std::strtoul(flags.c_str(), nullptr, 16) & LOOPBACK_FLAG) != 0;
}

}  // namespace

NativeReachability::NativeReachability(Poster post, std::string netFolder)
    : post_(std::move(post)), netFolder_(std::move(netFolder)), interfaceUp_(InterfaceUp()), lastSeen_(interfaceUp_) {}

// The answer of the last poll: readiness checks ask many times a frame, and each reading of the
// interfaces opens every one of their files.
bool NativeReachability::IsReachable() { return forced_ ? *forced_ : interfaceUp_; }

void NativeReachability::Force(std::optional<bool> reachable) {
    forced_ = reachable;
    Poll();
}

void NativeReachability::Poll() {
    interfaceUp_ = InterfaceUp();
    bool now = IsReachable();
    if (lastSeen_ == now) return;
    lastSeen_ = now;
    if (post_) post_([this, now] { RaiseChanged(now); });
}

bool NativeReachability::InterfaceUp() const {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(netFolder_, error)) {
        if (IsLoopback(entry.path())) continue;
        if (FirstLine(entry.path() / "operstate") == "up") return true;
    }
    return false;  // no folder (a container without /sys) or no interface up
}

}  // namespace platform
