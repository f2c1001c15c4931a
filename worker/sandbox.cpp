/*
 * Confines the worker once its files are open: ConfineWorker checks it has one thread, sets
 * no_new_privs, then applies Landlock and the system call filter and reports in a Confinement
 * which of them held. ApplyLandlock allows the fixed system places read-only, the resolver and
 * certificate places when the job reads from the network, and each later access the job declared,
 * before restricting. A failure of one layer leaves the other in place, and the message names what
 * failed and why.
 */
#include "sandbox.h"

#include <sys/prctl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "landlock_ruleset.h"
#include "leak_checker.h"
#include "system_call_filter.h"

namespace quorbel::worker {

namespace {

using Access = LandlockRuleset::Access;

// Read by the libraries after the files are open: modules loaded on first use (character set
// conversion, drivers), time zones, locale data, the random source, the number of processors.
constexpr std::string_view kSystemReadOnly[] = {"/usr/lib", "/lib", "/lib64", "/usr/lib64",
                                                "/usr/share/zoneinfo", "/usr/share/locale", "/usr/lib/locale",
                                                "/dev/urandom", "/dev/null", "/sys/devices/system/cpu",
                                                // How the allocator gives memory back.
                                                "/proc/sys/vm/overcommit_memory"};

// Name resolution and certificates, for an input read over the network.
constexpr std::string_view kNetworkReadOnly[] = {
    "/etc/hosts",    "/etc/resolv.conf", "/etc/nsswitch.conf",        "/etc/host.conf",
    "/etc/gai.conf", "/etc/ssl",         "/usr/share/ca-certificates"};

// One entry per thread in /proc/self/task; 0 when it cannot be read, which ConfineWorker treats as
// not one thread and so stays unconfined.
size_t ThreadCount() {
  std::error_code error;
  const std::filesystem::directory_iterator tasks("/proc/self/task", error);
  return error ? 0 : static_cast<size_t>(std::distance(tasks, std::filesystem::directory_iterator()));
}

// Any kind other than the two named maps to the widest access; kNetwork never comes here, as
// ApplyLandlock skips it.
Access AccessOf(LaterFileAccess::Kind kind) {
  switch (kind) {
    case LaterFileAccess::Kind::kReadWriteFile:
      return Access::kReadWrite;
    case LaterFileAccess::Kind::kReadFolder:
      return Access::kRead;
    default:
      return Access::kFilesInFolder;
  }
}

// Empty on success, else why not.
std::string ApplyLandlock(const LaterFileAccessList& later, bool network, int& abi) {
  // A job reading over the network keeps TCP connecting; binding is refused in both cases.
  LandlockRuleset ruleset(!network);
  abi = ruleset.Abi();
  if (!ruleset.Valid()) return ruleset.Error();
  // Allow skips a place that does not exist, so a system without /lib64, for example, still
  // passes.
  for (const std::string_view place : kSystemReadOnly) {
    if (!ruleset.Allow(std::string(place), Access::kRead)) return ruleset.Error();
  }
  if (network) {
    for (const std::string_view place : kNetworkReadOnly) {
      if (!ruleset.Allow(std::string(place), Access::kRead)) return ruleset.Error();
    }
  }
  if (kLeakCheckerAtExit && !ruleset.Allow("/proc/self", Access::kRead)) return ruleset.Error();
  // The first refused place ends the whole Landlock layer with its error; no partial ruleset is
  // applied.
  for (const LaterFileAccess& access : later) {
    if (access.kind == LaterFileAccess::Kind::kNetwork) continue;
    if (!ruleset.Allow(access.path, AccessOf(access.kind))) return ruleset.Error();
  }
  return ruleset.RestrictSelf() ? std::string() : ruleset.Error();
}

}  // namespace

// Unset, empty or "0" keeps the sandbox; "1" or any other text turns it off.
bool SandboxWanted() {
  const char* value = std::getenv("QUORBEL_NO_SANDBOX");
  return value == nullptr || std::string_view(value).empty() || std::string_view(value) == "0";
}

Confinement ConfineWorker(const LaterFileAccessList& later) {
  Confinement result;
  // Landlock and the filter bind the calling thread and those it starts from now on; a thread
  // that exists already would stay free, and hostile code could run through it.
  if (const size_t threads = ThreadCount(); threads != 1) {
    result.message = "The conversion process runs unconfined: it has " + std::to_string(threads) +
                     " threads where it should have one";
    return result;
  }
  const bool network = std::any_of(later.begin(), later.end(), [](const LaterFileAccess& access) {
    return access.kind == LaterFileAccess::Kind::kNetwork;
  });
  // Both Landlock restriction and an unprivileged seccomp filter need no_new_privs, so its refusal
  // leaves both layers off.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    result.message = "The conversion process runs unconfined: no_new_privs was refused";
    return result;
  }
  int abi = 0;
  // Its result does not gate the filter: each layer is tried on its own.
  const std::string landlockError = ApplyLandlock(later, network, abi);
  result.landlock = landlockError.empty();
  std::string filterError = "the kernel has no seccomp filters";
  // The filter's error stays the fixed text when the kernel has none; otherwise Install's empty
  // result means success.
  if (SystemCallFilter::KernelHasFilters()) filterError = SystemCallFilter::Install(network);
  result.systemCallFilter = filterError.empty();

  if (result.landlock && result.systemCallFilter) {
    result.level = llDebug;
    result.message = "The conversion process is confined: Landlock ABI " + std::to_string(abi) +
                     ", system call filter" + (network ? ", network allowed for the input" : "");
    // Each declared access is listed with its reason; an entry with an empty path is shown as
    // network.
    for (const LaterFileAccess& access : later) {
      result.message += "; allowed " +
                        (access.path.empty() ? std::string("network") : "'" + access.path + "'") + ": " +
                        access.reason;
    }
    return result;
  }
  // For example, Landlock ABI 3 held and the filter failed gives "confined in part: Landlock ABI
  // 3, no system call filter (reason)".
  result.message = result.landlock || result.systemCallFilter ? "The conversion process is confined in part:"
                                                              : "The conversion process runs unconfined:";
  result.message +=
      result.landlock ? " Landlock ABI " + std::to_string(abi) : " no Landlock (" + landlockError + ")";
  result.message +=
      result.systemCallFilter ? ", system call filter" : ", no system call filter (" + filterError + ")";
  return result;
}

}  // namespace quorbel::worker
