// Numeric options at the ends of their ranges. An option whose value is scaled or narrowed on its
// way to the libraries either refuses the value with a message, or the value is used without
// overflow: accepted values go through file setup and a short run, which the sanitizer build
// checks for undefined behaviour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "pipeline_test_util.h"

namespace quorbel::testing {
namespace {

using fixtures::Fixture;

enum class Given { kInput, kOutput };

// What a job does with one option line. Refusals come from the option's handler or from the
// output's stream setup (LastErrorText); runs that fail name their failure.
struct Outcome {
  std::string refusal;  // empty: taken
  std::string runFailure;
  bool ran = false;
};

class OptionExtremes : public PipelineTest {
 protected:
  // The line joins the input's or the output's option text of a short conversion of the fixture
  // with video and audio into `output` (the container's own codecs).
  Outcome Convert(Given where, const std::string& line, const std::string& output) {
    Outcome outcome;
    PipelineJob run;
    const std::string limit = "t=0.3\n";
    try {
      ParseOptionText(run.job, where == Given::kInput ? line : "");
      if (!OpenInput(run.job, fixtures::Path(Fixture::kAviMpeg4Mp3))) {
        outcome.refusal = run.job.LastErrorText;
        return outcome;
      }
      ParseOptionText(run.job, limit + (where == Given::kOutput ? line : ""));
    } catch (const std::exception& error) {
      outcome.refusal = error.what();
      return outcome;
    }
    if (!CreateOutput(run.job, Path(output))) {
      outcome.refusal = run.job.LastErrorText;
      return outcome;
    }
    outcome.ran = true;
    outcome.runFailure = run.Run();
    return outcome;
  }
};

struct Extreme {
  Given where;
  std::string line;
  std::string refusal;          // empty: the value is taken
  std::string runFailure = "";  // of a taken value; empty: the run succeeds
  std::string output = "out.avi";
};

// The 64 coefficients of a quantiser matrix, all alike.
std::string Coefficients(const std::string& each) {
  std::string text = each;
  for (int i = 1; i < 64; ++i) text += "," + each;
  return text;
}

const std::string kNotAReal = " is not a valid floating point value";

std::string OpenFailure(int stream) {
  return StrPrintf(
      "Error while opening codec for output stream #0.%d - maybe incorrect parameters such as bit_rate, "
      "rate, width or height",
      stream);
}

// A named sample rate or channel count that the output's MP3 encoder does not take.
std::string UnlistedRate(int64_t rate) {
  return "new_audio_stream fail: Sample rate " + std::to_string(rate) +
         " Hz is not supported by libmp3lame; supported rates: 44100, 48000, 32000, 22050, 24000, 16000, "
         "11025, 12000, 8000";
}
std::string UnlistedChannels(int64_t channels) {
  return "new_audio_stream fail: " + std::to_string(channels) +
         " channels are not supported by libmp3lame; supported layouts: mono, stereo";
}

// The option text fuzzer's finding: "aq" 128000128000 became the encoder's int global quality
// as 1.5e13 when the output's audio stream was created.
TEST_F(OptionExtremes, AnAudioQualityBeyondTheEncodersIntIsRefusedWhenSet) {
  TCustomFFmpeg job;
  ASSERT_TRUE(OpenInput(job, fixtures::Path(Fixture::kAviMpeg4Mp3))) << job.LastErrorText;
  try {
    ParseOptionText(job, "aq=128000128000");
    ADD_FAILURE() << "taken";
  } catch (const FFMpegException& error) {
    EXPECT_STREQ(error.what(), "aq must be between -99999 and 18199013");
  }
  ASSERT_TRUE(CreateOutput(job, Path("out.mkv"))) << job.LastErrorText;
  EXPECT_FALSE(job.outputFiles[0].streams[1].encoder->Context()->flags & AV_CODEC_FLAG_QSCALE);
  job.ReleaseOptionState();
}

TEST_F(OptionExtremes, AreRefusedWithAMessageOrUsedWithinTheLibrariesRanges) {
  const std::string unknownInput = "Could not find input stream #";
  const std::vector<Extreme> cases = {
      // Reals: the five real options, the real parts of "itsscale" and "aspect".
      {Given::kOutput, "aq=18199014", "aq must be between -99999 and 18199013"},
      {Given::kOutput, "aq=-100000", "aq must be between -99999 and 18199013"},
      {Given::kOutput, "aq=18199013", ""},
      {Given::kOutput, "aq=-99999", ""},  // not set
      {Given::kOutput, "aq=0", ""},
      {Given::kOutput, "aq=nan", "'nan'" + kNotAReal},
      {Given::kOutput, "aq=inf", "'inf'" + kNotAReal},
      {Given::kOutput, "async=1\nadrift_threshold=3.4e38", ""},
      {Given::kOutput, "async=1\nadrift_threshold=-3.4e38", ""},
      {Given::kOutput, "async=1\nadrift_threshold=0", ""},
      {Given::kOutput, "adrift_threshold=1e39", "'1e39'" + kNotAReal},
      {Given::kOutput, "adrift_threshold=-1e308", "'-1e308'" + kNotAReal},
      {Given::kInput, "dts_delta_threshold=3.4e38", ""},
      {Given::kInput, "dts_delta_threshold=-3.4e38", ""},
      {Given::kInput, "dts_delta_threshold=0", ""},
      {Given::kInput, "dts_delta_threshold=1e39", "'1e39'" + kNotAReal},
      {Given::kOutput, "muxdelay=2147", "", "", "out.mpg"},
      {Given::kOutput, "muxdelay=0", "", "", "out.mpg"},
      {Given::kOutput, "muxdelay=2147.5", "muxdelay must be between 0 and 2147"},
      {Given::kOutput, "muxdelay=-1", "muxdelay must be between 0 and 2147"},
      {Given::kOutput, "muxdelay=1e308", "muxdelay must be between 0 and 2147"},
      {Given::kOutput, "muxpreload=2147", "", "", "out.mpg"},
      {Given::kOutput, "muxpreload=0", "", "", "out.mpg"},
      {Given::kOutput, "muxpreload=2147.5", "muxpreload must be between 0 and 2147"},
      {Given::kOutput, "muxpreload=-0.5", "muxpreload must be between 0 and 2147"},
      {Given::kInput, "itsscale=0:1e300", ""},
      {Given::kInput, "itsscale=1:-1e300", ""},
      {Given::kInput, "itsscale=0:inf", "'inf'" + kNotAReal},
      {Given::kInput, "itsscale=0:nan", "'nan'" + kNotAReal},
      {Given::kInput, "itsscale=4294967296:2", "stream index over MAX_STREAMS(20)"},  // not stream 0
      {Given::kOutput, "aspect=3.4e38", ""},
      {Given::kOutput, "aspect=-3.4e38", ""},
      {Given::kOutput, "aspect=2147483647:1", ""},
      {Given::kOutput, "aspect=1e300", "Incorrect aspect ratio specification."},
      // Integers that become rates, time bases, sizes, channel layouts and encoder fields.
      {Given::kOutput, "ar=0", UnlistedRate(0)},
      {Given::kOutput, "ar=-1", UnlistedRate(-1)},
      {Given::kOutput, "ar=2147483647", UnlistedRate(2147483647)},
      {Given::kOutput, "acodec=aac\nar=54000",
       "new_audio_stream fail: Sample rate 54000 Hz is not supported by aac; supported rates: 96000, 88200, "
       "64000, "
       "48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350",
       "", "out.mp4"},
      {Given::kOutput, "ac=0", UnlistedChannels(0)},
      {Given::kOutput, "ac=-1", UnlistedChannels(-1)},
      {Given::kOutput, "ac=-2147483648", UnlistedChannels(-2147483648LL)},
      {Given::kOutput, "ac=2147483647", UnlistedChannels(2147483647)},
      {Given::kOutput, "r=2147483647", ""},  // MPEG-4 Part 2 takes 65535 frames a second at most
      {Given::kOutput, "r=1/2147483647", "", "Video encoding failed"},
      {Given::kOutput, "r=0", "Incorrect frame rate"},
      {Given::kOutput, "s=2064760x2", "", "Cannot get resampling context"},  // the widest picture
      {Given::kOutput, "s=2064762x2", "Incorrect frame size"},
      {Given::kOutput, "s=2147483646x2", "Incorrect frame size"},
      {Given::kOutput, "padtop=268435454", "", "avpicture_alloc fail"},
      {Given::kOutput, "padtop=268435456", "Top pad size must be at most 268435455"},
      {Given::kOutput, "s=2064760x2\npadleft=268435454\npadright=268435454", "",
       "Cannot allocate temp picture, check pix fmt"},
      {Given::kOutput, "padright=2147483646", "Right pad size must be at most 268435455"},
      {Given::kOutput, "croptop=2147483646",
       "Vertical crop dimensions are outside the range of the original image.\nRemember to crop first and "
       "scale second."},
      {Given::kOutput, "dc=0", ""},
      {Given::kOutput, "dc=24", "", OpenFailure(0)},  // beyond what MPEG-4 takes
      {Given::kOutput, "dc=25", "dc must be between 0 and 24"},
      {Given::kOutput, "dc=-2147483648", "dc must be between 0 and 24"},
      {Given::kInput, "vdt=48", ""},
      {Given::kInput, "vdt=-16", ""},
      {Given::kInput, "vdt=2147483647", "vdt must be between -16 and 48"},
      {Given::kInput, "vdt=-17", "vdt must be between -16 and 48"},
      {Given::kOutput, "vol=2147483647", ""},
      {Given::kOutput, "vol=-2147483648", ""},
      {Given::kOutput, "async=2147483647", ""},
      {Given::kOutput, "async=-2147483648", ""},
      {Given::kOutput, "bufsize=2147483647", "", OpenFailure(0)},
      {Given::kOutput, "ab=2147483647", ""},
      {Given::kOutput, "b=9223372036854775807", ""},
      {Given::kOutput, "rc_override=0,10,-2147483648", ""},
      {Given::kOutput, "rc_override=0,10,2147483648", "new_video_stream fail: error parsing rc_override"},
      {Given::kOutput, "rc_override=4294967296,10,2", "new_video_stream fail: error parsing rc_override"},
      {Given::kOutput, "intra_matrix=" + Coefficients("0"),
       "intra_matrix coefficients must be between 1 and 255"},
      {Given::kOutput, "inter_matrix=" + Coefficients("65537"),
       "inter_matrix coefficients must be between 1 and 255"},
      {Given::kOutput, "intra_matrix=" + Coefficients("255"), ""},
      // Numbers beyond 32 bits name no stream rather than wrapping onto one.
      {Given::kOutput, "map=0:0\nmap=4294967296:1", "", unknownInput + "2147483647.1"},
      {Given::kOutput, "map=0:0\nmap=0:4294967297", "", unknownInput + "0.2147483647"},
      // Durations in microseconds, 64 bits.
      {Given::kInput, "ss=9223372036.854775", ""},
      {Given::kInput, "ss=9223372036.854776", "Invalid duration specification for ss: 9223372036.854776"},
      {Given::kInput, "ss=-9223372036.854775", "", "av_write_trailer(): Error while parsing header"},
      {Given::kOutput, "ss=9223372036.854775", ""},
      {Given::kOutput, "ss=-9223372036.854775", "", "av_write_trailer(): Error while parsing header"},
      {Given::kInput, "itsoffset=9223372036.854775", "", "av_write_trailer(): Error while parsing header"},
      {Given::kInput, "itsoffset=-9223372036.854775", ""},
      {Given::kInput, "itsoffset=-9223372036854.775807",
       "Invalid duration specification for itsoffset: -9223372036854.775807"},
      {Given::kOutput, "t=9223372036854.775807", ""},  // held at 24 days
      {Given::kOutput, "fs=-9223372036854775808", ""},
      {Given::kOutput, "fs=9223372036854775807", ""},
      {Given::kOutput, "vframes=-2147483648", ""},
      {Given::kOutput, "aframes=2147483647", ""},
  };
  for (const Extreme& c : cases) {
    SCOPED_TRACE(c.line);
    const Outcome outcome = Convert(c.where, c.line, c.output);
    EXPECT_EQ(outcome.refusal, c.refusal);
    if (c.refusal.empty()) {
      EXPECT_TRUE(outcome.ran);
      EXPECT_EQ(outcome.runFailure, c.runFailure);
    }
  }
}

}  // namespace
}  // namespace quorbel::testing
