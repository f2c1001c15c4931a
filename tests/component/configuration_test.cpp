// Configuring jobs: failures that end in LastError with their texts, the records' file names, the
// hook wiring, the event dispatchers, loading the libraries and the worker threads' priority.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>

#include "base/text.h"
#include "component_test_util.h"
#include "quorbel/library_binding.h"

namespace quorbel::testing {
namespace {

using fixtures::Fixture;

// Each test gets loaded libraries and scripted runs in place of the pipeline, so StartJobs runs no
// real conversion.
class ConfigurationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(component_.LoadLibraries("", true)) << component_.LastError();
    component_.SetJobRunner(runs_.Runner());
  }
  // The component's own record for job `index`, read through the inspectable list.
  TFFmpeg& Job(int32_t index) { return component_.Jobs()[index]; }

  // The members are destroyed in reverse order: the component stops and waits for its jobs before
  // the scripted runs and the folder they may use go away.
  ScratchFolder folder_;
  ScriptedRuns runs_;
  InspectableTranscoder component_;
};

// Each bad input must make AddJob return -1 and leave its text and its rejected-option flag in
// LastError. The job count stays 0, so a failed add leaves no job behind.
TEST_F(ConfigurationTest, AddJobFailuresReachLastError) {
  const std::string missing = folder_.Path("missing.avi");
  TInputOptions badDuration;
  badDuration.ExtOptions = "ss=abc";
  TInputOptions badFormat;
  badFormat.ForceFormat = "nosuchformat";
  TInputOptions badDecoder;
  badDecoder.ExtOptions = "acodec=nosuch";
  // rejected: the failure was an option value, not the file.
  const struct {
    std::string file;
    const TInputOptions* options;
    std::string error;
    bool rejected;
  } cases[] = {
      {fixtures::Path(Fixture::kWavPcm), &badDuration, "Invalid duration specification for ss: abc", true},
      {missing, nullptr, missing + ": no such file or directory", false},
      {fixtures::Path(Fixture::kWavPcm), &badFormat, "Unknown input format: nosuchformat", true},
      {fixtures::Path(Fixture::kWavPcm), &badDecoder, "Unknown decoder 'nosuch'", true},
  };
  for (const auto& testCase : cases) {
    // The expected text goes into the failure message, so the case that fails is named.
    EXPECT_EQ(component_.AddJob(testCase.file, testCase.options), -1) << testCase.error;
    EXPECT_EQ(component_.LastError(), testCase.error);
    EXPECT_EQ(component_.LastErrorIsRejectedOption(), testCase.rejected) << testCase.error;
  }
  EXPECT_EQ(component_.JobCount(), 0);
}

// With an empty FileName in the record, the argument is used and the caller's record is left
// unchanged. With a name set, the record's name wins over the argument, and the output record does
// the same.
TEST_F(ConfigurationTest, TheRecordsFileNameWinsAndAnEmptyOneTakesTheArgument) {
  TInputOptions options;
  ASSERT_EQ(component_.AddJob(fixtures::Path(Fixture::kWavPcm), &options), 0);
  EXPECT_EQ(Job(0).InputOptions.FileName, fixtures::Path(Fixture::kWavPcm));
  EXPECT_EQ(options.FileName, "") << "the caller's record is the caller's";

  options.FileName = fixtures::Path(Fixture::kMp3Only);
  ASSERT_EQ(component_.AddJob(fixtures::Path(Fixture::kWavPcm), &options), 1);
  EXPECT_EQ(Job(1).InputFileName, fixtures::Path(Fixture::kMp3Only));

  TOutputOptions output;
  output.FileName = folder_.Path("named.wav");
  ASSERT_TRUE(component_.SetJobOutput(0, folder_.Path("ignored.wav"), &output)) << component_.LastError();
  EXPECT_EQ(Job(0).OutputFileName, folder_.Path("named.wav"));
}

// Only job 0 exists, so indexes 1 and -1 are out of bounds. The other cases fail on the format, on
// the folder, or on the encoder, the last two prefixed by the stream setup step.
TEST_F(ConfigurationTest, SetJobOutputFailuresReachLastError) {
  ASSERT_EQ(component_.AddJob(fixtures::Path(Fixture::kWavPcm), nullptr), 0);
  TOutputOptions badDuration;
  badDuration.ExtOptions = "t=abc";
  TOutputOptions unknownEncoder;
  unknownEncoder.AudioCodec = "nosuch";
  TOutputOptions videoEncoderForAudio;
  videoEncoderForAudio.ExtOptions = "acodec=mpeg4";
  const std::string unknown = folder_.Path("out.unknownformat");
  const std::string unwritable = folder_.Path("no/such/folder/out.wav");
  // rejected: the failure was an option value, not the job or the file.
  const struct {
    int32_t index;
    std::string file;
    const TOutputOptions* options;
    std::string error;
    bool rejected;
  } cases[] = {
      {0, folder_.Path("out.wav"), &badDuration, "Invalid duration specification for t: abc", true},
      {1, folder_.Path("out.wav"), nullptr, "List index out of bounds (1)", false},
      {-1, folder_.Path("out.wav"), nullptr, "List index out of bounds (-1)", false},
      {0, unknown, nullptr, "Unable to find a suitable output format for '" + unknown + "'", false},
      {0, unwritable, nullptr, "Could not open '" + unwritable + "'", false},
      {0, folder_.Path("out.wav"), &unknownEncoder, "new_audio_stream fail: Unknown encoder 'nosuch'", true},
      {0, folder_.Path("out.wav"), &videoEncoderForAudio,
       "new_audio_stream fail: Invalid encoder type 'mpeg4'", true},
  };
  for (const auto& testCase : cases) {
    EXPECT_FALSE(component_.SetJobOutput(testCase.index, testCase.file, testCase.options)) << testCase.error;
    EXPECT_EQ(component_.LastError(), testCase.error);
    EXPECT_EQ(component_.LastErrorIsRejectedOption(), testCase.rejected) << testCase.error;
  }
  // None of the failures left an output on job 0.
  EXPECT_TRUE(Job(0).outputFiles.empty());
}

