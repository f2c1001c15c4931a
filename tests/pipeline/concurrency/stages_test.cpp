// The stages of a run on their own: frames and packets leave each stage in the order they came,
// the end drains each encoder once after its frames, and the first failure of any stage reaches
// the run's thread with its message while no stage thread outlives the run.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "job/custom_ffmpeg.h"
#include "pipeline/pipeline_stages.h"
#include "pipeline/run_tables.h"
#include "quorbel/exceptions.h"

namespace quorbel {
namespace {

constexpr int64_t kDrained = -1;
constexpr int kNever = -2;

// The thread checker starts a thread of its own at the first thread the process makes: one made
// and joined first keeps it out of the counts.
size_t ThreadsOfThisProcess() {
  static const bool warmedUp = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)warmedUp;
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// Two encoded streams writing into one file, with what each stage saw recorded.
class StagesTest : public ::testing::Test {
 protected:
  StagesTest() : baselineThreads_(ThreadsOfThisProcess()) {}

  std::unique_ptr<PipelineStages> MakeStages(int failAtFrame = kNever, int failAtPacket = kNever) {
    auto stages = std::make_unique<PipelineStages>(
        job_,
        [this, failAtFrame](TOutputStreamState& ost, const AVFrame* frame, const FrameClock& clock) {
          const int64_t pts = frame != nullptr ? frame->pts : kDrained;
          {
            std::lock_guard lock(mutex_);
            seen_[&ost].push_back(pts);
            stageThreads_.push_back(std::this_thread::get_id());
          }
          if (frame != nullptr && frame->pts == failAtFrame && &ost == &video_) {
            throw FFMpegException("Video encoding failed");
          }
          // Each frame becomes one packet, the sync time in its pts.
          PacketPtr packet = MakePacket();
          packet->pts = frame != nullptr ? clock.syncPtsUs : kDrained;
          packet->stream_index = ost.StreamIndex;
          stages_->Write(ost.FileIndex, packet.get());
        },
        [this, failAtPacket](int32_t, AVPacket* packet) {
          std::lock_guard lock(mutex_);
          if (packet->pts == failAtPacket)
            throw FFMpegException("av_interleaved_write_frame(): No space left on device");
          written_[packet->stream_index].push_back(packet->pts);
        });
    return stages;
  }

  // Frames 0 ... count-1 for both streams; returns the failure the run's thread met, if any.
  std::string Feed(PipelineStages& stages, int count) {
    const FramePtr frame = MakeFrame();
    frame->format = AV_PIX_FMT_GRAY8;
    frame->width = 16;
    frame->height = 16;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return "no memory";
    try {
      for (int i = 0; i < count; ++i) {
        frame->pts = i;
        stages.Encode(video_, *frame, FrameClock{i * 1000, 0.0f});
        stages.Encode(audio_, *frame, FrameClock{i * 1000, 0.0f});
      }
      stages.EndOfFrames(video_);
      stages.EndOfFrames(audio_);
      stages.FinishEncoders();
      stages.FinishWriters();
    } catch (const FFMpegException& error) {
      return error.what();
    }
    return "";
  }

  void SetUp() override {
    video_.StreamIndex = 0;
    audio_.StreamIndex = 1;
  }

  TCustomFFmpeg job_;
  TOutputStreamState video_;
  TOutputStreamState audio_;
  std::unique_ptr<PipelineStages> stages_;
  size_t baselineThreads_;
  std::mutex mutex_;
  std::map<const TOutputStreamState*, std::vector<int64_t>> seen_;  // guarded by mutex_
  std::map<int, std::vector<int64_t>> written_;                     // guarded by mutex_
  std::vector<std::thread::id> stageThreads_;                       // guarded by mutex_
};

std::vector<int64_t> Sequence(int count, int64_t step, bool drained) {
  std::vector<int64_t> values;
  for (int i = 0; i < count; ++i) values.push_back(i * step);
  if (drained) values.push_back(kDrained);
  return values;
}

TEST_F(StagesTest, FramesAndPacketsLeaveInOrderAndEachEncoderDrainsOnceAfterItsFrames) {
  for (const bool threaded : {false, true}) {
    SCOPED_TRACE(threaded ? "threaded" : "inline");
    seen_.clear();
    written_.clear();
    stageThreads_.clear();
    stages_ = MakeStages();
    if (threaded) stages_->Start({{&video_, 4}, {&audio_, 16}}, 1);
    EXPECT_EQ(stages_->Threaded(), threaded);
    ASSERT_EQ(Feed(*stages_, 200), "");
    EXPECT_EQ(seen_[&video_], Sequence(200, 1, true));
    EXPECT_EQ(seen_[&audio_], Sequence(200, 1, true));
    EXPECT_EQ(written_[0], Sequence(200, 1000, true));
    EXPECT_EQ(written_[1], Sequence(200, 1000, true));
    for (const std::thread::id thread : stageThreads_) {
      EXPECT_EQ(thread != std::this_thread::get_id(), threaded);
    }
    stages_.reset();
    EXPECT_EQ(ThreadsOfThisProcess(), baselineThreads_);
  }
}

TEST_F(StagesTest, AFailingStageEndsTheRunWithItsMessageAndLeavesNoThread) {
  const struct {
    const char* name;
    int failAtFrame;
    int failAtPacket;
    const char* message;
  } cases[] = {
      {"encoder", 40, kNever, "Video encoding failed"},
      {"writer", kNever, 40000, "av_interleaved_write_frame(): No space left on device"},
  };
  for (const auto& failing : cases) {
    SCOPED_TRACE(failing.name);
    seen_.clear();
    stages_ = MakeStages(failing.failAtFrame, failing.failAtPacket);
    stages_->Start({{&video_, 4}, {&audio_, 4}}, 1);
    EXPECT_EQ(Feed(*stages_, 2000), failing.message);
    stages_->Abort();
    // Nothing is drained after a failure, and the run stopped long before its end.
    for (const auto& [ost, frames] : seen_) {
      EXPECT_NE(frames.back(), kDrained);
      EXPECT_LT(frames.size(), 200u);
    }
    stages_.reset();
    EXPECT_EQ(ThreadsOfThisProcess(), baselineThreads_);
  }
}

TEST_F(StagesTest, AbortingWithFramesQueuedJoinsEveryStageWithoutDraining) {
  std::atomic<bool> release{false};
  stages_ = std::make_unique<PipelineStages>(
      job_,
      [&](TOutputStreamState&, const AVFrame* frame, const FrameClock&) {
        EXPECT_NE(frame, nullptr);
        while (!release) std::this_thread::yield();
      },
      [](int32_t, AVPacket*) {});
  stages_->Start({{&video_, 4}}, 1);
  const FramePtr frame = MakeFrame();
  frame->format = AV_PIX_FMT_GRAY8;
  frame->width = 16;
  frame->height = 16;
  ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
  for (int i = 0; i < 3; ++i) stages_->Encode(video_, *frame, FrameClock{});
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
  });
  stages_->Abort();
  releaser.join();
  stages_.reset();
  EXPECT_EQ(ThreadsOfThisProcess(), baselineThreads_);
}

}  // namespace
}  // namespace quorbel
