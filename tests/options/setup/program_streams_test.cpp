// What a job converts of a file that carries two programs on clocks 10 h apart (10 min apart in
// the near variant): program 1 holds stream 0 (audio, 4 s), program 2 streams 1 (video) and 2
// (audio), 2 s. And a broadcast whose programs share a stream with one on a clock 20 h away.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "decoded_streams.h"
#include "pipeline_test_util.h"
#include "quorbel/timestamp_fixtures.h"

namespace quorbel {

void PrintTo(const TStreamMap& map, std::ostream* out) {
  *out << map.file << ':' << map.stream << " sync " << map.syncFile << ':' << map.syncStream;
}

namespace {

using fixtures::TimestampFixture;
using testing::PipelineJob;

constexpr int32_t kToleranceMs = 150;

std::string TwoPrograms() {
  return fixtures::Path(TimestampFixture::kTwoPrograms);
}

double DecodedAudioSeconds(const app::testing::DecodedStream& audio) {
  return audio.sampleRate > 0 ? static_cast<double>(audio.samples) / audio.sampleRate : 0.0;
}

class ProgramStreamsTest : public testing::PipelineTest {};

TEST_F(ProgramStreamsTest, MapsAndProgramIdDecideTheStreamsAndTheDuration) {
  struct Output {
    const char* options;  // before the output
    const char* name;
    const char* after = "";
  };
  const struct {
    const char* inputOptions;
    std::vector<Output> outputs;
    std::vector<TStreamMap> maps;
    int32_t totalMs;
  } cases[] = {
      // No maps: the streams of the program with video, however the outputs add them.
      {"", {{"vcodec=mpeg4\nacodec=mp2", "out.avi"}}, {{0, 1, 0, 1}, {0, 2, 0, 2}}, 2000},
      {"",
       {{"vcodec=mpeg4\nacodec=mp2", "one.avi"}, {"vcodec=mpeg4\nacodec=mp2", "two.avi", "newaudio"}},
       {{0, 1, 0, 1}, {0, 2, 0, 2}, {0, 1, 0, 1}, {0, 2, 0, 2}, {0, 2, 0, 2}},
       2000},
      // A map of the other program: its duration.
      {"", {{"map=0:0\nacodec=pcm_s16le", "out.wav"}}, {{0, 0, 0, 0}}, 4000},
      // ... bounded by a recording time.
      {"", {{"t=3\nmap=0:0\nacodec=pcm_s16le", "out.wav"}}, {{0, 0, 0, 0}}, 3000},
      // Maps across both programs: the default program's times stay.
      {"", {{"map=0:1\nmap=0:0\nvcodec=mpeg4\nacodec=mp2", "out.avi"}}, {{0, 1, 0, 1}, {0, 0, 0, 0}}, 2000},
      // The chosen program is what the run takes; no maps are needed.
      {"programid=1", {{"acodec=pcm_s16le", "out.wav"}}, {}, 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.inputOptions) + " / " + c.outputs.front().options);
    PipelineJob run;
    run.AddInput(TwoPrograms(), c.inputOptions);
    for (const Output& output : c.outputs) {
      run.AddOutput(Path(output.name), output.options);
      ParseOptionText(run.job, output.after);
    }
    EXPECT_EQ(run.job.settings.streamMaps, c.maps);
    EXPECT_NEAR(run.job.TotalOutputDuration, c.totalMs, kToleranceMs);
  }
}

TEST_F(ProgramStreamsTest, AMapOfTheOtherProgramConvertsItAndReportsProgressAgainstIt) {
  PipelineJob run;
  run.AddInput(TwoPrograms());
  run.AddOutput(Path("other.wav"), "map=0:0\nacodec=pcm_s16le");
  run.job.CodecThreads = 1;
  run.job.ProgressIntervalUs = -1;
  std::vector<std::pair<int32_t, int32_t>> reports;  // position, total (ms)
  run.job.ProgressCallback = [&reports](TCustomFFmpeg&, int32_t, int32_t, int32_t durationMs, float, float,
                                        int64_t,
                                        int32_t totalMs) { reports.emplace_back(durationMs, totalMs); };
  ASSERT_EQ(run.Run(), "");
  ASSERT_FALSE(reports.empty());
  EXPECT_NEAR(reports.back().second, 4000, kToleranceMs);
  EXPECT_NEAR(reports.back().first, reports.back().second, kToleranceMs) << "the run ends at 100 %";

  const app::testing::DecodedFile decoded = app::testing::DecodeFile(Path("other.wav"));
  ASSERT_TRUE(decoded.opened);
  EXPECT_NEAR(DecodedAudioSeconds(decoded.audio), 4.0, 0.1);
}

// Programs minutes apart are not aligned as far-apart streams are: the output starts at 0 only
// when the run takes its start from the program it converts.
TEST_F(ProgramStreamsTest, AMappedProgramStartsTheOutputOnItsOwnClock) {
  const struct {
    const char* inputOptions;
    const char* outputOptions;
    double endSeconds;
  } cases[] = {
      {"", "map=0:0", 4.0},
      {"", "t=3\nmap=0:0", 3.0},
      {"ss=1", "map=0:0", 3.0},
      {"", "map=0:2", 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.inputOptions) + " / " + c.outputOptions);
    PipelineJob run;
    run.AddInput(fixtures::Path(TimestampFixture::kTwoProgramsNear), c.inputOptions);
    run.AddOutput(Path("near.mka"), std::string(c.outputOptions) + "\nacodec=mp2");
    run.job.CodecThreads = 1;
    ASSERT_EQ(run.Run(), "");

    const testing::MediaSummary summary = testing::Inspect(Path("near.mka"));
    ASSERT_TRUE(summary.opened);
    ASSERT_EQ(summary.streams.size(), 1u);
    const testing::StreamSummary& audio = summary.First(AVMEDIA_TYPE_AUDIO);
    EXPECT_NEAR(audio.firstSeconds, 0.0, 0.1);
    EXPECT_NEAR(audio.endSeconds, c.endSeconds, 0.15);
    EXPECT_NEAR(DecodedAudioSeconds(app::testing::DecodeFile(Path("near.mka")).audio), c.endSeconds, 0.15);
  }
}

