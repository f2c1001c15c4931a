// The worker's description and event lines: a job's records arrive as they left, whatever bytes
// their names hold, and the parent's reader takes the worker's events and nothing else.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include "component/worker_lines.h"
#include "component/worker_protocol.h"
#include "component/worker_runner.h"
#include "quorbel/exceptions.h"

namespace quorbel::worker {
namespace {

// The number of fields of an aggregate: how many initializers it takes.
struct AnyField {
  // Declared but never defined. It is only named inside the requires expression below, which is
  // never evaluated, so it never needs a body.
  template <typename Field>
  operator Field&() const;  // NOLINT: converts to every field; only ever unevaluated
};
// Tries to build Record from one more AnyField than the fields counted so far, and recurses while
// that still compiles. The answer is the last count that compiled. For a record of two fields,
// Record{A, A} compiles and Record{A, A, A} does not, so the result is 2.
template <typename Record, typename... Fields>
constexpr size_t FieldCount() {
  if constexpr (requires { Record{Fields{}..., AnyField{}}; }) {
    return FieldCount<Record, Fields..., AnyField>();
  } else {
    return sizeof...(Fields);
  }
}

// A field added to a record must be given a value below that is not its default, so that the
// round trip shows whether it travels.
static_assert(FieldCount<TInputOptions>() == 5);
// Adding a field changes this count and stops the build here, until EveryFieldSet gives the new
// field a value that is not its default.
static_assert(FieldCount<TOutputOptions>() == 59);
static_assert(FieldCount<JobDefinition>() == 4);
static_assert(FieldCount<JobDescription>() == 6);

template <size_t Capacity>
FixedText<Capacity> Text(const std::string& text) {
  // Fills a fixed-capacity text from a std::string, so the designated initializers below can set
  // the fixed text fields.
  FixedText<Capacity> fixed;
  fixed.Assign(text);
  return fixed;
}

// Every field differs from its default; names and texts are bytes that are not UTF-8.
JobDescription EveryFieldSet() {
  JobDescription job;
  // Holds a quote, a newline and a byte that is not UTF-8. All of these must survive the trip, and
  // the encoded line must still contain no newline.
  job.definition.inputFile = "/media/caf\xe9 \"quoted\"\n.avi";
  job.definition.input = {.FileName = "/media/\xfe.ts",
                          .ForceFormat = "mpegts",
                          .StartTime = 1500,
                          .ProgramID = 3,
                          .ExtOptions = "ss=5\nre\n"};
  job.definition.outputFile = "/out/\xff\xfe.mp4";
  job.definition.output = {.FileName = "/out/other.mp4",
                           .ForceFormat = "mp4",
                           .PacketSize = 2048,
                           .MuxRate = 10080000,
                           .MuxDelay = 0.7f,
                           .MuxPreload = 0.5f,
                           .AudioCodec = "aac",
                           .DisableAudio = true,
                           .AudioVolume = 512,
                           .AudioChannels = 2,
                           .AudioSampleRate = 48000,
                           .AudioBitrate = 128000,
                           .AudioBitrateTolerance = 4000,
                           .AudioLanguage = "eng",
                           .AudioSyncMethod = 1,
                           .AudioTag = "mp4a",
                           .VideoCodec = "mpeg4",
                           .DisableVideo = true,
                           .FrameRate = "25",
                           .FrameSize = "320x240",
                           .FrameAspectRatio = "4:3",
                           .CropTop = 2,
                           .CropBottom = 4,
                           .CropLeft = 6,
                           .CropRight = 8,
                           .PadTop = 10,
                           .PadBottom = 12,
                           .PadLeft = 14,
                           .PadRight = 16,
                           .PadColor = 0xFF00FF,
                           .GOPSize = 12,
                           .VideoBitrate = 800000,
                           .VideoMaxRate = 900000,
                           .VideoMinRate = 100000,
                           .VideoBitrateTolerance = 5000,
                           .VideoBufSize = 224,
                           .VideoSyncMethod = 2,
                           .VideoTag = "XVID",
                           .DisableSubtitle = true,
                           .SubtitleLanguage = "ger",
                           .CopyTimestamps = true,
                           .RecordingTime = 60000,
                           .Timestamp = 45000.25,
                           .Year = 2009,
                           .Track = 7,
                           .Title = Text<512>("\xc3\xa9t\xc3"),
                           .Author = Text<512>("author"),
                           .Rights = Text<512>("rights"),
                           .Comment = Text<512>("comment"),
                           .Album = Text<512>("album"),
                           .Genre = Text<32>("genre"),
                           .Target = 3,
                           .TargetNorm = 2,
                           .TargetNormDefault = 2,
                           .CustomHook = true,
                           .BeforeHook = true,
                           .HookRangeText = "0-1000,2000-3000",
                           .FitToEncoder = true,
                           .ExtOptions = "vhook=/p/hook.so|1\nvcodec=mpeg4\n"};
  // All five job-level settings also differ from a default JobDescription.
  job.logLevel = llDebug;
  job.progressIntervalMs = 250;
  job.codecThreads = 3;
  job.priority = tpIdle;
  job.strictOptions = true;
  return job;
}

TEST(WorkerProtocolTest, EveryFieldOfTheDescriptionTravelsByteForByte) {
  const JobDescription job = EveryFieldSet();
  // If EveryFieldSet ever matched the default, the round trip below would prove nothing.
  ASSERT_NE(job, JobDescription());
  const std::string line = EncodeJob(job);
  // The description must fit on a single line, since lines are what separate the messages.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(DecodeJob(line), job);
  // The defaults make the same round trip, so an empty field is not lost or turned into something
  // else.
  EXPECT_EQ(DecodeJob(EncodeJob(JobDescription())), JobDescription());
}

TEST(WorkerProtocolTest, MalformedDescriptionsAreRefused) {
  for (const std::string line : {"", "{", "[]", "{\"job\":1}", "{\"job\":{\"inputFile\":\"\\u0100\"}}"}) {
    EXPECT_THROW(DecodeJob(line), FFMpegException) << line;
  }
}

TEST(WorkerProtocolTest, EventsReadBackAndForeignLinesAreIgnored) {
  // The fields are frame, fps, duration, quality, bitrate, size and total duration, in that order,
  // as the checks on frame, durationMs, sizeBytes and totalDurationMs show.
  const std::optional<Event> progress = DecodeEvent(ProgressEvent({12, 25, 480, 3.5f, 900.0f, 4096, 3000}));
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->kind, Event::Kind::kProgress);
  EXPECT_EQ(progress->progress.frame, 12);
  EXPECT_EQ(progress->progress.durationMs, 480);
  EXPECT_EQ(progress->progress.sizeBytes, 4096);
  EXPECT_EQ(progress->progress.totalDurationMs, 3000);

