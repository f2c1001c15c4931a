#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>

#include "catalogue_convert.h"
#include "commands.h"
#include "convert_arguments.h"
#include "convert_view.h"
#include "core/batch/partial_output.h"
#include "interrupt_watcher.h"
#include "json.h"
#include "log_lines.h"
#include "output_names.h"
#include "quorbel/transcoder.h"
#include "quorbel/worker_program.h"

namespace quorbel::cli {

using app::IsPlainFileOutput;
using app::PartialOutput;

namespace {

constexpr const char* kConvertUsage =
    "Usage: quorbel-cli convert INPUT -o OUTPUT [OPTIONS]\n"
    "       quorbel-cli convert INPUT... -d OUTDIR [--ext EXT] [OPTIONS]\n"
    "       quorbel-cli convert --files-from LIST -d OUTDIR [--ext EXT] [OPTIONS]\n"
    "       quorbel-cli convert --format LINE ... -d OUTDIR INPUT...  (the catalogue: see\n"
    "                        quorbel-cli convert --format --help and quorbel-cli formats)\n"
    "\n"
    "Converts each INPUT as one engine job. The output's extension chooses its format unless\n"
    "-O f=NAME does; the options choose codecs, sizes and rates.\n"
    "\n"
    "  -o OUTPUT        the file to write (one INPUT only)\n"
    "  -d OUTDIR        write each INPUT to OUTDIR under its own name (OUTDIR is created)\n"
    "  --ext EXT        with -d: the extension of the outputs (default: the input's own)\n"
    "  -O name[=value]  an output option, e.g. vcodec=mpeg4, acodec=libmp3lame, ab=128000, s=320x240,\n"
    "                   target=dvd, t=10; applies to every job, in the order given\n"
    "  -I name[=value]  an input option, e.g. ss=5, f=mpegts, re\n"
    "  -j N             run N jobs at once (default 1)\n"
    "  --codec-threads N  threads per decoder and encoder (default 0: one per core)\n"
    "  --files-from LIST  also convert the files LIST names, one a line (- reads standard input)\n"
    "  --overwrite      write over existing files; without it an output that exists is written\n"
    "                   as NAME-1.EXT, NAME-2.EXT, ... instead\n"
    "  --skip-existing  skip each job whose output exists (so a batch run again does only the\n"
    "                   rest); the outputs keep their names, made unique only among the jobs\n"
    "  --dry-run        print each job's input, output and option text; convert nothing\n"
    "  --json           print one JSON object per event on stdout (see below)\n"
    "  --isolate        run each job in a process of its own (quorbel-worker), so that a crash\n"
    "                   while converting a file fails that file's job alone (\"The conversion\n"
    "                   process crashed (signal 11)\") and the other jobs go on; the process\n"
    "                   confines itself once its files are open (no other files, network,\n"
    "                   programs or processes)\n"
    "  --no-sandbox     with --isolate: leave the processes unconfined, for debugging (as\n"
    "                   QUORBEL_NO_SANDBOX=1 does)\n"
    "  -v               also print the libraries' information lines (stream lists, encoder\n"
    "                   statistics); by default only progress, warnings and errors\n"
    "  --log-level L    quiet, error (the default), info (as -v), debug or all\n"
    "  --               everything after it is an INPUT\n"
    "\n"
    "An output is never one of the inputs: such a run is refused before anything is written.\n"
    "An option value that the engine or the libraries reject (ab=abc, s=odd, vcodec=none) is\n"
    "bad usage too: the command names it and converts nothing. A value that only a later input\n"
    "cannot take (a crop beyond its picture) fails that input's job alone.\n"
    "Each output file is written as .NAME.partial.EXT beside NAME.EXT and renamed when its job\n"
    "ends: a failed job leaves nothing, a killed process only that hidden file, which the next\n"
    "run of the job replaces. While one process writes it, the same job in another process\n"
    "fails at once (\"is being written by another process\").\n"
    "On a terminal a progress bar shows the percent of the expected output duration, frames, fps,\n"
    "size and the estimated time left; otherwise progress comes as plain lines. Log lines go to\n"
    "stderr. Ctrl-C stops the conversion and each output keeps its trailer and its final name; a\n"
    "second Ctrl-C aborts at once. SIGTERM and SIGHUP (a scheduler preempting the command, a\n"
    "closed terminal) end it for a later run instead: the jobs and their --isolate processes\n"
    "stop, each output whose job did not finish is removed (so --skip-existing redoes it), the\n"
    "finished ones are kept.\n"
    "\n"
    "JSON events (--json), one per line:\n"
    "  {\"event\":\"job\",\"job\":0,\"input\":...,\"output\":...}   a job was set up (--dry-run: with\n"
    "                                   \"input_options\" and \"output_options\")\n"
    "  {\"event\":\"skipped\",\"input\":...,\"output\":...}   --skip-existing: the output exists\n"
    "  {\"event\":\"setup_failed\",\"input\":...,\"output\":...,\"message\":...}\n"
    "  {\"event\":\"progress\",\"job\":0,\"frame\":..,\"fps\":..,\"time_ms\":..,\"quality\":..,\n"
    "   \"bitrate_kbits\":..,\"size\":..,\"total_ms\":..,\"percent\":..}   frame, fps, quality -1:\n"
    "                                   no video; total_ms -1 and percent null: length unknown\n"
    "  {\"event\":\"log\",\"job\":0,\"level\":\"info\",\"message\":...}\n"
    "  {\"event\":\"terminate\",\"job\":0,\"finished\":true,\"exception\":false,\"message\":\"\",\n"
    "   \"reason\":null,\"output\":...}      reason of a failure: \"input\", \"output\", \"option\",\n"
    "                                   \"conversion\" or \"crashed\"; output: where the file went,\n"
    "                                   null when none; job -1 (no reason): every job has ended\n"
    "  {\"event\":\"summary\",\"done\":..,\"failed\":..,\"stopped\":..,\"skipped\":..}   last\n"
    "\n"
    "Examples:\n"
    "  quorbel-cli convert clip.avi -o clip.mp4 -O vcodec=mpeg4 -O s=320x240 -O acodec=aac\n"
    "  quorbel-cli convert *.avi -d out --ext mp4 -j 2 -O vcodec=mpeg4 -O ab=128000\n"
    "  quorbel-cli convert movie.mkv -o movie.mpg -O target=pal-dvd\n"
    "  quorbel-cli convert talk.wav -o talk.mp3 -O ab=192000 --json\n"
    "  quorbel-cli convert in.mp4 -o copy.mkv -O vcodec=copy -O acodec=copy --dry-run\n"
    "  find lib -name '*.avi' | quorbel-cli convert --files-from - -d out --ext mp4 --skip-existing\n"
    "\n"
    "Exit status: 0 every job done; 1 a job failed (the reasons on stderr); 2 bad usage, a\n"
    "rejected option value or an output that is an input; 3 stopped by Ctrl-C; 130 aborted by a\n"
    "second Ctrl-C; 143 ended by SIGTERM, 129 by SIGHUP.\n";

void PrintDryRun(const ConvertArguments& arguments, const std::vector<PlannedJob>& jobs, std::ostream& out) {
  int64_t index = 0;
  for (const PlannedJob& job : jobs) {
    if (arguments.json) {
      JsonObject event;
      event.Add("event", job.skipped ? "skipped" : "job");
      if (!job.skipped) event.Add("job", index);
      event.Add("input", job.input).Add("output", job.output);
      if (!job.skipped) {
        event.Add("input_options", arguments.inputOptions).Add("output_options", arguments.outputOptions);
      }
      out << event.Text() << '\n';
    } else if (job.skipped) {
      out << "# skipped: '" << job.input << "' -> '" << job.output << "' exists\n";
    } else {
      out << "# job " << index + 1 << ": '" << job.input << "' -> '" << job.output << "'\n"
          << "[input options]\n"
          << arguments.inputOptions << "[output options]\n"
          << arguments.outputOptions;
    }
    if (!job.skipped) ++index;
  }
}

// People see warnings and errors unless they ask for more; scripts get the information lines
// too, as events they can filter by level.
TLogLevel LogLevelOf(const ConvertArguments& arguments) {
  return arguments.logLevel.value_or(arguments.json ? llInfo : llError);
}

ViewStyle ChooseStyle(bool json, std::ostream& err, int& columns) {
  if (json) return ViewStyle::kJson;
  if (&err != &std::cerr || isatty(STDERR_FILENO) == 0) return ViewStyle::kLines;
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) columns = size.ws_col;
  return ViewStyle::kBar;
}

// Each set-up job holds its input and output open, so a long list is set up and converted a
// part at a time.
size_t JobsSetUpAtOnce(int32_t parallel) {
  return static_cast<size_t>(std::max(64, 2 * parallel));
}

// What the jobs' threads report to the waiting caller.
struct PartEnd {
  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;  // guarded by mutex
};

class Conversion {
 public:
  Conversion(const ConvertArguments& arguments, std::ostream& out, std::ostream& err)
      : arguments_(arguments),
        err_(err),
        columns_(80),
        view_(ChooseStyle(arguments.json, err, columns_), out, err, LogLevelOf(arguments), columns_) {}

