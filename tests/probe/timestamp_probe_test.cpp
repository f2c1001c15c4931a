// Durations of files whose container misleads: one only the bit rate estimates, one of several
// programs on unrelated clocks, an MP4 in fragments whose header leaves the duration unknown.
#include <gtest/gtest.h>

#include <string>

#include "base/av_ptr.h"
#include "quorbel/library_binding.h"
#include "quorbel/probe.h"
#include "quorbel/timestamp_fixtures.h"

namespace quorbel::fixtures {
namespace {

// Samples of the file's first audio stream, decoded, as seconds.
double DecodedAudioSeconds(const std::string& path) {
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return -1;
  const InputFormatContextPtr file(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) return -1;
  const int index = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) return -1;
  const AVCodecParameters* parameters = raw->streams[index]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  const CodecContextPtr decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0) {
    return -1;
  }
  const PacketPtr packet = MakePacket();
  const FramePtr frame = MakeFrame();
  int64_t samples = 0;
  auto receive = [&] {
    while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) samples += frame->nb_samples;
  };
  while (av_read_frame(raw, packet.get()) >= 0) {
    if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0) receive();
    av_packet_unref(packet.get());
  }
  avcodec_send_packet(decoder.get(), nullptr);
  receive();
  return static_cast<double>(samples) / decoder->sample_rate;
}

class TimestampProbeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(binding::LoadLibraries(true)); }

  double ProbedSeconds(const std::string& path) {
    EXPECT_TRUE(probe_.LoadFile(path)) << probe_.LastError();
    TAVFileInfo info;
    probe_.GetFileInfo(info);
    return static_cast<double>(info.Duration) / 1e6;
  }

  TAVProbe probe_;
};

TEST_F(TimestampProbeTest, DurationOnlyTheBitRateEstimatesIsMeasuredFromTheTimestamps) {
  const std::string path = Path(TimestampFixture::kMp3WithoutHeader);
  {
    // The fixture shows the fault: the libraries alone estimate, and miss by more than 1 %.
    AVFormatContext* raw = nullptr;
    ASSERT_GE(avformat_open_input(&raw, path.c_str(), nullptr, nullptr), 0);
    const InputFormatContextPtr file(raw);
    ASSERT_GE(avformat_find_stream_info(raw, nullptr), 0);
    ASSERT_EQ(raw->duration_estimation_method, AVFMT_DURATION_FROM_BITRATE);
    EXPECT_GT(std::abs(static_cast<double>(raw->duration) / 1e6 / DecodedAudioSeconds(path) - 1), 0.01);
  }
  const double decoded = DecodedAudioSeconds(path);
  ASSERT_GT(decoded, 7.9);
  EXPECT_NEAR(ProbedSeconds(path), decoded, decoded * 0.01);
}

TEST_F(TimestampProbeTest, SeveralProgramsLastAsLongAsTheOneConverted) {
  // The program with video lasts 2 s; the other, 10 h ahead on its own clock, 4 s.
  EXPECT_NEAR(ProbedSeconds(Path(TimestampFixture::kTwoPrograms)), 2.0, 0.1);
  TAVFileInfo info;
  probe_.GetFileInfo(info);
  EXPECT_LT(info.StartTime, 1000000) << "the converted program's clock starts near 0";
}

TEST_F(TimestampProbeTest, AStreamSharedWithAFarProgramLeavesTheConvertedOneItsOwnTimes) {
  // Programs 1 and 2 last 1.1 s from 19992 s; the subtitle stream they list with program 3 keeps
  // that program's clock, 20 h ahead.
  EXPECT_NEAR(ProbedSeconds(Path(TimestampFixture::kSharedStreamPrograms)), 1.1, 0.15);
  TAVFileInfo info;
  probe_.GetFileInfo(info);
  TAVVideoInfo video;
  probe_.GetVideoInfo(video);
  EXPECT_NEAR(static_cast<double>(info.StartTime - video.StartTimeUs) / 1e6, 0.0, 0.1)
      << "the file starts where the converted program's video does";
}

TEST_F(TimestampProbeTest, FragmentedMp4LastsAsLongAsItsFragments) {
  const std::string path = Path(TimestampFixture::kFragmentedMp4);
  {
    // The fixture shows the fault: the track headers' "unknown" is all bits set, 4294967295 ticks.
    AVFormatContext* raw = nullptr;
    ASSERT_GE(avformat_open_input(&raw, path.c_str(), nullptr, nullptr), 0);
    const InputFormatContextPtr file(raw);
    ASSERT_GE(avformat_find_stream_info(raw, nullptr), 0);
    EXPECT_GT(static_cast<double>(raw->duration) / 1e6, 3600.0);
  }
  EXPECT_NEAR(ProbedSeconds(path), 2.0, 0.1);
  TAVVideoInfo video;
  probe_.GetVideoInfo(video);
  EXPECT_NEAR(static_cast<double>(video.DurationUs) / 1e6, 2.0, 0.1);
}

}  // namespace
}  // namespace quorbel::fixtures
