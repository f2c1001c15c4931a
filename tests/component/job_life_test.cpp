// A job's life under any interleaving of its end with stops from other threads, pauses that
// outlast a job's start, and event handlers that block.
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "component_test_util.h"
#include "job/job_state.h"

namespace quorbel::testing {
namespace {

using fixtures::Fixture;

// Every thread tries every move at once: each job ends exactly once, and only a started or
// cancelled one.
TEST(JobStateTest, RacingStopsAndEndsEndAJobOnce) {
  for (int round = 0; round < 500; ++round) {
    JobState state;
    const bool started = round % 3 != 0;
    if (started) {
      ASSERT_TRUE(state.Start());
    }
    std::atomic<int> ends{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        while (!go) std::this_thread::yield();
        if (t % 2 == 0) state.RequestStop();
        if (state.End(t == 3)) ++ends;
      });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(ends, 1) << "round " << round;
    EXPECT_TRUE(state.HasEnded());
    EXPECT_FALSE(state.Start());
    EXPECT_FALSE(state.End(false));
  }
}

TEST(JobStateTest, AnIdleJobEndsOnlyOnceCancelled) {
  JobState state;
  EXPECT_FALSE(state.End(false));
  EXPECT_EQ(state.RequestStop(), JobPhase::kIdle);
  EXPECT_TRUE(state.StopRequested());
  EXPECT_FALSE(state.Start());
  EXPECT_TRUE(state.End(false));
  EXPECT_EQ(state.Phase(), JobPhase::kStopped);
}

class JobLifeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(component_->LoadLibraries("", true)) << component_->LastError(); }

  void Attach(ScriptedRuns& runs) {
    component_->SetJobRunner(runs.Runner());
    events_.Attach(*component_);
  }
  void AddJobs(int count) {
    for (int i = 0; i < count; ++i) {
      const int32_t index = component_->AddJob(fixtures::Path(Fixture::kWavPcm), nullptr);
      ASSERT_EQ(index, i) << component_->LastError();
      ASSERT_TRUE(component_->SetJobOutput(index, folder_.Path("out" + std::to_string(i) + ".wav"), nullptr))
          << component_->LastError();
    }
  }
  std::map<int32_t, int> EndsPerJob() const {
    std::map<int32_t, int> ends;
    for (const TerminateEvent& event : events_.Terminates()) ++ends[event.index];
    return ends;
  }

  ScratchFolder folder_;
  PlainRunLoop loop_;
  EventRecorder events_;
  std::unique_ptr<InspectableTranscoder> component_ = std::make_unique<InspectableTranscoder>(&loop_);
};

// The stop lands in every gap around a job's end: from the run's last step, just after it, and
// from another thread that keeps stopping while the jobs end. Each job ends once, the batch end
// comes once and last.
TEST(JobLifeRoundsTest, AStopLandingBetweenAJobsLastStepAndItsEndEndsEachJobOnce) {
  constexpr int kRounds = 40;
  constexpr int kJobs = 3;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ScratchFolder folder;
    PlainRunLoop loop;
    EventRecorder events;
    ScriptedRuns runs;
    runs.ReleaseAll();
    auto component = std::make_unique<InspectableTranscoder>(&loop);
    ASSERT_TRUE(component->LoadLibraries("", true));
    component->SetJobRunner(runs.Runner());
    events.Attach(*component);
    for (int i = 0; i < kJobs; ++i) {
      ASSERT_EQ(component->AddJob(fixtures::Path(Fixture::kWavPcm), nullptr), i);
      ASSERT_TRUE(component->SetJobOutput(i, folder.Path("out" + std::to_string(i) + ".wav"), nullptr));
    }
    // The last step of job 0's run is a stop of every job.
    runs.DoFirst(0, [&](TFFmpeg&) { component->StopJobs(); });
    std::atomic<bool> ended{false};
    events.OnEachTerminate([&](int32_t index) {
      if (index == -1) ended = true;
      if (index == 1) component->StopJobs();  // just after an end, before the next one counts
    });
    component->StartJobs(round % 2 == 0 ? kJobs : 1);
    std::thread stopper([&] {
      while (!ended) component->StopJobs();
    });
    events.AwaitBatchEnd();
    stopper.join();
    component.reset();

    std::map<int32_t, int> ends;
    for (const TerminateEvent& event : events.Terminates()) ++ends[event.index];
    EXPECT_EQ(ends, (std::map<int32_t, int>{{-1, 1}, {0, 1}, {1, 1}, {2, 1}}));
    EXPECT_EQ(events.Terminates().back().index, -1);
  }
}

