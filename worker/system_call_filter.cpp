/*
 * Builds a libseccomp filter whose default lets every call through, adds EPERM rules for the
 * listed calls, and loads it into the kernel. Install chains every step on one result code, so the
 * first libseccomp error skips all later steps and the filter is loaded only when every rule was
 * added. kLeakCheckerAtExit decides whether ptrace and process-making clone are denied, and the
 * caller's flag decides whether socket and connect are.
 */
#include "system_call_filter.h"

#include <linux/sched.h>
#include <seccomp.h>
#include <sys/prctl.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "leak_checker.h"

namespace quorbel::worker {

namespace {

// Deleter for the libseccomp context, so each return from Install frees it; a filter already
// loaded into the kernel stays in force after release.
struct ContextRelease {
  void operator()(void* context) const { seccomp_release(context); }
};
using FilterContext = std::unique_ptr<void, ContextRelease>;

// Calls that would let hostile code leave the job: start programs or processes, reach other
// processes, change identity or the kernel.
constexpr std::initializer_list<int> kDeniedAlways = {SCMP_SYS(execve),
                                                      SCMP_SYS(execveat),
                                                      SCMP_SYS(fork),
                                                      SCMP_SYS(vfork),

                                                      SCMP_SYS(process_vm_readv),
                                                      SCMP_SYS(process_vm_writev),
                                                      SCMP_SYS(mount),
                                                      SCMP_SYS(umount2),
                                                      SCMP_SYS(pivot_root),
                                                      SCMP_SYS(chroot),
                                                      SCMP_SYS(unshare),
                                                      SCMP_SYS(setns),
                                                      SCMP_SYS(setuid),
                                                      SCMP_SYS(setgid),
                                                      SCMP_SYS(setreuid),
                                                      SCMP_SYS(setregid),
                                                      SCMP_SYS(setresuid),
                                                      SCMP_SYS(setresgid),
                                                      SCMP_SYS(setfsuid),
                                                      SCMP_SYS(setfsgid),
                                                      SCMP_SYS(setgroups),
                                                      SCMP_SYS(capset),
                                                      SCMP_SYS(init_module),
                                                      SCMP_SYS(finit_module),
                                                      SCMP_SYS(delete_module),
                                                      SCMP_SYS(kexec_load),
                                                      SCMP_SYS(kexec_file_load),
                                                      SCMP_SYS(reboot),
                                                      SCMP_SYS(bpf),
                                                      SCMP_SYS(open_by_handle_at),
                                                      SCMP_SYS(keyctl),
                                                      SCMP_SYS(add_key),
                                                      SCMP_SYS(request_key),
                                                      SCMP_SYS(bind),
                                                      SCMP_SYS(listen),
                                                      SCMP_SYS(accept),
                                                      SCMP_SYS(accept4),
                                                      SCMP_SYS(socketpair)};

// New connections; kept for an input read over the network.
constexpr std::initializer_list<int> kDeniedConnections = {SCMP_SYS(socket), SCMP_SYS(connect)};

// libseccomp reports errors as negative errno values, so the sign is flipped for strerror; -EINVAL
// gives "seccomp_load: Invalid argument".
std::string Failure(const char* step, int result) {
  return std::string(step) + ": " + std::strerror(-result);
}

}  // namespace

// Both checks must pass: prctl returns a negative value when the kernel has no seccomp at all, and
// a level below 1 means libseccomp could not detect the kernel's filter interface.
bool SystemCallFilter::KernelHasFilters() {
  // EINVAL from the probe: the kernel knows seccomp and its filter mode.
  return prctl(PR_GET_SECCOMP, 0, 0, 0, 0) >= 0 && seccomp_api_get() >= 1;
}

std::string SystemCallFilter::Install(bool allowConnections) {
  // The default action allows, so only calls named by the rules below fail.
  const FilterContext context(seccomp_init(SCMP_ACT_ALLOW));
  if (!context) return "seccomp_init failed";
  void* filter = context.get();
  // This attribute makes loading also set no_new_privs; its result starts the chain that each
  // later step checks.
  int result = seccomp_attr_set(filter, SCMP_FLTATR_CTL_NNP, 1);
  // Adds a rule with no argument conditions, matching every use of that call, and only while no
  // earlier step failed, so the first error code is the one reported.
  const auto deny = [&](int call, uint32_t action) {
    if (result == 0) result = seccomp_rule_add(filter, action, call, 0);
  };
  for (const int call : kDeniedAlways) deny(call, SCMP_ACT_ERRNO(EPERM));
  if (!allowConnections) {
    for (const int call : kDeniedConnections) deny(call, SCMP_ACT_ERRNO(EPERM));
  }
  // A thread shares everything with its process; anything else would be a new process.
  if (!kLeakCheckerAtExit) deny(SCMP_SYS(ptrace), SCMP_ACT_ERRNO(EPERM));
  // Needs its own call because this rule has an argument condition: clone fails when its flags
  // ANDed with CLONE_THREAD give 0, as for a fork-style clone with flags SIGCHLD, while
  // pthread_create's clone sets CLONE_THREAD and passes.
  if (result == 0 && !kLeakCheckerAtExit) {
    result = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                              SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0));
  }
  // Its flags sit in memory, out of a filter's sight.
  deny(SCMP_SYS(clone3), SCMP_ACT_ERRNO(ENOSYS));
  if (result != 0) return Failure("seccomp_rule_add", result);
  result = seccomp_load(filter);
  return result == 0 ? std::string() : Failure("seccomp_load", result);
}

}  // namespace quorbel::worker
