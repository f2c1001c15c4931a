// Ctrl-C while a conversion runs: the first one stops the jobs (their outputs keep their
// trailers), a second one ends the program at once. SIGTERM and SIGHUP (a scheduler's preemption,
// a closed terminal) end the conversion instead: the jobs stop and the caller drops what did not
// finish, since the whole job will be run again.
#pragma once

#include <signal.h>

#include <atomic>
#include <thread>

#include "quorbel/transcoder.h"

namespace quorbel::cli {

class InterruptWatcher {
 public:
  // Blocks SIGINT, SIGTERM and SIGHUP in the calling thread, and so in every thread it starts
  // from now on, and takes them in a thread of its own instead. Construct it before the jobs
  // start. The first SIGTERM or SIGHUP is stored in `terminatedBy` before the jobs are told to
  // stop, so that their ends can tell.
  InterruptWatcher(TCustomTranscoder& transcoder, std::atomic<int>& terminatedBy);
  // Ends the watching thread, drops an interrupt that came too late to matter and restores the
  // calling thread's signal mask.
  ~InterruptWatcher();
  InterruptWatcher(const InterruptWatcher&) = delete;
  InterruptWatcher& operator=(const InterruptWatcher&) = delete;

  bool Interrupted() const { return interrupted_; }

 private:
  void Watch();

  TCustomTranscoder& transcoder_;
  sigset_t previousMask_;
  std::atomic<bool> interrupted_{false};
  std::atomic<int>& terminatedBy_;
  std::atomic<bool> ending_{false};
  std::thread thread_;
};

// Holds Ctrl-C, SIGTERM and SIGHUP back in the calling thread (and the threads it starts) while
// it lives, so that one that comes between two InterruptWatchers is not lost and does not end the
// program before it has removed its temporary files.
class InterruptHold {
 public:
  InterruptHold();
  // Restores the signal mask; a signal still held back is then delivered.
  ~InterruptHold();
  InterruptHold(const InterruptHold&) = delete;
  InterruptHold& operator=(const InterruptHold&) = delete;

  // Takes a signal that came while they were held back: SIGTERM or SIGHUP before SIGINT, 0 when
  // none did.
  int TakePending();

 private:
  sigset_t previousMask_;
};

}  // namespace quorbel::cli
