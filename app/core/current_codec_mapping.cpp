#include "core/current_codec_mapping.h"

#include <string>
#include <string_view>

#include "base/text.h"
#include "core/current_codec_lists.h"
#include "core/option_mapping.h"
#include "quorbel/exceptions.h"

namespace quorbel::app {

namespace {

struct Encoder {
  std::string_view item;
  std::string_view name;
  // Chosen so that a 720p clip converts in at most twice its duration on two cores.
  std::string_view speedOptions;
  std::string_view videoTag;  // H.265 in MP4 as "hvc1", which players of that family need
};

constexpr Encoder kEncoders[] = {
    {kH264Codec, "libx264", "preset=veryfast\n", ""},
    {kHevcCodec, "libx265", "preset=ultrafast\n", "hvc1"},
    {kVp9Codec, "libvpx-vp9", "deadline=realtime\ncpu-used=8\nrow-mt=1\n", ""},
    {kAv1Codec, "libsvtav1", "preset=12\n", ""},
    {kAacCodec, "aac", "", ""},
    {kOpusCodec, "libopus", "", ""},
    {kFlacCodec, "flac", "", ""},
    {kAlacCodec, "alac", "", ""},
};

struct FrameRate {
  std::string_view item;
  std::string_view rate;  // as the option "r" takes it
};

constexpr FrameRate kFrameRates[] = {{"23.976 fps", "24000/1001"},
                                     {"24 fps", "24"},
                                     {"25 fps", "25"},
                                     {"29.97 fps", "30000/1001"},
                                     {"30 fps", "30"},
                                     {"50 fps", "50"},
                                     {"60 fps", "60"}};

[[noreturn]] void Unreadable(const char* list, const std::string& text) {
  throw ConversionError(StrPrintf("%s: \"%s\" is not an item of this format", list, text.c_str()));
}

const Encoder& EncoderOf(const char* list, const std::string& text) {
  for (const Encoder& encoder : kEncoders) {
    if (encoder.item == text) return encoder;
  }
  Unreadable(list, text);
}

// The number before a unit word: "128 Kbps" with "Kbps" gives 128; -1 when text is not so made.
int32_t NumberBefore(const std::string& text, std::string_view unit) {
  const size_t blank = text.find(' ');
  int32_t value = 0;
  if (blank == std::string::npos || std::string_view(text).substr(blank + 1) != unit ||
      !TryStrToInt(std::string_view(text).substr(0, blank), value) || value <= 0)
    return -1;
  return value;
}

// n of an item ending in "(CRF n)"; -1 for any other.
int32_t ConstantQuality(const std::string& text) {
  const size_t open = text.rfind("(CRF ");
  int32_t value = 0;
  if (open == std::string::npos || text.back() != ')' ||
      !TryStrToInt(std::string_view(text).substr(open + 5, text.size() - open - 6), value) || value < 0)
    return -1;
  return value;
}

// "1920x1080": two positive numbers around an x.
bool IsFrameSize(const std::string& size) {
  const size_t x = size.find('x');
  int32_t width = 0;
  int32_t height = 0;
  return x != std::string::npos && TryStrToInt(std::string_view(size).substr(0, x), width) &&
         TryStrToInt(std::string_view(size).substr(x + 1), height) && width > 0 && height > 0;
}

void MapVideo(const SettingControls& controls, TOutputOptions& job) {
  const std::string codec = controls.ComboVideoCodec.Text();
  if (codec.empty()) {
    job.DisableVideo = true;
    return;
  }
  if (codec == kStreamCopy) {
    job.VideoCodec = "copy";
    return;
  }
  const Encoder& encoder = EncoderOf("Video Codec", codec);
  job.VideoCodec = encoder.name;
  job.VideoTag = encoder.videoTag;
  job.ExtOptions += encoder.speedOptions;

  const std::string quality = controls.ComboVideoBitrate.Text();
  if (const int32_t crf = ConstantQuality(quality); crf >= 0) {
    job.ExtOptions += "crf=" + std::to_string(crf) + "\n";
  } else if (const int32_t kbps = NumberBefore(quality, "Kbps"); kbps > 0) {
    job.VideoBitrate = kbps * 1000;
  } else {
    Unreadable("Video Quality", quality);
  }

  const std::string size = controls.ComboVideoSize.Text();
  if (size != "Original Video Size") {
    job.FrameSize = FrameSizeArgument(size);
    if (!IsFrameSize(job.FrameSize)) Unreadable("Video Size", size);
  }

  const std::string rate = controls.ComboVideoFramerate.Text();
  if (rate == kOriginalFrameRate) return;
  for (const FrameRate& known : kFrameRates) {
    if (known.item == rate) {
      job.FrameRate = known.rate;
      return;
    }
  }
  Unreadable("Framerate", rate);
}

void MapAudio(const SettingControls& controls, TOutputOptions& job) {
  const std::string codec = controls.ComboAudioCodec.Text();
  if (codec == kStreamCopy) {
    job.AudioCodec = "copy";
    // Every video, audio and subtitle stream, not one of each kind; subtitles too, and a source
    // without them gets none. What the container cannot hold is left out with a log line.
    job.ExtOptions += "scodec=copy\nallstreams\n";
    return;
  }
  job.AudioCodec = EncoderOf("Audio Codec", codec).name;
  job.AudioChannels = controls.ComboAudioChannels.Text() == "Stereo" ? 2 : 1;

  const std::string quality = controls.ComboAudioBitrate.Text();
  if (quality != kLossless) {
    const int32_t kbps = NumberBefore(quality, "Kbps");
    if (kbps <= 0) Unreadable("Audio Quality", quality);
    job.AudioBitrate = kbps * 1000;
  }
  const std::string samplingRate = controls.ComboSamplingRate.Text();
  if (samplingRate != kOriginalSamplingRate) {
    job.AudioSampleRate = NumberBefore(samplingRate, "Hz");
    if (job.AudioSampleRate <= 0) Unreadable("Sampling Rate", samplingRate);
  }
}

}  // namespace

void CurrentCodecMapping(const SettingControls& controls, TOutputOptions& options) {
  // Filled apart and handed over whole, so that an unreadable text leaves options as they were.
  TOutputOptions job = options;
  MapVideo(controls, job);
  MapAudio(controls, job);
  options = job;
}

}  // namespace quorbel::app
