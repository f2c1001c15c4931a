// What "quorbel-cli convert" shows while its jobs run: for people, log lines and a progress bar
// that is redrawn in place on a terminal (plain progress lines otherwise); for scripts, one JSON
// object per event on stdout.
//
// The engine calls the event methods from the jobs' threads; the view serialises them itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "output_names.h"
#include "quorbel/transcoder.h"

namespace quorbel::cli {

enum class ViewStyle {
  kBar,    // stderr is a terminal: the progress line is redrawn in place
  kLines,  // stderr is a file or a pipe: one progress line per report
  kJson,   // stdout: {"event":"job"|"skipped"|"setup_failed"|"progress"|"log"|"terminate"|"summary",
           // ...} per line
};

// How a job ended, as its terminate event said.
enum class JobResult { kPending, kDone, kFailed, kStopped };

class ConvertView {
 public:
  // `out` takes the JSON events, `err` everything for people, of the log lines those up to
  // `shownLevel` (events carry every line with its level); the bar is cut to `columns` - 1
  // characters so that it never wraps.
  ConvertView(ViewStyle style, std::ostream& out, std::ostream& err, TLogLevel shownLevel = llAll,
              int columns = 80);

  // The jobs that are to run, numbered from 0 in this order; the events name them so.
  void Plan(const std::vector<PlannedJob>& jobs);
  // Job `index` was configured.
  void JobAdded(int32_t index);
  // Job `index` could not be configured and does not run.
  void SetupFailed(int32_t index, const std::string& message);
  // A job left out since its output exists (--skip-existing).
  void Skipped(const PlannedJob& job);
  // The jobs start now (the clock of the estimate begins).
  void Started();

  void Progress(int32_t index, int32_t frame, int32_t fps, int32_t durationMs, float quality, float bitRate,
                int64_t sizeBytes, int32_t totalDurationMs);
  void Log(int32_t index, TLogLevel level, const std::string& text);
  // `output`: where the job's file went; empty when it left none. `reason`: what a failure
  // concerned ("input", "output", "option", "conversion", "crashed"); empty otherwise.
  void Terminate(int32_t index, bool finished, bool exception, const std::string& message,
                 const std::string& output, const std::string& reason = "");

  // Keeps what the view would print (lines and events) from now on, until Release prints it or
  // Discard drops it; what it records of the jobs changes as usual.
  void Hold();
  void Release();
  void Discard();

  // Removes the progress line from the terminal (before the command's last words).
  void Finish();
  // The counts of the jobs by how they ended (those that failed at setup among the failed) and of
  // the skipped: a JSON event, or a line for people when there was more than one job.
  void Summary();

  JobResult Outcome(int32_t index) const;
  std::string Failure(int32_t index) const;
  // Whether the job failed before it ran: its failure names what went wrong itself.
  bool FailedAtSetup(int32_t index) const;

 private:
  struct JobState {
    PlannedJob names;
    JobResult outcome = JobResult::kPending;
    std::string failure;
    bool setupFailed = false;
    bool begun = false;  // it reported progress
    int32_t frame = -1;
    int32_t fps = 0;
    int32_t durationMs = 0;
    int32_t totalDurationMs = -1;
    int64_t sizeBytes = 0;
  };

  // The whole batch: done jobs count as complete.
  std::string StatusText() const;
  // What removes the progress line from the terminal, and what draws it there.
  std::string ClearText();
  std::string BarText();
  void Say(const std::string& line);   // one line for people
  void Emit(const std::string& json);  // one JSON event

  mutable std::mutex mutex_;
  const ViewStyle style_;
  const TLogLevel shownLevel_;
  const int columns_;
  std::ostream& out_;           // guarded by mutex_
  std::ostream& err_;           // guarded by mutex_
  std::vector<JobState> jobs_;  // guarded by mutex_ (sized by Plan)
  bool lineShown_ = false;      // guarded by mutex_: the bar is on the terminal's last line
  bool progressSeen_ = false;   // guarded by mutex_
  bool holding_ = false;        // guarded by mutex_
  struct Held {
    bool json;
    std::string text;
  };
  std::vector<Held> held_;                       // guarded by mutex_
  int32_t skipped_ = 0;                          // guarded by mutex_
  std::chrono::steady_clock::time_point start_;  // guarded by mutex_
};

}  // namespace quorbel::cli
