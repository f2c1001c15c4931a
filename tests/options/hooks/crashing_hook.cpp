// A frame-hook plug-in for the worker-mode tests: on its third frame it dies of SIGSEGV, as a
// plug-in or a library with a fault would on a hostile file. The kernel's default action is
// restored first, straight through the system call, so that a sanitizer's handler cannot turn the
// crash into an ordinary exit.
#define QUORBEL_VHOOK_PLUGIN
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

#include "quorbel/vhook.h"

namespace {

int framesSeen = 0;

// The kernel's own layout of rt_sigaction's argument.
struct KernelSigaction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  unsigned long mask;
};

}  // namespace

extern "C" {
void Process(void*, QuorbelVhookPicture*, int, int, int, int64_t) {
  if (++framesSeen != 3) return;
  const KernelSigaction fallBack{SIG_DFL, 0, nullptr, 0};
  syscall(SYS_rt_sigaction, SIGSEGV, &fallBack, nullptr, sizeof fallBack.mask);
  syscall(SYS_tgkill, getpid(), gettid(), SIGSEGV);
}
}
