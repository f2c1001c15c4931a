// The component in worker mode with the engine's pipeline in quorbel-worker: what a job reports
// crosses the process boundary as it would in-process, Stop and the pause gate reach the worker,
// and a worker that crashes or is killed fails its own job alone, leaves no output and no process
// behind. Outputs are checked by reading them again; children through /proc.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "child_processes.h"
#include "component_test_util.h"
#include "read_back.h"

namespace quorbel::testing {
namespace {

using fixtures::Fixture;

constexpr const char* kReEncodeVideo = "vcodec=mpeg4\n";

class WorkerModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(component_.LoadLibraries("", true)) << component_.LastError();
    component_.SetWorkerProgram(QUORBEL_TEST_WORKER);
    // The codecs' own threads synchronise inside the uninstrumented libraries, where
    // ThreadSanitizer cannot see it: one thread per codec, here and in the workers.
    component_.SetCodecThreads(1);
    events_.Attach(component_);
    component_.OnProgress = [this](int32_t, int32_t, int32_t, int32_t, float, float, int64_t, int32_t) {
      if (++progressReports_ == 1) firstProgress_.Reach(1);
    };
  }

  void TearDown() override {
    // Every worker was reaped when its job ended.
    EXPECT_TRUE(ChildrenOf(getpid()).empty());
  }

  // A job re-encoding the video of kVideoOnly (3 s) into `outputName`; `inputOptions` and
  // `outputOptions` are added option text.
  void AddJob(const std::string& outputName, const std::string& inputOptions = "",
              const std::string& outputOptions = "") {
    TInputOptions input;
    input.ExtOptions = inputOptions;
    const int32_t index = component_.AddJob(fixtures::Path(Fixture::kVideoOnly), &input);
    ASSERT_GE(index, 0) << component_.LastError();
    TOutputOptions output;
    output.ExtOptions = kReEncodeVideo + outputOptions;
    ASSERT_TRUE(component_.SetJobOutput(index, folder_.Path(outputName), &output)) << component_.LastError();
  }

  void ExpectDecodes(const std::string& outputName) {
    const ReadBack output = ReadFile(folder_.Path(outputName));
    ASSERT_TRUE(output.opened) << outputName;
    EXPECT_GT(output.PacketsOf(0), 10) << outputName;
  }

  // Lines of job `index` that say `text`.
  size_t LinesSaying(int32_t index, const std::string& text) const {
    size_t count = 0;
    for (const LogEvent& line : events_.LogsOf(index)) count += line.text == text ? 1 : 0;
    return count;
  }

  ScratchFolder folder_;
  EventRecorder events_;
  std::atomic<int> progressReports_{0};
  Steps firstProgress_;
  InspectableTranscoder component_;
};

TEST_F(WorkerModeTest, JobConvertsInAWorkerWithItsProgressAndLogLines) {
  AddJob("out.avi");
  component_.StartJobs(1);
  events_.AwaitBatchEnd();
  EXPECT_EQ(events_.Terminates(),
            (std::vector<TerminateEvent>{{0, true, false, "", {}}, {-1, true, false, "", {}}}));
  EXPECT_GT(progressReports_.load(), 0);
  // The libraries' information lines of the run ("Stream mapping:", ...) reach the job.
  EXPECT_FALSE(events_.LogsOf(0).empty());
  ExpectDecodes("out.avi");
}

TEST_F(WorkerModeTest, CrashingPluginFailsItsOwnJobAndTheNextJobConverts) {
  AddJob("crashes.avi", "", std::string("vhook=") + QUORBEL_TEST_HOOK_CRASHING + "\n");
  AddJob("next.avi");
  // Never in this process: the crash would end the test program.
  ASSERT_TRUE(component_.Jobs()[0].InWorker);
  component_.StartJobs(1);
  events_.AwaitBatchEnd();
  const std::string crashed = "The conversion process crashed (signal 11)";
  EXPECT_EQ(events_.Terminates(),
            (std::vector<TerminateEvent>{
                {0, false, true, crashed, {}}, {1, true, false, "", {}}, {-1, true, false, "", {}}}));
  EXPECT_EQ(LinesSaying(0, crashed), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder_.Path("crashes.avi")));
  ExpectDecodes("next.avi");
}