  int Run(const std::vector<PlannedJob>& planned) {
    std::vector<PlannedJob> jobs;
    for (const PlannedJob& job : planned) {
      if (job.skipped) {
        view_.Skipped(job);
      } else {
        jobs.push_back(job);
      }
    }
    view_.Plan(jobs);
    if (jobs.empty()) return Report(jobs);
    // Before the component, so that none of its threads takes Ctrl-C.
    InterruptHold hold;
    // Declared before the component, whose destructor waits for the jobs' threads.
    PartEnd end;
    TTranscoder transcoder;
    if (!transcoder.LoadLibraries("", true)) return Fail(transcoder.LastError());
    transcoder.SetLogLevel(LogLevelOf(arguments_));
    transcoder.SetCodecThreads(arguments_.codecThreads);
    // A value the libraries reject fails the job's setup, which makes it a usage error here.
    transcoder.SetStrictOptions(true);
    if (arguments_.isolate) {
      const std::string worker = FindWorkerProgram(
          RunningProgramFolder(), {QUORBEL_WORKER_INSTALLED_PATH, QUORBEL_WORKER_BUILD_PATH});
      if (worker.empty()) return Fail("cannot find the worker program quorbel-worker for --isolate");
      transcoder.SetWorkerProgram(worker);
      // The workers inherit this process's environment.
      if (arguments_.noSandbox) setenv("QUORBEL_NO_SANDBOX", "1", 1);
    }
    // The three events hold the component's critical section: they never overlap. The engine
    // numbers the jobs of the part; the view, all of them.
    transcoder.OnLog = [this](int32_t index, TLogLevel level, const std::string& text) {
      view_.Log(JobNumber(index), level, text);
    };
    transcoder.OnProgress = [this](int32_t index, int32_t frame, int32_t fps, int32_t durationMs,
                                   float quality, float bitRate, int64_t size, int32_t totalMs) {
      view_.Progress(JobNumber(index), frame, fps, durationMs, quality, bitRate, size, totalMs);
    };
    transcoder.OnJobEnd = [this](int32_t index, const JobOutcome& outcome) { JobEnded(index, outcome); };
    transcoder.OnTerminate = [&end](int32_t index, bool, bool, const std::string&) {
      if (index >= 0) return;
      std::lock_guard lock(end.mutex);
      end.ended = true;
      end.changed.notify_all();
    };

    view_.Started();
    const size_t partSize = JobsSetUpAtOnce(arguments_.parallel);
    bool interrupted = false;
    for (size_t first = 0; first < jobs.size() && !interrupted && refusal_.empty(); first += partSize) {
      interrupted = RunPart(transcoder, end, hold, jobs, first, std::min(jobs.size(), first + partSize));
    }
    if (!refusal_.empty()) return Refuse();
    view_.Terminate(-1, true, false, "", "");
    return Report(jobs);
  }

