// The batch over an engine in worker mode, as the window runs it: a row whose conversion
// crashes its worker process fails alone, and the next row converts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "batch_test.h"
#include "child_processes.h"
#include "component/worker_runner.h"
#include "read_back.h"

namespace quorbel::app::testing {
namespace {

using ::testing::ElementsAre;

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
    engine->SetJobRunner({[inner = WorkerRunner(QUORBEL_TEST_WORKER)](TCustomFFmpeg& custom) {
      auto& job = static_cast<TFFmpeg&>(custom);
      // Never in this process: the crash would end the test program.
      if (job.InWorker && job.InputFileName == fixtures::Path(Fixture::kVideoOnly))
        job.OutputOptions.ExtOptions += std::string("\nvhook=") + QUORBEL_TEST_HOOK_CRASHING + "\n";
      inner.transcode(job);
    }});
  }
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

}  // namespace
}  // namespace quorbel::app::testing