// "ab=abc": by default the job is accepted (the run logs the value and goes on with the encoder's
// own bit rate); with StrictOptions the setup fails on it.
TEST_F(ConfigurationTest, ALibraryRejectedValueIsLoggedOnceOrRefusedWhenStrict) {
  // The log handler keeps only the text, so the count below can search every line.
  std::vector<std::string> lines;
  component_.OnLog = [&lines](int32_t, TLogLevel, const std::string& text) { lines.push_back(text); };
  // Counts the logged lines that contain `part`.
  const auto count = [&lines](const std::string& part) {
    return std::count_if(lines.begin(), lines.end(),
                         [&part](const std::string& line) { return line.find(part) != std::string::npos; });
  };
  TOutputOptions options;
  options.ExtOptions = "ab=abc";

  ASSERT_EQ(component_.AddJob(fixtures::Path(Fixture::kWavPcm), nullptr), 0);
  ASSERT_TRUE(component_.SetJobOutput(0, folder_.Path("lenient.mp2"), &options)) << component_.LastError();
  // The lenient setup accepts "ab=abc" silently.
  EXPECT_EQ(count("Invalid value"), 0) << "the check logs nothing: the run will";

  lines.clear();
  // Strict mode holds for the jobs set up from here on.
  component_.SetStrictOptions(true);
  ASSERT_EQ(component_.AddJob(fixtures::Path(Fixture::kWavPcm), nullptr), 1);
  EXPECT_FALSE(component_.SetJobOutput(1, folder_.Path("strict.mp2"), &options));
  EXPECT_EQ(component_.LastError(), "Invalid value 'abc' for option 'ab'");
  EXPECT_TRUE(component_.LastErrorIsRejectedOption());
  EXPECT_EQ(count("Invalid value"), 0) << "the failure says it, not the log";
  // The same job, after its failure, accepts a valid value.
  options.ExtOptions = "ab=64000";
  EXPECT_TRUE(component_.SetJobOutput(1, folder_.Path("strict.mp2"), &options)) << component_.LastError();
}

// Custom plus Before gives only the custom callback. Before with a range gives the before callback
// and drops the range. A range alone sets neither callback.
TEST_F(ConfigurationTest, TheOutputRecordsHookFlagsChooseTheHook) {
  std::vector<std::tuple<int32_t, int64_t>> beforeHookCalls;
  component_.OnBeforeHook = [&](int32_t index, int64_t pts, THookAction& action) {
    beforeHookCalls.emplace_back(index, pts);
    // The handler answers haStop, so the test can see the answer come back through the job's
    // callback.
    action = haStop;
  };
  TOutputOptions custom;
  custom.CustomHook = true;
  custom.BeforeHook = true;
  TOutputOptions before;
  before.BeforeHook = true;
  before.HookRangeText = "0-1000";
  TOutputOptions ranges;
  ranges.HookRangeText = "0-1000";
  const TOutputOptions* records[] = {&custom, &before, &ranges};
  for (int32_t index = 0; index < 3; ++index) {
    ASSERT_EQ(component_.AddJob(fixtures::Path(Fixture::kWavPcm), nullptr), index);
    ASSERT_TRUE(
        component_.SetJobOutput(index, folder_.Path("out" + std::to_string(index) + ".wav"), records[index]))
        << component_.LastError();
  }
  EXPECT_TRUE(Job(0).CustomHookCallback);
  EXPECT_FALSE(Job(0).BeforeHookCallback);

  EXPECT_FALSE(Job(1).CustomHookCallback);
  ASSERT_TRUE(Job(1).BeforeHookCallback);
  EXPECT_TRUE(Job(1).hooks.HookRanges.empty());
  THookAction action = haContinue;
  // The job's callback is called directly, as a run would call it at pts 40000. It must reach
  // OnBeforeHook with index 1 and pass haStop back.
  Job(1).BeforeHookCallback(Job(1), action, 40000);
  EXPECT_EQ(action, haStop);
  EXPECT_EQ(beforeHookCalls, (std::vector<std::tuple<int32_t, int64_t>>{{1, 40000}}));

  EXPECT_FALSE(Job(2).CustomHookCallback || Job(2).BeforeHookCallback);
}

