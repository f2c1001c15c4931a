// Packet dispatch: the volume, decoding with the stream's clock, the stream-copy rules, and the
// encoder round trip the re-encoding paths share.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "pipeline/audio_volume.h"
#include "pipeline/decode.h"
#include "pipeline/encoder_output.h"
#include "pipeline/process_packet.h"
#include "pipeline/run_setup.h"
#include "pipeline_test_util.h"

namespace quorbel {
namespace {

using fixtures::Fixture;
using testing::PipelineJob;

// One sample of each format, scaled in place.
template <typename Sample>
Sample Scaled(AVSampleFormat format, Sample sample, int32_t volume) {
  // Builds a one-sample mono frame in the given format so ApplyVolume works on a buffer laid out
  // exactly as a decoder would give it. The sample is copied in and read back raw. This means the
  // same helper serves packed and planar formats, where for one channel both keep the sample in
  // data[0].
  const FramePtr frame = MakeFrame();
  frame->format = format;
  frame->nb_samples = 1;
  frame->sample_rate = 8000;
  av_channel_layout_default(&frame->ch_layout, 1);
  EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
  std::memcpy(frame->data[0], &sample, sizeof(sample));
  // The volume is in 256ths: 256 leaves a sample as it is, 512 doubles it and 128 halves it.
  EXPECT_TRUE(ApplyVolume(*frame, volume));
  std::memcpy(&sample, frame->data[0], sizeof(sample));
  return sample;
}

TEST(VolumeTest, ScalesRoundsAndClipsInTheSamplesOwnFormat) {
  const struct {
    int32_t volume;
    int16_t in, out;
  } cases[] = {
      {512, 100, 200}, {512, 20000, 32767}, {512, -20000, -32768}, {128, 3, 2},
      {128, -3, -1},   {128, -1, 0},        {256, -12345, -12345}, {0, 32767, 0},
  };
  // Each 16-bit case runs in both packed and planar form. The table shows halves rounding upward:
  // 3 at 128 is 1.5 and gives 2, -3 gives -1.5 and so -1, and -1 gives -0.5 and so 0. Doubling
  // 20000 passes 32767 and clips there, and doubling -20000 clips at -32768.
  for (const auto& c : cases) {
    for (const AVSampleFormat format : {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P}) {
      EXPECT_EQ(Scaled<int16_t>(format, c.in, c.volume), c.out) << c.in << " x " << c.volume << "/256";
    }
  }
  // Deeper and other samples keep their own range and precision.
  EXPECT_EQ(Scaled<int32_t>(AV_SAMPLE_FMT_S32, 0x12345677, 128), 0x091A2B3C);
  // 0x7FFFFF00 doubled is beyond INT32_MAX, so it clips. The case before it needs rounding:
  // 0x12345677 halved ends in .5 and rounds up to 0x091A2B3C.
  EXPECT_EQ(Scaled<int32_t>(AV_SAMPLE_FMT_S32P, 0x7FFFFF00, 512), INT32_MAX);
  EXPECT_EQ(Scaled<int64_t>(AV_SAMPLE_FMT_S64, INT64_MIN, 512), INT64_MIN);
  // Unsigned 8-bit samples are scaled about their midpoint. 200 is 72 above 128, halved to 36,
  // which gives 164. On the next line, 250 at 1024 is 122 x 4 above 128 and clips at 255.
  EXPECT_EQ(Scaled<uint8_t>(AV_SAMPLE_FMT_U8, 200, 128), 164) << "around the middle, 128";
  EXPECT_EQ(Scaled<uint8_t>(AV_SAMPLE_FMT_U8P, 250, 1024), 255);
  EXPECT_FLOAT_EQ(Scaled<float>(AV_SAMPLE_FMT_FLTP, 0.3f, 128), 0.15f);
  EXPECT_FLOAT_EQ(Scaled<float>(AV_SAMPLE_FMT_FLT, 0.3f, 256), 0.3f);
  // Floating point is held within full scale, at any volume: encoders take nothing beyond it.
  EXPECT_DOUBLE_EQ(Scaled<double>(AV_SAMPLE_FMT_DBL, -0.75, 512), -1.0);
  // Full scale for floats is -1 to 1. A value far beyond it, or an infinity, is clamped even at
  // volume 256, which leaves integer samples untouched.
  EXPECT_FLOAT_EQ(Scaled<float>(AV_SAMPLE_FMT_FLTP, 1e30f, 256), 1.0f);
  EXPECT_FLOAT_EQ(Scaled<float>(AV_SAMPLE_FMT_FLT, -INFINITY, 256), -1.0f);
  // Even the largest volume only drives a float to full scale, with no overflow or infinity.
  EXPECT_FLOAT_EQ(Scaled<float>(AV_SAMPLE_FMT_FLT, 0.5f, 2147483647), 1.0f);
  // A NaN sample comes out as silence rather than staying NaN.
  EXPECT_DOUBLE_EQ(Scaled<double>(AV_SAMPLE_FMT_DBLP, NAN, 256), 0.0);
  EXPECT_EQ(Scaled<int16_t>(AV_SAMPLE_FMT_S16, -32768, 256), -32768) << "integers at 256 are left alone";
}

class DispatchTest : public testing::PipelineTest {
 protected:
  // The input's streams decoded for no output.
  void OpenDecoding(PipelineJob& run, Fixture input) {
    // Opens the input and its stream tables directly, without PrepareRun or any output. Every
    // stream is marked for decoding so that OpenDecoders opens a decoder for each. NextPts is then
    // zeroed so the expected clocks start at 0.
    ASSERT_NO_FATAL_FAILURE(run.AddInput(fixtures::Path(input)));
    TranscodeRun& transcode = run.NewRun();
    BuildInputTables(transcode);
    for (auto& ist : transcode.tables.InputStreams) ist->DecodingNeeded = true;
    OpenDecoders(transcode);
    for (auto& ist : transcode.tables.InputStreams) ist->NextPts = 0;
  }
  // The next packet of the job's first input, or of a file.
  PacketPtr Read(PipelineJob& run) { return Read(run.job.inputFiles[0].Context()); }
  // A read failure is recorded as a test failure but still returns the empty packet, so the
  // caller's own checks fail rather than crash.
  PacketPtr Read(AVFormatContext* file) {
    PacketPtr packet = MakePacket();
    if (av_read_frame(file, packet.get()) < 0) ADD_FAILURE() << "input ended";
    return packet;
  }
};

TEST_F(DispatchTest, EveryFrameOfAPacketIsDecodedOnItsOwnClock) {
  PipelineJob run;
  // Three whole MP3 frames are read separately and joined into one packet. This lets DecodePacket
  // see several frames in a single call.
  ASSERT_NO_FATAL_FAILURE(OpenDecoding(run, Fixture::kMp3Only));  // 1152 samples a frame, 44100 Hz stereo
  std::vector<uint8_t> payload;
  for (int i = 0; i < 3; ++i) {
    const PacketPtr frame = Read(run);
    payload.insert(payload.end(), frame->data, frame->data + frame->size);
  }
  const PacketPtr packet = MakePacket();
  ASSERT_EQ(av_new_packet(packet.get(), static_cast<int>(payload.size())), 0);
  std::memcpy(packet->data, payload.data(), payload.size());

  TInputStreamState& ist = *run.transcode->tables.InputStreams[0];
  std::vector<int> sizes;
  std::vector<int64_t> clocks;
  // The callback records each decoded frame's size and the stream clock at the moment that frame
  // is handed on. This shows that Pts moves forward between frames of the same packet.
  const int result = DecodePacket(*run.transcode, ist, packet.get(), [&](DecodedData& data) {
    sizes.push_back(data.samples->nb_samples);
    clocks.push_back(ist.Pts);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(sizes, (std::vector<int>{1152, 1152, 1152}));
  // 1000000 x 1152 / 44100, truncated, per frame.
  EXPECT_EQ(clocks, (std::vector<int64_t>{0, 26122, 52244}));
  EXPECT_EQ(ist.NextPts, 78366);
  // The message is logged once for each extra frame: the second and the third.
  EXPECT_EQ(run.CountLogged("Multiple frames in a packet from stream 0"), 2);
}

// Decoded audio keeps the decoder's own sample format, rate and channels: the one conversion an
// output needs comes later, in its own audio path.
TEST_F(DispatchTest, DecodedAudioKeepsTheDecodersFormatAndChannels) {
  PipelineJob run;
  // AC-3 frames of 1536 samples at 48 kHz last 32000 µs each, which is where the NextPts of 4 x
  // 32000 comes from.
  ASSERT_NO_FATAL_FAILURE(OpenDecoding(run, Fixture::kAc3Surround));  // 5.1, 1536 samples a frame, 48 kHz
  TInputStreamState& ist = *run.transcode->tables.InputStreams[0];
  int blocks = 0;
  bool sound = false;
  for (int i = 0; i < 4; ++i) {
    const PacketPtr packet = Read(run);
    ASSERT_EQ(DecodePacket(*run.transcode, ist, packet.get(),
                           [&](DecodedData& data) {
                             const AVFrame& frame = *data.samples;
                             EXPECT_EQ(frame.format, AV_SAMPLE_FMT_FLTP);
                             EXPECT_EQ(frame.nb_samples, 1536);
                             EXPECT_EQ(frame.ch_layout.nb_channels, 6);
                             EXPECT_EQ(frame.sample_rate, 48000);
                             const auto* left = reinterpret_cast<const float*>(frame.extended_data[0]);
                             // Checks that at least one sample of the first channel is non-zero,
                             // so the frames carry real decoded sound and not a zeroed buffer of
                             // the right shape.
                             for (int s = 0; s < frame.nb_samples; ++s) sound |= left[s] != 0.0f;
                             ++blocks;
                           }),
              0);
  }
  EXPECT_EQ(blocks, 4);
  EXPECT_TRUE(sound);
  EXPECT_EQ(ist.NextPts, 4 * 32000);
}

TEST_F(DispatchTest, AnUndecodablePacketIsADecodingError) {
  PipelineJob run;
  ASSERT_NO_FATAL_FAILURE(OpenDecoding(run, Fixture::kMp3Only));
  const PacketPtr packet = MakePacket();
  // 417 zero bytes contain no MP3 frame header. ProcessPacket reports this as -1.
  ASSERT_EQ(av_new_packet(packet.get(), 417), 0);
  std::memset(packet->data, 0, 417);
  EXPECT_EQ(ProcessPacket(*run.transcode, 0, packet.get()), -1);
}

TEST_F(DispatchTest, CopiesStartAtAKeyPacketAndTakeAMissingDtsFromTheClock) {
  PipelineJob run;
  ASSERT_NO_FATAL_FAILURE(run.AddInput(fixtures::Path(Fixture::kAviMpeg4Mp3)));
  // The option text ("an", "vcodec=copy") drops audio and copies the video. Output stream 0 is
  // therefore the copied picture stream, fed from input stream 0.
  ASSERT_NO_FATAL_FAILURE(run.AddOutput(Path("out.mkv"), "an\nvcodec=copy"));
  TranscodeRun& transcode = run.NewRun();
  PrepareRun(transcode);
  StartOutputs(transcode);
  TOutputStreamState& ost = *transcode.tables.OutputStreams[0];
  TInputStreamState& ist = *transcode.tables.InputStreams[0];
  // Skips packets of other streams and returns the next one from input stream 0.
  const auto nextVideo = [&] {
    PacketPtr packet = Read(run);
    while (packet->stream_index != 0) packet = Read(run);
    return packet;
  };
  // The first picture, made to look dependent, and the ones after it are dropped.
  for (int i = 0; i < 3; ++i) {
    const PacketPtr packet = nextVideo();
    // Clearing the key flag makes each packet look dependent. These packets are accepted (result
    // 0) but neither written nor counted, because the copy has not yet reached a key packet.
    packet->flags &= ~AV_PKT_FLAG_KEY;
    ASSERT_EQ(ProcessPacket(transcode, 0, packet.get()), 0);
  }
  EXPECT_EQ(ost.FrameNumber, 0);
  EXPECT_EQ(transcode.state.VideoBytes, 0);
  PacketPtr packet = nextVideo();
  while ((packet->flags & AV_PKT_FLAG_KEY) == 0) packet = nextVideo();
  ASSERT_EQ(ProcessPacket(transcode, 0, packet.get()), 0);
  EXPECT_EQ(ost.FrameNumber, 1);
  // SyncPos counts packets written for the stream, so it reads 1 after the key packet.
  EXPECT_EQ(ost.SyncPos, 1);
  EXPECT_EQ(transcode.state.VideoBytes, packet->size);

  // A packet without timestamps is placed at the stream's predicted time.
  packet = nextVideo();
  // With neither timestamp set, the copy falls back on the input stream's predicted time, NextPts,
  // read before the call.
  packet->dts = packet->pts = AV_NOPTS_VALUE;
  const int64_t expectedUs = ist.NextPts;
  ASSERT_EQ(ProcessPacket(transcode, 0, packet.get()), 0);
  EXPECT_EQ(ist.Pts, expectedUs);
  // EndTs is that predicted time rescaled into the output's time base, plus the packet's duration
  // rescaled from the input's.
  EXPECT_EQ(ost.EndTs, av_rescale_q(expectedUs, AV_TIME_BASE_Q, ost.Stream->time_base) +
                           av_rescale_q(packet->duration, ist.Stream->time_base, ost.Stream->time_base));
  EXPECT_EQ(ost.FrameNumber, 2);
  // The trailer is written and the run and option state released before the file is read back, so
  // the output is complete and closed.
  ASSERT_GE(av_write_trailer(run.job.outputFiles[0].Context()), 0);
  run.transcode.reset();
  run.job.ReleaseOptionState();

  const testing::MediaSummary output = testing::Inspect(Path("out.mkv"));
  // Only the key packet and the one without timestamps reach the file, and both decode.
  EXPECT_EQ(output.First(AVMEDIA_TYPE_VIDEO).packets, 2);
  EXPECT_EQ(output.First(AVMEDIA_TYPE_VIDEO).frames, 2);
  EXPECT_EQ(output.First(AVMEDIA_TYPE_VIDEO).decodeErrors, 0);
}

TEST_F(DispatchTest, LocalHeadersPutTheStreamHeadersInFrontOfKeyPackets) {
  PipelineJob run;
  ASSERT_NO_FATAL_FAILURE(run.AddInput(fixtures::Path(Fixture::kAviMpeg4Mp3)));
  // "vglobal=2" is the option under test: it asks for the stream headers to be carried in front of
  // key packets instead of only in the stream's global header.
  ASSERT_NO_FATAL_FAILURE(run.AddOutput(Path("out.avi"), "an\nvglobal=2\nvcodec=copy"));
  TranscodeRun& transcode = run.NewRun();
  PrepareRun(transcode);
  StartOutputs(transcode);
  const AVCodecParameters* parameters = transcode.tables.InputStreams[0]->Stream->codecpar;
  // The input's extradata holds the stream headers that the copy must put back.
  ASSERT_GT(parameters->extradata_size, 0);
  const std::vector<uint8_t> headers(parameters->extradata,
                                     parameters->extradata + parameters->extradata_size);
  // The encoder put the headers in its key packets; a copy without them gets them back.
  PacketPtr packet = Read(run);
  while (packet->stream_index != 0) packet = Read(run);
  // The first video packet of this input already starts with those headers. The test removes them
  // by moving the data pointer and size past them, then sends on the shorter packet.
  ASSERT_EQ(std::memcmp(packet->data, headers.data(), headers.size()), 0);
  const int size = packet->size;
  packet->data += headers.size();
  packet->size -= static_cast<int>(headers.size());
  ASSERT_EQ(ProcessPacket(transcode, 0, packet.get()), 0);
  // Puts the packet back as it was read before it is released.
  packet->data -= headers.size();
  packet->size = size;
  ASSERT_GE(av_write_trailer(run.job.outputFiles[0].Context()), 0);
  run.transcode.reset();
  run.job.ReleaseOptionState();

  AVFormatContext* opened = nullptr;
  ASSERT_GE(avformat_open_input(&opened, Path("out.avi").c_str(), nullptr, nullptr), 0);
  const InputFormatContextPtr output(opened);
  const PacketPtr written = Read(opened);
  // The written packet is as long as the original one and starts with the same headers, so the
  // copy put them back in front.
  ASSERT_EQ(written->size, size);
  EXPECT_EQ(std::memcmp(written->data, headers.data(), headers.size()), 0);
}

TEST_F(DispatchTest, EncodedFramesAreWrittenCountedAndDrained) {
  PipelineJob run;
  ASSERT_NO_FATAL_FAILURE(run.AddInput(fixtures::Path(Fixture::kAviMpeg4Mp3)));
  ASSERT_NO_FATAL_FAILURE(
      run.AddOutput(Path("out.mkv"), "an\nvcodec=mpeg4\nbf=2\npass=1\npasslogfile=" + Path("stats")));
  TranscodeRun& transcode = run.NewRun();
  PrepareRun(transcode);
  StartOutputs(transcode);
  TOutputStreamState& ost = *transcode.tables.OutputStreams[0];
  const AVCodecContext* enc = ost.Encoder();
  AVFormatContext* os = OutputContext(transcode, ost);

  const FramePtr frame = MakeFrame();
  frame->format = enc->pix_fmt;
  frame->width = enc->width;
  frame->height = enc->height;
  ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
  // Fills the three planes with mid-gray. Chroma planes are given half the rows, which assumes a
  // 4:2:0 picture format from the encoder.
  for (int plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? frame->height : frame->height / 2;
    std::memset(frame->data[plane], 128,
                static_cast<size_t>(frame->linesize[plane]) * static_cast<size_t>(rows));
  }
  int written = 0;
  for (int i = 0; i < 10; ++i) {
    frame->pts = i;
    // A positive return is counted as a frame that produced output at once.
    written += EncodeFrame(transcode, ost, frame.get()) > 0 ? 1 : 0;
  }
  // B-frames hold pictures back until the encoder is drained.
  EXPECT_LT(written, 10);
  DrainEncoder(transcode, ost);
  // The second drain runs after the encoder has already been flushed. It must neither fail nor
  // write more.
  DrainEncoder(transcode, ost);  // a second drain finds nothing and is no failure
  EXPECT_GT(transcode.state.VideoBytes, 0);
  EXPECT_GT(ost.CodedQuality, 0);
  // The output position has reached the last picture (pts 9 of 1/25 s).
  EXPECT_GE(static_cast<double>(ost.EndTs) * av_q2d(ost.Stream->time_base), 0.36 - 0.001);
  ASSERT_GE(av_write_trailer(os), 0);
  run.transcode.reset();  // closes the statistics file
  run.job.ReleaseOptionState();

  const testing::MediaSummary output = testing::Inspect(Path("out.mkv"));
  EXPECT_EQ(output.First(AVMEDIA_TYPE_VIDEO).frames, 10);
  EXPECT_EQ(output.First(AVMEDIA_TYPE_VIDEO).decodeErrors, 0);
  // The first-pass statistics go to the log name with "-0.log" appended for stream 0. They are
  // complete once the run is reset.
  EXPECT_GT(std::filesystem::file_size(Path("stats-0.log")), 0u);
}

}  // namespace
}  // namespace quorbel
