// The probe reads every generated fixture as its table describes it, and a few real files
// written by other software.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "quorbel/fixtures.h"
#include "quorbel/library_binding.h"
#include "quorbel/probe.h"
#include "quorbel/samples.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace quorbel::fixtures {

// Googletest calls this to print a parameter in failure messages and test listings; printing only
// the file name keeps them short.
void PrintTo(const FixtureInfo& info, std::ostream* out) {
  *out << info.fileName;
}

namespace {

// 100 ms expressed in microseconds, the unit of the probe's durations.
constexpr double kDurationToleranceUs = 100e3;

class ProbeFixtureTest : public testing::TestWithParam<FixtureInfo> {
 protected:
  // The libraries are loaded once before any test in the suite; each test still gets a new probe_,
  // since googletest builds a fresh fixture object for every test.
  static void SetUpTestSuite() { ASSERT_TRUE(binding::LoadLibraries(true)); }
  TAVProbe probe_;
};

TEST_P(ProbeFixtureTest, ReportsWhatTheFileHolds) {
  const FixtureInfo& expected = GetParam();
  const std::string path = Dir() + "/" + expected.fileName;
  // A table entry with no demuxer is a file meant not to load: the error must start with the path
  // and ": ".
  if (expected.demuxer.empty()) {
    EXPECT_FALSE(probe_.LoadFile(path));
    EXPECT_EQ(probe_.LastError().rfind(path + ": ", 0), 0u) << probe_.LastError();
    return;
  }
  ASSERT_TRUE(probe_.LoadFile(path)) << probe_.LastError();
  EXPECT_EQ(probe_.ContainerName(), expected.demuxer);
  EXPECT_EQ(probe_.StreamCount(), static_cast<int32_t>(expected.streams.size()));
  // Only fixtures written by the MPEG-TS muxer declare a program; every other container must
  // report none.
  EXPECT_EQ(probe_.ProgramCount(), expected.muxer == "mpegts" ? 1 : 0);
  EXPECT_EQ(probe_.VideoStreamCount(), expected.Count(StreamKind::kVideo));
  EXPECT_EQ(probe_.AudioStreamCount(), expected.Count(StreamKind::kAudio));
  EXPECT_EQ(probe_.SubtitleStreamCount(), expected.Count(StreamKind::kSubtitle));
  EXPECT_EQ(probe_.FirstVideoStream(), expected.First(StreamKind::kVideo));
  EXPECT_EQ(probe_.FirstAudioStream(), expected.First(StreamKind::kAudio));
  EXPECT_EQ(probe_.FirstSubtitleStream(), expected.First(StreamKind::kSubtitle));

  TAVFileInfo file;
  probe_.GetFileInfo(file);
  // A negative table duration means the container cannot tell it, and the probe must then report a
  // negative value too.
  if (expected.durationMs < 0) {
    EXPECT_LT(file.Duration, 0);
  } else {
    // The table is in milliseconds and the probe in microseconds: 2000 ms must come out as 2e6 µs,
    // give or take 100e3.
    EXPECT_NEAR(static_cast<double>(file.Duration), expected.durationMs * 1000.0, kDurationToleranceUs);
  }

  const int videoIndex = expected.First(StreamKind::kVideo);
  // First gives a negative index when the fixture has no video, and then there is no video record
  // to check.
  if (videoIndex < 0) return;
  const FixtureStream& video = expected.streams[static_cast<size_t>(videoIndex)];
  TAVVideoInfo info;
  probe_.GetVideoInfo(info);
  EXPECT_EQ(info.CodecName.Str(), video.codec);
  EXPECT_EQ(info.Width, video.width);
  EXPECT_EQ(info.Height, video.height);
  if (video.lateOddFramesMs == 0) {
    EXPECT_EQ(info.FrameRateNum, video.frameRate.num);
    EXPECT_EQ(info.FrameRateDen, video.frameRate.den);
  } else {
    // The demuxer finds no rate and reports its clock's ticks; the pictures come at the average.
    EXPECT_NEAR(static_cast<double>(info.FrameRateNum) / info.FrameRateDen, av_q2d(video.frameRate), 0.5);
  }
  // Display aspect is width times sample aspect over height: 160 wide, 120 high with sample aspect
  // 16/11 gives 160·16/11/120 ≈ 1.9394.
  const double aspect =
      static_cast<double>(video.width) * video.sampleAspect.num / video.sampleAspect.den / video.height;
  EXPECT_NEAR(info.AspectRatio, aspect, 1e-4);
}

std::string TestName(const testing::TestParamInfo<FixtureInfo>& param) {
  std::string name = param.param.fileName;
  for (char& c : name) {
    // Test names may hold only letters, digits and underscores, so "clip.mp4" becomes "clip_mp4".
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// One test for each entry of AllFixtures, named by TestName.
INSTANTIATE_TEST_SUITE_P(Fixtures, ProbeFixtureTest, testing::ValuesIn(AllFixtures()), TestName);

// One row per sample file; -1 video fields stand for a file without video, and a 0/0 rate for a
// stream with no usable rate.
struct SampleCase {
  const char* file;
  int32_t streams, video, audio, subtitle;
  int32_t width, height, rateNum, rateDen;
  double aspect;
  int64_t durationMs;
  const char* title;
};

TEST(ProbeSampleTest, RealFilesFromOtherSoftware) {
  ASSERT_TRUE(binding::LoadLibraries(true));
  const SampleCase cases[] = {
      {"mpeg4_mp3.avi", 2, 1, 1, 0, 960, 400, 24000, 1001, 2.4, 4087, ""},
      {"camcorder_ntsc.dv", 3, 1, 2, 0, 720, 480, 30000, 1001, 4.0 / 3.0, 167, ""},
      {"glass_wmv1_wmav2.wmv", 2, 1, 1, 0, 320, 240, 15, 1, 0.0, 29433, "Glass"},
      // Its demuxer reports the 1 ms clock as the rate; one picture gives no average either.
      {"tiny_wmv2_wmav2.asf", 2, 1, 1, 0, 640, 356, 0, 0, 0.0, 138, ""},
      {"h264_dvbsub_eac3.ts", 6, 1, 3, 2, 1920, 1080, 25, 1, 16.0 / 9.0, 1906, ""},
      {"mpeg2_mp2.ps", 3, 1, 1, 0, 640, 426, 25, 1, 1.5023, 131, ""},  // 3rd: a private stream
      {"pcm_s16be.au", 1, 0, 1, 0, -1, -1, -1, -1, -1.0, 2937, ""},
      // In fragments: the track headers leave the duration unknown, the packets give 1.068 s.
      {"h264_aac_fragmented.mp4", 2, 1, 1, 0, 1080, 720, 30000, 1001, 1.5, 1068, ""},
  };
  std::vector<std::string> paths;
  for (const SampleCase& c : cases) paths.push_back(SamplePath(c.file));
  // All paths are gathered first so that a single skip covers the whole table when any sample is
  // absent.
  QUORBEL_SKIP_WITHOUT_SAMPLES(paths);
  // One probe serves every row: each LoadFile replaces the file loaded before.
  TAVProbe probe;
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(probe.LoadFile(SamplePath(c.file))) << probe.LastError();
    EXPECT_EQ(probe.StreamCount(), c.streams);
    EXPECT_EQ(probe.VideoStreamCount(), c.video);
    EXPECT_EQ(probe.AudioStreamCount(), c.audio);
    EXPECT_EQ(probe.SubtitleStreamCount(), c.subtitle);
    TAVFileInfo file;
    probe.GetFileInfo(file);
    // The microsecond duration divided by 1000 is compared with the table's milliseconds to within
    // 1 ms.
    EXPECT_NEAR(static_cast<double>(file.Duration) / 1000.0, static_cast<double>(c.durationMs), 1.0);
    EXPECT_EQ(file.Title.Str(), c.title);
    TAVVideoInfo video;
    // For the audio-only row GetVideoInfo finds no video and leaves the -1 defaults the row
    // expects.
    probe.GetVideoInfo(video);
    EXPECT_EQ(video.Width, c.width);
    EXPECT_EQ(video.Height, c.height);
    EXPECT_EQ(video.FrameRateNum, c.rateNum);
    EXPECT_EQ(video.FrameRateDen, c.rateDen);
    EXPECT_NEAR(video.AspectRatio, c.aspect, 1e-4);
  }
}

}  // namespace
// A pipe whose writer stays but sends nothing more: the read waits until Interrupt, which another
// thread calls; later loads fail at once.
TEST(ProbeInterruptTest, InterruptEndsAReadThatWaitsOnAPipe) {
  ASSERT_TRUE(binding::LoadLibraries(true));
  // mkdtemp replaces the XXXXXX in place, so the name must be a writable array, not a string
  // literal.
  char folder[] = "/tmp/quorbel-probe-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string pipe = std::string(folder) + "/stalled.mpg";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Opening the FIFO for reading and writing does not block waiting for a reader, and the open
  // write end keeps the probe's reads waiting for data instead of seeing end of file.
  const int writer = open(pipe.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  // Too little of a program stream to tell its streams: the probe reads on and waits.
  std::ifstream source(Path(Fixture::kMpegPsMpeg2Mp2), std::ios::binary);
  std::vector<char> start(1024);
  source.read(start.data(), static_cast<std::streamsize>(start.size()));
  // The 1024 bytes fit in the pipe's buffer, so the write returns before anyone reads.
  ASSERT_EQ(write(writer, start.data(), start.size()), static_cast<ssize_t>(start.size()));

  TAVProbe probe;
  bool loaded = true;
  std::thread reader([&] { loaded = probe.LoadFile(pipe); });
  // The loop calls ioctl before it looks at waiting, so the starting value only matters if ioctl
  // fails, and then the loop ends at once.
  int waiting = 1;
  while (ioctl(writer, FIONREAD, &waiting) == 0 && waiting > 0) std::this_thread::yield();
  // The reader has taken every byte by now, so Interrupt arrives while LoadFile is blocked waiting
  // for more.
  probe.Interrupt();
  reader.join();
  EXPECT_FALSE(loaded);
  // The same file loads in other tests; it fails here only because the probe stays interrupted.
  EXPECT_FALSE(probe.LoadFile(Path(Fixture::kWavPcm))) << "an interrupted probe stays interrupted";
  close(writer);
  unlink(pipe.c_str());
  // rmdir only removes an empty folder, so the FIFO is unlinked first.
  rmdir(folder);
}

}  // namespace quorbel::fixtures
