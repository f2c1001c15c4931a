// The stages of one run. The run's own thread reads, decodes, prepares pictures (hooks included,
// in order, one at a time) and copies packets; each re-encoded audio or video output stream has
// a stage of its own that places its frames in time (frame-rate control, audio sync), converts
// them (crop, scale, pad; resample) and encodes them; each output file has a writer stage that
// multiplexes. Bounded queues join them, so memory stays flat and a fast stage waits for a slow
// one.
//
// A run whose limits depend on what has been written ("t", "fs", the frame counts, "vstats")
// runs every stage in its own thread, one step after the other, so that the limits stop at
// exactly the same frame: the stages then run inline.
//
// The first failure of any stage ends the run: the other stages stop, the run's thread gets the
// failure at its next hand-over (or in FinishEncoders / FinishWriters) and every stage thread is
// joined before the run's codecs close.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/av_ptr.h"
#include "pipeline/stage_queue.h"

namespace quorbel {

class TCustomFFmpeg;
struct TOutputStreamState;

// What the run's thread knew about a frame when it handed it over.
struct FrameClock {
  int64_t syncPtsUs = 0;  // Pts of the output stream's sync stream
  float quality = 0.0f;   // quality of the decoded picture
};

class PipelineStages {
 public:
  // One frame for ost, or none: the stream's frames have ended, drain its encoder.
  using EncodeWork =
      std::function<void(TOutputStreamState& ost, const AVFrame* frame, const FrameClock& clock)>;
  // One packet into output file `file`.
  using WriteWork = std::function<void(int32_t file, AVPacket* packet)>;

  // Inline until Start.
  PipelineStages(TCustomFFmpeg& job, EncodeWork encode, WriteWork write)
      : job_(job), encode_(std::move(encode)), write_(std::move(write)) {}
  ~PipelineStages() { Abort(); }
  PipelineStages(const PipelineStages&) = delete;
  PipelineStages& operator=(const PipelineStages&) = delete;

  struct EncoderStageSpec {
    TOutputStreamState* ost = nullptr;
    size_t queuedFrames = 1;  // frames the stage may have waiting
  };
  // Starts a stage thread for each of `encoded` and a writer thread for each of `files` output
  // files. Without a call (or with nothing to encode) the work runs in the calling thread at each
  // hand-over.
  void Start(const std::vector<EncoderStageSpec>& encoded, int32_t files);
  bool Threaded() const { return !encoders_.empty(); }

  // Hands a frame to ost's stage (a reference; the caller keeps its frame). Rethrows a stage's
  // failure.
  void Encode(TOutputStreamState& ost, const AVFrame& frame, const FrameClock& clock);
  // No more frames for ost: its stage drains the encoder after those queued.
  void EndOfFrames(TOutputStreamState& ost);
  // Waits until every encoder stage has finished; rethrows the first failure.
  void FinishEncoders();

  // Hands a packet (timestamps in the output stream's terms) to its file's writer; the caller
  // keeps its packet.
  void Write(int32_t file, AVPacket* packet);
  // Waits until every writer has written what it was given; rethrows the first failure.
  void FinishWriters();

  // Stops every stage without waiting for its queue and joins the threads. Idempotent.
  void Abort();

 private:
  struct EncodeItem {
    FramePtr frame;
    FrameClock clock;
  };
  struct EncoderStage {
    TOutputStreamState* ost = nullptr;
    std::unique_ptr<StageQueue<EncodeItem>> queue;
    std::thread thread;
  };
  struct WriterStage {
    std::unique_ptr<StageQueue<PacketPtr>> queue;
    std::thread thread;
  };

  EncoderStage* StageOf(const TOutputStreamState& ost);
  void RunEncoder(EncoderStage& stage);
  void RunWriter(int32_t file, WriterStage& stage);
  // Runs body on a stage thread: registered with the job for its log lines; a failure is kept
  // and ends the other stages.
  void RunStage(const std::function<void()>& body);
  void Fail(std::exception_ptr error);
  void DropQueues();
  // Rethrows the first failure, else throws that the stages were stopped.
  [[noreturn]] void RethrowFailure();
  void RethrowIfFailed();

  template <typename Stage>
  static void JoinThreads(std::vector<Stage>& stages) {
    for (Stage& stage : stages) {
      if (stage.thread.joinable()) stage.thread.join();
    }
  }
  // No more items for the stages: each takes those queued, then ends.
  template <typename Stage>
  static void CloseAndJoin(std::vector<Stage>& stages) {
    for (Stage& stage : stages) stage.queue->Close();
    JoinThreads(stages);
  }

  TCustomFFmpeg& job_;
  EncodeWork encode_;
  WriteWork write_;
  std::vector<EncoderStage> encoders_;
  std::vector<WriterStage> writers_;
  std::atomic<bool> aborted_{false};
  std::mutex failureMutex_;
  std::exception_ptr failure_;  // guarded by failureMutex_: the first stage failure
};

}  // namespace quorbel
