// Ctrl-C while a conversion runs: the first one stops the jobs (their outputs keep their
// trailers), a second one ends the program at once.
#pragma once

#include <signal.h>

#include <atomic>
#include <thread>

#include "quorbel/transcoder.h"

namespace quorbel::cli {

class InterruptWatcher {
 public:
  // Blocks SIGINT in the calling thread, and so in every thread it starts from now on, and
  // takes it in a thread of its own instead. Construct it before the jobs start.
  explicit InterruptWatcher(TCustomTranscoder& transcoder);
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
  std::atomic<bool> ending_{false};
  std::thread thread_;
};

// Holds Ctrl-C back in the calling thread (and the threads it starts) while it lives, so that
// one that comes between two InterruptWatchers is not lost and does not end the program.
class InterruptHold {
 public:
  InterruptHold();
  // Restores the signal mask; an interrupt still held back is then delivered.
  ~InterruptHold();
  InterruptHold(const InterruptHold&) = delete;
  InterruptHold& operator=(const InterruptHold&) = delete;

  // Takes an interrupt that came while it was held back; true when there was one.
  bool TakePending();

 private:
  sigset_t previousMask_;
};

}  // namespace quorbel::cli
