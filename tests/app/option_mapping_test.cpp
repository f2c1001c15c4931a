/*
 * Tests how the window's lists become the engine's TOutputOptions. It covers the frame-size and
 * codec-name helpers, which mapping each catalogue format gets, and the whole job
 * FillJobOutputOptions builds from every format's default profile. It also covers the
 * current-codec items for quality and speed, failures on unknown or empty items, and the aspect
 * ratio taken from a source size. A test picks a format with Choose and may change list items. It
 * then calls ApplyProfileOptions for the profile's fields alone, or FillJobOutputOptions, which
 * also sets volume and aspect, and compares fields with a table.
 */
#include "core/option_mapping.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/additional_options.h"
#include "core/format_catalogue.h"
#include "core/main_settings.h"
#include "core/row_job.h"
#include "quorbel/exceptions.h"

namespace quorbel::app {
namespace {

// The ASSERT returns only from this helper, skipping the change handler, while the calling test
// carries on.
void Choose(MainSettings& main, const std::string& line) {
  main.ComboOutputFormat.SelectText(line);
  ASSERT_GE(main.ComboOutputFormat.ItemIndex(), 0) << line;
  main.ComboOutputFormatChange();
}

// The text before the first "(" is kept with its blanks removed, so "704 x 576 (4CIF)" gives
// "704x576". "Original Video Size" becomes "original" and "Auto" passes unchanged. A text that is
// only a label, such as "(QCIF)", gives "".
TEST(FrameSizeArgument, DropsTheLabelAndTheBlanks) {
  const std::map<std::string, std::string> cases = {{"176 x 144 (QCIF)", "176x144"},
                                                    {"320 x 240 ", "320x240"},
                                                    {"704 x 576 (4CIF)", "704x576"},
                                                    {"1920 x 1072", "1920x1072"},
                                                    {"Original Video Size", "original"},
                                                    {"Auto", "Auto"},
                                                    {"", ""},
                                                    {"(QCIF)", ""},
                                                    {"1 x 2 (a) (b)", "1x2"}};
  for (const auto& [text, argument] : cases) EXPECT_EQ(FrameSizeArgument(text), argument) << text;
}

// General video names ignore case ("XVID" and "XVid" both give libxvid), and "WMV2X" and
// "mpeg4_QT" fold to existing encoders. The device table keeps those two as lower-cased text
// instead. Audio words such as "asf", "ra" and "wav" map to the encoder their format uses.
TEST(CodecNames, MapTheLowerCasedListTexts) {
  const std::map<std::string, std::string> video = {{"H264", "libx264"},
                                                    {"XVID", "libxvid"},
                                                    {"XVid", "libxvid"},
                                                    {"WMV2X", "wmv2"},
                                                    {"mpeg4_QT", "mpeg4"},
                                                    {"MPEG4", "mpeg4"},
                                                    {"H263", "h263"},
                                                    {"MPEG1VIDEO", "mpeg1video"},
                                                    {"MPEG2VIDEO", "mpeg2video"},
                                                    {"RAWVIDEO", "rawvideo"},
                                                    {"MSMPEG4", "msmpeg4"},
                                                    {"FLV", "flv"},
                                                    {"RV10", "rv10"},
                                                    {"RV20", "rv20"},
                                                    {"WMV2", "wmv2"},
                                                    {"", ""}};
  for (const auto& [text, name] : video) EXPECT_EQ(GeneralVideoCodecName(text), name) << text;

  const std::map<std::string, std::string> device = {{"H264", "libx264"},
                                                     {"XVID", "libxvid"},
                                                     {"WMV2X", "wmv2x"},
                                                     {"MPEG4_QT", "mpeg4_qt"},
                                                     {"H263", "h263"}};
  for (const auto& [text, name] : device) EXPECT_EQ(DeviceVideoCodecName(text), name) << text;

  const std::map<std::string, std::string> audio = {{"aac", "libfaac"},
                                                    {"AC3", "ac3"},
                                                    {"flac", "flac"},
                                                    {"asf", "mp3"},
                                                    {"mp3", "libmp3lame"},
                                                    {"M4A", "mpeg4aac"},
                                                    {"mpeg4aac", "libfaac"},
                                                    {"ra", "ac3"},
                                                    {"wma7x", "wmav2"},
                                                    {"wav", "pcm_s16le"},
                                                    {"mpeg4aac_qt", "libfaac"},
                                                    {"amr_nb", "libamr_nb"},
                                                    {"mp2", "mp2"},
                                                    {"pcm_s16le", "pcm_s16le"},
                                                    {"pcm_s16be", "pcm_s16be"},
                                                    {"Vorbis", "vorbis"},
                                                    {"wmav2", "wmav2"}};
  for (const auto& [text, name] : audio) EXPECT_EQ(GeneralAudioCodecName(text), name) << text;
}

// Grouping all catalogue rows by mapping gives 2 + 10 + 42 + 8 = 62, and no row gets kNone.
// BlackBerry 3GP takes the general mapping despite its 3GP tag. The numbers -1 and 62 give kNone.
TEST(MappingForFormat, GivesEveryFormatAMapping) {
  std::map<OptionMapping, std::vector<std::string>> byMapping;
  for (const TheAVCodec& row : FormatCatalogue()) {
    byMapping[MappingForFormat(row.TypeNo)].push_back(std::string(row.DisplayName));
  }
  EXPECT_EQ(byMapping[OptionMapping::kAmr], (std::vector<std::string>{"3GP - Mobile Video Format (*.3gp)",
                                                                      "3G2 - Mobile Video Format (*.3g2)"}));
  EXPECT_EQ(byMapping[OptionMapping::kAacDevice].size(), 10u);
  EXPECT_EQ(byMapping[OptionMapping::kGeneral].size(), 42u);
  EXPECT_EQ(byMapping[OptionMapping::kCurrentCodecs].size(), 8u);
  EXPECT_EQ(byMapping.count(OptionMapping::kNone), 0u);
  EXPECT_EQ(MappingForFormat(static_cast<int>(FormatType::kBlackBerry3gp)), OptionMapping::kGeneral);
  EXPECT_EQ(MappingForFormat(static_cast<int>(FormatType::kIPodTouchWideScreen)), OptionMapping::kAacDevice);
  EXPECT_EQ(MappingForFormat(-1), OptionMapping::kNone);
  EXPECT_EQ(MappingForFormat(static_cast<int>(FormatType::kM4aAlac)), OptionMapping::kCurrentCodecs);
  EXPECT_EQ(MappingForFormat(62), OptionMapping::kNone);
}

// What the job of a 720x576 source gets from each format's default profile, fresh window state:
// "Stereo", aspect "Original", volume "100%".
struct JobCase {
  const char* format;
  const char* videoCodec;
  // Bit rates are in bits per second ("1200 Kbps" becomes 1200000), except AMR's, whose items are
  // already plain bps, for example 7400.
  int32_t videoBitrate;
  // "" where the job leaves the frame size unset, so the engine keeps the source size.
  const char* frameSize;
  const char* audioCodec;
  int32_t audioBitrate;
  int32_t sampleRate;
  int32_t channels;  // -1: not set
  bool disableVideo;
};

// 54 rows, one for each format outside the current-codec mapping, with the values a 720x576 source
// gets.
const std::vector<JobCase> kJobs = {
    {"3GP - Mobile Video Format (*.3gp)", "mpeg4", 128000, "176x144", "libamr_nb", 7400, 8000, 1, false},
    {"3G2 - Mobile Video Format (*.3g2)", "mpeg4", 128000, "176x144", "libamr_nb", 7400, 8000, 1, false},
    // A video format, with its video lists filled.
    {"ASF - Advance Streaming Format (*.asf)", "msmpeg4", 1200000, "", "libmp3lame", 128000, 48000, 2, false},
    {"AVI - Audio Video Interleave (*.avi)", "mpeg4", 1200000, "", "pcm_s16le", 128000, 48000, 2, false},
    {"AVI - DivX Video (*.avi)", "mpeg4", 1200000, "", "libmp3lame", 128000, 48000, 2, false},
    {"AVI - Uncompress (*.avi)", "rawvideo", 1200000, "", "pcm_s16le", 128000, 48000, 2, false},
    {"AVI - XviD Video (*.avi)", "libxvid", 1200000, "", "libmp3lame", 128000, 48000, 2, false},
    {"DVD - VOB (*.vob)", "mpeg2video", 6000000, "720x480", "ac3", 224000, 48000, 2, false},
    {"FLV - Flash Video (*.flv)", "flv", 200000, "", "libmp3lame", 64000, 44100, 2, false},
    {"MOV - QuickTime Video (*.mov)", "mpeg4", 1200000, "", "libfaac", 128000, 44100, 2, false},
    {"MP4 - MPEG4 Video (*.mp4)", "mpeg4", 1200000, "", "libfaac", 128000, 44100, 2, false},
    {"MPEG-1 Movie (*.mpg)", "mpeg1video", 1600000, "320x240", "mp2", 192000, 44100, 2, false},
    {"MPEG-2 Movie (*.mpg)", "mpeg2video", 2000000, "320x240", "mp2", 192000, 44100, 2, false},
    {"RM - Real Video (*.rm)", "rv10", 384000, "320x240", "ac3", 128000, 48000, 2, false},
    {"SWF - Flash Swf (*.swf)", "flv", 200000, "", "libmp3lame", 64000, 44100, 2, false},
    {"Super Video CD (*.mpg)", "mpeg2video", 2040000, "480x480", "mp2", 224000, 44100, 2, false},
    {"Video CD (*.mpg)", "mpeg1video", 1150000, "352x240", "mp2", 224000, 44100, 2, false},
    {"WMV - Windows Media Video (*.wmv)", "wmv2", 1200000, "320x240", "wmav2", 128000, 48000, 2, false},
    {"AAC - Advance Audio Coding (*.aac)", "", 0, "", "libfaac", 128000, 48000, 2, true},
    {"AU - SUN Audio (*.au)", "", 0, "", "pcm_s16be", 128000, 48000, 2, true},
    {"M4A - Mpeg4 Audio File (*.m4a)", "", 0, "", "libfaac", 128000, 48000, 2, true},
    {"MP2 - Mpeg Layer2 Audio (*.mp2)", "", 0, "", "mp2", 224000, 48000, 2, true},
    {"MP3 - Mpeg Layer3 Audio (*.mp3)", "", 0, "", "libmp3lame", 192000, 48000, 2, true},
    {"OGG - Ogg Vorbis Audio (*.ogg)", "", 0, "", "vorbis", 160000, 48000, 2, true},
    {"RA - Real Audio (*.ra)", "", 0, "", "ac3", 128000, 48000, 2, true},
    {"WAV - Waveform Audio (*.wav)", "", 0, "", "pcm_s16le", 128000, 44100, 2, true},
    {"WMA - Windows Media Audio (*.wma)", "", 0, "", "wmav2", 128000, 48000, 2, true},
    {"iPod (*.mp4)", "mpeg4", 512000, "320x240", "libfaac", 64000, 44100, -1, false},
    {"iPod Extra (640 x 480) (*.mp4)", "mpeg4", 1500000, "640x480", "libfaac", 64000, 44100, -1, false},
    {"iPod Video For TV (*.mp4)", "mpeg4", 1500000, "640x480", "libfaac", 64000, 44100, -1, false},
    {"Apple TV (*.mp4)", "mpeg4", 1500000, "640x480", "libfaac", 128000, 44100, -1, false},
    {"Apple TV H264 (320 x 240) (*.mp4)", "libx264", 1200000, "320x240", "libfaac", 64000, 48000, -1, false},
    {"Apple TV H264 (640 x 480) (*.mp4)", "libx264", 2000000, "640x480", "libfaac", 64000, 48000, -1, false},
    {"Apple TV H264 (1280 x 720) (*.mp4)", "libx264", 2500000, "1280x720", "libfaac", 64000, 48000, -1,
     false},
    {"iPod Touch (*.mp4)", "mpeg4", 1200000, "480x320", "libfaac", 80000, 44100, -1, false},
    {"iPod Touch Extra (640 x 480) (*.mp4)", "mpeg4", 1500000, "640x480", "libfaac", 80000, 44100, -1, false},
    {"iPod Touch Wide Screen (*.mp4)", "mpeg4", 1500000, "720x406", "libfaac", 128000, 44100, -1, false},
    {"iPhone (*.mp4)", "mpeg4", 1200000, "480x320", "libfaac", 80000, 44100, 2, false},
    {"iPhone Extra (640 x 480) (*.mp4)", "mpeg4", 1500000, "640x480", "libfaac", 128000, 44100, 2, false},
    {"iPhone Wide Screen (*.mp4)", "mpeg4", 1500000, "720x480", "libfaac", 128000, 44100, 2, false},
    {"Zune Mpeg4 Video (*.mp4)", "mpeg4", 1500000, "320x240", "libfaac", 128000, 44100, 2, false},
    {"Zune WMV Windows Media Video (*.wmv)", "wmv2", 1200000, "320x240", "wmav2", 128000, 48000, 2, false},
    {"PSP Video (*.mp4)", "mpeg4", 768000, "368x208", "libfaac", 64000, 24000, 2, false},
    {"PS3 Video (*.mp4)", "libx264", 1200000, "720x480", "libfaac", 96000, 44100, 2, false},
    {"PS3 Video(480P) (*.mp4)", "libx264", 1200000, "720x480", "libfaac", 96000, 44100, 2, false},
    {"PS3 Video(720P) (*.mp4)", "libx264", 2000000, "1280x720", "libfaac", 96000, 44100, 2, false},
    {"PS3 Video(1080P) (*.mp4)", "libx264", 2000000, "1920x1072", "libfaac", 96000, 44100, 2, false},
    {"Archos AV500/GMini402 (*.avi)", "mpeg4", 1200000, "480x272", "libmp3lame", 128000, 48000, 2, false},
    {"Archos AV700 (*.avi)", "mpeg4", 2000000, "720x480", "libmp3lame", 128000, 48000, 2, false},
    {"BlackBerry MPEG-4 Video (*.mp4)", "mpeg4", 300000, "320x240", "libfaac", 80000, 44100, 2, false},
    {"BlackBerry AVI Video (*.avi)", "h263", 300000, "176x144", "libmp3lame", 80000, 44100, 2, false},
    {"BlackBerry 3GP Video (*.3gp)", "mpeg4", 120000, "176x144", "libamr_nb", 4750, 8000, 1, false},
    {"Creative Zen Vision (*.avi)", "mpeg4", 1200000, "640x480", "libmp3lame", 128000, 48000, 2, false},
    {"iRiver PMP100 (*.avi)", "mpeg4", 1200000, "640x480", "libmp3lame", 128000, 48000, 2, false},
};

void PrintTo(const JobCase& c, std::ostream* out) {
  *out << c.format;
}

class EveryFormatJob : public testing::TestWithParam<JobCase> {};

TEST_P(EveryFormatJob, FillsTheOutputOptionsOfItsDefaultProfile) {
  const JobCase& expected = GetParam();
  MainSettings main;
  Choose(main, expected.format);
  TOutputOptions options;
  // The stale rate shows that the job overwrites it: non-disc formats end with the default
  // FrameRate, and disc formats end with their disc rate.
  options.FrameRate = "stale";  // a record reused from the previous row
  // For non-disc formats this source gives the aspect "1.25". Disc formats replace it with their
  // 4:3.
  FillJobOutputOptions(main, "720x576", options);

  EXPECT_EQ(options.VideoCodec, expected.videoCodec);
  EXPECT_EQ(options.VideoBitrate, expected.videoBitrate);
  EXPECT_EQ(options.FrameSize, expected.frameSize);
  EXPECT_EQ(options.AudioCodec, expected.audioCodec);
  EXPECT_EQ(options.AudioBitrate, expected.audioBitrate);
  EXPECT_EQ(options.AudioSampleRate, expected.sampleRate);
  EXPECT_EQ(options.AudioChannels, expected.channels);
  EXPECT_EQ(options.DisableVideo, expected.disableVideo);
  // 255 is the level of the bar's starting position, 100%.
  EXPECT_EQ(options.AudioVolume, 255);
  // Nothing else is written; the frame rate list is read by the disc formats only, which also
  // give the engine their target preset and a picture shape the disc carries.
  const TOutputOptions defaults;
  const std::map<std::string, std::string> discTargets = {{"Video CD (*.mpg)", "target=ntsc-vcd\n"},
                                                          {"Super Video CD (*.mpg)", "target=ntsc-svcd\n"},
                                                          {"DVD - VOB (*.vob)", "target=ntsc-dvd\n"}};
  // Only the three disc formats read the frame rate list. Their NTSC defaults give 30000/1001 and
  // their target preset.
  const bool disc = discTargets.count(expected.format) == 1;
  EXPECT_EQ(options.FrameAspectRatio, disc ? "4:3" : "1.25");
  EXPECT_EQ(options.FrameRate, disc ? "30000/1001" : defaults.FrameRate);
  EXPECT_EQ(options.ExtOptions, disc ? discTargets.at(expected.format) : defaults.ExtOptions);
  EXPECT_EQ(options.FileName, defaults.FileName);
  EXPECT_EQ(options.ForceFormat, defaults.ForceFormat);
  EXPECT_EQ(options.Target, defaults.Target);
  EXPECT_EQ(options.DisableAudio, defaults.DisableAudio);
}

// Test names keep only letters and digits: "PS3 Video(480P) (*.mp4)" becomes "PS3Video480Pmp4".
std::string JobName(const testing::TestParamInfo<JobCase>& info) {
  std::string name;
  for (const char c : std::string(info.param.format)) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryFormatJob, testing::ValuesIn(kJobs), JobName);

// The formats of today's codecs are in the table of their quality items below.
TEST(EveryFormatJob, TheTableCoversTheFormatsOfTheThreeFirstMappings) {
  std::set<std::string> covered;
  for (const JobCase& job : kJobs) covered.insert(job.format);
  // Fifty-four distinct names confirm that no format appears twice in the table.
  EXPECT_EQ(covered.size(), 54u);
  for (const TheAVCodec& row : FormatCatalogue()) {
    // Current-codec formats must be absent from kJobs, and every other format must be present
    // once.
    const bool listed = row.Mapping != OptionMapping::kCurrentCodecs;
    EXPECT_EQ(covered.count(std::string(row.DisplayName)), listed ? 1u : 0u) << row.DisplayName;
  }
}

// The formats of today's codecs: what their items give the engine. The quality items are the
// encoder's constant-quality option on its own scale; the codec items bring the speed settings.
struct QualityCase {
  const char* format;
  // Pointers to lists of SettingControls, each with the item to select after the profile's
  // defaults.
  std::vector<std::pair<SettingList SettingControls::*, const char*>> choices;  // on top of the defaults
  const char* videoCodec;
  const char* extOptions;
  // -1 where a constant-quality item leaves the bit rate unset and a crf line goes into ExtOptions
  // instead.
  int32_t videoBitrate;
  const char* videoTag;
  const char* frameSize;
  const char* frameRate;
  const char* audioCodec;
  int32_t audioBitrate;
  int32_t sampleRate;
  int32_t channels;
  bool disableVideo;
};

using C = SettingControls;
// The speed settings each codec's ExtOptions starts with. A bit-rate item gives only these lines,
// while a quality item appends "crf=N".
constexpr const char* kX264 = "preset=veryfast\n";
constexpr const char* kX265 = "preset=ultrafast\n";
constexpr const char* kVpx = "deadline=realtime\ncpu-used=8\nrow-mt=1\n";
constexpr const char* kSvt = "preset=12\n";

// Example: the H.264 default gives "preset=veryfast\ncrf=23\n" with bit rate -1, while "4000 Kbps"
// gives kX264 alone and 4000000. Copy Streams writes "copy" for both codecs and -1 for every rate
// and the channel count, even with "Mono" chosen.
const std::vector<QualityCase> kQualityCases = {
    {"MP4 - H.264 Video (*.mp4)",
     {},
     "libx264",
     "preset=veryfast\ncrf=23\n",
     -1,
     "",
     "",
     "",
     "aac",
     128000,
     48000,
     2,
     false},
    {"MP4 - H.264 Video (*.mp4)",
     {{&C::ComboVideoBitrate, "High quality (CRF 20)"},
      {&C::ComboVideoSize, "1920 x 1080"},
      {&C::ComboVideoFramerate, "29.97 fps"},
      {&C::ComboSamplingRate, "44100 Hz"}},
     "libx264",
     "preset=veryfast\ncrf=20\n",
     -1,
     "",
     "1920x1080",
     "30000/1001",
     "aac",
     128000,
     44100,
     2,
     false},
    {"MP4 - H.264 Video (*.mp4)",
     {{&C::ComboVideoBitrate, "Small file (CRF 30)"}, {&C::ComboVideoFramerate, "23.976 fps"}},
     "libx264",
     "preset=veryfast\ncrf=30\n",
     -1,
     "",
     "",
     "24000/1001",
     "aac",
     128000,
     48000,
     2,
     false},
    {"MP4 - H.264 Video (*.mp4)",
     {{&C::ComboVideoBitrate, "4000 Kbps"}},
     "libx264",
     kX264,
     4000000,
     "",
     "",
     "",
     "aac",
     128000,
     48000,
     2,
     false},
    {"MP4 - H.265/HEVC Video (*.mp4)",
     {},
     "libx265",
     "preset=ultrafast\ncrf=26\n",
     -1,
     "hvc1",
     "",
     "",
     "aac",
     128000,
     48000,
     2,
     false},
    {"MP4 - H.265/HEVC Video (*.mp4)",
     {{&C::ComboVideoBitrate, "Small file (CRF 32)"}, {&C::ComboVideoSize, "3840 x 2160"}},
     "libx265",
     "preset=ultrafast\ncrf=32\n",
     -1,
     "hvc1",
     "3840x2160",
     "",
     "aac",
     128000,
     48000,
     2,
     false},
    {"MP4 - H.265/HEVC Video (*.mp4)",
     {{&C::ComboVideoBitrate, "16000 Kbps"}},
     "libx265",
     kX265,
     16000000,
     "hvc1",
     "",
     "",
     "aac",
     128000,
     48000,
     2,
     false},
    {"WebM - VP9 Video (*.webm)",
     {},
     "libvpx-vp9",
     "deadline=realtime\ncpu-used=8\nrow-mt=1\ncrf=31\n",
     -1,
     "",
     "",
     "",
     "libopus",
     128000,
     48000,
     2,
     false},
    {"WebM - VP9 Video (*.webm)",
     {{&C::ComboVideoBitrate, "2000 Kbps"}, {&C::ComboAudioBitrate, "64 Kbps"}},
     "libvpx-vp9",
     kVpx,
     2000000,
     "",
     "",
     "",
     "libopus",
     64000,
     48000,
     2,
     false},
    {"MKV - AV1 Video (*.mkv)",
     {},
     "libsvtav1",
     "preset=12\ncrf=32\n",
     -1,
     "",
     "",
     "",
     "libopus",
     128000,
     48000,
     2,
     false},
    {"MKV - AV1 Video (*.mkv)",
     {{&C::ComboVideoBitrate, "Medium quality (CRF 38)"}, {&C::ComboAudioChannels, "Mono"}},
     "libsvtav1",
     "preset=12\ncrf=38\n",
     -1,
     "",
     "",
     "",
     "libopus",
     128000,
     48000,
     1,
     false},
    {"MKV - AV1 Video (*.mkv)",
     {{&C::ComboVideoBitrate, "1000 Kbps"}},
     "libsvtav1",
     kSvt,
     1000000,
     "",
     "",
     "",
     "libopus",
     128000,
     48000,
     2,
     false},
    // Every stream copied: nothing of the lists reaches the job, whatever the channel choice.
    {"MKV - Copy Streams (*.mkv)",
     {{&C::ComboAudioChannels, "Mono"}},
     "copy",
     "scodec=copy\nallstreams\n",
     -1,
     "",
     "",
     "",
     "copy",
     -1,
     -1,
     -1,
     false},
    {"FLAC - Free Lossless Audio (*.flac)", {}, "", "", -1, "", "", "", "flac", -1, -1, 2, true},
    {"FLAC - Free Lossless Audio (*.flac)",
     {{&C::ComboSamplingRate, "96000 Hz"}},
     "",
     "",
     -1,
     "",
     "",
     "",
     "flac",
     -1,
     96000,
     2,
     true},
    {"OPUS - Opus Audio (*.opus)",
     {{&C::ComboAudioBitrate, "256 Kbps"}},
     "",
     "",
     -1,
     "",
     "",
     "",
     "libopus",
     256000,
     48000,
     2,
     true},
    {"M4A - Apple Lossless Audio (*.m4a)",
     {{&C::ComboAudioChannels, "Mono"}},
     "",
     "",
     -1,
     "",
     "",
     "",
     "alac",
     -1,
     -1,
     1,
     true},
};

TEST(CurrentCodecMapping, TurnsEachItemIntoItsEngineOptions) {
  for (const QualityCase& expected : kQualityCases) {
    // A fresh MainSettings per case, so no case inherits an earlier case's choices.
    MainSettings main;
    Choose(main, expected.format);
    for (const auto& [list, item] : expected.choices) {
      (main.Controls.*list).SelectText(item);
      // The case stops if the profile's list lacks the item, rather than mapping a different
      // selection.
      ASSERT_EQ((main.Controls.*list).Text(), item) << expected.format;
    }
    TOutputOptions options;
    ApplyProfileOptions(main, options);
    // ExtOptions goes into every failure message, because most rows differ there.
    const std::string context = std::string(expected.format) + " " + options.ExtOptions;
    EXPECT_EQ(options.VideoCodec, expected.videoCodec) << context;
    EXPECT_EQ(options.ExtOptions, expected.extOptions) << context;
    EXPECT_EQ(options.VideoBitrate, expected.videoBitrate) << context;
    EXPECT_EQ(options.VideoTag, expected.videoTag) << context;
    EXPECT_EQ(options.FrameSize, expected.frameSize) << context;
    EXPECT_EQ(options.FrameRate, expected.frameRate) << context;
    EXPECT_EQ(options.AudioCodec, expected.audioCodec) << context;
    EXPECT_EQ(options.AudioBitrate, expected.audioBitrate) << context;
    EXPECT_EQ(options.AudioSampleRate, expected.sampleRate) << context;
    EXPECT_EQ(options.AudioChannels, expected.channels) << context;
    EXPECT_EQ(options.DisableVideo, expected.disableVideo) << context;
  }
}

// Every default is a constant-quality item, and every quality item of the four video formats
// reads as a quality or a bit rate.
TEST(CurrentCodecMapping, EveryVideoQualityItemReachesTheEngine) {
  // Each format's preselected item must contain "(CRF ".
  for (const char* format : {"MP4 - H.264 Video (*.mp4)", "MP4 - H.265/HEVC Video (*.mp4)",
                             "WebM - VP9 Video (*.webm)", "MKV - AV1 Video (*.mkv)"}) {
    MainSettings main;
    Choose(main, format);
    EXPECT_NE(main.Controls.ComboVideoBitrate.Text().find("(CRF "), std::string::npos) << format;
    for (const std::string& item : main.Controls.ComboVideoBitrate.Items()) {
      main.Controls.ComboVideoBitrate.SelectText(item);
      TOutputOptions options;
      ApplyProfileOptions(main, options);
      // Comparing two bools with EXPECT_NE demands exactly one of them: a crf line or a positive
      // bit rate, never both and never neither.
      EXPECT_NE(options.ExtOptions.find("crf=") != std::string::npos, options.VideoBitrate > 0) << item;
    }
  }
}

// Any one list holding the unknown item "Fast (CRF x)" makes the mapping throw ConversionError.
// The record still equals a default TOutputOptions, so every item is read before any field is
// written.
TEST(CurrentCodecMapping, AnItemItDoesNotKnowFailsBeforeAnyFieldIsWritten) {
  for (SettingList SettingControls::*list :
       {&C::ComboVideoCodec, &C::ComboVideoBitrate, &C::ComboVideoSize, &C::ComboVideoFramerate,
        &C::ComboAudioCodec, &C::ComboAudioBitrate, &C::ComboSamplingRate}) {
    MainSettings main;
    Choose(main, "WebM - VP9 Video (*.webm)");
    // A one-item list with that item selected, replacing the VP9 profile's list.
    main.Controls.*list = SettingList({"Fast (CRF x)"}, 0);
    TOutputOptions options;
    EXPECT_THROW(ApplyProfileOptions(main, options), ConversionError);
    EXPECT_EQ(options, TOutputOptions());
  }
}

// Called directly, GeneralMapping takes 1 channel from the "Mono" left by the 3GP profile and
// "16:9" from the aspect list.
TEST(GeneralMapping, TakesChannelsAndAspectFromTheLists) {
  MainSettings main;
  Choose(main, "3GP - Mobile Video Format (*.3gp)");  // "Mono"
  Choose(main, "Video CD (*.mpg)");                   // leaves it
  main.Controls.ComboAspectRatio.SelectText("16:9");
  TOutputOptions options;
  // The general mapping alone: the disc's standard then replaces both (disc_standard_test).
  GeneralMapping(main.Controls, main.OutputTag(), options);
  EXPECT_EQ(options.AudioChannels, 1);
  EXPECT_EQ(options.FrameAspectRatio, "16:9");
}

// This format uses the general mapping, yet its 3GP tag gives 1 channel even with "Stereo"
// selected.
TEST(GeneralMapping, ThreeGppTagsForceMonoWhateverTheList) {
  MainSettings main;
  Choose(main, "BlackBerry 3GP Video (*.3gp)");
  main.Controls.ComboAudioChannels.SelectText("Stereo");
  TOutputOptions options;
  ApplyProfileOptions(main, options);
  EXPECT_EQ(options.AudioChannels, 1);
}

// "Auto" writes no frame size, leaving the source's size.
TEST(GeneralMapping, AutoSizeKeepsTheSourceSize) {
  MainSettings main;
  Choose(main, "Archos AV500/GMini402 (*.avi)");
  main.Controls.ComboVideoSize.SelectText("Auto");
  ASSERT_EQ(main.Controls.ComboVideoSize.Text(), "Auto");
  TOutputOptions options;
  ApplyProfileOptions(main, options);
  EXPECT_EQ(options.FrameSize, "");
}

// The AMR mapping writes libamr_nb whatever audio codec is selected. The video codec still follows
// the list ("H264" becomes libx264). Its "bps" items are read as plain numbers, 12200 and 16000,
// and no aspect is written.
TEST(AmrMapping, AlwaysUsesTheAmrEncoderAndMono) {
  MainSettings main;
  Choose(main, "3GP - Mobile Video Format (*.3gp)");
  main.Controls.ComboAudioCodec.SelectText("mpeg4aac");
  main.Controls.ComboVideoCodec.SelectText("H264");
  main.Controls.ComboAudioBitrate.SelectText("12200 bps");
  main.Controls.ComboSamplingRate.SelectText("16000 bps");
  TOutputOptions options;
  ApplyProfileOptions(main, options);
  EXPECT_EQ(options.AudioCodec, "libamr_nb");
  EXPECT_EQ(options.VideoCodec, "libx264");
  EXPECT_EQ(options.AudioBitrate, 12200);
  EXPECT_EQ(options.AudioSampleRate, 16000);
  EXPECT_EQ(options.AudioChannels, 1);
  EXPECT_EQ(options.FrameAspectRatio, "");
}

// Deselecting a rate list leaves an empty text. Reading "" as an integer throws ConversionError
// with exactly this message.
TEST(Mappings, AnEmptyRateTextFailsBeforeAnyFieldIsWritten) {
  struct Case {
    const char* format;
    SettingList SettingControls::*list;
  };
  const Case cases[] = {
      {"MP4 - MPEG4 Video (*.mp4)", &SettingControls::ComboAudioBitrate},
      {"MP4 - MPEG4 Video (*.mp4)", &SettingControls::ComboSamplingRate},
      {"3GP - Mobile Video Format (*.3gp)", &SettingControls::ComboAudioBitrate},
      {"3GP - Mobile Video Format (*.3gp)", &SettingControls::ComboSamplingRate},
      {"iPod (*.mp4)", &SettingControls::ComboSamplingRate},
  };
  for (const Case& c : cases) {
    MainSettings main;
    Choose(main, c.format);
    (main.Controls.*c.list).SetItemIndex(-1);
    TOutputOptions options;
    try {
      FillJobOutputOptions(main, "640x480", options);
      // Reached only when no exception was thrown.
      ADD_FAILURE() << c.format << ": no error";
    } catch (const ConversionError& error) {
      EXPECT_STREQ(error.what(), "'' is not a valid integer value");
    }
    // The fields keep their initial values, so even the volume, -1, was not written before the
    // failure.
    EXPECT_EQ(options.VideoCodec, "") << c.format;
    EXPECT_EQ(options.AudioCodec, "") << c.format;
    EXPECT_EQ(options.VideoBitrate, -1) << c.format;
    EXPECT_EQ(options.AudioVolume, -1) << c.format;
  }
}

// An empty video bit-rate text gives 0 instead of an error. The same holds for the device
// mapping's audio bit rate, which the same options record receives.
TEST(Mappings, AnEmptyKbpsTextGivesZero) {
  MainSettings main;
  Choose(main, "MP4 - MPEG4 Video (*.mp4)");
  main.Controls.ComboVideoBitrate.SetItemIndex(-1);
  TOutputOptions options;
  ApplyProfileOptions(main, options);
  EXPECT_EQ(options.VideoBitrate, 0);

  // The device mapping reads its audio bit-rate as Kbps whatever the text.
  Choose(main, "iPod (*.mp4)");
  main.Controls.ComboAudioBitrate.SetItemIndex(-1);
  ApplyProfileOptions(main, options);
  EXPECT_EQ(options.AudioBitrate, 0);
}

// With no format applied, only the volume (position 0, 600) and the aspect (1920x1080, 1.7778) are
// written. Every other field keeps its initial "" or -1.
TEST(FillJobOutputOptions, WithoutAnAppliedFormatSetsOnlyVolumeAndAspect) {
  MainSettings main;
  main.SetTrackBar1Position(0);
  TOutputOptions options;
  FillJobOutputOptions(main, "1920x1080", options);
  EXPECT_EQ(options.AudioVolume, 600);
  EXPECT_EQ(options.FrameAspectRatio, "1.7778");
  EXPECT_EQ(options.VideoCodec, "");
  EXPECT_EQ(options.AudioCodec, "");
  EXPECT_EQ(options.AudioBitrate, -1);
  EXPECT_EQ(options.AudioChannels, -1);
}

// Dialog items 0, 1 and 2 give "1.3333", "4:3" and "16:9" for a blank source size, which alone
// would give the fallback "1.3333".
TEST(FillJobOutputOptions, TheDialogsAspectChoiceWins) {
  MainSettings main;
  AdditionalOptions dialog(main);
  Choose(main, "WMV - Windows Media Video (*.wmv)");
  const std::pair<int, const char*> choices[] = {{0, "1.3333"}, {1, "4:3"}, {2, "16:9"}};
  for (const auto& [index, aspect] : choices) {
    dialog.ComboAspectRatio4.SetItemIndex(index);
    dialog.ComboAspectRatio4Change();
    TOutputOptions options;
    FillJobOutputOptions(main, " ", options);  // audio-only source
    EXPECT_EQ(options.FrameAspectRatio, aspect) << index;
  }
}

// The quotient is rounded to four decimals with trailing zeros dropped: 200x100 gives "2" and
// 720x576 gives "1.25", and blanks around the text are ignored. Text that is empty, has a zero or
// negative side, a missing or third part, or a quotient that overflows a double falls back to
// "1.3333".
TEST(AspectRatioOfVideoSize, RoundsToFourDecimalsAndFallsBack) {
  const std::map<std::string, std::string> cases = {
      {"640x480", "1.3333"},     {"720x576", "1.25"}, {"1920x1080", "1.7778"}, {"  720x480 ", "1.5"},
      {"200x100", "2"},          {"1x3", "0.3333"},   {"", "1.3333"},          {" ", "1.3333"},
      {"640x0", "1.3333"},       {"0x0", "1.3333"},   {"0x480", "1.3333"},     {"-640x480", "1.3333"},
      {"abc", "1.3333"},         {"640", "1.3333"},   {"x480", "1.3333"},      {"640x480x2", "1.3333"},
      {"1e308x1e-308", "1.3333"}};
  for (const auto& [cell, ratio] : cases) EXPECT_EQ(AspectRatioOfVideoSize(cell), ratio) << cell;
}

}  // namespace
}  // namespace quorbel::app
