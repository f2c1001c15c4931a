/*
 * Turns the engine's job events into output: one JSON object per line on the out stream, or lines
 * for people on the err stream with a status line that is either printed once per report or
 * redrawn in place. Every public method takes mutex_ first, and the private helpers, which do not
 * lock, are called only from them. Plan must come before the per-job events, since it sizes jobs_
 * and they index it; some methods throw through at() on an index outside the plan, while Progress
 * and Terminate pass over such an index. Lines and events that go through Say and Emit are queued
 * in held_ while holding_ is set, until Release writes them in order or Discard drops them.
 */
#include "convert_view.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "json.h"
#include "log_lines.h"

namespace quorbel::cli {

namespace {

// Number of cells between the brackets of the bar.
constexpr int kBarWidth = 20;
// Lower bound for columns_, so that the cut in BarText to columns_ - 1 keeps a positive length.
constexpr int kMinColumns = 20;

// kNames is indexed by the level itself, so its five entries follow the levels from llQuiet to
// llAll; anything outside that range is named "all".
const char* LevelName(TLogLevel level) {
  static const char* const kNames[] = {"quiet", "error", "info", "debug", "all"};
  return level >= llQuiet && level <= llAll ? kNames[level] : "all";
}

// Thresholds are powers of 1024: 1023 gives "1023 B", 1500 gives "1 KiB", 3145728 gives "3.0 MiB".
std::string HumanSize(int64_t bytes) {
  const auto value = static_cast<double>(bytes);
  if (bytes < 1024) return StrPrintf("%lld B", static_cast<long long>(bytes));
  if (bytes < 1024 * 1024) return StrPrintf("%.0f KiB", value / 1024.0);
  if (bytes < int64_t{1024} * 1024 * 1024) return StrPrintf("%.1f MiB", value / (1024.0 * 1024.0));
  return StrPrintf("%.2f GiB", value / (1024.0 * 1024.0 * 1024.0));
}

// Rounds to whole seconds and adds the hours field only from an hour up: 65.4 gives "1:05", 3725
// gives "1:02:05".
std::string Clock(double seconds) {
  const auto total = static_cast<long long>(std::lround(seconds));
  if (total >= 3600) return StrPrintf("%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  return StrPrintf("%lld:%02lld", total / 60, total % 60);
}

// Log text ends its lines itself at times ("...\r\n"); the events do without.
std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

// start_ is set here too, so the ETA has a base even if Started is never called.
ConvertView::ConvertView(ViewStyle style, std::ostream& out, std::ostream& err, TLogLevel shownLevel,
                         int columns)
    : style_(style),
      shownLevel_(shownLevel),
      columns_(std::max(columns, kMinColumns)),
      out_(out),
      err_(err),
      start_(std::chrono::steady_clock::now()) {}

// Replaces all earlier job states with fresh ones, so outcomes and progress from a previous plan
// are dropped.
void ConvertView::Plan(const std::vector<PlannedJob>& jobs) {
  std::lock_guard lock(mutex_);
  jobs_.assign(jobs.size(), JobState());
  for (size_t i = 0; i < jobs.size(); ++i) jobs_[i].names = jobs[i];
}

void ConvertView::JobAdded(int32_t index) {
  std::lock_guard lock(mutex_);
  // at() throws std::out_of_range for an index outside the plan.
  const PlannedJob& job = jobs_.at(static_cast<size_t>(index)).names;
  if (style_ == ViewStyle::kJson) {
    Emit(JsonObject()
             .Add("event", "job")
             .Add("job", index)
             .Add("input", job.input)
             .Add("output", job.output)
             .Text());
  } else {
    Say("convert '" + job.input + "' -> '" + job.output + "'");
  }
}

// Prints nothing for people; the message stays in the job's failure, readable through Failure and
// FailedAtSetup.
void ConvertView::SetupFailed(int32_t index, const std::string& message) {
  std::lock_guard lock(mutex_);
  JobState& job = jobs_.at(static_cast<size_t>(index));
  job.outcome = JobResult::kFailed;
  job.failure = message;
  job.setupFailed = true;
  if (style_ == ViewStyle::kJson) {
    Emit(JsonObject()
             .Add("event", "setup_failed")
             .Add("input", job.names.input)
             .Add("output", job.names.output)
             .Add("message", message)
             .Text());
  }
}

// Skipped jobs have no place in jobs_, so they are named by their PlannedJob and only counted in
// skipped_.
void ConvertView::Skipped(const PlannedJob& job) {
  std::lock_guard lock(mutex_);
  ++skipped_;
  if (style_ == ViewStyle::kJson) {
    Emit(JsonObject().Add("event", "skipped").Add("input", job.input).Add("output", job.output).Text());
  } else {
    Say("skip '" + job.input + "': '" + job.output + "' exists");
  }
}

void ConvertView::Started() {
  std::lock_guard lock(mutex_);
  // Elapsed time for the ETA is measured from here.
  start_ = std::chrono::steady_clock::now();
}

void ConvertView::Progress(int32_t index, int32_t frame, int32_t fps, int32_t durationMs, float quality,
                           float bitRate, int64_t sizeBytes, int32_t totalDurationMs) {
  std::lock_guard lock(mutex_);
  // An index outside the plan is dropped quietly; quality and bitRate are never stored, only
  // passed to the event.
  if (index < 0 || static_cast<size_t>(index) >= jobs_.size()) return;
  JobState& job = jobs_[static_cast<size_t>(index)];
  job.frame = frame;
  job.fps = fps;
  job.durationMs = durationMs;
  job.totalDurationMs = totalDurationMs;
  job.sizeBytes = sizeBytes;
  // begun lets StatusText count this job's partial fraction; progressSeen_ makes Say redraw the
  // bar below each line.
  job.begun = true;
  progressSeen_ = true;
  switch (style_) {
    case ViewStyle::kJson: {
      JsonObject event;
      event.Add("event", "progress")
          .Add("job", index)
          .Add("frame", frame)
          .Add("fps", fps)
          .Add("time_ms", durationMs)
          .AddReal("quality", quality)
          .AddReal("bitrate_kbits", bitRate)
          .Add("size", sizeBytes)
          .Add("total_ms", totalDurationMs);
      // For example 30000 of 120000 ms gives 25; a time past the total is capped at 100, and an
      // unknown total (0 or the initial -1) gives null.
      if (totalDurationMs > 0) {
        event.AddReal("percent", std::min(100.0, 100.0 * durationMs / totalDurationMs));
      } else {
        event.AddNull("percent");
      }
      Emit(event.Text());
      break;
    }
    case ViewStyle::kLines:
      // While holding, status lines are left out rather than queued.
      if (!holding_) WriteWhole(err_, StatusText() + '\n');
      break;
    case ViewStyle::kBar:
      // The bar starts with a carriage return and no newline, so each report overwrites the last.
      if (!holding_) WriteWhole(err_, BarText());
      break;
  }
}

void ConvertView::Log(int32_t index, TLogLevel level, const std::string& text) {
  std::lock_guard lock(mutex_);
  // Events carry lines of every level; shownLevel_ filters only the lines for people.
  if (style_ == ViewStyle::kJson) {
    Emit(JsonObject()
             .Add("event", "log")
             .Add("job", index)
             .Add("level", LevelName(level))
             .Add("message", WithoutLineEnd(text))
             .Text());
    return;
  }
  // The message that ended a job is the command's to tell, once, at the end.
  if (level == llQuiet || level > shownLevel_) return;
  // An empty result from LineForPeople means the line is not shown.
  const std::string line = LineForPeople(text);
  if (line.empty()) return;
  // Job numbers are 1-based and shown only in a batch: index 2 of 3 jobs gives "[job 3] ".
  Say(jobs_.size() > 1 && index >= 0 ? StrPrintf("[job %d] ", index + 1) + line : line);
}

void ConvertView::Terminate(int32_t index, bool finished, bool exception, const std::string& message,
                            const std::string& output, const std::string& reason) {
  std::lock_guard lock(mutex_);
  if (index >= 0 && static_cast<size_t>(index) < jobs_.size()) {
    JobState& job = jobs_[static_cast<size_t>(index)];
    // exception wins over finished: both set gives kFailed, only finished gives kDone, neither
    // gives kStopped.
    job.outcome = exception ? JobResult::kFailed : finished ? JobResult::kDone : JobResult::kStopped;
    job.failure = message;
    // An ended job no longer adds to the summed fps of the status line; its frames still count.
    job.fps = 0;
    // A failure prints nothing here; its message stays in the job's failure.
    if (style_ != ViewStyle::kJson && !exception) {
      const std::string word = finished ? "done '" : "stopped '";
      Say(output.empty() ? word + job.names.output + "': no output written" : word + output + "'");
    }
  }
  // The event is emitted even for an index outside the plan, which records nothing above.
  if (style_ == ViewStyle::kJson) {
    JsonObject event;
    event.Add("event", "terminate")
        .Add("job", index)
        .Add("finished", finished)
        .Add("exception", exception)
        .Add("message", message);
    // A negative index leaves out the reason key entirely.
    if (index >= 0) {
      if (reason.empty()) {
        event.AddNull("reason");
      } else {
        event.Add("reason", reason);
      }
    }
    if (output.empty()) {
      event.AddNull("output");
    } else {
      event.Add("output", output);
    }
    Emit(event.Text());
  }
}

void ConvertView::Hold() {
  std::lock_guard lock(mutex_);
  holding_ = true;
}

void ConvertView::Release() {
  std::lock_guard lock(mutex_);
  // holding_ is cleared first so that Emit and Say write instead of queuing again; lines and
  // events come out in the order they arrived.
  holding_ = false;
  for (const Held& held : held_) {
    if (held.json) {
      Emit(held.text);
    } else {
      Say(held.text);
    }
  }
  held_.clear();
}

void ConvertView::Discard() {
  std::lock_guard lock(mutex_);
  holding_ = false;
  held_.clear();
}

void ConvertView::Finish() {
  std::lock_guard lock(mutex_);
  // Written straight to err_, so it is not held; clearing progressSeen_ keeps later Say calls from
  // redrawing the bar.
  if (const std::string clear = ClearText(); !clear.empty()) WriteWhole(err_, clear);
  progressSeen_ = false;
}

void ConvertView::Summary() {
  std::lock_guard lock(mutex_);
  int32_t done = 0;
  int32_t failed = 0;
  int32_t stopped = 0;
  for (const JobState& job : jobs_) {
    done += job.outcome == JobResult::kDone ? 1 : 0;
    failed += job.outcome == JobResult::kFailed ? 1 : 0;
    // Jobs that never got a terminate event count as stopped; setup failures already count as
    // failed.
    stopped += job.outcome == JobResult::kStopped || job.outcome == JobResult::kPending ? 1 : 0;
  }
  if (style_ == ViewStyle::kJson) {
    Emit(JsonObject()
             .Add("event", "summary")
             .Add("done", done)
             .Add("failed", failed)
             .Add("stopped", stopped)
             .Add("skipped", skipped_)
             .Text());
  } else if (done + failed + stopped + skipped_ > 1) {
    WriteWhole(err_, StrPrintf("quorbel-cli convert: %d done, %d failed, %d stopped, %d skipped\n", done,
                               failed, stopped, skipped_));
  }
}

JobResult ConvertView::Outcome(int32_t index) const {
  std::lock_guard lock(mutex_);
  // at() throws for an index outside the plan.
  return jobs_.at(static_cast<size_t>(index)).outcome;
}

std::string ConvertView::Failure(int32_t index) const {
  std::lock_guard lock(mutex_);
  return jobs_.at(static_cast<size_t>(index)).failure;
}

bool ConvertView::FailedAtSetup(int32_t index) const {
  std::lock_guard lock(mutex_);
  return jobs_.at(static_cast<size_t>(index)).setupFailed;
}

std::string ConvertView::StatusText() const {
  int32_t ended = 0;
  double complete = 0.0;
  bool fractionKnown = true;
  bool video = false;
  int64_t frames = 0;
  int64_t fps = 0;
  int64_t size = 0;
  // Ended jobs count as 1, begun jobs with a known total count their time fraction capped at 1,
  // unbegun ones 0; one begun job without a total makes the whole fraction unknown.
  for (const JobState& job : jobs_) {
    size += job.sizeBytes;
    // frame stays -1 until a report gives one, so frames and fps appear only if some job reported
    // a frame of 0 or more.
    if (job.frame >= 0) {
      video = true;
      frames += job.frame;
      fps += job.fps;
    }
    if (job.outcome != JobResult::kPending) {
      ++ended;
      complete += 1.0;
    } else if (!job.begun) {
      // Not begun yet: nothing of it is done.
    } else if (job.totalDurationMs > 0) {
      complete += std::min(1.0, static_cast<double>(job.durationMs) / job.totalDurationMs);
    } else {
      fractionKnown = false;
    }
  }
  // Example: two jobs, one done and one at 30000 of 120000 ms, give 1.25 / 2 = 0.625, shown as "
  // 62%" with 12 of 20 cells filled.
  const double fraction = jobs_.empty() ? 0.0 : complete / static_cast<double>(jobs_.size());

  std::string text;
  if (jobs_.size() > 1) text += StrPrintf("jobs %d/%zu  ", ended, jobs_.size());
  text += fractionKnown ? StrPrintf("%3d%%", static_cast<int>(fraction * 100.0)) : std::string("  ?%");
  if (style_ == ViewStyle::kBar) {
    const int filled = fractionKnown ? static_cast<int>(fraction * kBarWidth) : 0;
    text += " [" + std::string(static_cast<size_t>(filled), '#') +
            std::string(static_cast<size_t>(kBarWidth - filled), '-') + "]";
  }
  if (video)
    text += StrPrintf("  frame %lld  %lld fps", static_cast<long long>(frames), static_cast<long long>(fps));
  text += "  " + HumanSize(size);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // Linear estimate of the rest: 60 s elapsed at 0.25 gives 180 s, "3:00"; at 0, 1 or unknown it
  // shows "--:--".
  if (fractionKnown && fraction > 0.0 && fraction < 1.0) {
    text += "  ETA " + Clock(elapsed * (1.0 - fraction) / fraction);
  } else {
    text += "  ETA --:--";
  }
  return text;
}

// Carriage return then erase to end of line, only when the bar is shown; resetting lineShown_
// makes a second call return nothing.
std::string ConvertView::ClearText() {
  if (!lineShown_) return "";
  lineShown_ = false;
  return "\r\033[K";
}

std::string ConvertView::BarText() {
  std::string text = StatusText();
  // Cut to columns_ - 1 characters so the cursor never reaches the last column and the line cannot
  // wrap: 80 columns allow 79.
  if (text.size() >= static_cast<size_t>(columns_)) text.resize(static_cast<size_t>(columns_ - 1));
  lineShown_ = true;
  return "\r" + text + "\033[K";
}

void ConvertView::Say(const std::string& line) {
  if (holding_) {
    held_.push_back({false, line});
    return;
  }
  // The bar is cleared, the line printed and the bar redrawn below it in a single WriteWhole call.
  std::string text = ClearText() + line + '\n';
  if (style_ == ViewStyle::kBar && progressSeen_) text += BarText();
  WriteWhole(err_, text);
}

void ConvertView::Emit(const std::string& json) {
  if (holding_) {
    held_.push_back({true, json});
    return;
  }
  // One event per line on out_, so scripts can read line by line.
  WriteWhole(out_, json + '\n');
}

}  // namespace quorbel::cli
