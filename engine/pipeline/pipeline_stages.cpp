#include "pipeline/pipeline_stages.h"

#include <new>
#include <string>

#include "job/custom_ffmpeg.h"
#include "quorbel/exceptions.h"

namespace quorbel {

namespace {

// Packets a writer may have waiting: the encoders of a file hand over in bursts.
constexpr size_t kQueuedPackets = 64;

}  // namespace

void PipelineStages::Start(const std::vector<EncoderStageSpec>& encoded, int32_t files) {
  if (encoded.empty()) return;
  // Every queue exists before any thread starts: a stage hands over to a writer at once.
  writers_.resize(static_cast<size_t>(files));
  for (WriterStage& writer : writers_) writer.queue = std::make_unique<StageQueue<PacketPtr>>(kQueuedPackets);
  encoders_.resize(encoded.size());
  for (size_t i = 0; i < encoded.size(); ++i) {
    encoders_[i].ost = encoded[i].ost;
    encoders_[i].queue = std::make_unique<StageQueue<EncodeItem>>(encoded[i].queuedFrames);
  }
  try {
    for (size_t file = 0; file < writers_.size(); ++file) {
      writers_[file].thread =
          std::thread([this, file] { RunWriter(static_cast<int32_t>(file), writers_[file]); });
    }
    for (EncoderStage& stage : encoders_) stage.thread = std::thread([this, &stage] { RunEncoder(stage); });
  } catch (...) {
    Abort();
    throw;
  }
}

PipelineStages::EncoderStage* PipelineStages::StageOf(const TOutputStreamState& ost) {
  for (EncoderStage& stage : encoders_) {
    if (stage.ost == &ost) return &stage;
  }
  return nullptr;
}

void PipelineStages::Encode(TOutputStreamState& ost, const AVFrame& frame, const FrameClock& clock) {
  EncoderStage* stage = StageOf(ost);
  if (stage == nullptr) {
    encode_(ost, &frame, clock);
    return;
  }
  EncodeItem item{MakeFrame(), clock};
  // A picture the job drew its hooks on is not reference-counted: the reference is then a copy.
  if (!item.frame || av_frame_ref(item.frame.get(), &frame) < 0) throw std::bad_alloc();
  if (!stage->queue->Push(std::move(item))) RethrowFailure();
}

void PipelineStages::EndOfFrames(TOutputStreamState& ost) {
  EncoderStage* stage = StageOf(ost);
  if (stage == nullptr) {
    encode_(ost, nullptr, FrameClock{});
    return;
  }
  stage->queue->Close();
}

void PipelineStages::FinishEncoders() {
  CloseAndJoin(encoders_);
  RethrowIfFailed();
}

void PipelineStages::Write(int32_t file, AVPacket* packet) {
  if (writers_.empty()) {
    write_(file, packet);
    return;
  }
  PacketPtr queued = MakePacket();
  if (!queued || av_packet_ref(queued.get(), packet) < 0) throw std::bad_alloc();
  if (!writers_[static_cast<size_t>(file)].queue->Push(std::move(queued))) RethrowFailure();
}

void PipelineStages::FinishWriters() {
  CloseAndJoin(writers_);
  RethrowIfFailed();
}

void PipelineStages::Abort() {
  aborted_ = true;
  DropQueues();
  JoinThreads(encoders_);
  JoinThreads(writers_);
}

void PipelineStages::DropQueues() {
  for (EncoderStage& stage : encoders_) stage.queue->Drop();
  for (WriterStage& writer : writers_) writer.queue->Drop();
}

void PipelineStages::RunEncoder(EncoderStage& stage) {
  RunStage([&] {
    // An abandoned run's frames are taken and let go, so that the run's thread never waits
    // for room: its output is thrown away.
    while (std::optional<EncodeItem> item = stage.queue->Pop()) {
      if (!job_.AbandonRequested()) encode_(*stage.ost, item->frame.get(), item->clock);
    }
    if (!aborted_ && !job_.AbandonRequested()) encode_(*stage.ost, nullptr, FrameClock{});
  });
}

void PipelineStages::RunWriter(int32_t file, WriterStage& stage) {
  RunStage([&] {
    while (std::optional<PacketPtr> packet = stage.queue->Pop()) {
      if (!job_.AbandonRequested()) write_(file, packet->get());
    }
  });
}

void PipelineStages::RunStage(const std::function<void()>& body) {
  const std::thread::id self = std::this_thread::get_id();
  job_.AddStageThread(self);
  try {
    body();
  } catch (...) {
    Fail(std::current_exception());
  }
  job_.RemoveStageThread(self);
}

void PipelineStages::Fail(std::exception_ptr error) {
  {
    std::lock_guard lock(failureMutex_);
    if (failure_ || aborted_) return;
    failure_ = std::move(error);
  }
  // The run's thread may wait on any of the queues: every one lets go.
  aborted_ = true;
  DropQueues();
}

void PipelineStages::RethrowFailure() {
  RethrowIfFailed();
  throw FFMpegException("The conversion's stages were stopped");
}

void PipelineStages::RethrowIfFailed() {
  std::lock_guard lock(failureMutex_);
  if (failure_) std::rethrow_exception(failure_);
}

}  // namespace quorbel
