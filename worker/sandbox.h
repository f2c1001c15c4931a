// The worker's confinement: once its job's files are open and before any second thread exists,
// the process limits itself for the rest of its life to what the job still needs (Landlock), and
// gives up the system calls that would reach beyond it (seccomp). See "Sandbox" in
// docs/reliability.md.
#pragma once

#include <string>

#include "quorbel/later_file_access.h"
#include "quorbel/transcoder.h"

namespace quorbel::worker {

// False when QUORBEL_NO_SANDBOX is set to anything but "" or "0" (quorbel-cli --no-sandbox sets
// it for its workers): for debugging, the worker then runs as it did before.
bool SandboxWanted();

struct Confinement {
  bool landlock = false;
  bool systemCallFilter = false;
  // What to log, one line, and at which level: debug when fully confined, else info.
  std::string message;
  TLogLevel level = llInfo;
};

// Confines the calling process, which must have one thread, to the system's libraries and data
// (read only) and the places of `later`. Whatever the kernel lacks is left out and said in the
// message.
Confinement ConfineWorker(const LaterFileAccessList& later);

}  // namespace quorbel::worker
