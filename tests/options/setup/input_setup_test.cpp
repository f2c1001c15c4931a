/*
 * Checks OpenInput against sample files. It opens the container, records the first streams'
 * geometry, rates and duration in job.settings, and builds one InputStream per stream with a
 * decoder context that is found but not opened. Options parsed before the call shape the open, and
 * the ones that belong to a single input are cleared afterwards, on failure too. Further cases
 * cover discarding streams, choosing a program, the timestamp offset, the 20-input limit and the
 * per-input timestamp scale table; each case skips when its sample is absent.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "options/option_parser.h"
#include "options/target_preset.h"
#include "quorbel/exceptions.h"
#include "setup/file_setup.h"
#include "setup_test_util.h"
#include "test_job.h"

namespace quorbel {
namespace {

using testing::Sample;

class OpenInputTest : public testing::ScratchFolderTest {};

// The frame aspect is 960/400 = 2.4, and 4087 is the duration in milliseconds.
TEST_F(OpenInputTest, ReadsTheStreamsIntoTheSettings) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("mpeg4_mp3.avi"));
  TCustomFFmpeg job;
  ASSERT_TRUE(OpenInput(job, Sample("mpeg4_mp3.avi"))) << job.LastErrorText;
  const OptionState& s = job.settings;
  EXPECT_EQ(s.frameWidth, 960);
  EXPECT_EQ(s.frameHeight, 400);
  EXPECT_FLOAT_EQ(s.frameAspectRatio, 960.0f / 400.0f);
  EXPECT_EQ(s.framePixelFormat, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(av_cmp_q(s.frameRate, AVRational{24000, 1001}), 0);
  EXPECT_EQ(s.audioSampleRate, 48000);
  EXPECT_EQ(s.audioChannels, 2);
  EXPECT_EQ(job.TotalOutputDuration, 4087);

  ASSERT_EQ(job.inputFiles.size(), 1u);
  const InputFile& file = job.inputFiles[0];
  ASSERT_EQ(file.streams.size(), 2u);
  EXPECT_EQ(file.timestampOffsetUs, 0);
  // Each decoder is chosen from its stream's codec id but left closed, and no stream is discarded
  // when no option asks for it.
  for (const InputStream& input : file.streams) {
    ASSERT_TRUE(input.decoder);
    EXPECT_FALSE(avcodec_is_open(input.decoder->Context()));
    EXPECT_EQ(input.decoder->Context()->codec_id, input.stream->codecpar->codec_id);
    EXPECT_EQ(input.stream->discard, AVDISCARD_DEFAULT);
  }
  EXPECT_STREQ(file.streams[0].decoder->Context()->codec->name, "mpeg4");
}

// Options meant for one input are used and then cleared: forced format, video channel, rate
// emulation and codec names. ab stays recorded for the outputs and vframes stays in the settings.
TEST_F(OpenInputTest, ClearsThePerFileSettingsAndKeepsTheRest) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("mpeg4_mp3.avi"));
  TCustomFFmpeg job;
  ParseOptionText(job, "f=avi\nvc=2\nre\nacodec=mp3float\nvcodec=mpeg4\nab=64000\nvframes=5");
  ASSERT_TRUE(OpenInput(job, Sample("mpeg4_mp3.avi"))) << job.LastErrorText;
  const OptionState& s = job.settings;
  EXPECT_EQ(s.forcedInputFormat, nullptr);
  EXPECT_EQ(s.forcedOutputFormat, nullptr);
  EXPECT_EQ(s.videoChannel, 0);
  EXPECT_FALSE(s.rateEmulation);
  EXPECT_EQ(s.videoCodecName, "");
  EXPECT_EQ(s.audioCodecName, "");
  EXPECT_EQ(s.maxVideoFrames, 5);
  EXPECT_EQ(s.recordedOptionNames, std::vector<std::string>{"ab"});
  // The names chose the decoders; rate emulation went to the video stream.
  EXPECT_STREQ(job.inputFiles[0].streams[1].decoder->Context()->codec->name, "mp3float");
  // re became rate emulation on the video stream, which is stream 0 here.
  EXPECT_TRUE(job.inputFiles[0].streams[0].rateEmulation);
}

// Each case uses a fresh job. OpenInput returns false, leaves the reason in LastErrorText, adds no
// input and still clears the per-input settings.
TEST_F(OpenInputTest, FailuresLeaveTheReasonAndNoInput) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("mpeg4_mp3.avi"), Sample("broken_corrupt.mkv"));
  const struct {
    const char* options;
    std::string file;
    std::string message;
  } cases[] = {
      {"", "/nonexistent/clip.avi", "/nonexistent/clip.avi: no such file or directory"},
      {"vcodec=nosuch", Sample("mpeg4_mp3.avi"), "Unknown decoder 'nosuch'"},
      {"acodec=mpeg4", Sample("mpeg4_mp3.avi"), "Invalid decoder type 'mpeg4'"},
      {"", Sample("broken_corrupt.mkv"), Sample("broken_corrupt.mkv") + ": Error while parsing header"},
  };
  for (const auto& c : cases) {
    TCustomFFmpeg job;
    ParseOptionText(job, c.options);
    EXPECT_FALSE(OpenInput(job, c.file)) << c.options;
    EXPECT_EQ(job.LastErrorText, c.message);
    EXPECT_TRUE(job.inputFiles.empty());
    EXPECT_EQ(job.settings.videoCodecName, "");
    EXPECT_EQ(job.settings.forcedInputFormat, nullptr);
  }
}

// Frame geometry set before opening survives an input without video, while the audio rate comes
// from the file.
TEST_F(OpenInputTest, AnAudioOnlyInputKeepsTheFrameGeometry) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("pcm_s16be.au"));
  TCustomFFmpeg job;
  job.settings.frameWidth = 320;
  job.settings.frameHeight = 240;
  ASSERT_TRUE(OpenInput(job, Sample("pcm_s16be.au"))) << job.LastErrorText;
  EXPECT_EQ(job.settings.frameWidth, 320);
  EXPECT_EQ(job.settings.frameHeight, 240);
  EXPECT_EQ(job.settings.audioSampleRate, 8000);
  // No video rate to decide a norm by.
  try {
    HandleOption(job, "target", "vcd");
    ADD_FAILURE();
  } catch (const FFMpegException& error) {
    EXPECT_STREQ(error.what(), "frame_rate is invalid.");
  }
}

// With no sample aspect, the aspect falls back to the picture's 320/240.
TEST_F(OpenInputTest, AVideoWithoutSampleAspectGetsWidthOverHeight) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("glass_wmv1_wmav2.wmv"));
  TCustomFFmpeg job;
  ASSERT_TRUE(OpenInput(job, Sample("glass_wmv1_wmav2.wmv"))) << job.LastErrorText;
  EXPECT_FLOAT_EQ(job.settings.frameAspectRatio, 320.0f / 240.0f);
  // The norm search finds nothing at 15 fps: the option's fallback decides.
  testing::LoggedJob logged;
  ASSERT_TRUE(OpenInput(logged.job, Sample("glass_wmv1_wmav2.wmv")));
  HandleOption(logged.job, "target", "vcd");
  EXPECT_TRUE(logged.Logged("Assuming NTSC for target."));
}

// The same bytes are opened twice. Under their own name the short probe leaves the pixel format at
// -1. The .RMVB copy, matched even with an upper-case extension, gets format 0,
// AV_PIX_FMT_YUV420P, in both the settings and the decoder context.
TEST_F(OpenInputTest, RealMediaVariableBitRateNamesGetAPixelFormat) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("mpeg4_mp3.avi"));
  // A probe too short to decode a picture leaves the pixel format unknown.
  const std::string renamed = Path("clip.RMVB");
  std::filesystem::copy_file(Sample("mpeg4_mp3.avi"), renamed);
  for (const auto& [file, format] : {std::pair{Sample("mpeg4_mp3.avi"), -1}, std::pair{renamed, 0}}) {
    TCustomFFmpeg job;
    ParseOptionText(job, "probesize=32\nanalyzeduration=0");
    ASSERT_TRUE(OpenInput(job, file)) << job.LastErrorText;
    EXPECT_EQ(job.settings.framePixelFormat, format) << file;
    EXPECT_EQ(job.inputFiles[0].streams[0].decoder->Context()->pix_fmt, format);
  }
}

// an and sn discard every audio and subtitle stream outright, and vdt=32 sets the video discard
// level to AVDISCARD_NONKEY, whose value is 32.
TEST_F(OpenInputTest, DisablesAndDiscardsStreams) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("h264_dvbsub_eac3.ts"));
  TCustomFFmpeg job;
  ParseOptionText(job, "an\nsn\nvdt=32");
  ASSERT_TRUE(OpenInput(job, Sample("h264_dvbsub_eac3.ts"))) << job.LastErrorText;
  const auto& streams = job.inputFiles[0].streams;
  ASSERT_EQ(streams.size(), 6u);
  EXPECT_EQ(streams[0].stream->discard, AVDISCARD_NONKEY);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(streams[i].stream->discard, AVDISCARD_ALL);
  for (int i = 4; i <= 5; ++i) EXPECT_EQ(streams[i].stream->discard, AVDISCARD_ALL);

  // vn discards the video stream whatever vdt says, and the next stream is left at the default.
  TCustomFFmpeg noVideo;
  ParseOptionText(noVideo, "vn\nvdt=32");
  ASSERT_TRUE(OpenInput(noVideo, Sample("h264_dvbsub_eac3.ts")));
  EXPECT_EQ(noVideo.inputFiles[0].streams[0].stream->discard, AVDISCARD_ALL);
  EXPECT_EQ(noVideo.inputFiles[0].streams[1].stream->discard, AVDISCARD_DEFAULT);
}

// 0 discards nothing, the file's own program id 257 keeps its program, and an id the file lacks
// discards its one program.
TEST_F(OpenInputTest, AProgramIdDiscardsTheOtherPrograms) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("h264_dvbsub_eac3.ts"));
  for (const auto& [id, discarded] : {std::pair{0, false}, std::pair{257, false}, std::pair{999, true}}) {
    TCustomFFmpeg job;
    job.settings.programId = id;
    ASSERT_TRUE(OpenInput(job, Sample("h264_dvbsub_eac3.ts"))) << job.LastErrorText;
    AVFormatContext* context = job.inputFiles[0].Context();
    ASSERT_EQ(context->nb_programs, 1u);
    EXPECT_EQ(context->programs[0]->discard == AVDISCARD_ALL, discarded) << id;
  }
}

// The offset is itsoffset minus the file's start minus ss, all in microseconds, and copyts drops
// the start and ss terms. For ss=0.5: -38 604 101 700 - 500 000 = -38 604 601 700.
TEST_F(OpenInputTest, StartTimeAndOffsetsGiveTheTimestampOffset) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("h264_dvbsub_eac3.ts"));
  // The file starts at 38604.1017 s.
  const int64_t fileStart = 38604101700;
  const struct {
    const char* options;
    int64_t offset;
  } cases[] = {
      {"", -fileStart},
      {"ss=0.5", -fileStart - 500000},
      {"ss=0.5\nitsoffset=2", 2000000 - fileStart - 500000},
      {"ss=0.5\nitsoffset=2\ncopyts", 2000000},
  };
  for (const auto& c : cases) {
    TCustomFFmpeg job;
    ParseOptionText(job, c.options);
    ASSERT_TRUE(OpenInput(job, Sample("h264_dvbsub_eac3.ts"))) << job.LastErrorText;
    EXPECT_EQ(job.inputFiles[0].timestampOffsetUs, c.offset) << c.options;
    EXPECT_EQ(job.settings.startTimeUs, 0);  // consumed by the seek
  }
}

// t sets both the recording time and the output duration. A longer input then raises the duration
// to its own 4087 ms without touching the recording time, and a later t sets the duration again.
TEST_F(OpenInputTest, TheLongestInputRaisesTheOutputDuration) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("mpeg4_mp3.avi"));
  TCustomFFmpeg job;
  ParseOptionText(job, "t=1");
  EXPECT_EQ(job.TotalOutputDuration, 1000);
  ASSERT_TRUE(OpenInput(job, Sample("mpeg4_mp3.avi")));
  EXPECT_EQ(job.TotalOutputDuration, 4087);
  EXPECT_EQ(job.settings.recordingTimeUs, 1000000);
  ParseOptionText(job, "t=2");
  EXPECT_EQ(job.TotalOutputDuration, 2000);
}

// The twenty-first OpenInput fails, and the list stays at twenty.
TEST_F(OpenInputTest, AJobHoldsTwentyInputs) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("pcm_s16be.au"));
  TCustomFFmpeg job;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(OpenInput(job, Sample("pcm_s16be.au"))) << job.LastErrorText;
  EXPECT_FALSE(OpenInput(job, Sample("pcm_s16be.au")));
  EXPECT_EQ(job.LastErrorText, "Too many input files (at most 20)");
  EXPECT_EQ(job.inputFiles.size(), 20u);
  // The table of timestamp scales has no row for a further input.
  EXPECT_NO_THROW(ParseOptionText(job, "itsscale=0:2"));
}

// itsscale takes stream:scale and stores it in the row for the input opened next. So 1:2.5 before
// any input goes to row 0, stream 1, and 0:0.5 after one input goes to row 1, stream 0.
TEST_F(OpenInputTest, TimestampScalesBelongToTheInputOpenedNext) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("mpeg4_mp3.avi"));
  TCustomFFmpeg job;
  ParseOptionText(job, "itsscale=1:2.5");
  ASSERT_TRUE(OpenInput(job, Sample("mpeg4_mp3.avi")));
  ParseOptionText(job, "itsscale=0:0.5");
  EXPECT_EQ(job.settings.timestampScales[0][1], 2.5);
  EXPECT_EQ(job.settings.timestampScales[1][0], 0.5);
}

}  // namespace
}  // namespace quorbel
