/*
 * Turns the options the general mapping filled into ones a Video CD, Super Video CD or DVD can
 * carry. ApplyDiscStandard picks the standard, then the frame rate, whose norm selects the engine
 * preset and the list of frame sizes, then narrows the sampling rate, audio bit-rate, channels and
 * video bit-rate. Every value it changes goes through Replace or LogReplaced, so each change
 * leaves one line in the "quorbel.disc" category. DiscAspectRatio works apart from that path and
 * shares only the standards and the log.
 */
#include "core/disc_standard.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/text.h"
#include "core/format_catalogue.h"

// LogReplaced writes every line under this category; filtering "quorbel.disc" shows or hides all
// of them together.
Q_LOGGING_CATEGORY(lcDisc, "quorbel.disc")

namespace quorbel::app {

namespace {

// The norm chooses the preset prefix and the size list; film shares the NTSC sizes, since
// ChooseSize takes the PAL list only for kPal.
enum class Norm { kPal, kNtsc, kFilm };

struct Rate {
  Norm norm;
  double framesPerSecond;
  const char* engineRate;  // as the option "r" takes it
  const char* text;
};

// framesPerSecond is only used to find the nearest rate, while engineRate is the exact fraction
// handed to the engine and text is the wording in log lines.
constexpr Rate kFilm = {Norm::kFilm, 24000.0 / 1001.0, "24000/1001", "23.976 fps (film)"};
constexpr Rate kPal = {Norm::kPal, 25.0, "25", "25 fps (PAL)"};
constexpr Rate kNtsc = {Norm::kNtsc, 30000.0 / 1001.0, "30000/1001", "29.97 fps (NTSC)"};

struct Size {
  int width;
  int height;
};

// One disc's limits: the presets it may use, the sizes per norm, and the audio and video rates
// that ApplyDiscStandard clamps to.
struct Standard {
  const char* name;
  const char* presetType;  // the engine's target type
  // Not on DVD: its players take 23.976 only as 29.97 with pulldown flags, which the encoder
  // does not write, and the authoring tools refuse a plain 23.976 stream.
  bool carriesFilm;
  // The order matters: sizes[0] is the fallback for an unreadable size, and ties in ChooseSize
  // keep the earlier, larger size.
  std::vector<Size> palSizes;   // the largest first
  std::vector<Size> ntscSizes;  // NTSC and film
  int32_t sampleRate;
  int32_t maxVideoBitrate;  // the preset's maxrate
  bool fixedVideoBitrate;   // Video CD: constant 1150 kbit/s
};

// Two-channel MPEG-1 Layer II rates: below 64 kbit/s and at 80 the layer carries mono only.
const std::vector<int32_t> kStereoMp2Bitrates = {64000,  96000,  112000, 128000, 160000,
                                                 192000, 224000, 256000, 320000, 384000};
// Used only when the audio codec is "ac3"; any other codec on a Super Video CD or DVD takes the
// stereo MP2 list.
const std::vector<int32_t> kDvdAc3Bitrates = {64000,  80000,  96000,  112000, 128000, 160000,
                                              192000, 224000, 256000, 320000, 384000, 448000};

// The three standards are built on the first call and live for the program; any value other than
// the two CD cases yields the DVD.
const Standard& StandardOf(Disc disc) {
  static const Standard kVideoCd = {"Video CD",   "vcd", true,    {{352, 288}},
                                    {{352, 240}}, 44100, 1150000, true};
  static const Standard kSuperVideoCd = {"Super Video CD", "svcd", true,    {{480, 576}},
                                         {{480, 480}},     44100,  2516000, false};
  static const Standard kDvd = {"DVD",
                                "dvd",
                                false,
                                {{720, 576}, {704, 576}, {352, 576}, {352, 288}},
                                {{720, 480}, {704, 480}, {352, 480}, {352, 240}},
                                48000,
                                9000000,
                                false};
  switch (disc) {
    case Disc::kVideoCd:
      return kVideoCd;
    case Disc::kSuperVideoCd:
      return kSuperVideoCd;
    case Disc::kDvd:
      break;
  }
  return kDvd;
}

// A line reads, for example, "Video CD: audio channels 1 replaced by 2, the nearest the disc
// carries".
void LogReplaced(const Standard& standard, const char* what, const std::string& chosen,
                 const std::string& used) {
  qCInfo(lcDisc).noquote() << QString::fromStdString(
      StrPrintf("%s: %s %s replaced by %s, the nearest the disc carries", standard.name, what, chosen.c_str(),
                used.c_str()));
}

// The number a list text starts with ("29.97 fps [NTSC]" gives 29.97); NaN without one.
double LeadingNumber(std::string_view text) {
  // With no blank, find gives npos and substr keeps the whole text, so a bare "25" still reads as
  // 25.
  const std::string word(text.substr(0, text.find(' ')));
  double value = 0.0;
  return TryStrToFloat(word, value) ? value : std::nan("");
}

// "59.94 fps" reads as 59.94, halves to 29.97 and finds kNtsc. Because the check below compares
// against the unhalved 59.94, the change is logged. "23.976 fps" on a DVD finds kFilm and then
// falls back to kNtsc.
const Rate& ChooseRate(const Standard& standard, std::string_view frameRateText) {
  const double chosen = LeadingNumber(frameRateText);
  // 50 and 59.94 are the field rates of 25 and 29.97 frames.
  const double frames = chosen > 30.5 ? chosen / 2.0 : chosen;
  // The starting value also serves an unreadable text: NaN skips the loop and NTSC is used.
  const Rate* nearest = &kNtsc;
  if (std::isfinite(frames)) {
    for (const Rate* rate : {&kFilm, &kPal, &kNtsc}) {
      if (std::abs(rate->framesPerSecond - frames) < std::abs(nearest->framesPerSecond - frames))
        nearest = rate;
    }
  }
  // Film on a disc that does not carry it goes the way of NTSC discs, at 29.97.
  if (!standard.carriesFilm && nearest == &kFilm) nearest = &kNtsc;
  // The comparison is negated so that a NaN choice also gets a log line; an empty choice is logged
  // as "(none)".
  if (!(std::abs(nearest->framesPerSecond - chosen) < 0.005)) {
    LogReplaced(standard, "frame rate",
                frameRateText.empty() ? std::string("(none)") : std::string(frameRateText), nearest->text);
  }
  return *nearest;
}

std::string SizeText(Size size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// For NTSC, "640x480" on a DVD has distances 80 to 720x480, 64 to 704x480, 288 to 352x480 and 528
// to 352x240. It becomes 704x480 and is logged.
std::string ChooseSize(const Standard& standard, Norm norm, const std::string& frameSize) {
  const std::vector<Size>& sizes = norm == Norm::kPal ? standard.palSizes : standard.ntscSizes;
  const size_t x = frameSize.find('x');
  int32_t width = 0;
  int32_t height = 0;
  // Any text that is not two integers around an 'x', the empty source size included, gets the
  // largest size of the norm.
  const bool given = x != std::string::npos && TryStrToInt(frameSize.substr(0, x), width) &&
                     TryStrToInt(frameSize.substr(x + 1), height);
  if (!given) {
    LogReplaced(standard, "frame size", frameSize.empty() ? "(the source's)" : frameSize, SizeText(sizes[0]));
    return SizeText(sizes[0]);
  }
  const Size* nearest = &sizes[0];
  for (const Size& size : sizes) {
    // The distance is the sum of the width and height differences; the strict comparison below
    // keeps the earlier entry on a tie.
    const auto distance = [&](const Size& s) {
      return std::abs(s.width - width) + std::abs(s.height - height);
    };
    if (distance(size) < distance(*nearest)) nearest = &size;
  }
  if (nearest->width != width || nearest->height != height) {
    LogReplaced(standard, "frame size", frameSize, SizeText(*nearest));
  }
  return SizeText(*nearest);
}

// allowed must hold at least one value, and every list passed here does. The differences are taken
// in 64 bits so that extreme int32 values cannot overflow. For 100000 against the MP2 list, 96000
// (off by 4000) beats 112000 (off by 12000).
int32_t Nearest(const std::vector<int32_t>& allowed, int32_t value) {
  int32_t nearest = allowed.front();
  for (const int32_t candidate : allowed) {
    if (std::abs(int64_t{candidate} - value) < std::abs(int64_t{nearest} - value)) nearest = candidate;
  }
  return nearest;
}

// Always returns used; a log line is written only when the two values differ, so values that
// already fit stay silent.
int32_t Replace(const Standard& standard, const char* what, const char* unit, int32_t chosen, int32_t used) {
  if (chosen != used) {
    LogReplaced(standard, what, std::to_string(chosen) + unit, std::to_string(used) + unit);
  }
  return used;
}

// The prefix of the engine preset, so that a PAL DVD becomes "pal-dvd" and film on a Video CD
// becomes "film-vcd".
const char* NormName(Norm norm) {
  switch (norm) {
    case Norm::kPal:
      return "pal";
    case Norm::kNtsc:
      return "ntsc";
    case Norm::kFilm:
      break;
  }
  return "film";
}

// Width to height of "4:3", "16:9" or "1.3333"; NaN for anything else.
double RatioValue(const std::string& ratio) {
  const size_t colon = ratio.find(':');
  double width = 0.0;
  double height = 1.0;
  const bool read = colon == std::string::npos ? TryStrToFloat(ratio, width)
                                               : TryStrToFloat(ratio.substr(0, colon), width) &&
                                                     TryStrToFloat(ratio.substr(colon + 1), height);
  return read && height > 0.0 ? width / height : std::nan("");
}

}  // namespace

// An out-of-range type number and a format with no disc both give nullopt.
std::optional<Disc> DiscOfFormat(int typeNo) {
  const TheAVCodec* format = FormatOfTypeNo(typeNo);
  return format == nullptr ? std::nullopt : format->DiscKind;
}

// This must run after the general mapping, because it reads the FrameSize, AudioCodec and rates
// that mapping wrote. The rate is chosen first because its norm decides the preset and the size
// list.
void ApplyDiscStandard(Disc disc, std::string_view frameRateText, TOutputOptions& options) {
  const Standard& standard = StandardOf(disc);
  const Rate& rate = ChooseRate(standard, frameRateText);
  // Option text runs before the record's fields: the preset first, the choices after it.
  options.ExtOptions =
      StrPrintf("target=%s-%s\n", NormName(rate.norm), standard.presetType) + options.ExtOptions;
  // The engine gets the exact fraction, such as "30000/1001", not the text of the list item.
  options.FrameRate = rate.engineRate;
  options.FrameSize = ChooseSize(standard, rate.norm, options.FrameSize);
  options.AudioSampleRate =
      Replace(standard, "sampling rate", " Hz", options.AudioSampleRate, standard.sampleRate);
  // A Video CD carries only 224000 bit/s, so a choice of 128000 there is raised to it and logged.
  const std::vector<int32_t>& audioBitrates =
      disc == Disc::kVideoCd ? std::vector<int32_t>{224000}
                             : (options.AudioCodec == "ac3" ? kDvdAc3Bitrates : kStereoMp2Bitrates);
  options.AudioBitrate = Replace(standard, "audio bit-rate", " bit/s", options.AudioBitrate,
                                 Nearest(audioBitrates, options.AudioBitrate));
  // All three standards get two channels, so a mono choice is logged as replaced.
  options.AudioChannels = Replace(standard, "audio channels", "", options.AudioChannels, 2);
  // Without a choice the preset's own rate stays.
  if (options.VideoBitrate > 0) {
    // On a Video CD any chosen rate becomes 1150000. On the others the rate is capped, so 12000000
    // on a DVD becomes 9000000 and 4000000 stays.
    const int32_t allowed = standard.fixedVideoBitrate
                                ? standard.maxVideoBitrate
                                : std::min(options.VideoBitrate, standard.maxVideoBitrate);
    options.VideoBitrate = Replace(standard, "video bit-rate", " bit/s", options.VideoBitrate, allowed);
  }
}

// A Video CD always gets 4:3. Elsewhere the shape nearer in value wins: "1.85" is 0.072 from 16:9
// and 0.517 from 4:3, so it becomes "16:9". NaN makes every comparison false and gives 4:3.
std::string DiscAspectRatio(Disc disc, const std::string& ratio) {
  const Standard& standard = StandardOf(disc);
  const double value = RatioValue(ratio);
  const bool wide = disc != Disc::kVideoCd && std::isfinite(value) &&
                    std::abs(value - 16.0 / 9.0) < std::abs(value - 4.0 / 3.0);
  const std::string used = wide ? "16:9" : "4:3";
  // The 0.01 tolerance lets "1.3333" pass as 4:3 without a log line; NaN and a "16:10" mapped to
  // 16:9 are logged.
  if (!(std::abs(value - RatioValue(used)) < 0.01)) LogReplaced(standard, "aspect ratio", ratio, used);
  return used;
}

}  // namespace quorbel::app
