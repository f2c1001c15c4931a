// The batch over an engine in worker mode, as the window runs it: a row whose conversion
// crashes its worker process fails alone, and the next row converts; an output that exists is
// replaced only by a finished conversion, and Stop answered Yes ends a long conversion at once,
// leaving nothing of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "batch_test.h"
#include "child_processes.h"
#include "component/worker_runner.h"
#include "media_writer.h"
#include "read_back.h"

namespace quorbel::app::testing {
namespace {

using ::testing::ElementsAre;
namespace fs = std::filesystem;

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename());
  return names;
}

class WorkerBatchTest : public BatchTest {
 protected:
  void SetUp() override {
    BatchTest::SetUp();
    ASSERT_TRUE(main.SelectOutputFormat("AVI - Audio Video Interleave (*.avi)"));
    engine->SetWorkerProgram(QUORBEL_TEST_WORKER);
    // One thread per codec: ThreadSanitizer cannot see the libraries' own synchronisation.
    engine->SetCodecThreads(1);
    // The rows' jobs carry no plug-ins: the crashing one is given to the job of `crashing`
    // on its way to the worker.
    engine->SetJobRunner({[this, inner = WorkerRunner(QUORBEL_TEST_WORKER)](TCustomFFmpeg& custom) {
      auto& job = static_cast<TFFmpeg&>(custom);
      // Never in this process: the crash would end the test program.
      if (job.InWorker && job.InputFileName == fixtures::Path(Fixture::kVideoOnly))
        job.OutputOptions.ExtOptions += std::string("\nvhook=") + QUORBEL_TEST_HOOK_CRASHING + "\n";
      if (slowEncoder) {
        job.OutputOptions.VideoCodec = "libx264";
        job.OutputOptions.FrameSize = "1280x720";
      }
      // The frame count of the job's last report, as the worker sent it.
      job.ProgressCallback = [this, report = job.ProgressCallback](
                                 TCustomFFmpeg& reporter, int32_t frame, int32_t fps, int32_t durationMs,
                                 float quality, float bitRate, int64_t size, int32_t totalMs) {
        if (lastFrames >= 0) reportStep = std::max(reportStep.load(), frame - lastFrames);
        ++reports;
        lastFrames = frame;
        report(reporter, frame, fps, durationMs, quality, bitRate, size, totalMs);
      };
      inner.transcode(job);
    }});
  }

  // A source of `lengthMs` in its own folder, named `name`: the fixture's streams for longer.
  std::string LongSource(Fixture fixture, int64_t lengthMs, const std::string& name) {
    fixtures::FixtureInfo info = fixtures::Info(fixture);
    info.lengthMs = info.durationMs = lengthMs;
    const std::string path = sources.Path(name);
    fixtures::WriteMedia(info, path);
    return path;
  }

  ScratchFolder sources;
  // Each frame costs the job's encoder far more than its decoder: its stage's queue is full.
  std::atomic<bool> slowEncoder{false};
  std::atomic<int32_t> lastFrames{-1};
  std::atomic<int32_t> reportStep{0};  // the most frames between two reports
  std::atomic<int> reports{0};
};

TEST_F(WorkerBatchTest, RowThatCrashesItsWorkerFailsAndTheNextRowConverts) {
  AddFiles({Fixture::kVideoOnly, Fixture::kAviMpeg4Mp3});
  controller->ButtonConvertClick();
  view.RunUntilIdle(*controller);
  EXPECT_THAT(Cells(kCellProgress), ElementsAre("Fail", "Done"));
  EXPECT_EQ(controller->Rows()[0].FailReason, "The conversion process crashed (signal 11)");
  EXPECT_FALSE(std::filesystem::exists(controller->Rows()[0].OutputFile));
  const quorbel::testing::ReadBack converted = quorbel::testing::ReadFile(controller->Rows()[1].OutputFile);
  ASSERT_TRUE(converted.opened);
  EXPECT_GT(converted.PacketsOf(0), 10);
  EXPECT_TRUE(quorbel::testing::ChildrenOf(getpid()).empty());
}

