// Outputs whose encoders take fewer frame rates, sample rates or channel layouts than the
// sources offer: the choices in isolation, then whole runs read back by decoding.
#include <algorithm>
#include <cmath>
#include <string>

#include "audio/decoded_audio.h"
#include "media/encoder.h"
#include "pipeline_test_util.h"
#include "setup/encoder_limits.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace quorbel {
namespace {

using fixtures::Fixture;
using testing::DecodeAudio;
using testing::DecodedAudio;
using testing::PipelineJob;

// A missing encoder adds a failure here, and callers then skip that case and go on with the rest.
const AVCodec* Encoder(const char* name) {
  const AVCodec* encoder = avcodec_find_encoder_by_name(name);
  EXPECT_NE(encoder, nullptr) << name;
  return encoder;
}

TEST(SourceFrameRateTest, ClockTicksAndUnknownRatesGiveWayToTheAverageThenTwentyFive) {
  const struct {
    AVRational real, average, expected;
  } cases[] = {
      {{30000, 1001}, {30000, 1001}, {30000, 1001}},
      {{1000, 1}, {25, 1}, {25, 1}},  // Matroska's millisecond tick
      {{90000, 1}, {0, 0}, {25, 1}},  // a 90 kHz clock and no average
      {{0, 0}, {24000, 1001}, {24000, 1001}},
      {{0, 1}, {1000, 1}, {25, 1}},
  };
  // A single stream is reused for every case, with its two rates overwritten each time.
  const FormatContextPtr file(avformat_alloc_context());
  AVStream* stream = avformat_new_stream(file.get(), nullptr);
  ASSERT_NE(stream, nullptr);
  // The cases show the order of choice. A usable real rate is kept (30000/1001). A tick-like real
  // rate such as 1000/1 or 90000/1, or an unset one, gives way to the average. When the average is
  // unset (0/0) or itself tick-like (1000/1), 25/1 is used.
  for (const auto& c : cases) {
    stream->r_frame_rate = c.real;
    stream->avg_frame_rate = c.average;
    const AVRational rate = SourceFrameRate(stream);
    EXPECT_EQ(av_cmp_q(rate, c.expected), 0)
        << c.real.num << "/" << c.real.den << " -> " << rate.num << "/" << rate.den;
  }
}

TEST(EncoderFrameRateTest, KeepsEachEncodersLimits) {
  constexpr int kNormal = FF_COMPLIANCE_NORMAL;
  constexpr int kUnofficial = FF_COMPLIANCE_UNOFFICIAL;
  const struct {
    const char* encoder;
    AVRational wanted;
    int compliance;
    AVRational expected;
  } cases[] = {
      {"mpeg4", {90000, 1}, kNormal, {65535, 1}},
      {"mpeg4", {30000, 1001}, kNormal, {30000, 1001}},
      {"h263", {100000, 4001}, kNormal, {0, 0}},  // 0/0: any rate of 16-bit terms within 0.01 %
      {"mpeg2video", {24, 1}, kNormal, {24, 1}},
      {"mpeg2video", {15, 1}, kNormal, {15, 1}},          // MPEG-2's rate extension makes 15 standard
      {"mpeg1video", {299, 10}, kNormal, {30000, 1001}},  // nearer to 29.97 than to 30
      {"mpeg1video", {31, 1}, kNormal, {30, 1}},
      {"mpeg1video", {90, 1}, kNormal, {60, 1}},
      // MPEG-1 lists 15, 12, 10 and 5 but takes them only at unofficial compliance: the lowest
      // whole multiple of the source's rate among the rest, each frame shown twice or more.
      {"mpeg1video", {15, 1}, kNormal, {30, 1}},
      {"mpeg1video", {12, 1}, kNormal, {24, 1}},
      {"mpeg1video", {10, 1}, kNormal, {30, 1}},
      {"mpeg1video", {25, 2}, kNormal, {25, 1}},
      {"mpeg1video", {15, 1}, FF_COMPLIANCE_STRICT, {30, 1}},
      {"mpeg1video", {15, 1}, kUnofficial, {15, 1}},
      {"mpeg1video", {12, 1}, FF_COMPLIANCE_EXPERIMENTAL, {12, 1}},
      {"mpeg1video", {7, 1}, kNormal, {24000, 1001}},  // no multiple listed: the nearest
      {"mpeg1video", {7, 1}, kUnofficial, {5, 1}},
      {"libx264", {90000, 1}, kNormal, {90000, 1}},
  };
  for (const auto& c : cases) {
    const AVCodec* encoder = Encoder(c.encoder);
    if (encoder == nullptr) continue;
    // The chosen rate depends on the encoder's own list and on the compliance level passed in.
    const AVRational rate = EncoderFrameRate(encoder, encoder->id, c.wanted, c.compliance);
    SCOPED_TRACE(std::string(c.encoder) + " " + std::to_string(c.wanted.num) + "/" +
                 std::to_string(c.wanted.den) + " at compliance " + std::to_string(c.compliance) + " -> " +
                 std::to_string(rate.num) + "/" + std::to_string(rate.den));
    // An expected value of 0/0 marks a case with no single right answer. Any rate with both terms
    // within 16 bits and within 0.01 % of the wanted rate passes. For 100000/4001 that is about
    // 24.99.
    if (c.expected.den != 0) {
      // In the table, mpeg4 caps a 90000/1 clock at 65535/1, and a fixed list takes the nearest
      // entry, such as 29.9 going to 30000/1001 rather than 30. For MPEG-1's low rates, 12 becomes
      // 24 and 10 becomes 30, with each frame shown two or three times. 7 has no multiple listed
      // and takes the nearest rate, but at unofficial compliance it takes 5.
      EXPECT_EQ(av_cmp_q(rate, c.expected), 0);
    } else {
      EXPECT_LE(rate.num, 65535);
      EXPECT_LE(rate.den, 65535);
      EXPECT_NEAR(av_q2d(rate), av_q2d(c.wanted), av_q2d(c.wanted) * 1e-4);
    }
  }
}

TEST(NearestAudioTest, RatesAndLayoutsTheEncoderTakes) {
  const struct {
    const char* encoder;
    int rate, expectedRate;
  } rates[] = {
      {"libmp3lame", 8012, 8000},
      {"libmp3lame", 46050, 48000},  // as near to 44100 as to 48000: the higher
      {"libmp3lame", 96000, 48000},
      {"libmp3lame", 22050, 22050},
      {"pcm_s16le", 8012, 8012},  // lists no rates
      // List none, but take only some.
      {"libopencore_amrnb", 16000, 8000},
      {"wmav2", 96000, 48000},
      {"wmav2", 54000, 48000},
      {"wmav2", 22050, 22050},
  };
  // For 46050 Hz, both 44100 and 48000 lie 1950 away, and the higher one wins. Rates above the
  // list fall to its top, and an encoder listing no rates keeps the one asked for.
  for (const auto& c : rates) {
    if (const AVCodec* encoder = Encoder(c.encoder)) {
      EXPECT_EQ(NearestSampleRate(encoder, c.rate), c.expectedRate) << c.encoder << " " << c.rate;
    }
  }
  const struct {
    const char* encoder;
    int channels;
    int expectedChannels;  // in the usual layout of that count
  } layouts[] = {
      {"libmp3lame", 6, 2},
      {"mp2", 1, 1},
      {"ac3", 8, 6},
      {"ac3", 3, 3},
      {"pcm_s16le", 7, 7},  // lists no layouts
      // List none, but take only some.
      {"libopencore_amrnb", 2, 1},
      {"vorbis", 1, 2},
      {"libvorbis", 1, 1},
      {"wmav2", 6, 2},
      {"wmav2", 1, 1},
  };
  for (const auto& c : layouts) {
    if (const AVCodec* encoder = Encoder(c.encoder)) {
      // The result is compared with the default layout for the expected channel count, so a match
      // means both the count and the channel order agree.
      const AVChannelLayout layout = NearestChannelLayout(encoder, c.channels);
      AVChannelLayout usual{};
      av_channel_layout_default(&usual, c.expectedChannels);
      EXPECT_EQ(av_channel_layout_compare(&layout, &usual), 0) << c.encoder << " " << c.channels;
    }
  }
}

TEST(NearestBitRateTest, LayerTwoTakesTheRatesOfItsTable) {
  const struct {
    AVCodecID id;
    int sampleRate;
    int64_t wanted, expected;
  } cases[] = {
      {AV_CODEC_ID_MP2, 48000, 40000, 48000},
      {AV_CODEC_ID_MP2, 44100, 224000, 224000},
      {AV_CODEC_ID_MP2, 32000, 500000, 384000},
      {AV_CODEC_ID_MP2, 22050, 192000, 160000},
      {AV_CODEC_ID_MP2, 16000, 40000, 40000},
      {AV_CODEC_ID_MP2, 24000, 136000, 144000},  // halfway: the higher
      {AV_CODEC_ID_MP3, 22050, 40000, 40000},
      {AV_CODEC_ID_AC3, 48000, 40000, 40000},
  };
  // Only MP2 is fitted to its table for the sample rate. At 24000 Hz, 136000 lies halfway between
  // 128000 and 144000 and goes to 144000. At 32000 Hz, 500000 falls to 384000. MP3 and AC-3 keep
  // the rate asked for.
  for (const auto& c : cases) {
    EXPECT_EQ(NearestBitRate(c.id, c.sampleRate, c.wanted), c.expected)
        << avcodec_get_name(c.id) << " " << c.sampleRate << " Hz " << c.wanted;
  }
}

// Whether the encoder opens with a picture of `size` in `format`.
bool Opens(const AVCodec* encoder, PictureSize size, AVPixelFormat format) {
  // A fresh encoder is made for each attempt. Only the size, picture format and a
  // 25-frames-a-second clock are set before opening it.
  media::Encoder made(encoder, AVMEDIA_TYPE_VIDEO, encoder->id);
  AVCodecContext* context = made.Context();
  context->width = size.width;
  context->height = size.height;
  context->pix_fmt = format;
  context->time_base = AVRational{1, 25};
  context->framerate = AVRational{25, 1};
  // Success means the open call returned a non-negative result.
  return made.Open(1, nullptr) >= 0;
}

// Each fitted size opens the encoder, where the size asked for does not.
TEST(EncoderPictureSizeTest, TheNearestSizeTheEncoderOpensWith) {
  const struct {
    const char* encoder;
    AVPixelFormat format;
    PictureSize wanted, expected;
  } cases[] = {
      {"h263", AV_PIX_FMT_YUV420P, {320, 240}, {352, 288}},
      {"h263", AV_PIX_FMT_YUV420P, {160, 120}, {176, 144}},
      {"h263", AV_PIX_FMT_YUV420P, {220, 176}, {176, 144}},
      {"h263", AV_PIX_FMT_YUV420P, {1920, 1080}, {1408, 1152}},
      {"h263", AV_PIX_FMT_YUV420P, {704, 576}, {704, 576}},
      {"rv10", AV_PIX_FMT_YUV420P, {160, 120}, {160, 128}},  // halfway: the higher
      {"rv10", AV_PIX_FMT_YUV420P, {220, 180}, {224, 176}},
      {"rv20", AV_PIX_FMT_YUV420P, {222, 178}, {224, 180}},
      {"wmv2", AV_PIX_FMT_YUV420P, {641, 480}, {642, 480}},
      {"libx264", AV_PIX_FMT_YUV420P, {641, 481}, {642, 482}},
      {"libx264", AV_PIX_FMT_YUV444P, {641, 481}, {641, 481}},
      {"libx265", AV_PIX_FMT_YUV420P, {641, 481}, {642, 482}},
      {"libsvtav1", AV_PIX_FMT_YUV420P, {641, 481}, {642, 482}},
      {"libvpx-vp9", AV_PIX_FMT_YUV420P, {641, 481}, {641, 481}},
      {"mpeg4", AV_PIX_FMT_YUV420P, {641, 481}, {641, 481}},
  };
  for (const auto& c : cases) {
    const AVCodec* encoder = Encoder(c.encoder);
    if (encoder == nullptr) continue;
    // The fitted size depends only on the encoder's codec id and the picture format. This is why
    // libx264 rounds 641x481 up to even sizes in 4:2:0 but keeps it in 4:4:4.
    const PictureSize fitted = EncoderPictureSize(encoder->id, c.format, c.wanted);
    SCOPED_TRACE(std::string(c.encoder) + " " + std::to_string(c.wanted.width) + "x" +
                 std::to_string(c.wanted.height) + " -> " + std::to_string(fitted.width) + "x" +
                 std::to_string(fitted.height));
    EXPECT_EQ(fitted, c.expected);
    EXPECT_TRUE(Opens(encoder, fitted, c.format));
    // Opening with the size asked for must fail whenever a new size was chosen, which shows that
    // the change was needed and not incidental.
    if (fitted != c.wanted) {
      EXPECT_FALSE(Opens(encoder, c.wanted, c.format));
    }
  }
}

class EncoderLimitsRunTest : public testing::PipelineTest {
 protected:
  // Converts input into `file`; the failure message of setting up the output or of the run,
  // empty when both succeeded.
  std::string Convert(Fixture input, const std::string& file, const std::string& options) {
    PipelineJob run;
    run.AddInput(fixtures::Path(input));
    // A fatal failure while adding the input stops the conversion here with a fixed message.
    if (::testing::Test::HasFatalFailure()) return "input failed";
    ParseOptionText(run.job, options);
    // If the output cannot be set up, the job's last error text is returned. lines_ keeps what an
    // earlier conversion logged.
    if (!CreateOutput(run.job, Path(file))) return run.job.LastErrorText;
    const std::string failure = run.Run();
    // The run's log lines are kept for Logged, which checks for an exact whole-line match.
    lines_ = run.lines;
    return failure;
  }
  bool Logged(const std::string& text) const {
    return std::find(lines_.begin(), lines_.end(), text) != lines_.end();
  }

