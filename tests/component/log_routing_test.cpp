// Library log lines reach the job whose thread wrote them, in every component, with the
// context prefix, the level filter and the level mapping.
#include <gtest/gtest.h>

#include <cinttypes>

#include "base/av_ptr.h"
#include "base/text.h"
#include "component_test_util.h"

extern "C" {
#include <libavutil/log.h>
}

namespace quorbel::testing {
namespace {

using fixtures::Fixture;

// av_log reads an AVClass pointer from a context's first member to build the line's prefix.
// item_name set to av_default_item_name yields `class_name`, so the expected prefix contains
// "TestContext".
AVClass TestClass() {
  AVClass avClass{};
  avClass.class_name = "TestContext";
  avClass.item_name = av_default_item_name;
  avClass.version = LIBAVUTIL_VERSION_INT;
  return avClass;
}
// A global, so its address is fixed and can be rebuilt in the expected prefix.
const AVClass kTestClass = TestClass();

struct TestContext {
  // Must stay the first member for av_log to find the class.
  const AVClass* avClass = &kTestClass;
};

void LibraryLog(void* context, int level, const char* text) {
  // "%s" keeps any % in the text from being read as a format.
  av_log(context, level, "%s", text);
}

class LogRoutingTest : public ::testing::Test {
 protected:
  LogRoutingTest() : component_(&loop_) {}

  void SetUp() override {
    ASSERT_TRUE(component_.LoadLibraries("", true)) << component_.LastError();
    component_.SetJobRunner(runs_.Runner());
    events_.Attach(component_);
    // Nothing is released before the runner and the recorder are in place.
    runs_.ReleaseAll();
  }

  // AddJobs asserts that job i gets index i, which lets the tests name jobs by number.
  void AddJobs(int count) {
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(component_.AddJob(fixtures::Path(Fixture::kWavPcm), nullptr), i) << component_.LastError();
      ASSERT_TRUE(component_.SetJobOutput(i, folder_.Path("out" + std::to_string(i) + ".wav"), nullptr));
    }
  }