 private:
  // Returns whether Ctrl-C, SIGTERM or SIGHUP stopped it; the parts after it do not run then. A
  // refused option value (refusal_) ends the part before it runs.
  bool RunPart(TTranscoder& transcoder, PartEnd& end, InterruptHold& hold,
               const std::vector<PlannedJob>& jobs, size_t first, size_t last) {
    // What the set-up prints waits until it is known that the part runs.
    view_.Hold();
    for (size_t number = first; number < last && refusal_.empty(); ++number) {
      Configure(transcoder, jobs[number], number);
    }
    if (!refusal_.empty()) {
      view_.Discard();
      ClearPart(transcoder);
      return false;
    }
    view_.Release();
    if (const int pending = hold.TakePending(); pending != 0) {
      if (pending != SIGINT) terminatedBy_ = pending;
      ClearPart(transcoder);
      return true;
    }
    if (part_.empty()) return false;
    {
      std::lock_guard lock(end.mutex);
      end.ended = false;
    }
    bool interrupted = false;
    {
      InterruptWatcher interrupts(transcoder, terminatedBy_);
      transcoder.StartJobs(arguments_.parallel);
      std::unique_lock lock(end.mutex);
      end.changed.wait(lock, [&] { return end.ended; });
      interrupted = interrupts.Interrupted() || terminatedBy_ != 0;
    }
    ClearPart(transcoder);
    return interrupted;
  }

