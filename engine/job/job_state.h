// Where a job is in its life, as one value that every thread changes by compare-and-swap: the
// component's threads (start, stop) and the job's own thread (end) may meet at any moment, and
// each move happens exactly once.
//
//   kIdle ──Start──> kRunning ──RequestStop──> kStopping
//     │                 │ End                     │ End
//     │ RequestStop     ├──> kFinished            └──> kStopped (or kFailed)
//     v                 └──> kFailed
//   kCancelled ──End──> kStopped
//
// kFinished, kStopped and kFailed are final: a job ends once and never starts again.
#pragma once

#include <atomic>
#include <cstdint>

namespace quorbel {

enum class JobPhase : uint8_t {
  kIdle,       // added, not started
  kRunning,    // started; its run goes on
  kStopping,   // started and asked to stop at its next safe point
  kCancelled,  // asked to stop before it started: it never runs, its end is still to be reported
  kFinished,   // ended at the end of its inputs or at a limit
  kStopped,    // ended by a stop request
  kFailed,     // ended by an error
};

class JobState {
 public:
  JobPhase Phase() const { return phase_.load(); }

  // kIdle -> kRunning. False when the job has started, been cancelled or ended before.
  bool Start() {
    JobPhase expected = JobPhase::kIdle;
    return phase_.compare_exchange_strong(expected, JobPhase::kRunning);
  }

  // kRunning -> kStopping, kIdle -> kCancelled; nothing in any other phase. Returns the phase
  // the job was in, so the caller knows which move (if any) it made.
  JobPhase RequestStop() {
    JobPhase current = phase_.load();
    while (true) {
      JobPhase next = current;
      if (current == JobPhase::kRunning) next = JobPhase::kStopping;
      if (current == JobPhase::kIdle) next = JobPhase::kCancelled;
      if (next == current || phase_.compare_exchange_weak(current, next)) return current;
    }
  }

  // The one end of the job: kRunning -> kFinished, kStopping and kCancelled -> kStopped, or
  // kFailed from any of them when `failed`. Returns false when the job had ended already or never
  // started (kIdle): only the caller that gets true reports the end.
  bool End(bool failed) {
    JobPhase current = phase_.load();
    while (true) {
      JobPhase next;
      switch (current) {
        case JobPhase::kRunning:
          next = failed ? JobPhase::kFailed : JobPhase::kFinished;
          break;
        case JobPhase::kStopping:
        case JobPhase::kCancelled:
          next = failed ? JobPhase::kFailed : JobPhase::kStopped;
          break;
        default:
          return false;
      }
      if (phase_.compare_exchange_weak(current, next)) return true;
    }
  }

  bool StopRequested() const {
    const JobPhase phase = Phase();
    return phase == JobPhase::kStopping || phase == JobPhase::kCancelled;
  }
  bool IsRunning() const {
    const JobPhase phase = Phase();
    return phase == JobPhase::kRunning || phase == JobPhase::kStopping;
  }
  bool HasEnded() const { return Phase() >= JobPhase::kFinished; }
  bool Finished() const { return Phase() == JobPhase::kFinished; }
  bool Failed() const { return Phase() == JobPhase::kFailed; }

 private:
  std::atomic<JobPhase> phase_{JobPhase::kIdle};
};

}  // namespace quorbel
