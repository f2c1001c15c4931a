#include "job_session.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "quorbel/transcoder.h"
#include "sandbox.h"
#include "termination_watcher.h"

namespace quorbel::worker {

namespace {

std::mutex writeMutex;

// Obeys the commands of the worker's input in a thread of its own while the job runs; the end of
// the input (the component let go of the worker) stops the job.
class CommandThread {
 public:
  CommandThread(LineReader& commands, TCustomTranscoder& transcoder) {
    if (pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
    thread_ = std::thread([this, &commands, &transcoder] { Obey(commands, transcoder); });
  }
  ~CommandThread() {
    if (wake_[1] >= 0) {
      const char byte = 0;
      while (write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
      }
    }
    thread_.join();
    if (wake_[0] >= 0) close(wake_[0]);
    if (wake_[1] >= 0) close(wake_[1]);
  }
  CommandThread(const CommandThread&) = delete;
  CommandThread& operator=(const CommandThread&) = delete;

 private:
  void Obey(LineReader& commands, TCustomTranscoder& transcoder) {
    std::string command;
    while (commands.Next(command, wake_[0])) {
      if (command == kStopCommand) transcoder.StopJobs();
      if (command == kAbandonCommand) transcoder.AbandonJobs();
      if (command == kPauseCommand) transcoder.PauseJobs();
      if (command == kResumeCommand) transcoder.ResumeJobs();
    }
    // Woken at the end of the job, stopping is harmless.
    transcoder.StopJobs();
  }

  int wake_[2] = {-1, -1};
  std::thread thread_;
};

std::string TerminatedMessage(int signal) {
  return std::string("The conversion process was ended by ") + (signal == SIGHUP ? "SIGHUP" : "SIGTERM");
}

int ReportSetupFailure(const TCustomTranscoder& transcoder, JobOutcome::Failure file) {
  const auto reason = transcoder.LastErrorIsRejectedOption() ? JobOutcome::Failure::kOption : file;
  WriteEvent(TerminateEvent({false, true, transcoder.LastError(), reason, ""}));
  return 0;
}

// The job's end for the parent.
void ReportEnd(const JobOutcome& outcome, const std::atomic<int>& terminatedBy) {
  if (const int signal = terminatedBy; signal != 0 && outcome.kind != JobOutcome::Kind::kDone) {
    // Cut short by the signal: the output is of no use to the parent, which counts the job
    // failed rather than stopped by its own hand.
    std::error_code ignored;
    if (!outcome.outputFile.empty()) std::filesystem::remove(outcome.outputFile, ignored);
    WriteEvent(
        TerminateEvent({false, true, TerminatedMessage(signal), JobOutcome::Failure::kConversion, ""}));
    return;
  }
  const bool failed = outcome.kind == JobOutcome::Kind::kFailed || outcome.kind == JobOutcome::Kind::kCrashed;
  WriteEvent(TerminateEvent({outcome.kind == JobOutcome::Kind::kDone, failed, outcome.message,
                             outcome.failure, outcome.outputFile, outcome.systemError}));
}

}  // namespace

void WriteEvent(const std::string& line) {
  const std::string text = line + "\n";
  std::lock_guard lock(writeMutex);
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = write(STDOUT_FILENO, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    written += static_cast<size_t>(count);
  }
}

int RunJobSession(const JobDescription& job, LineReader& commands) {
  // Set by the termination watcher before it stops the job; read by the job's end.
  std::atomic<int> terminatedBy{0};
  std::mutex endMutex;
  std::condition_variable endChanged;
  bool ended = false;  // guarded by endMutex

  TTranscoder transcoder;
  if (!transcoder.LoadLibraries("", true)) {
    WriteEvent(TerminateEvent({false, true, transcoder.LastError(), JobOutcome::Failure::kConversion, ""}));
    return 0;
  }
  transcoder.SetLogLevel(job.logLevel);
  transcoder.SetProgressInterval(job.progressIntervalMs);
  transcoder.SetCodecThreads(job.codecThreads);
  transcoder.SetThreadPriority(job.priority);
  transcoder.SetStrictOptions(job.strictOptions);
  transcoder.OnLog = [](int32_t, TLogLevel level, const std::string& text) {
    WriteEvent(LogEvent(level, text));
  };
  transcoder.OnProgress = [](int32_t, int32_t frame, int32_t fps, int32_t durationMs, float quality,
                             float bitRate, int64_t sizeBytes, int32_t totalMs) {
    WriteEvent(ProgressEvent({frame, fps, durationMs, quality, bitRate, sizeBytes, totalMs}));
  };
  transcoder.OnJobEnd = [&](int32_t, const JobOutcome& outcome) {
    ReportEnd(outcome, terminatedBy);
    std::lock_guard lock(endMutex);
    ended = true;
    endChanged.notify_all();
  };

  // Hook events stay in the parent's process; a job with them never comes here.
  JobDefinition definition = job.definition;
  definition.output.CustomHook = false;
  definition.output.BeforeHook = false;
  const int32_t index = transcoder.AddJob(definition.inputFile, &definition.input);
  if (index < 0) return ReportSetupFailure(transcoder, JobOutcome::Failure::kInput);
  if (!transcoder.SetJobOutput(index, definition.outputFile, &definition.output))
    return ReportSetupFailure(transcoder, JobOutcome::Failure::kOutput);

  // The process's other threads start once its files are open and it is confined, so that they
  // are confined too; they end before the component, whose calls they make. A signal held back
  // until then stops the job at once; a command that came meanwhile waits in the input.
  std::optional<CommandThread> commandThread;
  std::optional<TerminationWatcher> termination;
  transcoder.OnFilesOpened = [&](int32_t, const LaterFileAccessList& later) {
    if (SandboxWanted()) {
      const Confinement confinement = ConfineWorker(later);
      WriteEvent(LogEvent(confinement.level, confinement.message));
    } else {
      WriteEvent(LogEvent(llInfo, "The conversion process runs unconfined: QUORBEL_NO_SANDBOX is set"));
    }
    commandThread.emplace(commands, transcoder);
    termination.emplace(transcoder, terminatedBy);
    WriteEvent(OpenedEvent());
  };
  // In this thread: the files open before any other thread exists.
  transcoder.RunJobHere(index);
  std::unique_lock lock(endMutex);
  endChanged.wait(lock, [&] { return ended; });
  return 0;
}

}  // namespace quorbel::worker
