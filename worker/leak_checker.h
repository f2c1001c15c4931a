// Whether this is the AddressSanitizer test build, whose leak check runs at exit in a tracer: a
// process sharing the worker's memory (clone without CLONE_THREAD) that stops its threads with
// ptrace and reads /proc/self. The sandbox leaves that much to it there, and only there.
#pragma once

namespace quorbel::worker {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kLeakCheckerAtExit = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kLeakCheckerAtExit = true;
#else
inline constexpr bool kLeakCheckerAtExit = false;
#endif
#else
inline constexpr bool kLeakCheckerAtExit = false;
#endif

}  // namespace quorbel::worker