  // A quality that is not finite is written as null and read as 0.
  const std::optional<Event> noQuality = DecodeEvent(ProgressEvent({-1, -1, 10, NAN, 1.0f, 1, -1}));
  // A frame of -1 is still accepted; only the quality is changed, to 0.
  ASSERT_TRUE(noQuality);
  EXPECT_EQ(noQuality->progress.quality, 0.0f);

  const std::optional<Event> log = DecodeEvent(LogEvent(llQuiet, "The input \xff failed"));
  ASSERT_TRUE(log);
  EXPECT_EQ(log->kind, Event::Kind::kLog);
  EXPECT_EQ(log->level, llQuiet);
  // Log text does not come back byte for byte: where the non-UTF-8 byte stood, the expected text
  // holds other bytes.
  EXPECT_EQ(log->text, "The input \xef\xbf\xbd failed");

  const std::optional<Event> end =
      DecodeEvent(TerminateEvent({false, true, "broken", JobOutcome::Failure::kOutput, "", ENOSPC}));
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, Event::Kind::kTerminate);
  EXPECT_FALSE(end->end.finished);
  EXPECT_TRUE(end->end.exception);
  EXPECT_EQ(end->end.message, "broken");
  EXPECT_EQ(end->end.reason, JobOutcome::Failure::kOutput);
  EXPECT_EQ(end->end.output, "");
  EXPECT_EQ(end->end.systemError, ENOSPC);
  const std::optional<Event> done = DecodeEvent(TerminateEvent({true, false, "", {}, "/out/a.mp4", 0}));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->end.output, "/out/a.mp4");
  // With no failure given, the reason reads back as kNone.
  EXPECT_EQ(done->end.reason, JobOutcome::Failure::kNone);

  for (const std::string line :
       {"", "garbage", "[1,2]", "{\"event\":\"summary\",\"done\":1}", "{\"event\":\"terminate\",\"job\":-1}",
        "{\"event\":\"log\",\"job\":\"0\"}", "{\"event\":\"progress\",\"job\":0,\"frame\":"}) {
    // Each of these yields no event: a line that is not an object, an unknown event kind, a job
    // index of -1 or given as text, and a cut-off line.
    EXPECT_FALSE(DecodeEvent(line)) << line;
  }
}