TEST_F(WorkerModeTest, KilledWorkerFailsItsJobAndLeavesNoOutput) {
  // Read at the input's own rate: the run lasts seconds, time enough to find its worker.
  AddJob("killed.avi", "re\n");
  component_.StartJobs(1);
  firstProgress_.Await(1);
  const pid_t worker = AwaitChildOf(getpid());
  ASSERT_GT(worker, 0);
  ASSERT_EQ(kill(worker, SIGKILL), 0);
  events_.AwaitBatchEnd();
  EXPECT_EQ(events_.Terminates().front(),
            (TerminateEvent{0, false, true, "The conversion process crashed (signal 9)", {}}));
  EXPECT_FALSE(std::filesystem::exists(folder_.Path("killed.avi")));
}

TEST_F(WorkerModeTest, PauseHoldsTheWorkerAndStopEndsItWithACompleteOutput) {
  AddJob("stopped.avi", "re\n");
  component_.StartJobs(1);
  firstProgress_.Await(1);
  component_.PauseJobs();
  // Reports already on their way still come; then none while the worker is held.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const int held = progressReports_.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(progressReports_.load(), held);
  component_.StopJobs();
  events_.AwaitBatchEnd();
  EXPECT_EQ(events_.Terminates().front(), (TerminateEvent{0, false, false, "", {}}));
  // Stopped at a safe point: the output has its trailer and reads back.
  ExpectDecodes("stopped.avi");
}

// AbandonJobs, the window's Stop: a job in a worker and one in this process (hook events keep it
// here), held by a pause as the window's question holds them, end as stopped and leave nothing.
TEST_F(WorkerModeTest, AbandonEndsHeldJobsAsStoppedAndRemovesTheirOutputs) {
  component_.OnCustomHook = [](int32_t, TBitmap&, int32_t, int64_t, bool&, bool&) {};
  AddJob("in-worker.avi", "re\n");
  TInputOptions input;
  input.ExtOptions = "re\n";
  const int32_t here = component_.AddJob(fixtures::Path(Fixture::kVideoOnly), &input);
  ASSERT_GE(here, 0) << component_.LastError();
  TOutputOptions output;
  output.ExtOptions = kReEncodeVideo;
  output.CustomHook = true;
  ASSERT_TRUE(component_.SetJobOutput(here, folder_.Path("in-process.avi"), &output))
      << component_.LastError();
  ASSERT_TRUE(component_.Jobs()[0].InWorker);
  ASSERT_FALSE(component_.Jobs()[1].InWorker);
  component_.StartJobs(2);
  firstProgress_.Await(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  component_.PauseJobs();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  component_.AbandonJobs();
  events_.AwaitBatchEnd();
  for (const int32_t index : {0, 1}) {
    const JobOutcome outcome = events_.OutcomeOf(index);
    EXPECT_EQ(outcome.kind, JobOutcome::Kind::kStopped) << index;
    EXPECT_TRUE(outcome.started) << index;
    EXPECT_TRUE(outcome.outputFile.empty()) << index;
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.Path("in-worker.avi")));
  EXPECT_FALSE(std::filesystem::exists(folder_.Path("in-process.avi")));
}

TEST_F(WorkerModeTest, ResumedWorkerRunsToTheEnd) {
  AddJob("resumed.avi", "re\n");
  component_.StartJobs(1);
  firstProgress_.Await(1);
  component_.PauseJobs();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  component_.ResumeJobs();
  events_.AwaitBatchEnd();
  EXPECT_EQ(events_.Terminates().front(), (TerminateEvent{0, true, false, "", {}}));
  ExpectDecodes("resumed.avi");
}

TEST_F(WorkerModeTest, FailuresInTheWorkerAreReportedAndLoggedOnce) {
  const struct {
    const char* what;
    std::string options;
    std::string inMessage;
  } cases[] = {
      // The worker's own setup: plug-ins load in the worker only.
      {"a plug-in that does not load", std::string("vhook=") + QUORBEL_TEST_HOOK_FAILING + "\n",
       "Failed to add video hook function"},
      // The run: the encoder refuses an intra DC precision beyond what MPEG-4 takes when the codecs
      // are opened.
      {"an encoder that does not open", "dc=24\n", "Error while opening codec"},
  };
  for (const auto& c : cases) {
    AddJob(std::string("failed-") + std::to_string(&c - cases) + ".avi", "", c.options);
  }
  component_.StartJobs(1);
  events_.AwaitBatchEnd();
  for (const auto& c : cases) {
    const auto index = static_cast<int32_t>(&c - cases);
    const TerminateEvent end = events_.Terminates()[static_cast<size_t>(index)];
    EXPECT_FALSE(end.finished) << c.what;
    EXPECT_TRUE(end.exception) << c.what;
    EXPECT_NE(end.message.find(c.inMessage), std::string::npos) << c.what << ": " << end.message;
    EXPECT_EQ(LinesSaying(index, end.message), 1u) << c.what;
    EXPECT_FALSE(std::filesystem::exists(folder_.Path("failed-" + std::to_string(index) + ".avi"))) << c.what;
  }
}