  // Frees the part's jobs (which closes the files of any that never started), then what is left
  // of their temporary files.
  void ClearPart(TTranscoder& transcoder) {
    transcoder.ClearJobs();
    part_.clear();
  }

  // Adds the job and gives it its output, the temporary name where it has one; a job that
  // fails here is left out. An option value refused before any job took the options is the
  // command's failure: it goes to refusal_.
  void Configure(TTranscoder& transcoder, const PlannedJob& job, size_t number) {
    const auto jobNumber = static_cast<int32_t>(number);
    auto partial = IsPlainFileOutput(job.output) ? std::make_unique<PartialOutput>(job.output) : nullptr;
    if (partial && partial->TakeOver() != PartialOutput::Claim::kClaimed) {
      view_.SetupFailed(jobNumber, partial->Problem());
      return;
    }
    TInputOptions input;
    input.ExtOptions = arguments_.inputOptions;
    const int32_t index = transcoder.AddJob(job.input, &input);
    if (index < 0) {
      if (transcoder.LastErrorIsRejectedOption()) return Rejected(job, jobNumber, transcoder.LastError());
      view_.SetupFailed(jobNumber, transcoder.LastError());
      return;
    }
    TOutputOptions output;
    output.ExtOptions = arguments_.outputOptions;
    if (!transcoder.SetJobOutput(index, partial ? partial->TemporaryName() : job.output, &output)) {
      const std::string failure =
          partial ? partial->WithFinalName(transcoder.LastError()) : transcoder.LastError();
      const bool rejected = transcoder.LastErrorIsRejectedOption();
      transcoder.DeleteJob(index);
      if (rejected) return Rejected(job, jobNumber, failure);
      view_.SetupFailed(jobNumber, failure);
      return;
    }
    optionsAccepted_ = true;
    // The engine numbers the jobs it keeps in the order they were added, as part_ does.
    part_.push_back({jobNumber, job.output, std::move(partial)});
    view_.JobAdded(jobNumber);
  }

  // The view's number of the part's job `index`; -1 stays -1.
  int32_t JobNumber(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < part_.size() ? part_[static_cast<size_t>(index)].number
                                                                   : -1;
  }

  // In the job's thread, after the engine closed its files: a job that ended without failing
  // (done, or stopped by Ctrl-C with what it wrote so far) gets its final name. One stopped by
  // SIGTERM or SIGHUP is cut short and will be run again: under its final name --skip-existing
  // would take it for done.
  void JobEnded(int32_t index, const JobOutcome& outcome) {
    const PartJob& job = part_.at(static_cast<size_t>(index));
    PartialOutput* partial = job.partial.get();
    const bool finished = outcome.kind == JobOutcome::Kind::kDone;
    const bool exception =
        outcome.kind == JobOutcome::Kind::kFailed || outcome.kind == JobOutcome::Kind::kCrashed;
    const std::string& message = outcome.message;
    const std::string reason =
        outcome.kind == JobOutcome::Kind::kCrashed ? "crashed" : std::string(FailureName(outcome.failure));
    if (partial == nullptr) {
      // A stream or a device: the name is where it went.
      view_.Terminate(job.number, finished, exception, message, exception ? "" : job.finalName, reason);
      return;
    }
    if (exception) {
      // The engine removed what the job wrote; letting go of the file now frees its space for
      // the next job rather than at the end of the part.
      partial->Discard();
      view_.Terminate(job.number, finished, true, partial->WithFinalName(message), "", reason);
      return;
    }
    if (!finished && terminatedBy_ != 0) {
      partial->Discard();
      view_.Terminate(job.number, false, false, message, "");
      return;
    }
    switch (partial->Publish(arguments_.overwrite, arguments_.skipExisting)) {
      case PartialOutput::Outcome::kPublished:
      case PartialOutput::Outcome::kKeptExisting:
        view_.Terminate(job.number, finished, false, message, partial->PublishedName());
        break;
      case PartialOutput::Outcome::kNothingWritten:
        view_.Terminate(job.number, finished, false, message, "");
        break;
      case PartialOutput::Outcome::kFailed:
        view_.Terminate(job.number, finished, true, partial->Problem(), "", "output");
        break;
    }
  }

