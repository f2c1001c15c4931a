// The output formats the converter offers: one TheAVCodec row per format, in the catalogue's own
// order, and the lines of the output format list with their separators, in display order. Both
// come from one table, whose row of a format holds everything about it: its line, group, file
// tag, type number, profile and option mapping. A format is added there and nowhere else.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/disc_standard.h"
#include "core/option_mapping.h"
#include "core/setting_controls.h"

namespace quorbel::app {

// The rows of the catalogue; a row's TypeNo is its value here. The order groups the 3GPP
// formats, the iPod, Apple TV, iPod Touch and iPhone presets, the containers, the audio formats
// and the remaining device presets.
enum class FormatType : int {
  k3gp,
  k3g2,
  kIPod,
  kIPodExtra,
  kIPodVideoForTv,
  kAppleTv,
  kAppleTvH264_320x240,
  kAppleTvH264_640x480,
  kAppleTvH264_1280x720,
  kIPodTouch,
  kIPodTouchExtra,
  kIPodTouchWideScreen,
  kIPhone,
  kIPhoneExtra,
  kIPhoneWideScreen,
  kAvi,
  kAviDivx,
  kAviXvid,
  kAviUncompress,
  kMov,
  kMp4,
  kMpeg1,
  kMpeg2,
  kRm,
  kWmv,
  kSwf,
  kFlv,
  kVideoCd,
  kSuperVideoCd,
  kDvd,
  kAac,
  kAsf,
  kAu,
  kM4a,
  kMp3,
  kOgg,
  kRa,
  kWav,
  kWma,
  kMp2,
  kZuneMpeg4,
  kZuneWmv,
  kPsp,
  kPs3,
  kPs3_480p,
  kPs3_720p,
  kPs3_1080p,
  kArchosAv500,
  kArchosAv700,
  kCreativeZenVision,
  kIRiverPmp100,
  kBlackBerryMpeg4,
  kBlackBerryAvi,
  kBlackBerry3gp,
  // Appended after the first 54, so that every earlier type number keeps its format.
  kMp4H264,
  kMp4Hevc,
  kWebmVp9,
  kMkvAv1,
  kMkvCopyStreams,
  kFlac,
  kOpus,
  kM4aAlac,
};

// The groups of the output format list, in display order; a separator line stands between two.
enum class FormatGroup : int {
  kVideo,
  kAudio,
  kIPod,
  kAppleTv,
  kIPodTouch,
  kIPhone,
  kZune,
  kPlayStation,
  kOtherDevices,
  kCurrentCodecs,  // H.264, H.265, VP9, AV1, stream copy and the lossless and Opus audio formats
};

// Fills the setting lists with a format's items and selects its defaults.
using ProfileFiller = void (*)(SettingControls& controls);

struct TheAVCodec {
  std::string_view DisplayName;  // the exact line of the output format list
  std::string_view FileTag;      // upper-case file-type tag; lower-cased, the output extension
  int TypeNo;                    // the format's number; stored choices and callers name it so
  FormatGroup Group;
  ProfileFiller Profile;
  OptionMapping Mapping;
  std::optional<Disc> DiscKind;  // the disc the format authors for, if any
};

inline constexpr size_t kFormatCount = 62;
inline constexpr size_t kOutputFormatLineCount = 71;

// 14 blanks and 41 dashes: the line between groups of the output format list.
inline constexpr std::string_view SeparatorLine = "              -----------------------------------------";

// The catalogue, indexed by TypeNo.
const std::array<TheAVCodec, kFormatCount>& FormatCatalogue();

// The lines of the output format list in display order, separators included.
const std::array<std::string_view, kOutputFormatLineCount>& OutputFormatLines();

// A line is a separator when it holds 14 blanks followed by "----".
bool IsSeparatorLine(std::string_view text);

// The row whose DisplayName equals text exactly; nullptr when there is none.
const TheAVCodec* FindFormat(std::string_view text);

// The row of typeNo; nullptr outside the catalogue.
const TheAVCodec* FormatOfTypeNo(int typeNo);

}  // namespace quorbel::app