TEST_F(WorkerModeTest, JobsWithHookEventsStayInThisProcess) {
  std::atomic<int> framesSeen{0};
  component_.OnCustomHook = [&](int32_t, TBitmap&, int32_t, int64_t, bool&, bool&) { ++framesSeen; };
  const int32_t index = component_.AddJob(fixtures::Path(Fixture::kVideoOnly), nullptr);
  ASSERT_GE(index, 0) << component_.LastError();
  TOutputOptions output;
  output.ExtOptions = kReEncodeVideo;
  output.CustomHook = true;
  ASSERT_TRUE(component_.SetJobOutput(index, folder_.Path("hooked.avi"), &output)) << component_.LastError();
  component_.StartJobs(1);
  events_.AwaitBatchEnd();
  EXPECT_EQ(events_.Terminates().front(), (TerminateEvent{0, true, false, "", {}}));
  EXPECT_GT(framesSeen.load(), 10);
}

TEST_F(WorkerModeTest, MissingWorkerProgramFailsTheJob) {
  component_.SetWorkerProgram(folder_.Path("quorbel-worker"));
  AddJob("never.avi");
  component_.StartJobs(1);
  events_.AwaitBatchEnd();
  const TerminateEvent end = events_.Terminates().front();
  EXPECT_TRUE(end.exception);
  EXPECT_EQ(
      end.message.rfind("Cannot start the conversion process '" + folder_.Path("quorbel-worker") + "'", 0),
      0u)
      << end.message;
  EXPECT_FALSE(std::filesystem::exists(folder_.Path("never.avi")));
}

// The worker is not trusted: one that sends a line longer than any event, one that floods its pipe
// and ignores Stop, and one that reported its end but does not go each end their own job, in
// bounded time, and are killed and reaped. One still opening its files (it reads no command until
// then) is ended by Stop at once, as stopped. A script plays the four, by the output's name.
TEST_F(WorkerModeTest, MisbehavingWorkersEndTheirOwnJobs) {
  const std::string program = folder_.Path("misbehaving-worker");
  std::ofstream(program)
      << "#!/bin/sh\n"
         "read -r job\n"
         "case \"$job\" in\n"
         "  *overlong.avi*) head -c 300000 /dev/zero | tr '\\0' x; exec sleep 60 ;;\n"
         "  *flood.avi*) echo '{\"event\":\"opened\",\"job\":0}';"
         " while :; do echo '{\"event\":\"log\",\"job\":0,\"level\":\"info\","
         "\"message\":\"flood\"}'; done ;;\n"
         "  *opening.avi*) exec sleep 60 ;;\n"
         "  *) echo '{\"event\":\"terminate\",\"job\":0,\"finished\":true,\"exception\":false,"
         "\"message\":\"\",\"reason\":\"\",\"output\":null}'; exec sleep 60 ;;\n"
         "esac\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  component_.SetWorkerProgram(program);
  for (const char* name : {"overlong.avi", "flood.avi", "stall.avi", "opening.avi"}) AddJob(name);
  component_.StartJobs(4);
  while (events_.LogsOf(1).empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  component_.StopJob(1);
  component_.StopJob(3);
  events_.AwaitBatchEnd();

  const std::vector<TerminateEvent> ends = events_.Terminates();
  const auto endOf = [&](int32_t index) {
    return *std::find_if(ends.begin(), ends.end(),
                         [&](const TerminateEvent& end) { return end.index == index; });
  };
  EXPECT_EQ(
      endOf(0),
      (TerminateEvent{0, false, true, "The conversion process sent a line longer than 262144 bytes", {}}));
  EXPECT_EQ(endOf(1),
            (TerminateEvent{1, false, true, "The conversion process did not stop within 10 s", {}}));
  EXPECT_EQ(endOf(2), (TerminateEvent{2, true, false, "", {}}));
  EXPECT_EQ(endOf(3), (TerminateEvent{3, false, false, "", {}}));
  EXPECT_EQ(events_.OutcomeOf(3).kind, JobOutcome::Kind::kStopped);
}

}  // namespace
}  // namespace quorbel::testing