TEST_F(JobLifeTest, AJobStartedWhilePausedWaitsUntilResumed) {
  ScriptedRuns runs;
  runs.ReleaseAll();
  Attach(runs);
  AddJobs(1);
  component_->PauseJobs();
  component_->StartJobs(1);
  ASSERT_TRUE(component_->Pause().AwaitHeld(1));
  EXPECT_TRUE(runs.Starts().empty()) << "the run began while the jobs were held";
  EXPECT_TRUE(events_.Terminates().empty());
  component_->ResumeJobs();
  events_.AwaitBatchEnd();
  EXPECT_EQ(runs.Starts().size(), 1u);
  EXPECT_EQ(events_.Terminates().front(), (TerminateEvent{0, true, false, "", {}}));
}

TEST_F(JobLifeTest, TheNextJobStartedByAnEndWaitsWhilePaused) {
  ScriptedRuns runs;
  runs.ReleaseAll();
  Attach(runs);
  AddJobs(2);
  // Paused while job 0 reports its end, before that end starts job 1.
  Steps paused;
  events_.OnEachTerminate([&](int32_t index) {
    if (index != 0) return;
    component_->PauseJobs();
    paused.Reach(1);
  });
  component_->StartJobs(1);
  paused.Await(1);
  ASSERT_TRUE(component_->Pause().AwaitHeld(1));
  EXPECT_EQ(runs.Starts().size(), 1u);
  component_->ResumeJobs();
  events_.AwaitBatchEnd();
  EXPECT_EQ(runs.Starts().size(), 2u);
  EXPECT_EQ(EndsPerJob(), (std::map<int32_t, int>{{-1, 1}, {0, 1}, {1, 1}}));
}

// Job 0's progress handler blocks until job 1 has made progress and ended its run: the handler
// holds up neither job 1 (its events wait for the handler) nor the configuring thread.
TEST_F(JobLifeTest, AHandlerThatBlocksHoldsUpNeitherAnotherJobNorTheConfiguringThread) {
  ScriptedRuns runs;
  Attach(runs);
  AddJobs(2);
  Steps steps;  // 1 handler entered, 2 job 1 reported and ran on, 3 configuring thread went on
  std::vector<int32_t> progressOrder;
  component_->OnProgress = [&](int32_t index, int32_t, int32_t, int32_t, float, float, int64_t, int32_t) {
    progressOrder.push_back(index);
    if (index != 0) return;
    steps.Reach(1);
    steps.Await(3);
  };
  runs.DoFirst(0, [](TFFmpeg& job) { job.ProgressCallback(job, 1, 0, 0, 0, 0, 0, 0); });
  runs.DoFirst(1, [&](TFFmpeg& job) {
    steps.Await(1);
    job.ProgressCallback(job, 1, 0, 0, 0, 0, 0, 0);
    job.Log(1, "job 1 goes on");
    steps.Reach(2);
  });
  runs.Release(1);
  component_->StartJobs(2);
  steps.Await(2);
  EXPECT_EQ(component_->JobCount(), 2);
  component_->PauseJobs();
  component_->ResumeJobs();
  steps.Reach(3);
  runs.ReleaseAll();
  events_.AwaitBatchEnd();
  EXPECT_EQ(progressOrder, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(events_.LogsOf(1), (std::vector<LogEvent>{{1, llInfo, "job 1 goes on"}}));
  EXPECT_EQ(EndsPerJob(), (std::map<int32_t, int>{{-1, 1}, {0, 1}, {1, 1}}));
}

}  // namespace
}  // namespace quorbel::testing