  // The options are the same for every job: a value refused before any job took them is bad
  // usage, and nothing runs. One that only a later input cannot take (a crop beyond its picture)
  // fails that input's job alone, since jobs of earlier parts may have run already.
  void Rejected(const PlannedJob& job, int32_t jobNumber, const std::string& message) {
    if (!optionsAccepted_) {
      refusal_ = message;
      return;
    }
    view_.SetupFailed(jobNumber, "'" + job.input + "': " + message);
  }

  int Refuse() {
    view_.Finish();
    WriteWhole(err_, "quorbel-cli convert: " + refusal_ + '\n');
    return kExitBadUsage;
  }

  int Fail(const std::string& message) {
    failures_.push_back(message);
    return Report({});
  }

  // The reasons of every failure, then the counts; last the exit status.
  int Report(const std::vector<PlannedJob>& jobs) {
    view_.Finish();
    bool stopped = false;
    for (size_t i = 0; i < jobs.size(); ++i) {
      const auto number = static_cast<int32_t>(i);
      switch (view_.Outcome(number)) {
        case JobResult::kFailed: {
          // A setup failure names its file, so does a run's failure to open it; other failures
          // of a run are prefixed with its input.
          const bool named = view_.FailedAtSetup(number) || jobs.size() == 1 ||
                             view_.Failure(number).starts_with(jobs[i].input + ": ");
          failures_.push_back((named ? "" : "'" + jobs[i].input + "': ") + view_.Failure(number));
          break;
        }
        case JobResult::kStopped:
        case JobResult::kPending:
          stopped = true;
          break;
        case JobResult::kDone:
          break;
      }
    }
    for (const std::string& failure : failures_) WriteWhole(err_, "quorbel-cli convert: " + failure + '\n');
    view_.Summary();
    if (const int signal = terminatedBy_; signal != 0) {
      WriteWhole(err_, std::string("quorbel-cli convert: ended by ") +
                           (signal == SIGHUP ? "SIGHUP" : "SIGTERM") +
                           "; the outputs of unfinished jobs were removed\n");
      return kExitBySignalBase + signal;
    }
    if (!failures_.empty()) return kExitFailed;
    if (stopped) {
      WriteWhole(err_, "quorbel-cli convert: stopped\n");
      return kExitStopped;
    }
    return kExitDone;
  }

  const ConvertArguments& arguments_;
  std::ostream& err_;
  int columns_;
  ConvertView view_;
  std::vector<std::string> failures_;  // of the whole command, not of a job
  std::string refusal_;                // a rejected option value: no job runs
  bool optionsAccepted_ = false;       // a job took the options
  // SIGTERM or SIGHUP: the unfinished jobs' outputs are dropped. Set by the signal's thread,
  // read by the jobs' threads.
  std::atomic<int> terminatedBy_{0};
  struct PartJob {
    int32_t number;  // the view's
    std::string finalName;
    std::unique_ptr<PartialOutput> partial;  // null: the output is written as named
  };
  // The set-up jobs of the part that runs, by their engine index. Changed only by the calling
  // thread while no job of the part runs; each job's end touches only its own.
  std::vector<PartJob> part_;
};

}  // namespace

int ConvertCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (IsCatalogueConvert(args)) return CatalogueConvertCommand(args, out, err);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    out << kConvertUsage;
    return kExitDone;
  }
  ConvertArguments arguments;
  if (const std::string problem = ParseConvertArguments(args, arguments, std::cin); !problem.empty()) {
    WriteWhole(err, "quorbel-cli convert: " + problem + "\n\n" + kConvertUsage);
    return kExitBadUsage;
  }
  std::vector<PlannedJob> jobs;
  if (const std::string refusal = PlanOutputs(arguments, jobs); !refusal.empty()) {
    WriteWhole(err, "quorbel-cli convert: " + refusal + '\n');
    return kExitBadUsage;
  }
  if (arguments.dryRun) {
    PrintDryRun(arguments, jobs, out);
    return kExitDone;
  }
  if (!arguments.outputFolder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(arguments.outputFolder, error);
    if (error) {
      WriteWhole(err, "quorbel-cli convert: cannot create the folder '" + arguments.outputFolder +
                          "': " + error.message() + '\n');
      return kExitFailed;
    }
  }
  return Conversion(arguments, out, err).Run(jobs);
}

}  // namespace quorbel::cli
