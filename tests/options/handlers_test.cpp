/*
 * Single options go through HandleOption, or a whole option text through ParseOptionText, on a
 * fresh TCustomFFmpeg; each test then checks the fields written to job.settings or the message
 * thrown. Failure turns a throw into its text, so one line can check both that a value was refused
 * and what it left behind. LoggedJob captures the lines a handler logs, for options that list or
 * warn. Codec lookup and the format setters are also called directly, with errors read from
 * job.LastErrorText or caught as FFMpegException.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "options/codec_lookup.h"
#include "options/handlers.h"
#include "options/option_parser.h"
#include "quorbel/exceptions.h"
#include "test_job.h"

namespace quorbel {
namespace {

using testing::LoggedJob;

// The message of the exception HandleOption throws, or "" when it throws none.
std::string Failure(TCustomFFmpeg& job, const std::string& name, const std::string& value) {
  // Any std::exception is caught, so an accepted value and a refused one can be told apart only by
  // the returned text being empty or not.
  try {
    HandleOption(job, name, value);
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

const char* const kVertical =
    "Vertical crop dimensions are outside the range of the original image.\nRemember to crop first and scale "
    "second.";
const char* const kHorizontal =
    "Horizontal crop dimensions are outside the range of the original image.\nRemember to crop first and "
    "scale second.";

// Worked numbers: croptop 10 takes 240 rows to 230; cropbottom 230 would leave 0 rows and is
// refused, while 228 leaves 2, the smallest size accepted. The width side goes the same way:
// cropleft 320 is refused, and cropright 318 leaves 2.
TEST(CropOption, ShrinksTheFrameAndChecksTheRemainingSize) {
  TCustomFFmpeg job;
  job.settings.frameWidth = 320;
  job.settings.frameHeight = 240;
  EXPECT_EQ(Failure(job, "croptop", "10"), "");
  EXPECT_EQ(job.settings.cropTop, 10);
  EXPECT_EQ(job.settings.frameHeight, 230);
  // The refused crop must leave frameHeight at 230, or the 228 crop that follows could not end at
  // 2.
  EXPECT_EQ(Failure(job, "cropbottom", "230"), kVertical);
  EXPECT_EQ(Failure(job, "cropbottom", "228"), "");
  EXPECT_EQ(job.settings.frameHeight, 2);
  EXPECT_EQ(Failure(job, "cropleft", "320"), kHorizontal);
  EXPECT_EQ(Failure(job, "cropright", "318"), "");
  EXPECT_EQ(job.settings.frameWidth, 2);
}

// Each side's odd size is refused with a message naming that side. A negative size is accepted
// without a throw, and the frame stays 320x240 for both the crop and the pad options.
TEST(CropAndPadOptions, RejectOddAndIgnoreNegativeSizes) {
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"croptop", "Top crop size must be a multiple of 2"},
      {"cropbottom", "Bottom crop size must be a multiple of 2"},
      {"cropleft", "Left crop size must be a multiple of 2"},
      {"cropright", "Right crop size must be a multiple of 2"},
      {"padtop", "Top pad size must be a multiple of 2"},
      {"padbottom", "Bottom pad size must be a multiple of 2"},
      {"padleft", "Left pad size must be a multiple of 2"},
      {"padright", "Right pad size must be a multiple of 2"},
  };
  for (const auto& c : cases) {
    TCustomFFmpeg job;
    job.settings.frameWidth = 320;
    job.settings.frameHeight = 240;
    EXPECT_EQ(Failure(job, c.name, "5"), c.message);
    EXPECT_EQ(Failure(job, c.name, "-2"), "") << c.name;
    EXPECT_EQ(job.settings.frameWidth, 320);
    EXPECT_EQ(job.settings.frameHeight, 240);
  }
}

// Unlike cropping, padding only records each band, so frameWidth keeps its 320.
TEST(PadOption, SetsTheBandWithoutChangingTheFrame) {
  TCustomFFmpeg job;
  job.settings.frameWidth = 320;
  ParseOptionText(job, "padtop=8\npadbottom=10\npadleft=12\npadright=14");
  EXPECT_EQ(job.settings.padTop, 8);
  EXPECT_EQ(job.settings.padBottom, 10);
  EXPECT_EQ(job.settings.padLeft, 12);
  EXPECT_EQ(job.settings.padRight, 14);
  EXPECT_EQ(job.settings.frameWidth, 320);
}

// The value is an RGB number with red in the low byte: 255 is red, 65280 is green and 16711680 is
// blue. "$FF" shows that a hex form is read too.
TEST(PadColorOption, ConvertsRgbToYCbCr) {
  const struct {
    const char* rgb;
    std::array<int32_t, 3> ycbcr;
  } cases[] = {
      {"16777215", {255, 128, 128}},  // white
      {"255", {76, 85, 255}},         // red
      {"65280", {150, 43, 21}},       // green
      {"16711680", {29, 255, 107}},   // blue
      {"0", {0, 128, 128}},           // black
      {"$FF", {76, 85, 255}},
  };
  for (const auto& c : cases) {
    TCustomFFmpeg job;
    HandleOption(job, "padcolor", c.rgb);
    EXPECT_EQ(job.settings.padColor, c.ycbcr) << c.rgb;
  }
  // A fresh job's pad colour is not the {0, 128, 128} that converting black gives.
  EXPECT_EQ(TCustomFFmpeg().settings.padColor, (std::array<int32_t, 3>{16, 128, 128}));
}

// "a:b" divides and a plain number is taken as is. A negative numerator passes, but a zero or
// negative denominator, a zero, a missing or non-numeric part, and an empty value are all refused.
// A refused value leaves frameAspectRatio at 0.
TEST(AspectOption, ReadsRatiosAndNumbers) {
  const struct {
    const char* value;
    float ratio;
  } accepted[] = {
      {"16:9", 16.0f / 9.0f}, {"4:3", 4.0f / 3.0f}, {"1.5", 1.5f}, {"-4:3", -4.0f / 3.0f}, {"2", 2.0f}};
  for (const auto& c : accepted) {
    TCustomFFmpeg job;
    EXPECT_EQ(Failure(job, "aspect", c.value), "");
    EXPECT_FLOAT_EQ(job.settings.frameAspectRatio, c.ratio) << c.value;
  }
  for (const char* value : {"4:0", "abc", "0", ":5", "4:-3", "x:3", ""}) {
    TCustomFFmpeg job;
    EXPECT_EQ(Failure(job, "aspect", value), "Incorrect aspect ratio specification.") << value;
    EXPECT_EQ(job.settings.frameAspectRatio, 0.0f);
  }
}

// The accepted range excludes 0 and includes 255. Zero, out-of-range and fractional-overflow
// values share one message, but a non-number fails earlier, with the float parser's own message.
TEST(QScaleOption, AcceptsOnlyZeroToTwoHundredFiftyFive) {
  TCustomFFmpeg job;
  for (const char* value : {"0", "256", "-1", "255.5"}) {
    EXPECT_EQ(Failure(job, "qscale", value), "qscale must be > 0.0 and <= 255") << value;
  }
  EXPECT_EQ(Failure(job, "qscale", "255"), "");
  EXPECT_EQ(job.settings.videoQScale, 255.0f);
  EXPECT_EQ(Failure(job, "qscale", "0.5"), "");
  EXPECT_EQ(job.settings.videoQScale, 0.5f);
  EXPECT_EQ(Failure(job, "qscale", "q"), "'q' is not a valid floating point value");
}

// "s" takes WxH or a size name such as vga (640 wide), and "r" takes a fraction or a rate name
// such as pal (25). An empty size is accepted and changes nothing. An unknown pixel format name
// does not throw: it stores AV_PIX_FMT_NONE.
TEST(FrameOptions, ParseSizesRatesAndPixelFormats) {
  TCustomFFmpeg job;
  EXPECT_EQ(Failure(job, "s", "352x288"), "");
  EXPECT_EQ(job.settings.frameWidth, 352);
  EXPECT_EQ(job.settings.frameHeight, 288);
  EXPECT_EQ(Failure(job, "s", "vga"), "");
  EXPECT_EQ(job.settings.frameWidth, 640);
  EXPECT_EQ(Failure(job, "s", "big"), "Incorrect frame size");
  // The odd size is rejected but stays written.
  EXPECT_EQ(Failure(job, "s", "351x288"), "Frame size must be a multiple of 2");
  EXPECT_EQ(job.settings.frameWidth, 351);
  EXPECT_EQ(Failure(job, "s", ""), "");
  EXPECT_EQ(job.settings.frameWidth, 351);

  EXPECT_EQ(Failure(job, "r", "30000/1001"), "");
  EXPECT_EQ(job.settings.frameRate.num, 30000);
  EXPECT_EQ(job.settings.frameRate.den, 1001);
  EXPECT_EQ(Failure(job, "r", "pal"), "");
  EXPECT_EQ(av_q2d(job.settings.frameRate), 25.0);
  EXPECT_EQ(Failure(job, "r", "fast"), "Incorrect frame rate");

  EXPECT_EQ(Failure(job, "pix_fmt", "yuv422p"), "");
  EXPECT_EQ(job.settings.framePixelFormat, AV_PIX_FMT_YUV422P);
  EXPECT_EQ(Failure(job, "pix_fmt", "nosuchformat"), "");
  EXPECT_EQ(job.settings.framePixelFormat, AV_PIX_FMT_NONE);
}

// "list" logs a header and then one line per format, 41 lines in all here. Trailing spaces are
// cut, so the yuv420p line ends in its bit count. The job's format ends as -1.
TEST(PixelFormatOption, ListLogsFortyOneTrimmedLines) {
  LoggedJob logged;
  HandleOption(logged.job, "pix_fmt", "list");
  ASSERT_EQ(logged.lines.size(), 41u);
  EXPECT_EQ(logged.lines[0].text, "name nb_components nb_bits");
  EXPECT_EQ(logged.lines[1].text.rfind("yuv420p", 0), 0u);
  EXPECT_EQ(logged.lines[1].text.back(), '2');  // trimmed: ends in the bit count
  EXPECT_EQ(logged.job.settings.framePixelFormat, -1);
}

// Numbers are read with their base prefix, so "010" is 8 and "0x10" is 16. Either ':' or '.'
// separates the numbers. When only the first two are given, the last two repeat them, as "0:1"
// becomes {0, 1, 0, 1}; when only one is given, "1" becomes {1, 0, 1, 0}.
TEST(MapOptions, ReadNumbersWithOneSeparatorEach) {
  const struct {
    const char* value;
    TStreamMap map;
  } cases[] = {
      {"0:1", {0, 1, 0, 1}},      {"0.1:1.0", {0, 1, 1, 0}}, {"010:1", {8, 1, 8, 1}},
      {"0x10:2", {16, 2, 16, 2}}, {"1", {1, 0, 1, 0}},       {"2:3:4:5", {2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    TCustomFFmpeg job;
    HandleOption(job, "map", c.value);
    ASSERT_EQ(job.settings.streamMaps.size(), 1u);
    EXPECT_EQ(job.settings.streamMaps[0], c.map) << c.value;
  }
  TCustomFFmpeg job;
  HandleOption(job, "map_meta_data", "1:0");
  EXPECT_EQ(job.settings.metaDataMaps, (std::vector<TMetaDataMap>{{1, 0}}));
}

// Both lists stop at 20 entries. The 21st add throws, and neither list grows past 20.
TEST(MapOptions, HoldTwentyEntries) {
  TCustomFFmpeg job;
  for (int i = 0; i < 20; ++i) {
    HandleOption(job, "map", "0:" + std::to_string(i));
    HandleOption(job, "map_meta_data", "0:0");
  }
  EXPECT_EQ(Failure(job, "map", "0:20"), "Too many stream maps (at most 20)");
  EXPECT_EQ(Failure(job, "map_meta_data", "0:0"), "Too many metadata maps (at most 20)");
  EXPECT_EQ(job.settings.streamMaps.size(), 20u);
  EXPECT_EQ(job.settings.metaDataMaps.size(), 20u);
}

// The scale is stored under the current input count: the two values set before any input go to
// slot 0, and after AddFakeInput "0:3" goes to slot 1. Either ':' or ',' may separate the index
// from the scale. Stream indexes 0 to 19 are accepted, and 20 and -1 both give the same over-range
// message.
TEST(TimestampScaleOption, StoresTheScaleForTheNextInput) {
  TCustomFFmpeg job;
  HandleOption(job, "itsscale", "1:0.5");
  HandleOption(job, "itsscale", "19,2");
  EXPECT_EQ(job.settings.timestampScales[0][1], 0.5);
  EXPECT_EQ(job.settings.timestampScales[0][19], 2.0);
  testing::AddFakeInput(job, {});
  HandleOption(job, "itsscale", "0:3");
  EXPECT_EQ(job.settings.timestampScales[1][0], 3.0);
  EXPECT_EQ(Failure(job, "itsscale", "20:2"), "stream index over MAX_STREAMS(20)");
  EXPECT_EQ(Failure(job, "itsscale", "-1:2"), "stream index over MAX_STREAMS(20)");
}

// One hour is 3600000000 microseconds in recordingTimeUs, while TotalOutputDuration holds
// milliseconds (3600000). A value of 0.0004 s is only 400 microseconds, so the earlier limit
// stays.
TEST(TimeOptions, ParseDurationsAndDates) {
  TCustomFFmpeg job;
  HandleOption(job, "t", "01:00:00");
  EXPECT_EQ(job.settings.recordingTimeUs, 3600000000);
  EXPECT_EQ(job.TotalOutputDuration, 3600000);
  HandleOption(job, "t", "0.0004");  // under a millisecond: no limit set
  EXPECT_EQ(job.settings.recordingTimeUs, 3600000000);
  HandleOption(job, "ss", "1.5");
  EXPECT_EQ(job.settings.startTimeUs, 1500000);
  HandleOption(job, "itsoffset", "-2");
  EXPECT_EQ(job.settings.inputTsOffsetUs, -2000000);
  HandleOption(job, "timestamp", "1970-01-02 00:00:00Z");
  EXPECT_EQ(job.settings.recordTimestamp, 86400);
  HandleOption(job, "timestamp", "1970-01-01 00:00:02.5Z");  // halves round to even
  EXPECT_EQ(job.settings.recordTimestamp, 2);
  HandleOption(job, "timestamp", "1970-01-01 00:00:03.5Z");
  EXPECT_EQ(job.settings.recordTimestamp, 4);

  // Each refused value's message names the option and echoes the value.
  EXPECT_EQ(Failure(job, "t", "abc"), "Invalid duration specification for t: abc");
  EXPECT_EQ(Failure(job, "ss", "1:xx"), "Invalid duration specification for ss: 1:xx");
  EXPECT_EQ(Failure(job, "timestamp", "never"), "Invalid date specification for timestamp: never");
}

// The test sets a fixed zone rule so that the local-to-UTC step is known, and it puts TZ back
// afterwards because other tests in the process read local time.
TEST(TimeOptions, LocalDateTimesFollowTheTimeZoneRules) {
  const char* previous = std::getenv("TZ");
  const std::string saved = previous != nullptr ? previous : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  TCustomFFmpeg job;
  // Noon local at UTC+1 is 11:00 UTC, which is 1609498800 seconds.
  SetRecordTimestampFromDateTime(job, 44197.5);  // 2021-01-01 12:00 local, UTC+1
  EXPECT_EQ(job.settings.recordTimestamp, 1609498800);
  SetRecordTimestampFromDateTime(job, 44378.5);  // 2021-07-01 12:00 local, UTC+2 in summer
  EXPECT_EQ(job.settings.recordTimestamp, 1625133600);
  const int64_t before = std::time(nullptr);
  // A value of 0.0 yields the present time, so the result can only be checked as no earlier than a
  // clock reading taken before the call.
  SetRecordTimestampFromDateTime(job, 0.0);
  EXPECT_GE(job.settings.recordTimestamp, before);
  if (previous != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// Only 1 and 2 are accepted; 0 and 3 share one message.
TEST(PassOption, TakesOneOrTwo) {
  TCustomFFmpeg job;
  EXPECT_EQ(Failure(job, "pass", "3"), "pass number can be only 1 or 2");
  EXPECT_EQ(Failure(job, "pass", "0"), "pass number can be only 1 or 2");
  EXPECT_EQ(Failure(job, "pass", "2"), "");
  EXPECT_EQ(job.settings.pass, 2);
}

// An empty value leaves the earlier tag in place. A value longer than four characters throws
// AssertionFailure, while one shorter than four, or four plus a trailing space, throws the "must
// be 4 chars" message.
TEST(TagOptions, TakeExactlyFourCharacters) {
  TCustomFFmpeg job;
  HandleOption(job, "vtag", "xvid");
  EXPECT_EQ(job.settings.videoCodecTag, MKTAG('x', 'v', 'i', 'd'));
  HandleOption(job, "atag", "mp4a");
  EXPECT_EQ(job.settings.audioCodecTag, MKTAG('m', 'p', '4', 'a'));
  HandleOption(job, "vtag", "");
  EXPECT_EQ(job.settings.videoCodecTag, MKTAG('x', 'v', 'i', 'd'));
  EXPECT_THROW(HandleOption(job, "vtag", "divx5"), AssertionFailure);
  EXPECT_EQ(Failure(job, "vtag", "div"), "video tag parameter must be 4 chars");
  EXPECT_EQ(Failure(job, "atag", "mp4a "), "audio tag parameter must be 4 chars");
}

// Exactly 64 comma-separated values are read, so anything after the 64th, even text that is not a
// number, is ignored. Setting the intra matrix leaves the inter matrix unset.
TEST(MatrixOptions, ReadSixtyFourCoefficients) {
  std::string coefficients;
  for (int i = 1; i <= 64; ++i) {
    if (i > 1) coefficients += ',';
    coefficients += std::to_string(i == 2 ? 255 : i);
  }
  TCustomFFmpeg job;
  HandleOption(job, "intra_matrix", coefficients + ",99,garbage");
  ASSERT_TRUE(job.settings.intraMatrix);
  EXPECT_EQ(job.settings.intraMatrix.get()[0], 1);
  EXPECT_EQ(job.settings.intraMatrix.get()[1], 255);
  EXPECT_EQ(job.settings.intraMatrix.get()[63], 64);
  EXPECT_FALSE(job.settings.interMatrix);

  const std::string sixtyThree = coefficients.substr(0, coefficients.rfind(','));
  // The error names the index of the last coefficient that was present: 63 values end at index 62,
  // and a single value ends at index 0.
  EXPECT_EQ(Failure(job, "inter_matrix", sixtyThree),
            "Syntax error in matrix \"" + sixtyThree + "\" at coeff 62");
  EXPECT_EQ(Failure(job, "inter_matrix", "8"), "Syntax error in matrix \"8\" at coeff 0");
  // Encoders divide by each coefficient and write it in 8 bits.
  for (const char* bad : {"0", "256", "70000", "-16", "x"}) {
    EXPECT_EQ(Failure(job, "intra_matrix", "16," + std::string(bad) + ",16"),
              "intra_matrix coefficients must be between 1 and 255")
        << bad;
  }
}

// "copy" sets the copy flag and clears the name; a later name is stored, but the flag stays set.
// The audio "copy" has no effect on subtitles.
TEST(CodecOptions, CopyIsAFlagThatLaterNamesKeep) {
  TCustomFFmpeg job;
  HandleOption(job, "vcodec", "mpeg4");
  HandleOption(job, "vcodec", "copy");
  EXPECT_TRUE(job.settings.videoStreamCopy);
  EXPECT_EQ(job.settings.videoCodecName, "");
  HandleOption(job, "vcodec", "mpeg2video");
  EXPECT_TRUE(job.settings.videoStreamCopy);
  EXPECT_EQ(job.settings.videoCodecName, "mpeg2video");
  HandleOption(job, "acodec", "copy");
  HandleOption(job, "scodec", "dvdsub");
  EXPECT_TRUE(job.settings.audioStreamCopy);
  EXPECT_FALSE(job.settings.subtitleStreamCopy);
  EXPECT_EQ(job.settings.subtitleCodecName, "dvdsub");
}

// The bool picks an encoder (true) or a decoder (false). An empty name is accepted as
// AV_CODEC_ID_NONE. An alias resolves to the library codec that provides it, for example libamr_nb
// to libopencore_amrnb. Every failure returns false and leaves its text in job.LastErrorText.
TEST(CodecLookup, ResolvesNamesOfTheKindAsked) {
  TCustomFFmpeg job;
  CodecChoice choice;
  EXPECT_TRUE(LookupCodec(job, "", AVMEDIA_TYPE_VIDEO, true, choice));
  EXPECT_EQ(choice.id, AV_CODEC_ID_NONE);
  EXPECT_TRUE(LookupCodec(job, "mpeg4", AVMEDIA_TYPE_VIDEO, true, choice));
  EXPECT_EQ(choice.id, AV_CODEC_ID_MPEG4);
  EXPECT_TRUE(LookupCodec(job, "libfaac", AVMEDIA_TYPE_AUDIO, true, choice));
  EXPECT_EQ(choice.id, AV_CODEC_ID_AAC);
  EXPECT_TRUE(LookupCodec(job, "libamr_nb", AVMEDIA_TYPE_AUDIO, true, choice));
  EXPECT_EQ(choice.id, AV_CODEC_ID_AMR_NB);
  EXPECT_STREQ(choice.codec->name, "libopencore_amrnb");

  EXPECT_FALSE(LookupCodec(job, "nosuchcodec", AVMEDIA_TYPE_VIDEO, true, choice));
  EXPECT_EQ(job.LastErrorText, "Unknown encoder 'nosuchcodec'");
  EXPECT_FALSE(LookupCodec(job, "mp2", AVMEDIA_TYPE_VIDEO, true, choice));
  EXPECT_EQ(job.LastErrorText, "Invalid encoder type 'mp2'");
  EXPECT_FALSE(LookupCodec(job, "libmp3lame", AVMEDIA_TYPE_AUDIO, false, choice));
  EXPECT_EQ(job.LastErrorText, "Unknown decoder 'libmp3lame'");
}

// "f" sets both the input and the output format when a name is known as both. A name known only
// for output clears forcedInputFormat. pgmyuv is replaced by image2, with the compatibility flag
// set and a warning logged.
TEST(FormatOptions, FindInputAndOutputFormats) {
  LoggedJob logged;
  TCustomFFmpeg& job = logged.job;
  HandleOption(job, "f", "avi");
  ASSERT_NE(job.settings.forcedInputFormat, nullptr);
  ASSERT_NE(job.settings.forcedOutputFormat, nullptr);
  EXPECT_STREQ(job.settings.forcedOutputFormat->name, "avi");
  HandleOption(job, "f", "ipod");  // an output format only
  EXPECT_EQ(job.settings.forcedInputFormat, nullptr);
  EXPECT_STREQ(job.settings.forcedOutputFormat->name, "ipod");
  EXPECT_EQ(Failure(job, "f", "nosuchformat"), "Unknown input or output format: nosuchformat");

  HandleOption(job, "f", "pgmyuv");
  EXPECT_STREQ(job.settings.forcedOutputFormat->name, "image2");
  EXPECT_TRUE(job.settings.imageSequenceCompat);
  EXPECT_TRUE(logged.Logged("pgmyuv format is deprecated, use image2"));

  // Only FFMpegException is caught here; an empty result means the setter accepted the name.
  const auto message = [&job](void (*set)(TCustomFFmpeg&, const std::string&), const char* name) {
    try {
      set(job, name);
    } catch (const FFMpegException& error) {
      return std::string(error.what());
    }
    return std::string();
  };
  EXPECT_EQ(message(SetInputFormat, "ipod"), "Unknown input format: ipod");
  EXPECT_EQ(message(SetOutputFormat, "ipod"), "");
  EXPECT_EQ(message(SetOutputFormat, "nosuch"), "Unknown output format: nosuch");
  EXPECT_EQ(message(SetInputFormat, ""), "");
}

// vstats_file stores the name exactly as given. Plain vstats builds a path ending in "/vstats_",
// six digits and ".log", so the part after the prefix is 10 characters long.
TEST(StatisticsOptions, NameTheFile) {
  TCustomFFmpeg job;
  HandleOption(job, "vstats_file", "frames.log");
  EXPECT_EQ(job.settings.vstatsFileName, "frames.log");
  HandleOption(job, "vstats", "");
  const std::string& name = job.settings.vstatsFileName;
  const size_t at = name.rfind("/vstats_");
  ASSERT_NE(at, std::string::npos) << name;
  const std::string clock = name.substr(at + 8);
  ASSERT_EQ(clock.size(), 10u) << name;
  EXPECT_EQ(clock.substr(6), ".log");
  EXPECT_EQ(clock.find_first_not_of("0123456789"), 6u);
}

}  // namespace
}  // namespace quorbel
