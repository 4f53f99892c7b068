#pragma once

// The sanitizer build recomputes every remembered result where it is used and stops on a
// difference, as SQLite's page cache checks itself in its debug builds.

namespace engine {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kCheckRemembered = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kCheckRemembered = true;
#else
inline constexpr bool kCheckRemembered = false;
#endif
#else
inline constexpr bool kCheckRemembered = false;
#endif

}  // namespace engine
