// Every output format, with the defaults its profile selects, converts a generated clip through
// the controller and the real engine, in this process and in a (confined) worker process as the
// window runs it; the output is decoded again in full. The formats of today's codecs also convert
// a 720p clip into the container and tag players expect. The table says what
// each format's defaults make of the clip (640x480, 44100 Hz stereo, one second). No default
// profile fails: none preselects the size Auto, and the engine takes every encoder name of the
// mappings (the retired AAC and AMR names through its aliases).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "component_test_util.h"
#include "core/additional_options.h"
#include "core/batch/batch_controller.h"
#include "core/main_settings.h"
#include "expected_streams.h"
#include "quorbel/fixtures.h"
#include "scripted_view.h"

namespace quorbel::app::testing {
namespace {

using ::testing::ElementsAre;

struct FormatCase {
  const char* format;  // the output format list's line
  ExpectedStreams streams;
};

// clang-format off
const FormatCase kFormats[] = {
    // The 3GPP formats: AMR audio, always mono.
    {"3GP - Mobile Video Format (*.3gp)", "mpeg4", 176, 144, "amr_nb", 8000, 1},
    {"3G2 - Mobile Video Format (*.3g2)", "mpeg4", 176, 144, "amr_nb", 8000, 1},
    {"ASF - Advance Streaming Format (*.asf)", "msmpeg4v3", 640, 480, "mp3", 48000, 2},
    {"AVI - Audio Video Interleave (*.avi)", "mpeg4", 640, 480, "pcm_s16le", 48000, 2},
    {"AVI - DivX Video (*.avi)", "mpeg4", 640, 480, "mp3", 48000, 2},
    {"AVI - Uncompress (*.avi)", "rawvideo", 640, 480, "pcm_s16le", 48000, 2},
    {"AVI - XviD Video (*.avi)", "mpeg4", 640, 480, "mp3", 48000, 2},
    {"DVD - VOB (*.vob)", "mpeg2video", 720, 480, "ac3", 48000, 2},
    {"FLV - Flash Video (*.flv)", "flv1", 640, 480, "mp3", 44100, 2},
    {"MOV - QuickTime Video (*.mov)", "mpeg4", 640, 480, "aac", 44100, 2},
    {"MP4 - MPEG4 Video (*.mp4)", "mpeg4", 640, 480, "aac", 44100, 2},
    {"MPEG-1 Movie (*.mpg)", "mpeg1video", 320, 240, "mp2", 44100, 2},
    {"MPEG-2 Movie (*.mpg)", "mpeg2video", 320, 240, "mp2", 44100, 2},
    {"RM - Real Video (*.rm)", "rv10", 320, 240, "ac3", 48000, 2},
    {"SWF - Flash Swf (*.swf)", "flv1", 640, 480, "mp3", 44100, 2},
    {"Super Video CD (*.mpg)", "mpeg2video", 480, 480, "mp2", 44100, 2},
    {"Video CD (*.mpg)", "mpeg1video", 352, 240, "mp2", 44100, 2},
    {"WMV - Windows Media Video (*.wmv)", "wmv2", 320, 240, "wmav2", 48000, 2},
    // Audio formats: no video stream.
    {"AAC - Advance Audio Coding (*.aac)", "", 0, 0, "aac", 48000, 2},
    {"AU - SUN Audio (*.au)", "", 0, 0, "pcm_s16be", 48000, 2},
    {"M4A - Mpeg4 Audio File (*.m4a)", "", 0, 0, "aac", 48000, 2},
    {"MP2 - Mpeg Layer2 Audio (*.mp2)", "", 0, 0, "mp2", 48000, 2},
    {"MP3 - Mpeg Layer3 Audio (*.mp3)", "", 0, 0, "mp3", 48000, 2},
    {"OGG - Ogg Vorbis Audio (*.ogg)", "", 0, 0, "vorbis", 48000, 2},
    {"RA - Real Audio (*.ra)", "", 0, 0, "ac3", 48000, 2},
    {"WAV - Waveform Audio (*.wav)", "", 0, 0, "pcm_s16le", 44100, 2},
    {"WMA - Windows Media Audio (*.wma)", "", 0, 0, "wmav2", 48000, 2},
    {"iPod (*.mp4)", "mpeg4", 320, 240, "aac", 44100, 2},
    {"iPod Extra (640 x 480) (*.mp4)", "mpeg4", 640, 480, "aac", 44100, 2},
    // The four iPod formats without a mapping of their own take the other iPods' mapping.
    {"iPod Video For TV (*.mp4)", "mpeg4", 640, 480, "aac", 44100, 2},
    {"Apple TV (*.mp4)", "mpeg4", 640, 480, "aac", 44100, 2},
    {"Apple TV H264 (320 x 240) (*.mp4)", "h264", 320, 240, "aac", 48000, 2},
    {"Apple TV H264 (640 x 480) (*.mp4)", "h264", 640, 480, "aac", 48000, 2},
    {"Apple TV H264 (1280 x 720) (*.mp4)", "h264", 1280, 720, "aac", 48000, 2},
    {"iPod Touch (*.mp4)", "mpeg4", 480, 320, "aac", 44100, 2},
    {"iPod Touch Extra (640 x 480) (*.mp4)", "mpeg4", 640, 480, "aac", 44100, 2},
    {"iPod Touch Wide Screen (*.mp4)", "mpeg4", 720, 406, "aac", 44100, 2},
    {"iPhone (*.mp4)", "mpeg4", 480, 320, "aac", 44100, 2},
    {"iPhone Extra (640 x 480) (*.mp4)", "mpeg4", 640, 480, "aac", 44100, 2},
    {"iPhone Wide Screen (*.mp4)", "mpeg4", 720, 480, "aac", 44100, 2},
    {"Zune Mpeg4 Video (*.mp4)", "mpeg4", 320, 240, "aac", 44100, 2},
    {"Zune WMV Windows Media Video (*.wmv)", "wmv2", 320, 240, "wmav2", 48000, 2},
    {"PSP Video (*.mp4)", "mpeg4", 368, 208, "aac", 24000, 2},
    {"PS3 Video (*.mp4)", "h264", 720, 480, "aac", 44100, 2},
    {"PS3 Video(480P) (*.mp4)", "h264", 720, 480, "aac", 44100, 2},
    {"PS3 Video(720P) (*.mp4)", "h264", 1280, 720, "aac", 44100, 2},
    {"PS3 Video(1080P) (*.mp4)", "h264", 1920, 1072, "aac", 44100, 2},
    {"Archos AV500/GMini402 (*.avi)", "mpeg4", 480, 272, "mp3", 48000, 2},
    {"Archos AV700 (*.avi)", "mpeg4", 720, 480, "mp3", 48000, 2},
    {"BlackBerry MPEG-4 Video (*.mp4)", "mpeg4", 320, 240, "aac", 44100, 2},
    {"BlackBerry AVI Video (*.avi)", "h263", 176, 144, "mp3", 44100, 2},
    {"BlackBerry 3GP Video (*.3gp)", "mpeg4", 176, 144, "amr_nb", 8000, 1},
    {"Creative Zen Vision (*.avi)", "mpeg4", 640, 480, "mp3", 48000, 2},
    {"iRiver PMP100 (*.avi)", "mpeg4", 640, 480, "mp3", 48000, 2},
    // Today's codecs; stream copy keeps the source's streams, the lossless formats its rate.
    {"MP4 - H.264 Video (*.mp4)", "h264", 640, 480, "aac", 48000, 2},
    {"MP4 - H.265/HEVC Video (*.mp4)", "hevc", 640, 480, "aac", 48000, 2},
    {"WebM - VP9 Video (*.webm)", "vp9", 640, 480, "opus", 48000, 2},
    {"MKV - AV1 Video (*.mkv)", "av1", 640, 480, "opus", 48000, 2},
    {"MKV - Copy Streams (*.mkv)", "mpeg4", 640, 480, "aac", 44100, 2},
    {"FLAC - Free Lossless Audio (*.flac)", "", 0, 0, "flac", 44100, 2},
    {"OPUS - Opus Audio (*.opus)", "", 0, 0, "opus", 48000, 2},
    {"M4A - Apple Lossless Audio (*.m4a)", "", 0, 0, "alac", 44100, 2},
};
// clang-format on

struct ConversionCase {
  FormatCase format;
  bool inWorker;
};

// The window's state and controller around one conversion of a row with the format's defaults.
class DefaultProfileRun {
 public:
  // The converted row's decoded output; fails the test when the row did not end "Done".
  DecodedFile Convert(const char* format, fixtures::Fixture source, bool inWorker) {
    EXPECT_TRUE(controller->LoadEngineLibraries(""));
    if (inWorker) controller->Transcoder().SetWorkerProgram(QUORBEL_TEST_WORKER);
    EXPECT_TRUE(main.SelectOutputFormat(format));
    main.EditOutputFolder = folder.Path("");
    view.chosenFiles = {fixtures::Path(source)};
    controller->ButtonAddFileClick();
    controller->ButtonConvertClick();
    view.RunUntilIdle(*controller);

    const SourceRow& row = controller->Rows().at(0);
    EXPECT_EQ(row.Cells[kCellProgress], "Done") << row.FailReason;
    EXPECT_THAT(view.messages, ElementsAre("All Conversions Completed"));
    outputFile = row.OutputFile;
    return DecodeFile(row.OutputFile);
  }