  ScratchFolder folder_;
  PlainRunLoop loop_;
  ScriptedRuns runs_;
  EventRecorder events_;
  InspectableTranscoder component_;
};

// Job 0 writes half a line and waits while job 1 writes a whole one. Held text is kept per thread,
// so neither line takes text from the other.
TEST_F(LogRoutingTest, EachThreadsLinesReachItsJobAndHeldTextWaitsForItsNewline) {
  AddJobs(2);
  Steps steps;
  runs_.DoFirst(0, [&](TFFmpeg&) {
    LibraryLog(nullptr, AV_LOG_INFO, "first half ");
    steps.Reach(1);
    steps.Await(2);
    LibraryLog(nullptr, AV_LOG_INFO, "of job 0\n");
  });
  runs_.DoFirst(1, [&](TFFmpeg&) {
    steps.Await(1);
    LibraryLog(nullptr, AV_LOG_INFO, "all of job 1\n");
    steps.Reach(2);
  });
  component_.StartJobs(2);
  events_.AwaitBatchEnd();
  // The two pieces form one line, and its newline is dropped.
  EXPECT_EQ(events_.LogsOf(0), (std::vector<LogEvent>{{0, llInfo, "first half of job 0"}}));
  EXPECT_EQ(events_.LogsOf(1), (std::vector<LogEvent>{{1, llInfo, "all of job 1"}}));
}

TEST_F(LogRoutingTest, ContextPrefixAndLevels) {
  AddJobs(1);
  TestContext context;
  runs_.DoFirst(0, [&](TFFmpeg&) {
    LibraryLog(&context, AV_LOG_INFO, "hello\n");
    LibraryLog(nullptr, AV_LOG_ERROR, "bad\n");
    LibraryLog(nullptr, AV_LOG_WARNING, "odd\n");
    // The component's level is llInfo, so this debug line is dropped.
    LibraryLog(nullptr, AV_LOG_DEBUG, "hidden at llInfo\n");
    // Held text goes first; the context of the later call adds no prefix.
    LibraryLog(nullptr, AV_LOG_INFO, "held ");
    LibraryLog(&context, AV_LOG_INFO, "then more\n");
  });
  component_.StartJobs(1);
  events_.AwaitBatchEnd();
  const std::string prefix =
      StrPrintf("[TestContext @ %08" PRIXPTR "]", reinterpret_cast<uintptr_t>(&kTestClass));
  // A warning maps to llError, like an error.
  EXPECT_EQ(events_.LogsOf(0), (std::vector<LogEvent>{{0, llInfo, prefix + "hello"},
                                                      {0, llError, "bad"},
                                                      {0, llError, "odd"},
                                                      {0, llInfo, "held then more"}}));
}

TEST_F(LogRoutingTest, JobLevelsMapToLogLevels) {
  AddJobs(1);
  runs_.DoFirst(0, [](TFFmpeg& job) {
    // Levels -1 to 4 map to llQuiet, llError, llInfo and llDebug, with both 3 and 4 mapping to
    // llAll. None of them is dropped by the level filter.
    for (int level = -1; level <= 4; ++level) job.Log(level, "level " + std::to_string(level));
  });
  component_.StartJobs(1);
  events_.AwaitBatchEnd();
  EXPECT_EQ(events_.LogsOf(0), (std::vector<LogEvent>{{0, llQuiet, "level -1"},
                                                      {0, llError, "level 0"},
                                                      {0, llInfo, "level 1"},
                                                      {0, llDebug, "level 2"},
                                                      {0, llAll, "level 3"},
                                                      {0, llAll, "level 4"}}));
}

TEST_F(LogRoutingTest, LinesOfAThreadWithoutARunningJobGoToNoJob) {
  AddJobs(1);
  runs_.DoFirst(0, [](TFFmpeg&) { LibraryLog(nullptr, AV_LOG_INFO, "from the job\n"); });
  component_.StartJobs(1);
  events_.AwaitBatchEnd();
  // The job has ended: a line from any thread now belongs to no job.
  LibraryLog(nullptr, AV_LOG_INFO, "from the caller\n");
  // Waits until the line has been recorded before the recorded lines are read.
  events_.AwaitLog({-1, llInfo, "from the caller"});
  EXPECT_EQ(events_.LogsOf(0), (std::vector<LogEvent>{{0, llInfo, "from the job"}}));
  const std::vector<LogEvent> unowned = events_.LogsOf(-1);
  ASSERT_FALSE(unowned.empty());
  EXPECT_EQ(unowned.back(), (LogEvent{-1, llInfo, "from the caller"}));
}

// With StartJobs(0) the jobs run from the loop, which quits on the batch end (-1). Each thread's
// lines must still reach only its own job.
TEST_F(LogRoutingTest, JobsRunFromTheLoopGetTheirOwnLines) {
  AddJobs(2);
  for (int32_t index : {0, 1}) {
    runs_.DoFirst(index, [index](TFFmpeg&) {
      LibraryLog(nullptr, AV_LOG_INFO, ("job " + std::to_string(index) + "\n").c_str());
    });
  }
  events_.OnEachTerminate([this](int32_t index) {
    if (index == -1) loop_.Quit();
  });
  component_.StartJobs(0);
  loop_.Run();
  EXPECT_EQ(events_.LogsOf(0), (std::vector<LogEvent>{{0, llInfo, "job 0"}}));
  EXPECT_EQ(events_.LogsOf(1), (std::vector<LogEvent>{{1, llInfo, "job 1"}}));
}

TEST_F(LogRoutingTest, EveryComponentGetsTheLineWithItsOwnJob) {
  AddJobs(1);
  // A second component with no jobs and no loaded libraries still gets the line, under -1.
  InspectableTranscoder other;
  EventRecorder otherEvents;
  otherEvents.Attach(other);
  runs_.DoFirst(0, [](TFFmpeg&) { LibraryLog(nullptr, AV_LOG_INFO, "shared\n"); });
  component_.StartJobs(1);
  events_.AwaitBatchEnd();
  EXPECT_EQ(events_.LogsOf(0), (std::vector<LogEvent>{{0, llInfo, "shared"}}));
  const std::vector<LogEvent> seen = otherEvents.Logs();
  EXPECT_NE(std::find(seen.begin(), seen.end(), LogEvent{-1, llInfo, "shared"}), seen.end());
}

TEST_F(LogRoutingTest, AHandlerMayLogItself) {
  std::vector<std::string> lines;
  component_.OnLog = [&](int32_t, TLogLevel, const std::string& text) {
    if (text == "outer") LibraryLog(nullptr, AV_LOG_INFO, "inner\n");
    lines.push_back(text);
  };
  // Logged from the test thread with no job running. "inner" reaches the handler while the "outer"
  // call is still inside it, so it is recorded first.
  LibraryLog(nullptr, AV_LOG_INFO, "outer\n");
  EXPECT_EQ(lines, (std::vector<std::string>{"inner", "outer"}));
}

TEST_F(LogRoutingTest, LinesOfTheLibrariesCodecThreadsReachTheJobThatOwnsTheCodec) {
  AddJobs(1);
  runs_.DoFirst(0, [](TFFmpeg& job) {
    // What a codec's own worker thread does: it logs through the job's codec context, or through
    // its own copy of it (frame threads), never from the job's thread.
    const CodecContextPtr owned(avcodec_alloc_context3(nullptr));
    job.OwnCodec(owned.get());
    const CodecContextPtr copy(avcodec_alloc_context3(nullptr));
    // The copy shares the owned context's `opaque`. The foreign context has none, so its line goes
    // to no job.
    copy->opaque = owned->opaque;
    const CodecContextPtr foreign(avcodec_alloc_context3(nullptr));
    std::thread([&] {
      LibraryLog(owned.get(), AV_LOG_INFO, "from the codec\n");
      LibraryLog(copy.get(), AV_LOG_INFO, "from a copy\n");
      LibraryLog(foreign.get(), AV_LOG_INFO, "from a codec of no job\n");
    }).join();
  });
  component_.StartJobs(1);
  events_.AwaitBatchEnd();
  std::vector<std::string> ofJob;
  for (const LogEvent& event : events_.LogsOf(0)) ofJob.push_back(event.text);
  ASSERT_EQ(ofJob.size(), 2u);
  // A codec context has an AVClass, so these lines carry a prefix and are matched by their ends.
  // Exactly two lines show that the foreign codec's line did not reach job 0.
  EXPECT_TRUE(ofJob[0].ends_with("from the codec")) << ofJob[0];
  EXPECT_TRUE(ofJob[1].ends_with("from a copy")) << ofJob[1];
  const std::vector<LogEvent> unowned = events_.LogsOf(-1);
  EXPECT_TRUE(std::any_of(unowned.begin(), unowned.end(), [](const LogEvent& event) {
    return event.text.ends_with("from a codec of no job");
  }));
}

}  // namespace
}  // namespace quorbel::testing
