// The worker's description and event lines: a job's records arrive as they left, whatever bytes
// their names hold, and the parent's reader takes the worker's events and nothing else.
#include <gtest/gtest.h>

#include <cmath>

#include "component/worker_protocol.h"
#include "component/worker_runner.h"
#include "quorbel/exceptions.h"

namespace quorbel::worker {
namespace {

TEST(WorkerProtocolTest, JobDescriptionTravelsByteForByte) {
  JobDescription job;
  // Not UTF-8: a file name in another encoding, and metadata cut in the middle of a character.
  job.inputFile = "/media/caf\xe9 \"quoted\"\n.avi";
  job.input.ExtOptions = "ss=5\nre\n";
  job.input.StartTime = 1500;
  job.outputFile = "/out/\xff\xfe.mp4";
  job.output.ExtOptions = "vhook=/p/hook.so|1\nvcodec=mpeg4\n";
  job.output.Title.Assign("\xc3\xa9t\xc3");
  job.output.PadColor = 0xFF00FF;
  job.output.Timestamp = 45000.25;
  job.output.CustomHook = true;
  job.logLevel = llDebug;
  job.codecThreads = 3;
  job.priority = tpIdle;
  job.strictOptions = true;

  const std::string line = EncodeJob(job);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const JobDescription back = DecodeJob(line);
  EXPECT_EQ(back.inputFile, job.inputFile);
  EXPECT_EQ(back.input.ExtOptions, job.input.ExtOptions);
  EXPECT_EQ(back.input.StartTime, 1500);
  EXPECT_EQ(back.outputFile, job.outputFile);
  EXPECT_EQ(back.output.ExtOptions, job.output.ExtOptions);
  EXPECT_EQ(back.output.Title.Str(), job.output.Title.Str());
  EXPECT_EQ(back.output.PadColor, job.output.PadColor);
  EXPECT_DOUBLE_EQ(back.output.Timestamp, job.output.Timestamp);
  EXPECT_EQ(back.output.AudioVolume, -1);
  // Hook events belong to the component's process.
  EXPECT_FALSE(back.output.CustomHook);
  EXPECT_EQ(back.logLevel, llDebug);
  EXPECT_EQ(back.codecThreads, 3);
  EXPECT_EQ(back.priority, tpIdle);
  EXPECT_TRUE(back.strictOptions);
}

TEST(WorkerProtocolTest, MalformedDescriptionsAreRefused) {
  for (const std::string line : {"", "{", "[]", "{\"input_file\":1}", "{\"input_file\":\"\\u0100\"}"}) {
    EXPECT_THROW(DecodeJob(line), FFMpegException) << line;
  }
}

TEST(WorkerProtocolTest, EventsReadBackAndForeignLinesAreIgnored) {
  const std::optional<Event> progress = DecodeEvent(ProgressEvent({12, 25, 480, 3.5f, 900.0f, 4096, 3000}));
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->kind, Event::Kind::kProgress);
  EXPECT_EQ(progress->progress.frame, 12);
  EXPECT_EQ(progress->progress.durationMs, 480);
  EXPECT_EQ(progress->progress.sizeBytes, 4096);
  EXPECT_EQ(progress->progress.totalDurationMs, 3000);

  // A quality that is not finite is written as null and read as 0.
  const std::optional<Event> noQuality = DecodeEvent(ProgressEvent({-1, -1, 10, NAN, 1.0f, 1, -1}));
  ASSERT_TRUE(noQuality);
  EXPECT_EQ(noQuality->progress.quality, 0.0f);

  const std::optional<Event> log = DecodeEvent(LogEvent(llQuiet, "The input \xff failed"));
  ASSERT_TRUE(log);
  EXPECT_EQ(log->kind, Event::Kind::kLog);
  EXPECT_EQ(log->level, llQuiet);
  EXPECT_EQ(log->text, "The input \xef\xbf\xbd failed");

  const std::optional<Event> end = DecodeEvent(TerminateEvent({false, true, "broken"}));
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, Event::Kind::kTerminate);
  EXPECT_FALSE(end->end.finished);
  EXPECT_TRUE(end->end.exception);
  EXPECT_EQ(end->end.message, "broken");

  for (const std::string line :
       {"", "garbage", "[1,2]", "{\"event\":\"summary\",\"done\":1}", "{\"event\":\"terminate\",\"job\":-1}",
        "{\"event\":\"log\",\"job\":\"0\"}", "{\"event\":\"progress\",\"job\":0,\"frame\":"}) {
    EXPECT_FALSE(DecodeEvent(line)) << line;
  }
}

TEST(WorkerProtocolTest, OnlyPlainFileJobsWithoutHookEventsGoToAWorker) {
  TOutputOptions hooked;
  hooked.BeforeHook = true;
  EXPECT_TRUE(JobFitsWorker("/in.avi", "/out.mp4", nullptr));
  EXPECT_TRUE(JobFitsWorker("http://host/in.avi", "/dev/null", nullptr));
  EXPECT_FALSE(JobFitsWorker("/in.avi", "/out.mp4", &hooked));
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
