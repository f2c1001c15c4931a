#include "component/worker_runner.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/text.h"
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
// How long a worker may take to end once asked to stop or once it reported its job's end; after
// that it is killed (it hangs, or hostile code holds it). A stop waits for the trailer of the
// output, which the muxer writes in far less.
constexpr std::chrono::seconds kEndGrace{10};
// The failure lines kept to tell whether the worker logged its failure's message: the message is
// logged just before the end is reported.
constexpr size_t kFailureLinesKept = 16;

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
      if (result == WorkerProcess::ReadResult::kOverlong) {
        Kill(StrPrintf("The conversion process sent a line longer than %zu bytes",
                       worker::WorkerLines::kMaxLineBytes));
        break;
      }
      if (endDeadline_ && std::chrono::steady_clock::now() > *endDeadline_) {
        Kill(end_ ? ""
                  : StrPrintf("The conversion process did not stop within %lld s",
                              static_cast<long long>(kEndGrace.count())));
        break;
      }
    }
    const int status = process_.Wait();
    if (stoppedWhileOpening_) {
      // Nothing was converted: the job ends as stopped, leaving nothing.
      RemoveWhatTheWorkerLeft(true, false);
      return;
    }
    if (!killedFor_.empty()) {
      RemoveWhatTheWorkerLeft(true, true);
      throw JobFailure(JobOutcome::Failure::kConversion, killedFor_);
    }
    if (!end_) {
      RemoveWhatTheWorkerLeft(true, true);
      throw WorkerEnded(WIFSIGNALED(status) ? WTERMSIG(status) : 0, worker::UnexpectedEndMessage(status));
    }
    job_.WorkerLeftOutput = !end_->output.empty();
    // The worker may have finished before the abandon reached it: its output goes all the same.
    if (job_.WorkerLeftOutput && job_.AbandonRequested()) {
      std::error_code ignored;
      job_.WorkerLeftOutput = !std::filesystem::remove(end_->output, ignored);
    }
    // A confined worker cannot remove files: what its engine would have removed goes here (the
    // worker logged it already).
    if (end_->exception || end_->output.empty()) RemoveWhatTheWorkerLeft(end_->exception, false);
    if (!end_->exception) return;
    const JobOutcome::Failure reason =
        end_->reason == JobOutcome::Failure::kNone ? JobOutcome::Failure::kConversion : end_->reason;
    // The worker logged the message as its job failed: the job's log has it once.
    const bool logged =
        std::find(failureLines_.begin(), failureLines_.end(), end_->message) != failureLines_.end();
    throw JobFailure(reason, end_->message, logged, end_->systemError);
  }

 private:
  void PassOnCommands() {
    if (abandonSent_ || stoppedWhileOpening_) return;
    if (job_.StopRequested() && !opened_ && !end_) {
      // The worker reads no command before its files are open (it is confined first), and its
      // open may wait on a stalled source: the stop ends the process instead.
      stoppedWhileOpening_ = true;
      process_.Kill();
      return;
    }
    if (job_.StopRequested()) {
      // A stop that is under way may still become an abandon.
      const bool abandon = job_.AbandonRequested();
      if (stopSent_ && !abandon) return;
      stopSent_ = true;
      abandonSent_ = abandon;
      StartEndGrace();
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
        if (event->level == llQuiet) {
          if (failureLines_.size() == kFailureLinesKept) failureLines_.pop_front();
          failureLines_.push_back(event->text);
        }
        job_.Log(event->level - 1, event->text);
        break;
      case Event::Kind::kOpened:
        opened_ = true;
        break;
      case Event::Kind::kTerminate:
        if (!end_) {
          end_ = event->end;
          StartEndGrace();
        }
        break;
    }
  }

  void StartEndGrace() {
    if (!endDeadline_) endDeadline_ = std::chrono::steady_clock::now() + kEndGrace;
  }

  // Ends the worker that broke the protocol or outstayed its grace; an empty `why` keeps the end
  // it reported.
  void Kill(const std::string& why) {
    killedFor_ = why;
    process_.Kill();
  }

  // A worker that died mid-run or failed leaves an `incomplete` output, one that stopped before
  // writing an empty one; a file it never touched (one from before, when the output was refused)
  // stays. `say`: the worker could not log the removal itself.
  void RemoveWhatTheWorkerLeft(bool incomplete, bool say) {
    const std::string& name = job_.OutputFileName;
    std::error_code error;
    if (FileStamp::Of(name).SameAs(outputBefore_) || !std::filesystem::is_regular_file(name, error)) return;
    const auto size = std::filesystem::file_size(name, error);
    if (error) return;
    if (incomplete) {
      if (say && size > 0) job_.Log(0, "Removing the incomplete output file '" + name + "'");
    } else if (size > 0) {
      return;
    }
    std::filesystem::remove(name, error);
  }

  TFFmpeg& job_;
  FileStamp outputBefore_;
  WorkerProcess process_;
  bool stopSent_ = false;
  bool abandonSent_ = false;
  bool opened_ = false;               // the worker's files are open; it obeys commands
  bool stoppedWhileOpening_ = false;  // a stop came before that and ended the process
  bool paused_ = false;
  std::deque<std::string> failureLines_;
  std::optional<worker::JobEnd> end_;
  std::optional<std::chrono::steady_clock::time_point> endDeadline_;
  std::string killedFor_;  // set when this thread killed the worker for a reason of its own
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