  std::vector<std::string> lines_;
};

// Any failure to open or probe the file, or a file with no video, gives 0/1. A rate check against
// a positive value then fails instead of crashing.
AVRational VideoRate(const std::string& path) {
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) return {0, 1};
  const InputFormatContextPtr file(opened);
  if (avformat_find_stream_info(opened, nullptr) < 0) return {0, 1};
  const int index = av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  return index >= 0 ? opened->streams[index]->r_frame_rate : AVRational{0, 1};
}

// The sources report their clock's tick (Matroska's 1000/1, MPEG-TS's 90000/1) as their rate;
// the frames average 25 per second.
TEST_F(EncoderLimitsRunTest, VariableRateSourcesBecomeMpeg4AtTheirAverageRate) {
  const struct {
    Fixture source;
    const char* file;
  } cases[] = {
      {Fixture::kWebmVp8, "webm.mp4"}, {Fixture::kWebmVp8, "webm.avi"}, {Fixture::kTsVariableRate, "ts.mp4"}};
  for (const auto& [source, file] : cases) {
    SCOPED_TRACE(file);
    // An empty string means both the output setup and the run succeeded.
    ASSERT_EQ(Convert(source, file, "vcodec=mpeg4"), "");
    EXPECT_NEAR(av_q2d(VideoRate(Path(file))), 25.0, 0.5);
    const testing::MediaSummary summary = testing::Inspect(Path(file));
    ASSERT_TRUE(summary.opened);
    const testing::StreamSummary& video = summary.First(AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(video.codec, "mpeg4");
    EXPECT_EQ(video.decodeErrors, 0);
    // If the tick rate were taken as the frame rate, frames would be duplicated far beyond the 50
    // of a two-second source.
    EXPECT_NEAR(video.frames, 50, 1) << "2 s of 25 frames a second, none duplicated to fill a tick rate";
    EXPECT_NEAR(video.endSeconds - video.firstSeconds, 2.0, 0.1);
  }
}

// MPEG-1 lists 15 frames a second but refuses it at the usual compliance; its frames are shown
// twice at 30 instead, and at 15 only when the options lower the compliance.
TEST_F(EncoderLimitsRunTest, FifteenFramesASecondBecomeMpeg1AtTheRateItTakes) {
  const struct {
    const char* file;
    const char* options;
    double rate;
    int frames;  // 2 s
  } cases[] = {
      {"catalogue.mpg", "", 30.0, 60},
      {"named.mpg", "vcodec=mpeg1video", 30.0, 60},
      {"unofficial.mpg", "vcodec=mpeg1video\nstrict=unofficial", 15.0, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // With no options, the .mpg file still gets mpeg1video, as the codec check below requires. It
    // is encoded at 30 with every frame shown twice, giving 60 frames in 2 s. At unofficial
    // compliance it keeps 15 and 30 frames.
    ASSERT_EQ(Convert(Fixture::k3gpH263AmrNb, c.file, c.options), "");
    EXPECT_NEAR(av_q2d(VideoRate(Path(c.file))), c.rate, 0.01);
    const testing::MediaSummary summary = testing::Inspect(Path(c.file));
    ASSERT_TRUE(summary.opened);
    const testing::StreamSummary& video = summary.First(AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(video.codec, "mpeg1video");
    EXPECT_EQ(video.decodeErrors, 0);
    EXPECT_NEAR(video.frames, c.frames, 3);
    EXPECT_NEAR(video.endSeconds - video.firstSeconds, 2.0, 0.15);
  }
}

TEST_F(EncoderLimitsRunTest, UnlistedSampleRateBecomesTheNearestUnlessNamed) {
  // The 8012 Hz source goes to the nearest rate the encoder lists. The change is logged, and a
  // decoded peak above 5000 shows the tone is still there after resampling.
  ASSERT_EQ(Convert(Fixture::kAuMulaw8012, "out.mp3", ""), "");
  EXPECT_TRUE(Logged("Sample rate 8012 Hz is not supported by libmp3lame; encoding at 8000 Hz"));
  const DecodedAudio decoded = DecodeAudio(Path("out.mp3"));
  ASSERT_TRUE(decoded.opened);
  EXPECT_EQ(decoded.sampleRate, 8000);
  EXPECT_NEAR(decoded.Seconds(), 2.0, 0.15);
  EXPECT_GT(decoded.Peak(), 5000) << "the tone survives resampling";

  // Naming the unlisted rate with "ar=8012" makes the output setup fail. The message lists the
  // encoder's rates, and no file is left behind.
  EXPECT_EQ(Convert(Fixture::kAuMulaw8012, "named.mp3", "ar=8012"),
            "new_audio_stream fail: Sample rate 8012 Hz is not supported by libmp3lame; supported rates: "
            "44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000");
  EXPECT_FALSE(std::filesystem::exists(Path("named.mp3")));
}

TEST_F(EncoderLimitsRunTest, SurroundIntoAStereoEncoderIsDownmixedUnlessNamed) {
  // With no channel count named, six channels are mixed down to the stereo the encoder takes, and
  // the sample rate is kept at 48000.
  ASSERT_EQ(Convert(Fixture::kWavSurround, "out.mp3", ""), "");
  EXPECT_TRUE(Logged("6 channels are not supported by libmp3lame; encoding stereo"));
  const DecodedAudio decoded = DecodeAudio(Path("out.mp3"));
  ASSERT_TRUE(decoded.opened);
  EXPECT_EQ(decoded.channels, 2);
  EXPECT_EQ(decoded.sampleRate, 48000);
  EXPECT_NEAR(decoded.Seconds(), 2.0, 0.15);

  // Naming six channels with "ac=6" makes the output setup fail, with a message listing the
  // layouts the encoder takes.
  EXPECT_EQ(
      Convert(Fixture::kWavSurround, "named.mp3", "ac=6"),
      "new_audio_stream fail: 6 channels are not supported by libmp3lame; supported layouts: mono, stereo");
}

TEST_F(EncoderLimitsRunTest, UnlistedFrameSizeBecomesTheNearestUnlessNamed) {
  // 640x480 is not among H.263's sizes, so the output is encoded at 704x576 and the change is
  // logged.
  ASSERT_EQ(Convert(Fixture::kSquare640x480, "out.avi", "vcodec=h263"), "");
  EXPECT_TRUE(Logged("Frame size 640x480 is not supported by h263; encoding 704x576"));
  const testing::MediaSummary summary = testing::Inspect(Path("out.avi"));
  ASSERT_TRUE(summary.opened);
  EXPECT_EQ(summary.First(AVMEDIA_TYPE_VIDEO).decodeErrors, 0);
  EXPECT_GT(summary.First(AVMEDIA_TYPE_VIDEO).frames, 0);

  // A named size is not fitted. H.263 will not take 320x240, so the run fails when the encoder is
  // opened.
  EXPECT_EQ(
      Convert(Fixture::kSquare640x480, "named.avi", "vcodec=h263\ns=320x240"),
      "Error while opening codec for output stream #0.0 - maybe incorrect parameters such as bit_rate, rate, "
      "width or height");
}

// SVT-AV1 waits for ever when its stream ends before its first picture (closing it unended, as
// the size table's encoders are, too): a start beyond the end still ends the run.
TEST_F(EncoderLimitsRunTest, AnAv1EncoderThatGetsNoPictureStillEnds) {
  if (avcodec_find_encoder_by_name("libsvtav1") == nullptr) GTEST_SKIP() << "no libsvtav1";
  PipelineJob beyondEnd;
  // "ss=30" starts beyond the input's end, so the AV1 encoder is given no picture. An empty result
  // means the run still finished without error.
  beyondEnd.AddInput(fixtures::Path(Fixture::kMp4H264Aac), "ss=30");
  beyondEnd.AddOutput(Path("beyond.mkv"), "vcodec=libsvtav1\nan");
  EXPECT_EQ(beyondEnd.Run(), "");
}

// Whole 16-bit samples into an encoder that takes only planar floats.
TEST_F(EncoderLimitsRunTest, SampleFormatChangeIsLogged) {
  // The 16-bit source is converted to planar float for libvorbis, and the change is logged. The
  // 8012 Hz rate is kept because the encoder takes any rate.
  ASSERT_EQ(Convert(Fixture::kAuMulaw8012, "out.ogg", "acodec=libvorbis"), "");
  EXPECT_TRUE(Logged("Sample format s16 is not supported by libvorbis; encoding fltp"));
  const DecodedAudio decoded = DecodeAudio(Path("out.ogg"));
  ASSERT_TRUE(decoded.opened);
  EXPECT_EQ(decoded.sampleRate, 8012) << "Vorbis takes any rate";
  EXPECT_NEAR(decoded.Seconds(), 2.0, 0.15);
}

}  // namespace
}  // namespace quorbel
