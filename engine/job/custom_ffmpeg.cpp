/*
 * Manages a job's option state and its stop, pause and logging plumbing. The constructor and
 * ResetOptionState build a fresh option state with new codec, format and scaler templates;
 * ReleaseOptionState and the destructor tear it down, closing output files first. RequestStop and
 * RequestAbandon mark the JobState and wake the pause gate, which WaitWhilePaused and DelayStart
 * block on with StopRequested as their escape. A mutex-guarded list records the run's stage
 * threads.
 */
#include "job/custom_ffmpeg.h"

#include <algorithm>

#include "binding/log_level.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace quorbel {

namespace {

// The scaler template only holds options; its size is what the libraries need to accept it.
constexpr int kScalerTemplateSize = 16;

// Builds one codec context per template slot, using the slot index as its media type, plus format
// and scaler templates; any failed allocation throws std::bad_alloc.
void CreateOptionTemplates(OptionState& settings) {
  for (int type = 0; type < kCodecTemplateCount; ++type) {
    settings.codecTemplates[type].reset(avcodec_alloc_context3(nullptr));
    if (!settings.codecTemplates[type]) throw std::bad_alloc();
    settings.codecTemplates[type]->codec_type = static_cast<AVMediaType>(type);
  }
  settings.formatTemplate.reset(avformat_alloc_context());
  settings.scalerTemplate.reset(sws_alloc_context());
  if (!settings.formatTemplate || !settings.scalerTemplate) throw std::bad_alloc();
  // The scaler needs both sizes set (16x16 in and out) to be accepted; its flags come from the
  // fresh settings.
  SwsContext* scaler = settings.scalerTemplate.get();
  av_opt_set_int(scaler, "srcw", kScalerTemplateSize, 0);
  av_opt_set_int(scaler, "srch", kScalerTemplateSize, 0);
  av_opt_set_int(scaler, "dstw", kScalerTemplateSize, 0);
  av_opt_set_int(scaler, "dsth", kScalerTemplateSize, 0);
  av_opt_set_int(scaler, "sws_flags", settings.scalerFlags, 0);
}

}  // namespace

TCustomFFmpeg::TCustomFFmpeg() {
  ResetOptionState();
}

TCustomFFmpeg::~TCustomFFmpeg() {
  ReleaseOptionState();
}

void TCustomFFmpeg::ResetOptionState() {
  // Release first so the old files, hooks and templates close before the assignment replaces them;
  // templates are created last because they read the new scalerFlags.
  ReleaseOptionState();
  settings = OptionState();
  hooks = HookState();
  TotalOutputDuration = -1;
  CreateOptionTemplates(settings);
}

void TCustomFFmpeg::ReleaseOptionState() {
  // Closing each output may delete an empty or incomplete file, so it must run before the list is
  // cleared.
  for (OutputFile& file : outputFiles) CloseOutputFile(file);
  outputFiles.clear();
  inputFiles.clear();
  ReleasePluginHooks(hooks.PluginHooks);
  settings.intraMatrix.reset();
  settings.interMatrix.reset();
  settings.videoCodecName.clear();
  settings.audioCodecName.clear();
  settings.subtitleCodecName.clear();
  settings.rcOverrideText.clear();
  settings.videoStandard.clear();
  settings.vstatsFileName.clear();
  settings.audioLanguage.clear();
  settings.subtitleLanguage.clear();
  settings.recordedOptionNames.clear();
  settings.privateOptions.clear();
  for (CodecContextPtr& codecTemplate : settings.codecTemplates) codecTemplate.reset();
  settings.formatTemplate.reset();
  settings.scalerTemplate.reset();
}

JobPhase TCustomFFmpeg::RequestStop() {
  const JobPhase was = state.RequestStop();
  // Waking the gate lets a job held by PauseJobs see the stop without ResumeJobs.
  if (pauseGate_ != nullptr) pauseGate_->Wake();
  return was;
}

JobPhase TCustomFFmpeg::RequestAbandon() {
  // Before the stop: a run that sees the stop must see that it is abandoned.
  abandonRequested_ = true;
  return RequestStop();
}

void TCustomFFmpeg::WaitWhilePaused() {
  // Pass returns early once a stop is requested, so a paused job can still end.
  if (pauseGate_ != nullptr) pauseGate_->Pass([this] { return StopRequested(); });
}

void TCustomFFmpeg::DelayStart(std::chrono::milliseconds delay) {
  // A zero or negative delay returns at once, as does a missing gate.
  if (pauseGate_ != nullptr && delay.count() > 0)
    pauseGate_->Delay(delay, [this] { return StopRequested(); });
}

void TCustomFFmpeg::SetVerbosity(int32_t level) {
  verbosity_ = level;
  binding::SetLibraryLogLevel(level);
}

void TCustomFFmpeg::AddStageThread(std::thread::id thread) {
  std::lock_guard lock(stageThreadsMutex_);
  stageThreads_.push_back(thread);
}

void TCustomFFmpeg::RemoveStageThread(std::thread::id thread) {
  std::lock_guard lock(stageThreadsMutex_);
  std::erase(stageThreads_, thread);
}

bool TCustomFFmpeg::RunsOnStageThread(std::thread::id thread) const {
  std::lock_guard lock(stageThreadsMutex_);
  return std::find(stageThreads_.begin(), stageThreads_.end(), thread) != stageThreads_.end();
}

void TCustomFFmpeg::Log(int level, const std::string& text) {
  if (LogCallback) LogCallback(*this, level, text);
}

}  // namespace quorbel
