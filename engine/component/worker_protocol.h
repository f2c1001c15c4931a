// What passes between a component and the worker process that runs one of its jobs. The
// component writes the job's description as one JSON line on the worker's standard input, then
// commands, one word a line ("stop", "abandon", "pause", "resume"); the end of that input stops
// the job. The
// worker writes its events on its standard output, one JSON object a line, as
// "quorbel-cli convert --json" prints them ("progress", "log", "terminate"; "job" is always 0).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quorbel/job_definition.h"
#include "quorbel/job_outcome.h"
#include "quorbel/transcoder.h"

namespace quorbel::worker {

// The job and the component's settings it runs with. Every field travels.
struct JobDescription {
  JobDefinition definition;
  TLogLevel logLevel = llInfo;
  int32_t progressIntervalMs = 500;
  int32_t codecThreads = 0;
  TConvertPriority priority = tpNormal;
  bool strictOptions = false;

  bool operator==(const JobDescription&) const = default;
};

inline constexpr std::string_view kStopCommand = "stop";
// Stop at once, discarding the output (TCustomTranscoder::AbandonJobs).
inline constexpr std::string_view kAbandonCommand = "abandon";
inline constexpr std::string_view kPauseCommand = "pause";
inline constexpr std::string_view kResumeCommand = "resume";

// One line, without its end.
std::string EncodeJob(const JobDescription& job);
// Throws FFMpegException when `line` is no job description.
JobDescription DecodeJob(std::string_view line);

struct ProgressReport {
  int32_t frame = 0;
  int32_t fps = 0;
  int32_t durationMs = 0;
  float quality = 0;
  float bitRateKbits = 0;
  int64_t sizeBytes = 0;
  int32_t totalDurationMs = -1;
};

struct JobEnd {
  bool finished = false;
  bool exception = false;
  std::string message;
  JobOutcome::Failure reason = JobOutcome::Failure::kNone;  // what a failure concerned
  std::string output;                                       // the file the job left; empty: none
  int systemError = 0;  // a failed write of the output: the system's error number
};

// Event lines, without their end. `level` as OnLog gives it.
std::string ProgressEvent(const ProgressReport& progress);
std::string LogEvent(TLogLevel level, std::string_view text);
std::string TerminateEvent(const JobEnd& end);
// The job's files are open and the worker obeys commands from now on: until then (while it opens
// its input, which may wait on a stalled source) a stop can only end the process.
std::string OpenedEvent();

struct Event {
  enum class Kind { kProgress, kLog, kTerminate, kOpened };
  Kind kind = Kind::kLog;
  ProgressReport progress;
  TLogLevel level = llInfo;
  std::string text;
  JobEnd end;
};

// Nothing for a line that is no event of the job (other events, a foreign line) and for an event
// with a number its field cannot hold (beyond 32 bits, a frame count below -1, ...).
std::optional<Event> DecodeEvent(std::string_view line);

}  // namespace quorbel::worker
