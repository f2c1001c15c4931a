/*
 * Builds the format catalogue and the lines of the output format list at compile time from the
 * single table kTable, which is kept in display order. IndexedByTypeNo copies each row to the slot
 * of its type number, which gives the catalogue that FormatOfTypeNo indexes and FindFormat
 * searches. DisplayLines walks the same table and inserts SeparatorLine wherever the group
 * changes. The static_asserts check the row count, that each type number is used once, and that
 * the line count matches, so a broken table fails to compile rather than at run time.
 */
#include "core/format_catalogue.h"

#include "core/profile_routines.h"

namespace quorbel::app {

namespace {

using F = FormatType;
using G = FormatGroup;
using M = OptionMapping;
using namespace profiles;

// Most rows use the general mapping and no disc; only the rows that need something else pass the
// last two arguments.
constexpr TheAVCodec Row(F type, G group, std::string_view line, std::string_view tag, ProfileFiller profile,
                         M mapping = M::kGeneral, std::optional<Disc> disc = std::nullopt) {
  return TheAVCodec{line, tag, static_cast<int>(type), group, profile, mapping, disc};
}

// The catalogue in the order of the output format list. The family routines take a key; the
// lambdas give each format its own.
constexpr TheAVCodec kTable[] = {
    Row(F::k3gp, G::kVideo, "3GP - Mobile Video Format (*.3gp)", "3GP", Profile3gp, M::kAmr),
    Row(F::k3g2, G::kVideo, "3G2 - Mobile Video Format (*.3g2)", "3G2", Profile3gp, M::kAmr),
    Row(F::kAsf, G::kVideo, "ASF - Advance Streaming Format (*.asf)", "ASF", ProfileAsf),
    Row(F::kAvi, G::kVideo, "AVI - Audio Video Interleave (*.avi)", "AVI",
        [](SettingControls& c) { ProfileAvi(c, "normal"); }),
    Row(F::kAviDivx, G::kVideo, "AVI - DivX Video (*.avi)", "AVI",
        [](SettingControls& c) { ProfileAvi(c, "divx"); }),
    Row(F::kAviUncompress, G::kVideo, "AVI - Uncompress (*.avi)", "AVI",
        [](SettingControls& c) { ProfileAvi(c, "uncompress"); }),
    Row(F::kAviXvid, G::kVideo, "AVI - XviD Video (*.avi)", "AVI",
        [](SettingControls& c) { ProfileAvi(c, "xvid"); }),
    Row(F::kDvd, G::kVideo, "DVD - VOB (*.vob)", "VOB", ProfileDvd, M::kGeneral, Disc::kDvd),
    Row(F::kFlv, G::kVideo, "FLV - Flash Video (*.flv)", "FLV", ProfileFlash),
    Row(F::kMov, G::kVideo, "MOV - QuickTime Video (*.mov)", "MOV", ProfileMov),
    Row(F::kMp4, G::kVideo, "MP4 - MPEG4 Video (*.mp4)", "MP4", ProfileMp4),
    Row(F::kMpeg1, G::kVideo, "MPEG-1 Movie (*.mpg)", "MPG",
        [](SettingControls& c) { ProfileMpeg(c, "mpeg1"); }),
    Row(F::kMpeg2, G::kVideo, "MPEG-2 Movie (*.mpg)", "MPG",
        [](SettingControls& c) { ProfileMpeg(c, "mpeg2"); }),
    Row(F::kRm, G::kVideo, "RM - Real Video (*.rm)", "RM", ProfileRm),
    Row(F::kSwf, G::kVideo, "SWF - Flash Swf (*.swf)", "SWF", ProfileFlash),
    Row(F::kSuperVideoCd, G::kVideo, "Super Video CD (*.mpg)", "MPG", ProfileSuperVideoCd, M::kGeneral,
        Disc::kSuperVideoCd),
    Row(F::kVideoCd, G::kVideo, "Video CD (*.mpg)", "MPG", ProfileVideoCd, M::kGeneral, Disc::kVideoCd),
    Row(F::kWmv, G::kVideo, "WMV - Windows Media Video (*.wmv)", "WMV", ProfileWmv),

    Row(F::kAac, G::kAudio, "AAC - Advance Audio Coding (*.aac)", "AAC", ProfileAac),
    Row(F::kAu, G::kAudio, "AU - SUN Audio (*.au)", "AU", ProfileAu),
    Row(F::kM4a, G::kAudio, "M4A - Mpeg4 Audio File (*.m4a)", "M4A", ProfileM4a),
    Row(F::kMp2, G::kAudio, "MP2 - Mpeg Layer2 Audio (*.mp2)", "MP2",
        [](SettingControls& c) { ProfileMpegAudio(c, "mp2"); }),
    Row(F::kMp3, G::kAudio, "MP3 - Mpeg Layer3 Audio (*.mp3)", "MP3",
        [](SettingControls& c) { ProfileMpegAudio(c, "mp3"); }),
    Row(F::kOgg, G::kAudio, "OGG - Ogg Vorbis Audio (*.ogg)", "OGG", ProfileOgg),
    Row(F::kRa, G::kAudio, "RA - Real Audio (*.ra)", "RA", ProfileRa),
    Row(F::kWav, G::kAudio, "WAV - Waveform Audio (*.wav)", "WAV", ProfileWav),
    Row(F::kWma, G::kAudio, "WMA - Windows Media Audio (*.wma)", "WMA", ProfileWma),

    // The iPod Video For TV and the iPod Touch formats map as the other iPods do.
    Row(
        F::kIPod, G::kIPod, "iPod (*.mp4)", "MP4", [](SettingControls& c) { ProfileIPod(c, "Normal"); },
        M::kAacDevice),
    Row(
        F::kIPodExtra, G::kIPod, "iPod Extra (640 x 480) (*.mp4)", "MP4",
        [](SettingControls& c) { ProfileIPod(c, "Extra"); }, M::kAacDevice),
    Row(
        F::kIPodVideoForTv, G::kIPod, "iPod Video For TV (*.mp4)", "MP4",
        [](SettingControls& c) { ProfileIPod(c, "Extra"); }, M::kAacDevice),

    Row(
        F::kAppleTv, G::kAppleTv, "Apple TV (*.mp4)", "MP4",
        [](SettingControls& c) { ProfileAppleTv(c, "Good"); }, M::kAacDevice),
    Row(
        F::kAppleTvH264_320x240, G::kAppleTv, "Apple TV H264 (320 x 240) (*.mp4)", "MP4",
        [](SettingControls& c) { ProfileAppleTvH264(c, "320 x 240"); }, M::kAacDevice),
    Row(
        F::kAppleTvH264_640x480, G::kAppleTv, "Apple TV H264 (640 x 480) (*.mp4)", "MP4",
        [](SettingControls& c) { ProfileAppleTvH264(c, "640 x 480"); }, M::kAacDevice),
    Row(
        F::kAppleTvH264_1280x720, G::kAppleTv, "Apple TV H264 (1280 x 720) (*.mp4)", "MP4",
        [](SettingControls& c) { ProfileAppleTvH264(c, "1280 x 720"); }, M::kAacDevice),

    Row(
        F::kIPodTouch, G::kIPodTouch, "iPod Touch (*.mp4)", "MP4",
        [](SettingControls& c) { ProfileIPodTouch(c, "Normal"); }, M::kAacDevice),
    Row(
        F::kIPodTouchExtra, G::kIPodTouch, "iPod Touch Extra (640 x 480) (*.mp4)", "MP4",
        [](SettingControls& c) { ProfileIPodTouch(c, "Extra"); }, M::kAacDevice),
    Row(
        F::kIPodTouchWideScreen, G::kIPodTouch, "iPod Touch Wide Screen (*.mp4)", "MP4",
        [](SettingControls& c) { ProfileIPodTouch(c, "Wide Screen"); }, M::kAacDevice),

    Row(F::kIPhone, G::kIPhone, "iPhone (*.mp4)", "MP4",
        [](SettingControls& c) { ProfileIPhone(c, "480 x 320"); }),
    Row(F::kIPhoneExtra, G::kIPhone, "iPhone Extra (640 x 480) (*.mp4)", "MP4",
        [](SettingControls& c) { ProfileIPhone(c, "640 x 480"); }),
    Row(F::kIPhoneWideScreen, G::kIPhone, "iPhone Wide Screen (*.mp4)", "MP4",
        [](SettingControls& c) { ProfileIPhone(c, "720 x 480"); }),

    Row(F::kZuneMpeg4, G::kZune, "Zune Mpeg4 Video (*.mp4)", "MP4", ProfileZuneMpeg4),
    Row(F::kZuneWmv, G::kZune, "Zune WMV Windows Media Video (*.wmv)", "WMV", ProfileZuneWmv),

    Row(F::kPsp, G::kPlayStation, "PSP Video (*.mp4)", "MP4",
        [](SettingControls& c) { ProfilePsp(c, "Good Quality"); }),
    Row(F::kPs3, G::kPlayStation, "PS3 Video (*.mp4)", "MP4", ProfilePs3),
    Row(F::kPs3_480p, G::kPlayStation, "PS3 Video(480P) (*.mp4)", "MP4", ProfilePs3),
    Row(F::kPs3_720p, G::kPlayStation, "PS3 Video(720P) (*.mp4)", "MP4", ProfilePs3_720p),
    Row(F::kPs3_1080p, G::kPlayStation, "PS3 Video(1080P) (*.mp4)", "MP4", ProfilePs3_1080p),

    Row(F::kArchosAv500, G::kOtherDevices, "Archos AV500/GMini402 (*.avi)", "AVI", ProfileArchosAv500),
    Row(F::kArchosAv700, G::kOtherDevices, "Archos AV700 (*.avi)", "AVI", ProfileArchosAv700),
    Row(F::kBlackBerryMpeg4, G::kOtherDevices, "BlackBerry MPEG-4 Video (*.mp4)", "MP4",
        ProfileBlackBerryMpeg4),
    Row(F::kBlackBerryAvi, G::kOtherDevices, "BlackBerry AVI Video (*.avi)", "AVI", ProfileBlackBerryAvi),
    Row(F::kBlackBerry3gp, G::kOtherDevices, "BlackBerry 3GP Video (*.3gp)", "3GP", ProfileBlackBerry3gp),
    Row(F::kCreativeZenVision, G::kOtherDevices, "Creative Zen Vision (*.avi)", "AVI", ProfilePlayer640x480),
    Row(F::kIRiverPmp100, G::kOtherDevices, "iRiver PMP100 (*.avi)", "AVI", ProfilePlayer640x480),

    Row(F::kMp4H264, G::kCurrentCodecs, "MP4 - H.264 Video (*.mp4)", "MP4", ProfileMp4H264,
        M::kCurrentCodecs),
    Row(F::kMp4Hevc, G::kCurrentCodecs, "MP4 - H.265/HEVC Video (*.mp4)", "MP4", ProfileMp4Hevc,
        M::kCurrentCodecs),
    Row(F::kWebmVp9, G::kCurrentCodecs, "WebM - VP9 Video (*.webm)", "WEBM", ProfileWebmVp9,
        M::kCurrentCodecs),
    Row(F::kMkvAv1, G::kCurrentCodecs, "MKV - AV1 Video (*.mkv)", "MKV", ProfileMkvAv1, M::kCurrentCodecs),
    Row(F::kMkvCopyStreams, G::kCurrentCodecs, "MKV - Copy Streams (*.mkv)", "MKV", ProfileMkvCopyStreams,
        M::kCurrentCodecs),
    Row(F::kFlac, G::kCurrentCodecs, "FLAC - Free Lossless Audio (*.flac)", "FLAC", ProfileFlac,
        M::kCurrentCodecs),
    Row(F::kOpus, G::kCurrentCodecs, "OPUS - Opus Audio (*.opus)", "OPUS", ProfileOpus, M::kCurrentCodecs),
    Row(F::kM4aAlac, G::kCurrentCodecs, "M4A - Apple Lossless Audio (*.m4a)", "M4A", ProfileM4aAlac,
        M::kCurrentCodecs),
};

// Adding a row without raising kFormatCount, or the reverse, stops the build here.
static_assert(std::size(kTable) == kFormatCount);
// 14 blanks and 41 dashes; IsSeparatorLine relies on those 14 leading blanks.
static_assert(SeparatorLine.size() == 55);

// Display order and type order differ: k3gp is type 0 and sits first in both, but kIPod is type 2
// and appears after the audio formats. A type number of kFormatCount or more makes at() fail,
// which breaks the constant evaluation.
constexpr std::array<TheAVCodec, kFormatCount> IndexedByTypeNo() {
  std::array<TheAVCodec, kFormatCount> rows{};
  for (const TheAVCodec& row : kTable) rows.at(static_cast<size_t>(row.TypeNo)) = row;
  return rows;
}

// The catalogue is reordered once, at compile time, so that lookups by type number are plain
// indexing.
constexpr std::array<TheAVCodec, kFormatCount> kCatalogue = IndexedByTypeNo();

// A type number without a row keeps the empty line of a default row. (Not its null profile: a
// function's address is no constant where the sanitizers keep null checks.)
constexpr bool EveryTypeNoOnce() {
  // A duplicated type number overwrites one slot and leaves another one default, with an empty
  // DisplayName and a TypeNo of 0, so both checks catch it.
  for (size_t i = 0; i < kCatalogue.size(); ++i) {
    if (kCatalogue[i].TypeNo != static_cast<int>(i) || kCatalogue[i].DisplayName.empty()) return false;
  }
  return true;
}
static_assert(EveryTypeNoOnce(), "each type number must have exactly one row");

// There are 62 rows in 10 contiguous groups, which need 9 separators, making 71 lines. A line past
// the end makes at() fail, and a shortfall reaches the throw; either one ends the constant
// evaluation with a compile error.
constexpr std::array<std::string_view, kOutputFormatLineCount> DisplayLines() {
  std::array<std::string_view, kOutputFormatLineCount> lines{};
  size_t count = 0;
  for (size_t i = 0; i < std::size(kTable); ++i) {
    // A separator goes only between two rows whose groups differ, never before the first or after
    // the last row.
    if (i > 0 && kTable[i].Group != kTable[i - 1].Group) lines.at(count++) = SeparatorLine;
    lines.at(count++) = kTable[i].DisplayName;
  }
  // A group split in two would leave the last lines empty.
  return count == lines.size() ? lines : throw "the groups must be contiguous";
}

// Evaluated at compile time, so the group and count checks in DisplayLines run in every build.
constexpr std::array<std::string_view, kOutputFormatLineCount> kLines = DisplayLines();

}  // namespace

// Row i has TypeNo i, as EveryTypeNoOnce guarantees.
const std::array<TheAVCodec, kFormatCount>& FormatCatalogue() {
  return kCatalogue;
}

const std::array<std::string_view, kOutputFormatLineCount>& OutputFormatLines() {
  return kLines;
}

// Only the start of the separator is matched, so a line with 14 blanks and at least four dashes
// anywhere also counts.
bool IsSeparatorLine(std::string_view text) {
  return text.find("              ----") != std::string_view::npos;
}

// A linear search over the 62 rows; a separator line or any text that differs in case or spacing
// gives nullptr.
const TheAVCodec* FindFormat(std::string_view text) {
  for (const TheAVCodec& row : kCatalogue) {
    if (row.DisplayName == text) return &row;
  }
  return nullptr;
}

// Negative numbers and numbers from kFormatCount (62) upward give nullptr, so callers can pass
// stored numbers unchecked.
const TheAVCodec* FormatOfTypeNo(int typeNo) {
  return typeNo >= 0 && typeNo < static_cast<int>(kFormatCount) ? &kCatalogue[static_cast<size_t>(typeNo)]
                                                                : nullptr;
}

}  // namespace quorbel::app
