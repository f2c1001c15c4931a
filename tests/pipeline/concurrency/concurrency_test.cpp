// Jobs running at the same time, each in its own thread: codec opening and closing share one
// lock, everything else of a run belongs to its job. Within a job, its stages overlap and give
// what they give one after the other.
#include <atomic>
#include <chrono>
#include <thread>

#include "job/pause_gate.h"

#include "pipeline_test_util.h"

namespace quorbel {
namespace {

using fixtures::Fixture;

class PipelineConcurrencyTest : public testing::PipelineTest {};

using MediaSummaryPair = std::pair<testing::MediaSummary, testing::MediaSummary>;

TEST_F(PipelineConcurrencyTest, JobsInParallelThreadsEachProduceTheirOutput) {
  const struct {
    Fixture input;
    const char* output;
  } jobs[] = {
      {Fixture::kAviMpeg4Mp3, "a.mkv"},
      {Fixture::kMpegTsDtsJump, "b.mp4"},
      {Fixture::kTwoAudio, "c.mov"},
  };
  std::vector<testing::PipelineJob> runs(std::size(jobs));
  for (size_t i = 0; i < std::size(jobs); ++i) {
    ASSERT_NO_FATAL_FAILURE(runs[i].AddInput(fixtures::Path(jobs[i].input)));
    ASSERT_NO_FATAL_FAILURE(runs[i].AddOutput(Path(jobs[i].output), "vcodec=copy\nacodec=copy"));
  }
  std::vector<std::string> failures(std::size(jobs));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < std::size(jobs); ++i) {
    threads.emplace_back([&, i] { failures[i] = runs[i].Run(); });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < std::size(jobs); ++i) {
    SCOPED_TRACE(jobs[i].output);
    EXPECT_EQ(failures[i], "");
    EXPECT_TRUE(runs[i].job.state.Finished());
    const testing::MediaSummary output = testing::Inspect(Path(jobs[i].output));
    EXPECT_GT(output.First(AVMEDIA_TYPE_VIDEO).frames, 0);
    EXPECT_EQ(output.First(AVMEDIA_TYPE_VIDEO).decodeErrors, 0);
    EXPECT_GT(output.First(AVMEDIA_TYPE_AUDIO).frames, 0);
  }
}

// A recording limit beyond the end keeps every stage in the run's thread: the same conversion one
// step after the other.
TEST_F(PipelineConcurrencyTest, OverlappingStagesGiveWhatTheyGiveOneAfterTheOther) {
  const struct {
    Fixture input;
    const char* output;
    const char* options;
  } jobs[] = {
      {Fixture::kAviMpeg4Mp3, "a.mp4", "vcodec=mpeg4\ns=160x120\nacodec=aac\nar=44100"},
      {Fixture::kMpegTsDtsJump, "b.mkv", "vcodec=mpeg4\nacodec=mp2"},
      {Fixture::kAvOffset, "c.mp4", "vcodec=mpeg4\nr=30\nacodec=aac\nasync=1"},
      {Fixture::kDvbSubtitle, "d.ts", "vcodec=mpeg2video\nacodec=mp2\nscodec=dvbsub"},
  };
  for (const auto& conversion : jobs) {
    SCOPED_TRACE(conversion.output);
    MediaSummaryPair outputs;
    for (const bool overlapping : {true, false}) {
      const std::string path = Path(std::string(overlapping ? "stages-" : "serial-") + conversion.output);
      testing::PipelineJob run;
      ASSERT_NO_FATAL_FAILURE(run.AddInput(fixtures::Path(conversion.input)));
      ASSERT_NO_FATAL_FAILURE(
          run.AddOutput(path, std::string(conversion.options) + (overlapping ? "" : "\nt=100000")));
      ASSERT_EQ(run.Run(), "");
      (overlapping ? outputs.first : outputs.second) = testing::Inspect(path);
    }
    const testing::MediaSummary& stages = outputs.first;
    const testing::MediaSummary& serial = outputs.second;
    ASSERT_TRUE(stages.opened);
    ASSERT_EQ(stages.streams.size(), serial.streams.size());
    for (size_t i = 0; i < serial.streams.size(); ++i) {
      SCOPED_TRACE(serial.streams[i].codec);
      EXPECT_GT(serial.streams[i].packets, 0);
      EXPECT_EQ(stages.streams[i].packets, serial.streams[i].packets);
      EXPECT_EQ(stages.streams[i].frames, serial.streams[i].frames);
      EXPECT_EQ(stages.streams[i].decodeErrors, 0);
      EXPECT_DOUBLE_EQ(stages.streams[i].firstSeconds, serial.streams[i].firstSeconds);
      EXPECT_DOUBLE_EQ(stages.streams[i].endSeconds, serial.streams[i].endSeconds);
    }
  }
}

// A stop lands while the job's thread runs, or while it and the encoder stages are held paused
// mid-run: the job ends once, stopped, with an output that decodes.
TEST_F(PipelineConcurrencyTest, AStopWhileTheStagesRunOrAreHeldEndsTheJobOnceWithAReadableOutput) {
  for (const bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "held at the pause gate" : "running");
    const std::string path = Path(paused ? "paused.mp4" : "running.mp4");
    testing::PipelineJob run;
    PauseGate gate;
    run.job.UsePauseGate(&gate);
    run.job.ProgressIntervalUs = 0;
    std::atomic<int> reports{0};
    run.job.ProgressCallback = [&](TCustomFFmpeg& job, int32_t, int32_t, int32_t, float, float, int64_t,
                                   int32_t) {
      if (++reports != 5) return;
      if (paused) {
        gate.Close();
      } else {
        job.RequestStop();
      }
    };
    ASSERT_NO_FATAL_FAILURE(run.AddInput(fixtures::Path(Fixture::kAviMpeg4Mp3)));
    ASSERT_NO_FATAL_FAILURE(run.AddOutput(path, "vcodec=mpeg4\nacodec=aac"));
    std::string failure = "not run";
    std::atomic<bool> ended{false};
    std::thread job([&] {
      failure = run.Run();
      ended = true;
    });
    if (paused) {
      while (!gate.IsClosed() && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // The job's thread waits at the gate; stages with frames queued reach it too.
      const bool held = gate.AwaitHeld(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      run.job.RequestStop();
      EXPECT_TRUE(held);
    }
    job.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(run.job.state.Phase(), JobPhase::kStopped);
    const testing::MediaSummary output = testing::Inspect(path);
    ASSERT_TRUE(output.opened);
    EXPECT_GT(output.First(AVMEDIA_TYPE_VIDEO).frames, 0);
    EXPECT_EQ(output.First(AVMEDIA_TYPE_VIDEO).decodeErrors, 0);
  }
}

}  // namespace
}  // namespace quorbel
