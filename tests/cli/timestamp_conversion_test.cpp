// Conversions of files whose timestamps mislead, decoded again: streams that start far apart,
// sound in packets of seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "base/av_ptr.h"
#include "component_test_util.h"
#include "convert_run.h"
#include "decoded_streams.h"
#include "quorbel/timestamp_fixtures.h"

namespace quorbel::cli {
namespace {

using app::testing::DecodedFile;
using app::testing::DecodeFile;
using fixtures::Fixture;
using fixtures::TimestampFixture;
using testing::ScratchFolder;

// Text the converter writes to its error output when it shifts the streams so they start together;
// the tests below check that it is there, or that it is not.
constexpr char kAligned[] = "aligned with their start";

// Where each stream of a file starts and ends, by its packets, and the duration it claims.
struct Timeline {
  // Stays false when the file cannot be opened or its streams cannot be probed, and then the other
  // fields stay empty or at -1.
  bool opened = false;
  // Left at -1 when the container reports no duration.
  double durationSeconds = -1;
  // One entry per stream, indexed like the file's streams. It starts at +infinity (and endSeconds
  // at -infinity), so a stream with no timed packets keeps those values.
  std::vector<double> startSeconds;
  std::vector<double> endSeconds;
};

// Opens the file with libavformat, takes the container's duration, then reads every packet and
// widens each stream's first start and last end.
Timeline ReadTimeline(const std::string& path) {
  Timeline timeline;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return timeline;
  // From here the wrapper owns the context, so every return below closes the file.
  const InputFormatContextPtr file(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) return timeline;
  timeline.opened = true;
  // The container duration is in microseconds (AV_TIME_BASE), so 3000000 becomes 3.0 s.
  if (raw->duration != AV_NOPTS_VALUE) timeline.durationSeconds = static_cast<double>(raw->duration) / 1e6;
  timeline.startSeconds.assign(raw->nb_streams, std::numeric_limits<double>::infinity());
  timeline.endSeconds.assign(raw->nb_streams, -std::numeric_limits<double>::infinity());
  const PacketPtr packet = MakePacket();
  while (av_read_frame(raw, packet.get()) >= 0) {
    const AVStream* stream = raw->streams[packet->stream_index];
    // The presentation time is preferred, with the decoding time as fallback; a packet with
    // neither is skipped.
    const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (time != AV_NOPTS_VALUE) {
      const auto index = static_cast<size_t>(packet->stream_index);
      // Ticks times the stream's time base, e.g. pts 90000 in 1/90000 gives 1.0 s.
      const double seconds = static_cast<double>(time) * av_q2d(stream->time_base);
      timeline.startSeconds[index] = std::min(timeline.startSeconds[index], seconds);
      // A packet's end is its time plus its duration; a duration of 0 leaves its end at its own
      // time.
      timeline.endSeconds[index] =
          std::max(timeline.endSeconds[index],
                   seconds + static_cast<double>(packet->duration) * av_q2d(stream->time_base));
    }
    // The packet is unreferenced before the next read so the one packet can be reused.
    av_packet_unref(packet.get());
  }
  return timeline;
}

struct FarApartCase {
  TimestampFixture input;
  const char* output;
  bool copy;
};

class FarApartStartsTest : public ::testing::TestWithParam<FarApartCase> {};

// Each case converts an input whose streams start far apart. It expects the aligned message, a
// duration near the 3 s of content rather than the gap, and both streams starting within 0.2 s.
TEST_P(FarApartStartsTest, AreAlignedAndTheOutputLastsAsLongAsItsContent) {
  const FarApartCase& c = GetParam();
  ScratchFolder folder;
  const std::string output = folder.Path(c.output);
  // One codec thread: the thread checker reports the decoders' own frame threads.
  std::vector<std::string> args{fixtures::Path(c.input), "-o", output, "--codec-threads", "1"};
  // Stream copy keeps the packets; without it both streams are re-encoded.
  if (c.copy) args.insert(args.end(), {"-O", "vcodec=copy", "-O", "acodec=copy"});
  const ConvertRun run = Convert(args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find(kAligned), std::string::npos) << run.err;

  const Timeline timeline = ReadTimeline(output);
  ASSERT_TRUE(timeline.opened);
  ASSERT_EQ(timeline.startSeconds.size(), 2u);
  EXPECT_GT(timeline.durationSeconds, 2.5);
  EXPECT_LT(timeline.durationSeconds, 4.0) << "3 s of content";
  EXPECT_NEAR(timeline.startSeconds[0], timeline.startSeconds[1], 0.2) << "both streams start together";
  const DecodedFile decoded = DecodeFile(output);
  // 3 s at 25 fps is 75 frames, with 3 frames of slack.
  EXPECT_NEAR(decoded.video.frames, 75, 3) << "3 s at 25 fps";
  EXPECT_NEAR(static_cast<double>(decoded.audio.samples) / decoded.audio.sampleRate, 3.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    CopiedAndReencoded, FarApartStartsTest,
    ::testing::Values(FarApartCase{TimestampFixture::kFarApartAsf, "copy.asf", true},
                      FarApartCase{TimestampFixture::kFarApartAsf, "encoded.mkv", false},
                      FarApartCase{TimestampFixture::kFarApartMatroska, "copy.mkv", true},
                      FarApartCase{TimestampFixture::kFarApartMatroska, "encoded.avi", false}));

// Here the audio starts inside the video's span, so nothing is aligned and the 0.5 s offset must
// survive the copy within 0.05 s.
TEST(FarApartStartsTest, AStreamThatStartsLateWithinTheOthersKeepsItsOffset) {
  ScratchFolder folder;
  const std::string output = folder.Path("copy.mkv");
  const ConvertRun run =
      Convert({fixtures::Path(Fixture::kAvOffset), "-o", output, "-O", "vcodec=copy", "-O", "acodec=copy"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find(kAligned), std::string::npos) << run.err;
  const Timeline timeline = ReadTimeline(output);
  ASSERT_EQ(timeline.startSeconds.size(), 2u);
  EXPECT_NEAR(timeline.startSeconds[1] - timeline.startSeconds[0], 0.5, 0.05)
      << "the audio starts 0.5 s late";
}

TEST(LongAudioPacketsTest, ConvertToTheirOwnLengthWithoutSilenceBetweenThem) {
  constexpr double kSourceSeconds = 6.0;
  // An MP3 frame holds 1152 samples; two of them at 44100 Hz are about 0.052 s.
  constexpr double kTwoMp3FramesSeconds = 2.0 * 1152 / 44100;
  // Both async settings must give the same bounds.
  for (const char* async : {"async=0", "async=1"}) {
    SCOPED_TRACE(async);
    ScratchFolder folder;
    const std::string output = folder.Path("long.mp3");
    const ConvertRun run =
        Convert({fixtures::Path(TimestampFixture::kLongAudioPackets), "-o", output, "-O", async});
    ASSERT_EQ(run.status, 0) << run.err;
    const DecodedFile decoded = DecodeFile(output);
    ASSERT_GT(decoded.audio.sampleRate, 0);
    const double seconds = static_cast<double>(decoded.audio.samples) / decoded.audio.sampleRate;
    // The encoder's delay and its last frame's padding come on top of the source.
    EXPECT_GE(seconds, kSourceSeconds);
    // Silence inserted between the long packets would push the length past this bound.
    EXPECT_LE(seconds, kSourceSeconds + kTwoMp3FramesSeconds);
  }
}

}  // namespace
}  // namespace quorbel::cli
