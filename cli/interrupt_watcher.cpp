/*
 * Lets Ctrl-C, SIGTERM and SIGHUP stop a running conversion without signal handlers. The
 * constructor blocks the signals before it starts the watching thread, so that thread inherits the
 * mask and collects them with sigwait. The watcher stops the jobs on the first signal and exits
 * the process on a second Ctrl-C. The destructor wakes the thread with its own signal, joins it,
 * and drains late interrupts before restoring the mask. InterruptHold keeps the same signals
 * blocked between watchers, and TakePending collects whichever arrived.
 */
#include "interrupt_watcher.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>

namespace quorbel::cli {

namespace {

// Sent by the destructor to end the watching thread.
constexpr int kEndSignal = SIGUSR2;
constexpr int kAbortedStatus = 130;  // 128 + SIGINT, as shells report it

sigset_t HeldSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  return signals;
}

// Only the watcher waits for kEndSignal; InterruptHold leaves it out, so the wake-up signal is
// never held for a hold to collect.
sigset_t WatchedSignals() {
  sigset_t signals = HeldSignals();
  sigaddset(&signals, kEndSignal);
  return signals;
}

}  // namespace

InterruptWatcher::InterruptWatcher(TCustomTranscoder& transcoder, std::atomic<int>& terminatedBy)
    : transcoder_(transcoder), terminatedBy_(terminatedBy) {
  const sigset_t signals = WatchedSignals();
  // The mask is set before the thread is created, because the new thread inherits it, and sigwait
  // can only take signals that are blocked.
  pthread_sigmask(SIG_BLOCK, &signals, &previousMask_);
  thread_ = std::thread(&InterruptWatcher::Watch, this);
}

InterruptWatcher::~InterruptWatcher() {
  // The flag is set before the signal is sent, so Watch sees true when it wakes; a kEndSignal that
  // arrives while the flag is false is ignored.
  ending_ = true;
  pthread_kill(thread_.native_handle(), kEndSignal);
  thread_.join();
  // A late SIGTERM or SIGHUP stays pending for the InterruptHold: it still ends the program.
  sigset_t dropped;
  sigemptyset(&dropped);
  sigaddset(&dropped, SIGINT);
  sigaddset(&dropped, kEndSignal);
  sigset_t pending;
  sigpending(&pending);
  const timespec now{0, 0};
  // Each zero-timeout sigtimedwait removes one pending signal, and the loop repeats until neither
  // remains. This keeps them from being delivered once the old mask is restored.
  while (sigismember(&pending, SIGINT) == 1 || sigismember(&pending, kEndSignal) == 1) {
    sigtimedwait(&dropped, nullptr, &now);
    sigpending(&pending);
  }
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void InterruptWatcher::Watch() {
  const sigset_t signals = WatchedSignals();
  for (;;) {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) continue;
    if (signal == kEndSignal) {
      if (ending_) return;
      continue;
    }
    if (signal == SIGTERM || signal == SIGHUP) {
      // A second one changes nothing: the jobs are stopping already.
      int none = 0;
      // The exchange succeeds only while the value is 0, so only the first termination signal is
      // stored and StopJobs is called once.
      if (terminatedBy_.compare_exchange_strong(none, signal)) transcoder_.StopJobs();
      continue;
    }
    // The first Ctrl-C finds false and stops the jobs; a second one gets past this and ends the
    // program.
    if (!interrupted_.exchange(true)) {
      transcoder_.StopJobs();
      continue;
    }
    constexpr char kAborted[] = "quorbel-cli convert: aborted\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kAborted, sizeof(kAborted) - 1);
    // _Exit skips destructors and atexit handlers; 130 is the status shells give a SIGINT death.
    std::_Exit(kAbortedStatus);
  }
}

InterruptHold::InterruptHold() {
  const sigset_t signals = HeldSignals();
  pthread_sigmask(SIG_BLOCK, &signals, &previousMask_);
}

InterruptHold::~InterruptHold() {
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

// SIGTERM and SIGHUP are polled first, so a termination wins over a Ctrl-C that also arrived; each
// call consumes at most one signal.
int InterruptHold::TakePending() {
  const timespec now{0, 0};
  sigset_t termination;
  sigemptyset(&termination);
  sigaddset(&termination, SIGTERM);
  sigaddset(&termination, SIGHUP);
  if (const int signal = sigtimedwait(&termination, nullptr, &now); signal > 0) return signal;
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  return sigtimedwait(&interrupt, nullptr, &now) == SIGINT ? SIGINT : 0;
}

}  // namespace quorbel::cli
