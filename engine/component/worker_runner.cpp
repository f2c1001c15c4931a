#include "component/worker_runner.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

#include "component/ffmpeg_job.h"
#include "component/worker_process.h"
#include "component/worker_protocol.h"
#include "pipeline/transcode.h"
#include "quorbel/exceptions.h"
#include "quorbel/options.h"

namespace quorbel {

namespace {

using worker::Event;
using worker::WorkerProcess;

// How often the job's thread looks at Stop and the pause gate while the worker is quiet.
constexpr std::chrono::milliseconds kCommandPoll{50};

// Standard input or output, a descriptor, or a file that is a pipe: a stream that this process
// has opened, and a worker could not open again.
bool IsProcessStream(const std::string& name) {
  if (name == "-" || name.rfind("pipe:", 0) == 0 || name.rfind("fd:", 0) == 0) return true;
  std::error_code error;
  return std::filesystem::is_fifo(name, error) || std::filesystem::is_socket(name, error);
}

worker::JobDescription Describe(const TFFmpeg& job) {
  worker::JobDescription description;
  description.definition = job.Definition();
  description.logLevel = static_cast<TLogLevel>(job.Verbosity() + 1);
  description.progressIntervalMs = static_cast<int32_t>(job.ProgressIntervalUs / 1000);
  description.codecThreads = job.CodecThreads;
  description.priority = job.Priority;
  description.strictOptions = job.StrictOptions;
  return description;
}

// What tells one file from another, or the same file rewritten.
struct FileStamp {
  bool exists = false;
  struct stat status {};

  static FileStamp Of(const std::string& name) {
    FileStamp stamp;
    stamp.exists = stat(name.c_str(), &stamp.status) == 0;
    return stamp;
  }
  bool SameAs(const FileStamp& other) const {
    if (exists != other.exists) return false;
    if (!exists) return true;
    return status.st_dev == other.status.st_dev && status.st_ino == other.status.st_ino &&
           status.st_size == other.status.st_size && status.st_mtim.tv_sec == other.status.st_mtim.tv_sec &&
           status.st_mtim.tv_nsec == other.status.st_mtim.tv_nsec;
  }
};

// One run of the job in a worker, seen from the job's thread.
class WorkerRun {
 public:
  WorkerRun(const std::string& program, TFFmpeg& job)
      : job_(job), outputBefore_(FileStamp::Of(job.OutputFileName)), process_(program) {}

  void Run() {
    if (!process_.Send(worker::EncodeJob(Describe(job_)))) {
      // It is gone already: its end says why.
      process_.CloseInput();
    }
    std::vector<std::string> lines;
    for (;;) {
      PassOnCommands();
      lines.clear();
      const auto result = process_.ReadLines(kCommandPoll, lines);
      for (const std::string& line : lines) Handle(line);
      if (result == WorkerProcess::ReadResult::kEnd) break;
    }
    const int status = process_.Wait();
    if (!end_) {
      RemoveWhatTheWorkerLeft();
      throw WorkerEnded(WIFSIGNALED(status) ? WTERMSIG(status) : 0, worker::UnexpectedEndMessage(status));
    }
    job_.WorkerLeftOutput = !end_->output.empty();
    // The worker may have finished before the abandon reached it: its output goes all the same.
    if (job_.WorkerLeftOutput && job_.AbandonRequested()) {
      std::error_code ignored;
      job_.WorkerLeftOutput = !std::filesystem::remove(end_->output, ignored);
    }
    if (!end_->exception) return;
    const JobOutcome::Failure reason =
        end_->reason == JobOutcome::Failure::kNone ? JobOutcome::Failure::kConversion : end_->reason;
    // The worker logged the message as its job failed: the job's log has it once.
    throw JobFailure(reason, end_->message, failureLines_.count(end_->message) != 0, end_->systemError);
  }

 private:
  void PassOnCommands() {
    if (abandonSent_) return;
    if (job_.StopRequested()) {
      // A stop that is under way may still become an abandon.
      const bool abandon = job_.AbandonRequested();
      if (stopSent_ && !abandon) return;
      stopSent_ = true;
      abandonSent_ = abandon;
      if (!process_.Send(abandon ? worker::kAbandonCommand : worker::kStopCommand)) process_.CloseInput();
      return;
    }
    const bool pause = job_.PauseRequested();
    if (pause != paused_) {
      paused_ = pause;
      process_.Send(pause ? worker::kPauseCommand : worker::kResumeCommand);
    }
  }

  void Handle(const std::string& line) {
    const std::optional<Event> event = worker::DecodeEvent(line);
    if (!event) return;
    switch (event->kind) {
      case Event::Kind::kProgress:
        if (job_.ProgressCallback) {
          const worker::ProgressReport& p = event->progress;
          job_.ProgressCallback(job_, p.frame, p.fps, p.durationMs, p.quality, p.bitRateKbits, p.sizeBytes,
                                p.totalDurationMs);
        }
        break;
      case Event::Kind::kLog:
        if (event->level == llQuiet) failureLines_.insert(event->text);
        job_.Log(event->level - 1, event->text);
        break;
      case Event::Kind::kTerminate:
        end_ = event->end;
        break;
    }
  }

  // A worker that died mid-run leaves an incomplete output; a file it never touched (one from
  // before, when the output was refused) stays.
  void RemoveWhatTheWorkerLeft() {
    const std::string& name = job_.OutputFileName;
    std::error_code error;
    if (FileStamp::Of(name).SameAs(outputBefore_) || !std::filesystem::is_regular_file(name, error)) return;
    if (std::filesystem::file_size(name, error) > 0 && !error) {
      job_.Log(0, "Removing the incomplete output file '" + name + "'");
    }
    std::filesystem::remove(name, error);
  }

  TFFmpeg& job_;
  FileStamp outputBefore_;
  WorkerProcess process_;
  bool stopSent_ = false;
  bool abandonSent_ = false;
  bool paused_ = false;
  std::set<std::string> failureLines_;
  std::optional<worker::JobEnd> end_;
};

}  // namespace

bool JobFitsWorker(const std::string& inputName, const std::string& outputName,
                   const TOutputOptions* options) {
  if (options != nullptr && (options->CustomHook || options->BeforeHook)) return false;
  return !IsProcessStream(inputName) && !IsProcessStream(outputName);
}

std::string WithoutPluginHooks(const std::string& optionText) {
  std::string kept;
  size_t start = 0;
  while (start < optionText.size()) {
    size_t end = optionText.find_first_of("\r\n", start);
    if (end == std::string::npos) end = optionText.size();
    const std::string_view line(optionText.data() + start, end - start);
    if (line.substr(0, line.find('=')) != "vhook") {
      kept.append(line);
      kept += '\n';
    }
    // "\r\n" ends one line, as the option parser reads it.
    start = end + (optionText.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return kept;
}

JobRunner WorkerRunner(const std::string& workerProgram) {
  return {[workerProgram](TCustomFFmpeg& custom) {
    // The component runs its own jobs only.
    auto& job = static_cast<TFFmpeg&>(custom);
    if (!job.InWorker) {
      Transcode(job);
      return;
    }
    WorkerRun(workerProgram, job).Run();
  }};
}

}  // namespace quorbel
