/*
 * Keeps the termination signals blocked in every thread and lets one watcher thread take them with
 * sigwait, record the first and stop the transcoder's jobs.
 */
#include "termination_watcher.h"

#include <pthread.h>

namespace quorbel::worker {

namespace {

// Sent by the destructor to end the watching thread.
constexpr int kEndSignal = SIGUSR2;

sigset_t WatchedSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, kEndSignal);
  return signals;
}

}  // namespace

void HoldTerminationSignals() {
  const sigset_t signals = WatchedSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

TerminationWatcher::TerminationWatcher(TCustomTranscoder& transcoder, std::atomic<int>& terminatedBy)
    : terminatedBy_(terminatedBy) {
  thread_ = std::thread(&TerminationWatcher::Watch, this, std::ref(transcoder));
}

TerminationWatcher::~TerminationWatcher() {
  // Set before the signal is sent, so the woken watcher returns; a SIGUSR2 arriving while ending_
  // is false is taken and ignored.
  ending_ = true;
  pthread_kill(thread_.native_handle(), kEndSignal);
  thread_.join();
}

void TerminationWatcher::Watch(TCustomTranscoder& transcoder) {
  const sigset_t signals = WatchedSignals();
  for (;;) {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) continue;
    if (signal == kEndSignal) {
      if (ending_) return;
      continue;
    }
    int none = 0;
    // Only the first signal swaps 0 for its number and stops the jobs; after SIGHUP then SIGTERM,
    // terminatedBy stays SIGHUP.
    if (terminatedBy_.compare_exchange_strong(none, signal)) transcoder.StopJobs();
  }
}

}  // namespace quorbel::worker
