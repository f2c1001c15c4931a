// How a job ended, as its end event (TCustomTranscoder::OnJobEnd) delivers it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorbel {

struct JobOutcome {
  enum class Kind : uint8_t {
    kDone,     // it reached the end of its input or a limit
    kFailed,   // an error ended it: `failure` and `message` say which
    kStopped,  // a stop request ended it; `started` tells whether it had been started
    kCrashed,  // its worker process died (`signal`) or exited without reporting its end
  };
  // What a failure concerned.
  enum class Failure : uint8_t {
    kNone,
    kInput,       // the input could not be opened or read
    kOutput,      // the output could not be created or written
    kOption,      // an option value was refused
    kConversion,  // anything else that went wrong while converting
  };

  Kind kind = Kind::kDone;
  Failure failure = Failure::kNone;
  std::string message;  // failed or crashed: why, as the job's log said it
  bool started = false;
  // The file the job left: after kDone, and after kStopped once it had begun writing. Empty when
  // it left none (a failed or crashed job's output is removed).
  std::string outputFile;
  int64_t outputSizeBytes = 0;
  int32_t frames = -1;  // video frames written, as the last progress report gave them; -1: none
  int signal = 0;       // kCrashed: the signal that ended the worker; 0 when it exited
  // kFailed writing the output: the system's error number (ENOSPC for a full disk); else 0.
  int systemError = 0;

  bool operator==(const JobOutcome&) const = default;
};

// The name of a failure as machine-readable output gives it ("input", ...; "" for kNone).
constexpr std::string_view FailureName(JobOutcome::Failure failure) {
  switch (failure) {
    case JobOutcome::Failure::kInput:
      return "input";
    case JobOutcome::Failure::kOutput:
      return "output";
    case JobOutcome::Failure::kOption:
      return "option";
    case JobOutcome::Failure::kConversion:
      return "conversion";
    case JobOutcome::Failure::kNone:
      break;
  }
  return "";
}

}  // namespace quorbel