// A file of the output's name is replaced only by a finished conversion: with "Overwrite
// existing file" the done row takes its name, without it the row gets the next free name.
TEST_F(WorkerBatchTest, DoneRowReplacesAnExistingOutputOnlyWithOverwrite) {
  for (const bool overwrite : {true, false}) {
    SCOPED_TRACE(overwrite ? "overwrite" : "keep");
    const std::string existing = folder.Path("clip.avi");
    fs::copy_file(fixtures::Path(Fixture::kAviMpeg4Mp3), existing, fs::copy_options::overwrite_existing);
    fs::remove(folder.Path("clip-1.avi"));
    const std::string before = Contents(existing);
    dialog.CheckBoxOverWrite = overwrite;
    view.chosenFiles = {LongSource(Fixture::kPal720x576, 1000, "clip.avi")};
    controller->RemoveAllItems1Click();
    controller->ButtonAddFileClick();
    controller->ButtonConvertClick();
    view.RunUntilIdle(*controller);
    ASSERT_THAT(Cells(kCellProgress), ElementsAre("Done"));
    const std::string published = overwrite ? existing : folder.Path("clip-1.avi");
    EXPECT_EQ(controller->Rows()[0].OutputFile, published);
    EXPECT_NE(Contents(published), before);
    EXPECT_GT(quorbel::testing::ReadFile(published).PacketsOf(0), 10);
    if (!overwrite) {
      EXPECT_EQ(Contents(existing), before);
    }
    EXPECT_EQ(FilesIn(folder.Path("")), (overwrite ? std::set<std::string>{"clip.avi"}
                                                   : std::set<std::string>{"clip.avi", "clip-1.avi"}));
  }
}

// Stop answered Yes during a long conversion: the job ends at once, the row says "Abort", and
// nothing of it is left: the file it would have replaced is as it was and no temporary or
// numbered file stays.
TEST_F(WorkerBatchTest, StopAnsweredYesEndsTheJobAndLeavesTheExistingOutputAsItWas) {
  const std::string source = LongSource(Fixture::kAviMpeg4Mp3, 60000, "clip.avi");
  const int32_t sourceFrames = 60 * 25;
  engine->SetProgressInterval(100);
  slowEncoder = true;
  for (const bool overwrite : {true, false}) {
    SCOPED_TRACE(overwrite ? "overwrite" : "keep");
    const std::string existing = folder.Path("clip.avi");
    fs::copy_file(fixtures::Path(Fixture::kAviMpeg4Mp3), existing, fs::copy_options::overwrite_existing);
    const std::string before = Contents(existing);
    dialog.CheckBoxOverWrite = overwrite;
    view.chosenFiles = {source};
    controller->RemoveAllItems1Click();
    controller->ButtonAddFileClick();
    lastFrames = -1;
    reportStep = 0;
    reports = 0;
    controller->ButtonConvertClick();
    view.RunUntil(*controller, [&] { return reports >= 10; });

    int32_t framesAtQuestion = -1;
    std::chrono::steady_clock::time_point answered;
    std::chrono::steady_clock::time_point ended;
    view.answer = [&] {
      // The question pauses the job: what it reports from here on was encoded before it.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      framesAtQuestion = lastFrames;
      answered = std::chrono::steady_clock::now();
      return true;
    };
    view.onRowChanged = [&](int row) {
      if (controller->Rows()[row].State == RowState::kStopped) ended = std::chrono::steady_clock::now();
    };
    controller->ButtonStopConvertClick();
    view.RunUntilIdle(*controller);
    view.onRowChanged = nullptr;

    const auto endedMs = std::chrono::duration_cast<std::chrono::milliseconds>(ended - answered).count();
    std::printf(
        "[ measured ] frames at the question %d, at the end %d of %d (reports %d frames apart at "
        "most); ended %lld ms after Yes\n",
        framesAtQuestion, lastFrames.load(), sourceFrames, reportStep.load(),
        static_cast<long long>(endedMs));
    EXPECT_THAT(Cells(kCellProgress), ElementsAre("Abort"));
    // The count at the question is behind by what one report missed, and the encoder finishes
    // the frame it has: beyond that the job encodes nothing after Yes.
    EXPECT_LE(lastFrames - framesAtQuestion, reportStep + 1);
    EXPECT_LT(lastFrames, sourceFrames / 2);
    EXPECT_EQ(Contents(existing), before);
    EXPECT_EQ(FilesIn(folder.Path("")), std::set<std::string>{"clip.avi"});
  }
}

}  // namespace
}  // namespace quorbel::app::testing
