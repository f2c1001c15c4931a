// SIGTERM and SIGHUP in the worker: a scheduler or a service manager that ends the parent's
// whole group sends them to the worker too. The job stops and its unfinished output goes (the
// parent would drop it anyway); the worker still reports the job's end and exits cleanly.
#pragma once

#include <signal.h>

#include <atomic>
#include <thread>

#include "quorbel/transcoder.h"

namespace quorbel::worker {

// Blocks SIGTERM and SIGHUP in the calling thread and the threads it starts from then on. Call
// it first, before any thread starts, so that a signal that comes early waits for the watcher.
void HoldTerminationSignals();

class TerminationWatcher {
 public:
  // Takes SIGTERM and SIGHUP (one held back since HoldTerminationSignals too) in a thread of its
  // own and stops the jobs of `transcoder`, having stored the first one in `terminatedBy`.
  TerminationWatcher(TCustomTranscoder& transcoder, std::atomic<int>& terminatedBy);
  ~TerminationWatcher();
  TerminationWatcher(const TerminationWatcher&) = delete;
  TerminationWatcher& operator=(const TerminationWatcher&) = delete;

 private:
  void Watch(TCustomTranscoder& transcoder);

  std::atomic<int>& terminatedBy_;
  std::atomic<bool> ending_{false};
  std::thread thread_;
};

}  // namespace quorbel::worker