// The worker is not trusted: a number its field cannot hold drops the report (converting it would
// be undefined behaviour), and a report that holds only possible numbers is read.
TEST(WorkerProtocolTest, ImpossibleNumbersDropTheReport) {
  const std::string prefix = "{\"event\":\"progress\",\"job\":0,";
  for (const std::string fields :
       {"\"frame\":-2", "\"frame\":2147483648", "\"fps\":1e300", "\"time_ms\":-1e10", "\"quality\":1e39",
        "\"bitrate_kbits\":-3.5e38", "\"size\":9223372036854775808", "\"size\":1e19", "\"total_ms\":\"long\"",
        "\"frame\":[1]"}) {
    // Each value lies just outside what its field holds, or has the wrong type. For example, a
    // frame of 2147483648 is INT32_MAX + 1 and a size of 9223372036854775808 is INT64_MAX + 1. A
    // frame of -2 goes below the -1 accepted above.
    EXPECT_FALSE(DecodeEvent(prefix + fields + "}")) << fields;
  }
  // The limits themselves are accepted: INT32_MAX frames, INT64_MAX bytes, a quality of 3.4e38 and
  // a duration of INT32_MIN.
  const std::optional<Event> extreme = DecodeEvent(
      prefix +
      "\"frame\":2147483647,\"size\":9223372036854775807,\"quality\":3.4e38,\"time_ms\":-2147483648}");
  ASSERT_TRUE(extreme);
  EXPECT_EQ(extreme->progress.frame, 2147483647);
  EXPECT_EQ(extreme->progress.sizeBytes, INT64_MAX);
  EXPECT_EQ(extreme->progress.durationMs, INT32_MIN);
}

// Lines as they arrive in pieces; one longer than any event ends the reading.
TEST(WorkerProtocolTest, LinesAreCutAsTheyComeAndAnOverlongOneStopsTheReading) {
  WorkerLines splitter;
  std::vector<std::string> lines;
  // A line cut across two pieces is joined. The empty line between "\n\n" is kept. A tail without
  // a newline waits in the splitter.
  EXPECT_TRUE(splitter.Append("one\ntw", lines));
  EXPECT_TRUE(splitter.Append("o\n\nthr", lines));
  // Finish hands over the tail that never got its newline.
  splitter.Finish(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "thr"}));

  WorkerLines flooded;
  lines.clear();
  // Exactly kMaxLineBytes with no newline yet is still accepted.
  EXPECT_TRUE(flooded.Append("before\n" + std::string(WorkerLines::kMaxLineBytes, 'x'), lines));
  // One more byte makes the pending line too long. Append returns false, and "after" is never
  // delivered even though its newline arrived.
  EXPECT_FALSE(flooded.Append("y\nafter\n", lines));
  // Once the reading has stopped, every later piece is refused, and Finish adds nothing.
  EXPECT_FALSE(flooded.Append("more\n", lines));
  flooded.Finish(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"before"}));
}

TEST(WorkerProtocolTest, OnlyPlainFileJobsWithoutHookEventsGoToAWorker) {
  TOutputOptions hooked;
  hooked.BeforeHook = true;
  EXPECT_TRUE(JobFitsWorker("/in.avi", "/out.mp4", nullptr));
  // A URL input and /dev/null as the output still qualify.
  EXPECT_TRUE(JobFitsWorker("http://host/in.avi", "/dev/null", nullptr));
  // Setting BeforeHook alone is enough to keep the job in this process.
  EXPECT_FALSE(JobFitsWorker("/in.avi", "/out.mp4", &hooked));
  // "-", "pipe:" and "fd:" streams keep a job in this process, whether they stand for the input or
  // the output.
  for (const std::string stream : {"-", "pipe:", "pipe:1", "fd:3"}) {
    EXPECT_FALSE(JobFitsWorker(stream, "/out.mp4", nullptr)) << stream;
    EXPECT_FALSE(JobFitsWorker("/in.avi", stream, nullptr)) << stream;
  }
}

TEST(WorkerProtocolTest, PluginLinesAreLeftOutOfTheParentsOptions) {
  EXPECT_EQ(WithoutPluginHooks("vcodec=mpeg4\r\nvhook=/a.so|1\rvhooks=2\nvhook\nab=64000"),
            "vcodec=mpeg4\nvhooks=2\nab=64000\n");
}

}  // namespace
}  // namespace quorbel::worker