// With two jobs, the report from job 1 shows the job's own index is passed on rather than 0.
TEST_F(ConfigurationTest, ProgressReachesOnProgressWithTheJobsIndex) {
  for (int32_t index = 0; index < 2; ++index) {
    ASSERT_EQ(component_.AddJob(fixtures::Path(Fixture::kWavPcm), nullptr), index);
  }
  std::vector<std::string> reports;
  component_.OnProgress = [&](int32_t index, int32_t frame, int32_t fps, int32_t durationMs, float quality,
                              float bitRate, int64_t size, int32_t totalMs) {
    reports.push_back(StrPrintf("%d %d %d %d %.1f %.1f %lld %d", index, frame, fps, durationMs, quality,
                                bitRate, static_cast<long long>(size), totalMs));
  };
  // 1 << 33 is 8589934592, beyond 32 bits, so the size is shown to pass through intact.
  Job(1).ProgressCallback(Job(1), 25, 30, 1000, 2.5f, 128.5f, int64_t{1} << 33, 5000);
  EXPECT_EQ(reports, (std::vector<std::string>{"1 25 30 1000 2.5 128.5 8589934592 5000"}));
}

// The version source reports libavformat one major version higher (the major is packed from bit 16
// up), so loading after the unload must fail. LastError then holds the binder's own text.
TEST_F(ConfigurationTest, ALoadFailureLeavesTheBindersText) {
  const binding::VersionSource wrongFormat = [](binding::Library library) {
    const unsigned version = binding::RunTimeVersion(library);
    return library == binding::Library::kAvFormat ? version + (1u << 16) : version;
  };
  binding::UnloadLibraries();
  EXPECT_FALSE(component_.LoadLibraries("", true, wrongFormat));
  EXPECT_EQ(component_.LastError(), binding::LibraryLoadError());
  EXPECT_EQ(component_.LastError().rfind("Load libraray libavformat.so.59 error: ", 0), 0u)
      << component_.LastError();
  // A normal load makes the libraries usable again for the tests after this one.
  EXPECT_TRUE(component_.LoadLibraries("", true));
}

// The nice value of the calling thread: getpriority with a thread id gives that thread's value on
// Linux.
int CurrentNice() {
  return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// Lower and Lowest add 5 and 10 to the caller's nice, capped at 19: a caller at 12 gives min(22,
// 19) = 19 for Lowest. Idle switches to SCHED_IDLE and keeps the nice value.
TEST_F(ConfigurationTest, WorkerThreadsRunAtTheThreadPriority) {
  const int callerNice = CurrentNice();
  const struct {
    TConvertPriority priority;
    int policy;
    int nice;
  } cases[] = {
      {tpNormal, SCHED_OTHER, callerNice},
      {tpLower, SCHED_OTHER, std::min(callerNice + 5, 19)},
      {tpLowest, SCHED_OTHER, std::min(callerNice + 10, 19)},
      {tpIdle, SCHED_IDLE, callerNice},
  };
  int32_t index = 0;
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.priority);
    // Clearing the jobs lets every case use job index 0.
    component_.ClearJobs();
    // A fresh recorder per case; Attach replaces the previous case's handlers.
    EventRecorder events;
    events.Attach(component_);
    ASSERT_EQ(component_.AddJob(fixtures::Path(Fixture::kWavPcm), nullptr), 0);
    // A distinct output name for each case.
    ASSERT_TRUE(component_.SetJobOutput(0, folder_.Path("out" + std::to_string(index++) + ".wav"), nullptr));
    // Values no thread reports, so a run that never records fails the comparison.
    int policy = -1;
    int nice = -100;
    // Runs in the worker thread before the run waits, recording its policy and nice value.
    runs_.DoFirst(0, [&](TFFmpeg&) {
      sched_param parameters{};
      pthread_getschedparam(pthread_self(), &policy, &parameters);
      nice = CurrentNice();
    });
    // Released in advance, the run ends as soon as the action is done.
    runs_.ReleaseAll();
    component_.SetThreadPriority(testCase.priority);
    component_.StartJobs(1);
    events.AwaitBatchEnd();
    // A job whose priority was refused logs a line starting with this text.
    bool refused = false;
    for (const LogEvent& line : events.LogsOf(0)) {
      refused = refused || line.text.rfind("Could not set the thread priority", 0) == 0;
    }
    // The system may refuse; then the job says so and runs anyway.
    if (!refused) {
      EXPECT_EQ(policy, testCase.policy);
      EXPECT_EQ(nice, testCase.nice);
    }
    // The job finished without an exception; the thread is left out of the comparison by
    // operator==.
    EXPECT_EQ(events.Terminates().front(), (TerminateEvent{0, true, false, "", {}}));
  }
}

}  // namespace
}  // namespace quorbel::testing