  std::string outputFile;

 private:
  quorbel::testing::ScratchFolder folder;
  MainSettings main;
  AdditionalOptions dialog{main};
  ScriptedView view;
  std::unique_ptr<BatchController> controller = std::make_unique<BatchController>(main, dialog, view);
};

class FormatConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(FormatConversionTest, DefaultProfileConvertsTheClip) {
  const FormatCase& c = GetParam().format;
  DefaultProfileRun run;
  const DecodedFile output = run.Convert(c.format, fixtures::Fixture::kSquare640x480, GetParam().inWorker);
  ASSERT_TRUE(output.opened) << run.outputFile;
  ExpectStreams(output, c.streams);
}

std::vector<ConversionCase> EveryFormatInBothModes() {
  std::vector<ConversionCase> cases;
  for (const bool inWorker : {false, true}) {
    for (const FormatCase& format : kFormats) cases.push_back({format, inWorker});
  }
  return cases;
}

// The letters and digits of a format line before its "(".
std::string LineName(const char* format) {
  std::string name;
  for (const char* p = format; *p != '\0' && *p != '('; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  }
  return name;
}

std::string CaseName(const ::testing::TestParamInfo<ConversionCase>& info) {
  return (info.param.inWorker ? "Worker_" : "") + LineName(info.param.format.format) + "_" +
         std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, FormatConversionTest, ::testing::ValuesIn(EveryFormatInBothModes()),
                         CaseName);

// Today's codecs on a 720p H.264 + AAC clip: the codecs the format names, in the container players
// expect (H.265 in MP4 tagged hvc1, Opus in WebM), as long as the source.
struct CurrentCodecCase {
  const char* format;
  const char* container;  // the demuxer that reads the output
  ExpectedStreams streams;
  const char* videoTag;  // "": not checked (Matroska names codecs, not tags)
};

// clang-format off
const CurrentCodecCase kCurrentCodecFormats[] = {
    {"MP4 - H.264 Video (*.mp4)", "mov,mp4,m4a,3gp,3g2,mj2", {"h264", 1280, 720, "aac", 48000, 2}, "avc1"},
    {"MP4 - H.265/HEVC Video (*.mp4)", "mov,mp4,m4a,3gp,3g2,mj2", {"hevc", 1280, 720, "aac", 48000, 2}, "hvc1"},
    {"WebM - VP9 Video (*.webm)", "matroska,webm", {"vp9", 1280, 720, "opus", 48000, 2}, ""},
    {"MKV - AV1 Video (*.mkv)", "matroska,webm", {"av1", 1280, 720, "opus", 48000, 2}, ""},
    {"MKV - Copy Streams (*.mkv)", "matroska,webm", {"h264", 1280, 720, "aac", 44100, 2}, ""},
    {"FLAC - Free Lossless Audio (*.flac)", "flac", {"", 0, 0, "flac", 44100, 2}, ""},
    {"OPUS - Opus Audio (*.opus)", "ogg", {"", 0, 0, "opus", 48000, 2}, ""},
    {"M4A - Apple Lossless Audio (*.m4a)", "mov,mp4,m4a,3gp,3g2,mj2", {"", 0, 0, "alac", 44100, 2}, ""},
};
// clang-format on

class CurrentCodecConversionTest : public ::testing::TestWithParam<CurrentCodecCase> {};

TEST_P(CurrentCodecConversionTest, Converts720pH264AacIntoItsContainer) {
  const CurrentCodecCase& c = GetParam();
  const fixtures::Fixture source = fixtures::Fixture::kMp4H264Aac720p;
  DefaultProfileRun run;
  const DecodedFile output = run.Convert(c.format, source, false);
  ASSERT_TRUE(output.opened) << run.outputFile;
  ExpectStreams(output, c.streams);
  EXPECT_EQ(output.container, c.container);
  if (*c.videoTag != '\0') {
    EXPECT_EQ(output.video.tag, c.videoTag);
  }
  const DecodedFile input = DecodeFile(fixtures::Path(source));
  EXPECT_NEAR(output.durationUs, input.durationUs, 300000);
}

std::string CurrentCodecName(const ::testing::TestParamInfo<CurrentCodecCase>& info) {
  return LineName(info.param.format);
}

INSTANTIATE_TEST_SUITE_P(CurrentCodecs, CurrentCodecConversionTest, ::testing::ValuesIn(kCurrentCodecFormats),
                         CurrentCodecName);

// A source of odd size kept at "Original Video Size": the encoders of 4:2:0 pictures that refuse
// odd sizes get the even size above (a line in the row's log says so); VP9 takes it as it is.
TEST(CurrentCodecConversionTest, AnOddSourceSizeIsMadeEvenWhereTheEncoderNeedsIt) {
  const struct {
    const char* format;
    ExpectedStreams streams;
  } cases[] = {
      {"MP4 - H.264 Video (*.mp4)", {"h264", 322, 242, "aac", 48000, 2}},
      {"MP4 - H.265/HEVC Video (*.mp4)", {"hevc", 322, 242, "aac", 48000, 2}},
      {"WebM - VP9 Video (*.webm)", {"vp9", 321, 241, "opus", 48000, 2}},
      {"MKV - AV1 Video (*.mkv)", {"av1", 322, 242, "opus", 48000, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    DefaultProfileRun run;
    const DecodedFile output = run.Convert(c.format, fixtures::Fixture::kOddSize, false);
    ASSERT_TRUE(output.opened) << run.outputFile;
    ExpectStreams(output, c.streams);
  }
}

TEST(FormatTableTest, CoversEveryFormatOnce) {
  std::set<std::string> lines;
  for (const FormatCase& c : kFormats) EXPECT_TRUE(lines.insert(c.format).second) << c.format;
  for (const TheAVCodec& format : FormatCatalogue())
    EXPECT_EQ(lines.count(std::string(format.DisplayName)), 1u) << format.DisplayName;
  EXPECT_EQ(lines.size(), kFormatCount);
}

}  // namespace
}  // namespace quorbel::app::testing
