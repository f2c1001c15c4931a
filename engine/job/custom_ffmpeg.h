// TCustomFFmpeg: one conversion job. It holds the job's option state, the files it opened, its
// frame-hook state, its phase (JobState) and the callbacks through which it reports. A run of the
// pipeline keeps its own state in an object of its own (pipeline/transcode_run.h).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "job/hook_types.h"
#include "job/job_files.h"
#include "job/job_state.h"
#include "job/option_state.h"
#include "job/pause_gate.h"
#include "job/plugin_hooks.h"
#include "quorbel/bitmap.h"

namespace quorbel {

class TCustomFFmpeg;

// The five callbacks of a job; each is called only when assigned.
// Before a frame reaches plug-in hooks; may change the action (kept between frames).
using TJobBeforeHook = std::function<void(TCustomFFmpeg& job, THookAction& action, int64_t ptsUs)>;
// With each frame as a bitmap; update: copy the bitmap back; stop: no further calls this job.
using TJobCustomHook = std::function<void(TCustomFFmpeg& job, TBitmap& bitmap, int32_t frameNumber,
                                          int64_t ptsUs, bool& update, bool& stop)>;
// level: -1 the message of an exception that ended a step, 0 errors, 1 warnings and notices.
using TJobLog = std::function<void(TCustomFFmpeg& job, int level, const std::string& text)>;
using TJobProgress = std::function<void(TCustomFFmpeg& job, int32_t frameNumber, int32_t fps,
                                        int32_t currentDurationMs, float quality, float bitRateKbits,
                                        int64_t currentSizeBytes, int32_t totalOutputDurationMs)>;
using TJobTerminate = std::function<void(TCustomFFmpeg& job)>;

// Frame-hook state of a job (reset with the option state).
struct HookState {
  bool UsePluginHooks = false;  // set by "vhook"; cleared for good by haStop
  TPluginHookList PluginHooks;
  std::vector<THookRange> HookRanges;  // sorted by end
  int32_t HookRangeIndex = 0;
  THookAction HookAction = haContinue;
  int32_t HookFrameNumber = 0;
};

class TCustomFFmpeg {
 public:
  // Marks a codec context as the job's, so that what the libraries log from their own codec
  // threads (through the context or a copy of it) reaches this job (AVCodecContext.opaque).
  void OwnCodec(AVCodecContext* context) { context->opaque = this; }

  // Creates the job with a fresh option state.
  TCustomFFmpeg();
  virtual ~TCustomFFmpeg();
  TCustomFFmpeg(const TCustomFFmpeg&) = delete;
  TCustomFFmpeg& operator=(const TCustomFFmpeg&) = delete;

  // Releases the current state and establishes every default: option settings, hook state,
  // TotalOutputDuration -1, new option templates. Verbosity and the job's phase are kept.
  void ResetOptionState();
  // Closes the job's files (codecs first; an output file left empty is deleted), releases plug-in
  // hooks and the option templates. Safe to call more than once.
  void ReleaseOptionState();

  // The job's library log level (engine units, -1 quiet ... 3 everything).
  int32_t Verbosity() const { return verbosity_; }
  // Also sets the libraries' log level and the cached level of the log callback.
  void SetVerbosity(int32_t level);

  // Writes a line through the log callback, when one is assigned.
  void Log(int level, const std::string& text);
  bool HasLogCallback() const { return static_cast<bool>(LogCallback); }

  OptionState settings;
  HookState hooks;
  std::vector<InputFile> inputFiles;
  std::vector<OutputFile> outputFiles;

  std::string LastErrorText;         // last setup failure (open input, create output)
  std::string ErrorMessage;          // message of the exception that ended the job
  int32_t TotalOutputDuration = -1;  // ms; -1 until known
  int64_t ProgressIntervalUs = 500000;
  // Threads for each decoder and encoder of the run, 0 = the engine's choice for each codec from
  // the cores; set when the job starts.
  int32_t CodecThreads = 0;
  // Where the job is in its life; the component and the job's thread both move it.
  JobState state;
  bool StopRequested() const { return state.StopRequested(); }
  // Asks the run to stop at its next safe point (or, before it started, never to start) and lets
  // it through a closed pause gate. Returns the phase the job was in (JobState::RequestStop).
  JobPhase RequestStop();
  // RequestStop for a run whose output is thrown away: it ends at once, dropping the frames queued
  // between its stages, without draining its encoders or writing trailers, and its output is
  // removed. Returns what RequestStop returns.
  JobPhase RequestAbandon();
  bool AbandonRequested() const { return abandonRequested_; }
  // A value the libraries reject for a named option fails the option instead of being dropped.
  bool StrictOptions = false;
  // Set when setup failed on an option value the engine or the libraries rejected.
  bool OptionRejected = false;

  // Blocks while the pause gate the job passes is closed, until it opens or the job is asked to
  // stop. The run calls it at its safe points: before its first packet, each main-loop turn,
  // each duplicated frame and before each encoder call. A job without a gate (one that runs in
  // the caller's thread) never waits.
  void WaitWhilePaused();
  // Waits `delay` before a run begins, unless the job is asked to stop meanwhile; at once
  // without a gate (a job that runs in the caller's thread).
  void DelayStart(std::chrono::milliseconds delay);
  // The gate of the component that runs the job in a thread of its own; null: no gate.
  void UsePauseGate(PauseGate* gate) { pauseGate_ = gate; }
  bool PauseRequested() const { return pauseGate_ != nullptr && pauseGate_->IsClosed(); }

  // The threads of the run's stages (pipeline/pipeline_stages.h), so that what the libraries log
  // on them (multiplexers, scalers) reaches this job.
  void AddStageThread(std::thread::id thread);
  void RemoveStageThread(std::thread::id thread);
  bool RunsOnStageThread(std::thread::id thread) const;

  TJobBeforeHook BeforeHookCallback;
  TJobCustomHook CustomHookCallback;
  TJobLog LogCallback;
  TJobProgress ProgressCallback;
  TJobTerminate TerminateCallback;

 private:
  int32_t verbosity_ = 1;
  PauseGate* pauseGate_ = nullptr;  // set before the job's thread starts
  std::atomic<bool> abandonRequested_{false};
  mutable std::mutex stageThreadsMutex_;
  std::vector<std::thread::id> stageThreads_;  // guarded by stageThreadsMutex_
};

}  // namespace quorbel
