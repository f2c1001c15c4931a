/*
 * Checks how ApplyOutputOptions and ApplyInputOptions turn option structs into a job's
 * OptionState. The ExtOptions text is parsed first and the typed fields are applied after it. Some
 * fields always apply, even when empty or false; others apply only when in range or non-empty.
 * ParseHookRanges turns millisecond text into sorted microsecond pairs, and Target numbers pick a
 * preset output format. Each case builds a fresh TCustomFFmpeg and reads job.settings afterwards;
 * refusals arrive as FFMpegException, and the tests compare their messages exactly.
 */
#include "options/record_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "quorbel/exceptions.h"
#include "test_job.h"

namespace quorbel {
namespace {

// The text sets six values and then the fields win: VideoCodec replaces vcodec=mpeg4 and Author
// replaces author=Writer, while the unset Title leaves the text's title in place.
TEST(ApplyOutputOptions, FieldsOverrideTheTextAndFollowTheirRules) {
  TCustomFFmpeg job;
  TOutputOptions options;
  options.ExtOptions = "vcodec=mpeg4\nalang=fre\nslang=ger\ntitle=From text\nauthor=Writer\ncopyts";
  options.VideoCodec = "mpeg2video";
  options.Author.Assign("Someone");
  ApplyOutputOptions(job, options);
  const OptionState& s = job.settings;
  EXPECT_EQ(s.videoCodecName, "mpeg2video");
  // Languages and copyts always apply; empty metadata fields do not.
  EXPECT_EQ(s.audioLanguage, "");
  EXPECT_EQ(s.subtitleLanguage, "");
  EXPECT_FALSE(s.copyTimestamps);
  EXPECT_EQ(s.title, "From text");
  EXPECT_EQ(s.author, "Someone");
  // Neither the text nor a field names a sync method, so the -1 default stays.
  EXPECT_EQ(s.videoSyncMethod, -1);
  EXPECT_EQ(s.padColor, (std::array<int32_t, 3>{0, 128, 128}));  // black, the field's default
}

// The text supplies ar, ac, vol and muxdelay; each field below either replaces its text value or,
// when out of range, is skipped and the text value survives.
TEST(ApplyOutputOptions, AppliesNumbersOnlyInTheirRange) {
  TCustomFFmpeg job;
  job.settings.frameWidth = 320;
  job.settings.frameHeight = 240;
  TOutputOptions options;
  options.ExtOptions = "ar=8000\nac=6\nvol=100\nmuxdelay=2";
  options.AudioVolume = 0;
  // -1 is out of range, so ac=6 from the text survives.
  options.AudioChannels = -1;
  options.AudioSampleRate = 22050;
  options.CropTop = 0;
  // A crop is taken off the frame size already in the settings: 320 - 20 = 300 for the width.
  options.CropLeft = 20;
  options.PadRight = 8;
  options.PadColor = 255 | 0x02000000;  // colour bits only
  options.MuxPreload = 0.25f;
  options.RecordingTime = 5000;
  options.Year = 2008;
  options.Track = 0;
  options.Genre.Assign("Jazz");
  ApplyOutputOptions(job, options);
  const OptionState& s = job.settings;
  EXPECT_EQ(s.audioVolume, 0);
  EXPECT_EQ(s.audioChannels, 6);
  EXPECT_EQ(s.audioSampleRate, 22050);
  EXPECT_EQ(s.cropTop, 0);
  EXPECT_EQ(s.frameWidth, 300);
  EXPECT_EQ(s.padRight, 8);
  // The 0x02 in the top byte is dropped, and only the remaining 255 is turned into these three YUV
  // components.
  EXPECT_EQ(s.padColor, (std::array<int32_t, 3>{76, 85, 255}));
  // MuxDelay is not set here, so the text's muxdelay=2 stays.
  EXPECT_FLOAT_EQ(s.muxMaxDelay, 2.0f);
  EXPECT_FLOAT_EQ(s.muxPreload, 0.25f);
  // RecordingTime is in milliseconds: 5000 ms becomes 5 000 000 µs in the settings and also
  // becomes the job's total output duration.
  EXPECT_EQ(s.recordingTimeUs, 5000000);
  EXPECT_EQ(job.TotalOutputDuration, 5000);
  EXPECT_EQ(s.year, 2008);
  EXPECT_EQ(s.track, 0);
  EXPECT_EQ(s.genre, "Jazz");
}

// A field replaces the text's value and whether it was named; with FitToEncoder the fields are
// wishes the encoder's nearest values may replace, and a value only the text gives stays named.
TEST(ApplyOutputOptions, FitToEncoderMakesTheFieldsWishes) {
  // Both passes must end with the field values; only the named flags and audioBitRateFits tell the
  // two modes apart.
  for (const bool fit : {false, true}) {
    SCOPED_TRACE(fit);
    TCustomFFmpeg job;
    TOutputOptions options;
    options.ExtOptions = "ar=8000\nac=6\ns=320x240";
    options.AudioSampleRate = 54000;
    options.AudioBitrate = 40000;
    options.FrameSize = "176x144";
    options.FitToEncoder = fit;
    ApplyOutputOptions(job, options);
    const OptionState& s = job.settings;
    EXPECT_EQ(s.audioSampleRate, 54000);
    EXPECT_EQ(s.audioSampleRateNamed, !fit);
    EXPECT_EQ(s.frameWidth, 176);
    EXPECT_EQ(s.frameSizeNamed, !fit);
    EXPECT_EQ(s.audioBitRateFits, fit);
    // No field gives the channel count, so the text's ac=6 stays named in both modes.
    EXPECT_TRUE(s.audioChannelsNamed);
  }
}

// Each case changes one field on fresh options; an empty message means ApplyOutputOptions must not
// throw.
TEST(ApplyOutputOptions, RefusesNumbersTheEngineCannotScaleForTheLibraries) {
  const float infinity = std::numeric_limits<float>::infinity();
  // 2147 is the largest whole number of seconds whose microsecond count, 2 147 000 000, stays
  // under the int32 maximum 2 147 483 647. The Timestamp bound is exclusive, with 2958466.0
  // refused and 2958465.5 taken, and 268435455 is 2^28 - 1.
  const struct {
    std::function<void(TOutputOptions&)> set;
    const char* message;  // empty: taken
  } cases[] = {
      {[&](TOutputOptions& o) { o.MuxDelay = infinity; }, "muxdelay must be between 0 and 2147"},
      {[](TOutputOptions& o) { o.MuxDelay = 2148.0f; }, "muxdelay must be between 0 and 2147"},
      {[](TOutputOptions& o) { o.MuxDelay = 2147.0f; }, ""},
      {[](TOutputOptions& o) { o.MuxDelay = std::nanf(""); }, ""},  // not > 0: not applied
      {[](TOutputOptions& o) { o.MuxPreload = 1e30f; }, "muxpreload must be between 0 and 2147"},
      {[&](TOutputOptions& o) { o.Timestamp = infinity; }, "Timestamp must be between 0.00 and 2958466.00"},
      {[](TOutputOptions& o) { o.Timestamp = 1e300; }, "Timestamp must be between 0.00 and 2958466.00"},
      {[](TOutputOptions& o) { o.Timestamp = 2958466.0; }, "Timestamp must be between 0.00 and 2958466.00"},
      {[](TOutputOptions& o) { o.Timestamp = 2958465.5; }, ""},  // 9999-12-31 12:00
      {[](TOutputOptions& o) { o.PadLeft = 268435456; }, "Left pad size must be at most 268435455"},
      {[](TOutputOptions& o) { o.FrameSize = "2147483646x2"; }, "Incorrect frame size"},
  };
  // A fresh job per case keeps an earlier case's values out of the next; message stays empty
  // unless an FFMpegException is caught.
  for (const auto& c : cases) {
    TCustomFFmpeg job;
    TOutputOptions options;
    c.set(options);
    std::string message;
    try {
      ApplyOutputOptions(job, options);
    } catch (const FFMpegException& error) {
      message = error.what();
    }
    EXPECT_EQ(message, c.message);
  }
}

// LoggedJob collects log lines, so an empty list shows that none of these fields warned. The codec
// numbers land in the per-kind codec templates and the format template, while muxrate is kept as
// the single private option.
TEST(ApplyOutputOptions, BitRateFieldsUseTheGenericPathWithoutWarning) {
  testing::LoggedJob logged;
  TOutputOptions options;
  options.VideoBitrate = 800;
  options.AudioBitrate = 64000;
  options.GOPSize = 12;
  options.VideoBufSize = 1835008;
  options.PacketSize = 2048;
  options.MuxRate = 10080000;
  ApplyOutputOptions(logged.job, options);
  EXPECT_TRUE(logged.lines.empty());
  const OptionState& s = logged.job.settings;
  EXPECT_EQ(s.codecTemplates[AVMEDIA_TYPE_VIDEO]->bit_rate, 800);
  EXPECT_EQ(s.codecTemplates[AVMEDIA_TYPE_AUDIO]->bit_rate, 64000);
  EXPECT_EQ(s.codecTemplates[AVMEDIA_TYPE_VIDEO]->gop_size, 12);
  EXPECT_EQ(s.codecTemplates[AVMEDIA_TYPE_VIDEO]->rc_buffer_size, 1835008);
  EXPECT_EQ(s.formatTemplate->packet_size, 2048u);
  ASSERT_EQ(s.privateOptions.size(), 1u);
  EXPECT_EQ(s.privateOptions[0].name, "muxrate");
}

// Each range is start-end in milliseconds, split by commas, with spaces allowed. Here 2000-1000 is
// dropped because it ends before it starts, and x-9 reads its start as -1 ms. The surviving ranges
// are sorted by start and scaled to microseconds.
TEST(ApplyOutputOptions, ParsesHookRangesOnlyWithoutHookCallbacks) {
  TCustomFFmpeg job;
  TOutputOptions options;
  options.HookRangeText = " 5000-6000, 2000-1000, 500 - 800 ,x-9";
  ApplyOutputOptions(job, options);
  EXPECT_EQ(job.hooks.HookRanges,
            (std::vector<THookRange>{{-1000, 9000}, {500000, 800000}, {5000000, 6000000}}));
  // Applying the text again resets the index to the first range.
  EXPECT_EQ(job.hooks.HookRangeIndex, 0);

  // With BeforeHook set, HookRangeText is not parsed again, so the three earlier ranges remain.
  options.BeforeHook = true;
  options.HookRangeText = "0-1";
  ApplyOutputOptions(job, options);
  EXPECT_EQ(job.hooks.HookRanges.size(), 3u);
}

// A range is kept only if its end is at or after zero and not before its start. A piece without a
// dash, an empty text or an end too large for microseconds gives nothing. Equal ends are kept, and
// 3-3,1-2 comes back sorted.
TEST(ParseHookRanges, KeepsOrderedRangesEndingAtOrAfterZero) {
  const struct {
    const char* text;
    std::vector<THookRange> ranges;
  } cases[] = {
      {"2000-1000, 500-800", {{500000, 800000}}},
      {"5-abc", {}},  // the end reads as -1 ms
      {"abc-5", {{-1000, 5000}}},
      {"", {}},
      {"7", {}},
      {"3-3,1-2", {{1000, 2000}, {3000, 3000}}},
      {"0-99999999999999999", {}},  // too large to count in microseconds
  };
  for (const auto& c : cases) EXPECT_EQ(ParseHookRanges(c.text), c.ranges) << c.text;
}

// Target 4 chooses no preset, so no output format is forced and nothing throws.
TEST(ApplyOutputOptions, TargetFieldsChooseAPreset) {
  TCustomFFmpeg job;
  job.settings.frameRate = AVRational{15, 1};
  TOutputOptions options;
  options.Target = 4;
  EXPECT_NO_THROW(ApplyOutputOptions(job, options));
  EXPECT_EQ(job.settings.forcedOutputFormat, nullptr);

  // Target 1 picks vcd; no norm matches 15 fps, so TargetNormDefault decides.
  options.Target = 1;
  options.TargetNormDefault = 1;
  ApplyOutputOptions(job, options);
  EXPECT_STREQ(job.settings.forcedOutputFormat->name, "vcd");
  EXPECT_EQ(job.settings.frameHeight, 288);  // fell back to PAL

  // TargetNorm picks the norm directly here, which gives svcd its 480-line height.
  options.Target = 2;
  options.TargetNorm = 2;
  ApplyOutputOptions(job, options);
  EXPECT_STREQ(job.settings.forcedOutputFormat->name, "svcd");
  EXPECT_EQ(job.settings.frameHeight, 480);
}

// The text is applied before the fields. So ForceFormat avi replaces f=mp4, StartTime 1500 ms
// becomes 1 500 000 µs, and ProgramID 0 replaces programid=3.
TEST(ApplyInputOptions, AppliesTextThenFormatStartAndProgram) {
  TCustomFFmpeg job;
  TInputOptions options;
  options.ExtOptions = "f=mp4\nprogramid=3";
  options.ForceFormat = "avi";
  options.StartTime = 1500;
  options.ProgramID = 0;
  ApplyInputOptions(job, options);
  ASSERT_NE(job.settings.forcedInputFormat, nullptr);
  EXPECT_STREQ(job.settings.forcedInputFormat->name, "avi");
  EXPECT_EQ(job.settings.startTimeUs, 1500000);
  EXPECT_EQ(job.settings.programId, 0);

  // With default-constructed options the text's programid=3 remains, and a zero StartTime leaves
  // ss=2 in effect: 2 s is 2 000 000 µs.
  TCustomFFmpeg other;
  options = TInputOptions();
  options.ExtOptions = "programid=3\nss=2";
  options.StartTime = 0;
  ApplyInputOptions(other, options);
  EXPECT_EQ(other.settings.programId, 3);
  EXPECT_EQ(other.settings.startTimeUs, 2000000);

  // No input format is named ipod, so the lookup throws with the name in the message.
  options.ForceFormat = "ipod";
  try {
    ApplyInputOptions(other, options);
    ADD_FAILURE();
  } catch (const FFMpegException& error) {
    EXPECT_STREQ(error.what(), "Unknown input format: ipod");
  }
}

}  // namespace
}  // namespace quorbel
