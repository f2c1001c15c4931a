/*
 * Reads the setting lists and writes an engine options record, choosing the mapping by the format
 * row's OptionMapping. ApplyProfileOptions dispatches: the general mapping translates codec names,
 * size, aspect and channels for the classic formats and then applies the disc standard for disc
 * formats; the AMR and AAC-device mappings fix the audio codec; the current-codec mapping is
 * handed on. Each mapping reads its three rates through ReadRates before writing, and writes them
 * through WriteRates.
 */
#include "core/option_mapping.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "base/text.h"
#include "core/ascii.h"
#include "core/current_codec_mapping.h"
#include "core/disc_standard.h"
#include "core/format_catalogue.h"
#include "core/main_settings.h"

namespace quorbel::app {

namespace {

using Names = std::pair<std::string_view, std::string_view>;

// The text is lower-cased first, so "H264" matches "h264". A text not in the table comes back
// lower-cased, so "MPEG4" gives "mpeg4".
template <size_t N>
std::string MapName(std::string_view text, const std::array<Names, N>& table) {
  std::string lower = AsciiLower(text);
  for (const auto& [from, to] : table) {
    if (lower == from) return std::string(to);
  }
  return lower;
}

// The text up to its first blank; empty when it has none.
std::string FirstWord(std::string_view text) {
  const size_t blank = text.find(' ');
  // A text without a blank, such as "128", also yields an empty word.
  return blank == std::string_view::npos ? std::string() : std::string(text.substr(0, blank));
}

// "1200 Kbps" gives 1200000; an empty text gives 0.
int32_t KbpsText(std::string_view text) {
  // A text with no blank turns into "000" and therefore reads as 0, just like an empty text.
  return StrToInt(FirstWord(text) + "000");
}

// The job's frame size for a size text. Neither "Original Video Size" nor "Auto" names a size:
// both keep the source's (Auto would otherwise reach the engine as a size it rejects).
std::string JobFrameSize(std::string_view text) {
  // Every other text goes through FrameSizeArgument, so "640 x 480 (VGA)" becomes "640x480".
  if (text == "Original Video Size" || text == "Auto") return std::string();
  return FrameSizeArgument(text);
}

// The three numbers every mapping reads, converted before any field is written.
struct Rates {
  int32_t VideoBitrate;
  int32_t AudioBitrate;
  int32_t AudioSampleRate;
};

// With audioInKbps, "128 Kbps" becomes 128000; otherwise the first word is taken as it stands. The
// sampling rate is always read from its first word.
Rates ReadRates(const SettingControls& controls, bool audioInKbps) {
  const std::string audio = FirstWord(controls.ComboAudioBitrate.Text());
  return Rates{KbpsText(controls.ComboVideoBitrate.Text()), StrToInt(audioInKbps ? audio + "000" : audio),
               StrToInt(FirstWord(controls.ComboSamplingRate.Text()))};
}

// The fields are written only after all three were read, so a failed read in ReadRates has not
// touched the options.
void WriteRates(const Rates& rates, TOutputOptions& options) {
  options.VideoBitrate = rates.VideoBitrate;
  options.AudioBitrate = rates.AudioBitrate;
  options.AudioSampleRate = rates.AudioSampleRate;
}

// The tags of the audio formats, whose outputs carry no video. ASF, listed among the video
// formats with its video lists filled, writes video; OGG, an audio format, does not.
bool IsAudioTag(std::string_view tag) {
  // A tag that is not listed, such as "asf" or "mp4", is treated as carrying video.
  static constexpr std::array<std::string_view, 11> kAudioTags = {"aac", "ac3", "au",  "mp2", "mp3", "wav",
                                                                  "wma", "ra",  "m4a", "ogg", "amr"};
  const std::string lower = AsciiLower(tag);
  return std::find(kAudioTags.begin(), kAudioTags.end(), lower) != kAudioTags.end();
}

}  // namespace

// An unknown type number maps to kNone, which ApplyProfileOptions treats as leaving the options
// unchanged.
OptionMapping MappingForFormat(int typeNo) {
  const TheAVCodec* format = FormatOfTypeNo(typeNo);
  return format == nullptr ? OptionMapping::kNone : format->Mapping;
}

std::string FrameSizeArgument(std::string_view text) {
  // The text is cut at its first '(' and the blanks are removed, so "320 x 240 (QVGA)" gives
  // "320x240". The bare size "Original Video Size" becomes "original".
  const std::string_view size = text.substr(0, text.find('('));
  if (size == "Original Video Size") return "original";
  std::string result;
  std::copy_if(size.begin(), size.end(), std::back_inserter(result), [](char c) { return c != ' '; });
  return result;
}

// Codec names that are not in the table pass through lower-cased as the engine's own names.
std::string GeneralVideoCodecName(std::string_view text) {
  static constexpr std::array<Names, 4> kTable = {
      {{"h264", "libx264"}, {"xvid", "libxvid"}, {"wmv2x", "wmv2"}, {"mpeg4_qt", "mpeg4"}}};
  return MapName(text, kTable);
}

std::string DeviceVideoCodecName(std::string_view text) {
  static constexpr std::array<Names, 2> kTable = {{{"h264", "libx264"}, {"xvid", "libxvid"}}};
  return MapName(text, kTable);
}

std::string GeneralAudioCodecName(std::string_view text) {
  static constexpr std::array<Names, 12> kTable = {{{"aac", "libfaac"},
                                                    {"ac3", "ac3"},
                                                    {"flac", "flac"},
                                                    {"asf", "mp3"},
                                                    {"mp3", "libmp3lame"},
                                                    {"m4a", "mpeg4aac"},
                                                    {"mpeg4aac", "libfaac"},
                                                    {"ra", "ac3"},
                                                    {"wma7x", "wmav2"},
                                                    {"wav", "pcm_s16le"},
                                                    {"mpeg4aac_qt", "libfaac"},
                                                    {"amr_nb", "libamr_nb"}}};
  return MapName(text, kTable);
}

// The unit of the audio bit-rate list decides how its first word is read; the general formats list
// both kinds of text.
void GeneralMapping(const SettingControls& controls, const std::string& outputTag, TOutputOptions& options) {
  const std::string audioText = controls.ComboAudioBitrate.Text();
  const bool audioInKbps = audioText.find("Kbps") != std::string::npos;
  const Rates rates = ReadRates(controls, audioInKbps);

  options.VideoCodec = GeneralVideoCodecName(controls.ComboVideoCodec.Text());
  options.AudioCodec = GeneralAudioCodecName(controls.ComboAudioCodec.Text());
  options.FrameSize = JobFrameSize(controls.ComboVideoSize.Text());
  const std::string aspect = controls.ComboAspectRatio.Text();
  // With "Original", FrameAspectRatio keeps whatever it held before this call.
  if (aspect != "Original") options.FrameAspectRatio = aspect;
  // Every text other than exactly "Stereo" gives one channel.
  options.AudioChannels = controls.ComboAudioChannels.Text() == "Stereo" ? 2 : 1;
  // The 3GP and 3G2 containers are forced to mono whatever the channel choice.
  if (outputTag == "3GP" || outputTag == "3G2") options.AudioChannels = 1;
  options.DisableVideo = IsAudioTag(outputTag);
  WriteRates(rates, options);
}

// The audio bit-rate is read without the Kbps conversion, and the size, aspect and channel choices
// are ignored apart from the frame size.
void AmrMapping(const SettingControls& controls, TOutputOptions& options) {
  const Rates rates = ReadRates(controls, false);
  options.VideoCodec = DeviceVideoCodecName(controls.ComboVideoCodec.Text());
  options.AudioCodec = "libamr_nb";
  options.FrameSize = JobFrameSize(controls.ComboVideoSize.Text());
  WriteRates(rates, options);
  // Set after WriteRates and independent of the channel list, so AMR output is always mono.
  options.AudioChannels = 1;
}

// Unlike AmrMapping, AudioChannels is left as the options held it, because no channel choice is
// read here.
void AacDeviceMapping(const SettingControls& controls, TOutputOptions& options) {
  const Rates rates = ReadRates(controls, true);
  options.VideoCodec = DeviceVideoCodecName(controls.ComboVideoCodec.Text());
  options.AudioCodec = "libfaac";
  options.FrameSize = JobFrameSize(controls.ComboVideoSize.Text());
  WriteRates(rates, options);
}

void ApplyProfileOptions(const MainSettings& main, TOutputOptions& options) {
  const TheAVCodec* format = main.AppliedFormat();
  // A missing applied format takes the kNone branch, so format is dereferenced only where it is
  // known to be set.
  switch (format == nullptr ? OptionMapping::kNone : MappingForFormat(format->TypeNo)) {
    case OptionMapping::kGeneral:
      GeneralMapping(main.Controls, main.OutputTag(), options);
      // The disc step must follow GeneralMapping, because it reshapes the size, rates and codec
      // that mapping just wrote.
      if (format->DiscKind)
        ApplyDiscStandard(*format->DiscKind, main.Controls.ComboVideoFramerate.Text(), options);
      return;
    case OptionMapping::kAmr:
      return AmrMapping(main.Controls, options);
    case OptionMapping::kAacDevice:
      return AacDeviceMapping(main.Controls, options);
    case OptionMapping::kCurrentCodecs:
      // Any conversion error thrown there reaches the caller before that mapping writes any field.
      return CurrentCodecMapping(main.Controls, options);
    case OptionMapping::kNone:
      return;
  }
}

}  // namespace quorbel::app