TEST_F(ProgramStreamsTest, ADefaultConversionTakesTheSoundOfTheProgramWithVideo) {
  PipelineJob run;
  run.AddInput(TwoPrograms());
  run.AddOutput(Path("default.mkv"), "vcodec=mpeg4\nacodec=mp2");
  run.job.CodecThreads = 1;
  ASSERT_EQ(run.Run(), "");

  const testing::MediaSummary summary = testing::Inspect(Path("default.mkv"));
  ASSERT_TRUE(summary.opened);
  EXPECT_EQ(summary.streams.size(), 2u);
  const app::testing::DecodedFile decoded = app::testing::DecodeFile(Path("default.mkv"));
  EXPECT_NEAR(decoded.video.frames, 50, 2) << "2 s at 25 fps";
  EXPECT_NEAR(DecodedAudioSeconds(decoded.audio), 2.0, 0.1)
      << "the 2 s sound beside the video, not the 4 s one";
  EXPECT_EQ(decoded.audio.errors, 0);
}

// Programs 1 and 2 of the broadcast each list a stream that runs on program 3's clock 20 h away;
// the libraries' wrap correction then moves the programs' own streams by a whole wrap.
TEST_F(ProgramStreamsTest, AStreamSharedWithAFarProgramLeavesTheConvertedProgramItsOwnClock) {
  {
    PipelineJob job;
    job.AddInput(fixtures::Path(TimestampFixture::kSharedStreamPrograms));
    job.AddOutput(Path("shared.mp4"), "vcodec=mpeg4\nacodec=aac");
    EXPECT_EQ(job.job.settings.streamMaps, (std::vector<TStreamMap>{{0, 0, 0, 0}, {0, 1, 0, 1}}));
    EXPECT_NEAR(job.job.TotalOutputDuration, 1100, kToleranceMs);
  }
  PipelineJob run;
  run.AddInput(fixtures::Path(TimestampFixture::kSharedStreamPrograms));
  // "t" bounds the run if it goes wrong: the fault made it duplicate pictures for hours.
  run.AddOutput(Path("shared.mp4"), "t=60\nvcodec=mpeg4\nacodec=aac");
  run.job.CodecThreads = 1;
  ASSERT_EQ(run.Run(), "");

  const app::testing::DecodedFile decoded = app::testing::DecodeFile(Path("shared.mp4"));
  ASSERT_TRUE(decoded.opened);
  EXPECT_NEAR(decoded.video.frames, 28, 2) << "1.1 s at 25 fps";
  EXPECT_NEAR(DecodedAudioSeconds(decoded.audio), 1.1, 0.1);
  const testing::MediaSummary summary = testing::Inspect(Path("shared.mp4"));
  ASSERT_TRUE(summary.opened);
  EXPECT_NEAR(summary.First(AVMEDIA_TYPE_VIDEO).firstSeconds, 0.0, 0.1);
}

}  // namespace
}  // namespace quorbel
