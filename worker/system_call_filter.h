// The worker's seccomp filter (through libseccomp): system calls that would reach beyond the job
// fail with EPERM instead of killing the process, so that a library that tries one sees an
// ordinary error. Threads started after it is installed inherit it.
#pragma once

#include <string>

namespace quorbel::worker {

struct SystemCallFilter {
  // Whether the kernel filters system calls for processes (seccomp-bpf).
  static bool KernelHasFilters();

  // Installs the filter in the calling thread: no new sockets, connections or bound addresses
  // (sockets open already, the pipe to the parent, stay usable) unless `allowConnections` keeps
  // socket and connect for an input read over the network; no program started (execve,
  // execveat), no new process (fork, vfork, clone without CLONE_THREAD; clone3 answers ENOSYS so
  // that the C library falls back to clone), no ptrace or reaching into another process's memory,
  // no mount, namespace or root change, no change of user, group or capabilities, no kernel
  // modules, kexec, reboot, BPF or keyring. Sets no_new_privs. Returns an empty text, or why it
  // failed (nothing is installed then).
  static std::string Install(bool allowConnections);
};

}  // namespace quorbel::worker
