// Every profile's lists and defaults, written out from the format tables independently of the
// implementation's shared lists, so that a wrong item or default in either shows.
#include "core/profiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/format_catalogue.h"

namespace quorbel::app {
namespace {

using Items = std::vector<std::string>;

// Expected items of the shared size list: "Original Video Size" first, then sizes in rising width
// and, for equal widths, rising height. Older container profiles and FillStandardLists are both
// checked against it.
const Items kSizes = {"Original Video Size", "128 x 96 (SQCIF)", "160 x 120 (QVGA)", "176 x 120",
                      "176 x 144 (QCIF)",    "192 x 144",        "208 x 176",        "220 x 176",
                      "240 x 180",           "320 x 200",        "320 x 240 (VGA)",  "352 x 240",
                      "352 x 288 (CIF)",     "480 x 272",        "480 x 360",        "480 x 480",
                      "480 x 576",           "624 x 352",        "640 x 352",        "640 x 480",
                      "704 x 576 (4CIF)",    "720 x 480",        "720 x 576"};
// Shared video bit-rate list, checked by FillStandardLists and used by MOV, MP4/MPEG4, MPEG-1/2,
// WMV, SWF, FLV and three player profiles.
const Items kVideoRates = {"192 Kbps",  "200 Kbps",  "216 Kbps",  "384 Kbps",  "512 Kbps",
                           "640 Kbps",  "768 Kbps",  "1000 Kbps", "1200 Kbps", "1500 Kbps",
                           "1600 Kbps", "2000 Kbps", "2500 Kbps"};
// kVideoRates without "1600 Kbps" and "2000 Kbps". The AVI rows expect exactly this shorter list.
const Items kAviVideoRates = {"192 Kbps", "200 Kbps",  "216 Kbps",  "384 Kbps",  "512 Kbps", "640 Kbps",
                              "768 Kbps", "1000 Kbps", "1200 Kbps", "1500 Kbps", "2500 Kbps"};
// "Auto" first, then rising frame rates spelt with a decimal point ("15.0 fps"). Items are
// compared as exact strings, so the spelling is part of the expectation.
const Items kFps = {"Auto", "14.985 fps", "15.0 fps", "23.975 fps", "25.0 fps", "29.97 fps", "30.0 fps"};
// Shared audio bit-rate list, used by most of the older rows with differing defaults, for example
// "224 Kbps" for the disc formats.
const Items kAudioRates = {"32 Kbps",  "40 Kbps",  "48 Kbps",  "64 Kbps",  "80 Kbps",  "96 Kbps", "112 Kbps",
                           "128 Kbps", "160 Kbps", "192 Kbps", "224 Kbps", "256 Kbps", "320 Kbps"};
// Shared sampling list, the one FillStandardLists must produce.
const Items kSampling = {"8000 Hz",  "16000 Hz", "22050 Hz", "32000 Hz",
                         "44100 Hz", "48000 Hz", "54000 Hz", "96000 Hz"};
// Identical to kSampling except that the first item has two spaces ("8000  Hz"). The RM, RA, WAV,
// WMA, Zune and PS3 rows expect this list, so using one list in place of the other fails on that
// first item.
const Items kPadded = {"8000  Hz", "16000 Hz", "22050 Hz", "32000 Hz",
                       "44100 Hz", "48000 Hz", "54000 Hz", "96000 Hz"};
// Rates for the iPod, iPhone, iPod Touch and MPEG-4 Apple TV presets.
const Items kDeviceRates = {"512 Kbps", "800 Kbps", "1200 Kbps", "1500 Kbps", "2500 Kbps"};
// Rates for the ASF and PS3 rows.
const Items kHighRates = {"1200 Kbps", "1500 Kbps", "2000 Kbps", "2500 Kbps", "3000 Kbps"};
// Frame rates for the Video CD, Super Video CD and DVD rows, each defaulting to "29.97 fps
// [NTSC]".
const Items kBroadcastFps = {"23.976 fps [NTSC]", "24 fps", "25 fps [PAL]", "29.97 fps [NTSC]",
                             "30.0 fps",          "50 fps", "59.94 fps"};
// Disc sizes for Video CD (default 352 x 240) and Super Video CD (default 480 x 480).
const Items kDisc = {"128 x 96 (SQCIF)", "176 x 144 (QCIF)", "352 x 240", "352 x 288 (CIF)",
                     "480 x 272",        "480 x 480",        "640 x 480", "704 x 576 (4CIF)"};
// kDisc followed by "720 x 480" and "720 x 576"; the DVD row selects the first of these.
const Items kDvdSizes = {"128 x 96 (SQCIF)", "176 x 144 (QCIF)", "352 x 240", "352 x 288 (CIF)",
                         "480 x 272",        "480 x 480",        "640 x 480", "704 x 576 (4CIF)",
                         "720 x 480",        "720 x 576"};
// AMR bit rates, in bps rather than Kbps, for the 3GP, 3G2 and BlackBerry 3GP rows.
const Items kAmr = {"4750 bps", "5150 bps", "5900 bps",  "6700 bps",
                    "7400 bps", "7950 bps", "10200 bps", "12200 bps"};
// Sizes for the Archos, Creative and iRiver rows. "720 x 480" comes before "640 x 480" here, and
// the order is checked exactly.
const Items kPlayerSizes = {"Auto", "160 x 120", "320 x 240", "480 x 272", "720 x 480", "640 x 480"};
const Items k3gpVideoRates = {"48 Kbps", "64 Kbps", "96 Kbps", "128 Kbps", "256 Kbps", "512 Kbps"};
const Items k3gpSizes = {"128 x 96 (SQCIF)", "160 x 120 (QVGA)", "176 x 144 (QCIF)", "208 x 176",
                         "220 x 176",        "320 x 240 (VGA)",  "352 x 288 (CIF)"};
// "384  Kbps" and "400  Kbps" carry two spaces. The RM row's default repeats them, so the
// selection must match those exact strings.
const Items kRmVideoRates = {"384  Kbps", "400  Kbps", "600  Kbps", "1200 Kbps",
                             "1800 Kbps", "2200 Kbps", "2600 Kbps", "3000 Kbps"};
// The three H.264 Apple TV rows share these and select 1200, 2000 and 2500 Kbps by frame size.
const Items kAppleTvH264Rates = {"512 Kbps",  "800 Kbps",  "1200 Kbps", "1500 Kbps",
                                 "2000 Kbps", "2500 Kbps", "4000 Kbps", "7000 Kbps"};
const Items kZuneRates = {"256 Kbps", "512 Kbps", "768 Kbps", "1200 Kbps", "1500 Kbps", "2000 Kbps"};
// The first item ends with a space, and both Zune rows select "320 x 240 " with that space.
const Items kZuneSizes = {"320 x 240 ", "640 x 480"};
const Items kBlackBerryRates = {"80 Kbps", "120 Kbps", "200 Kbps", "256 Kbps", "300 Kbps", "512 Kbps"};
const Items kBlackBerry3gpRates = {"48 Kbps",  "64 Kbps",  "96 Kbps", "120 Kbps",
                                   "128 Kbps", "256 Kbps", "512 Kbps"};
// BlackBerry MPEG-4 selects 320 x 240 from this list; BlackBerry 3GP selects 176 x 144.
const Items kBlackBerrySizes = {"176 x 144", "240 x 180", "320 x 240"};
const Items kBlackBerryFps = {"11 fps", "15 fps", "20 fps", "24 fps", "25 fps"};
const Items kBlackBerryAudio = {"40 Kbps", "48 Kbps", "64 Kbps", "80 Kbps", "96 Kbps", "112 Kbps"};

// One expected control: the exact items in order, plus the text expected as the selection after
// the filler runs.
struct List {
  Items items;
  // ExpectList also requires that the list has a selected index exactly when it has items. So a
  // non-empty List must name a selection, and an empty one must leave the control with no
  // selection.
  std::string selected;  // "" with no items: the list is emptied
};
// Builds a one-item list that selects its only item. For example, One("H.264") expects {"H.264"}
// with "H.264" selected.
List One(const std::string& item) {
  return {{item}, item};
}
// Expects the filler to clear the control completely. Audio-only profiles use it for all four
// video lists, so a video list left over from an earlier profile fails the check.
const List kEmpty = {};

// Channels and aspect before each profile runs, so that "unchanged" is told apart from a choice.
constexpr const char* kPriorChannels = "Mono";
constexpr const char* kPriorAspect = "16:9";
// Marks a channels or aspect value the profile must not touch. The test then expects the prior
// value ("Mono" or "16:9") to survive.
constexpr const char* kUnchanged = nullptr;

// Fields are filled positionally by the rows of kCases, so reordering them would silently shift
// every row's expectations. The order is: format, then video codec, video bit rate, size, frame
// rate, audio codec, audio bit rate, sampling rate, then channels and aspect.
struct ProfileCase {
  // Catalogue display name, matched exactly. It is used to look up the format, to build the test
  // name and to print the case on failure.
  const char* format;
  List videoCodec, videoBitrate, videoSize, frameRate, audioCodec, audioBitrate, samplingRate;
  // Expected channel text, or kUnchanged to require the prior value.
  const char* channels;
  const char* aspect;
};

// Shared by the plain AVI and uncompressed AVI rows; pcm_s16le is the default in both.
const List kAviAudioCodecs = {{"pcm_s16le", "mp3", "mp2", "ac3"}, "pcm_s16le"};

// Today's codecs: constant-quality items on each encoder's scale, then bit rates.
const Items kCurrentSizes = {"Original Video Size", "640 x 360",   "854 x 480",  "1280 x 720",
                             "1920 x 1080",         "2560 x 1440", "3840 x 2160"};
// Spelt without the ".0" of kFps ("24 fps", "30 fps"), so the newer profiles are checked against a
// different list from the older containers.
const Items kCurrentFps = {"Auto",      "23.976 fps", "24 fps", "25 fps",
                           "29.97 fps", "30 fps",     "50 fps", "60 fps"};
// Builds nine items: four constant-quality labels carrying the given CRF values, followed by five
// fixed bit rates. For example, Qualities("20", "23", "26", "30") yields "High quality (CRF 20)"
// through "Small file (CRF 30)", then "1000 Kbps" through "16000 Kbps". The rows select the "Good
// quality" entry built from the second argument.
Items Qualities(const char* high, const char* good, const char* medium, const char* small) {
  return {std::string("High quality (CRF ") + high + ")",
          std::string("Good quality (CRF ") + good + ")",
          std::string("Medium quality (CRF ") + medium + ")",
          std::string("Small file (CRF ") + small + ")",
          "1000 Kbps",
          "2000 Kbps",
          "4000 Kbps",
          "8000 Kbps",
          "16000 Kbps"};
}
// Single-codec audio lists shared by the MP4/H.264, MP4/H.265, WebM, AV1 and Opus rows. The rate
// lists default to 128 Kbps.
const List kAac = One("AAC");
const List kAacRates = {{"96 Kbps", "128 Kbps", "160 Kbps", "192 Kbps", "256 Kbps"}, "128 Kbps"};
const List kAacSampling = {{"44100 Hz", "48000 Hz"}, "48000 Hz"};
const List kOpus = One("Opus");
const List kOpusRates = {{"64 Kbps", "96 Kbps", "128 Kbps", "160 Kbps", "192 Kbps", "256 Kbps"}, "128 Kbps"};
// The lossless profiles (FLAC and Apple Lossless) offer keeping the source rate, and select that
// choice by default.
const List kLosslessSampling = {{"Original Sampling Rate", "44100 Hz", "48000 Hz", "96000 Hz"},
                                "Original Sampling Rate"};
// In the copy-streams profile every encoding setting collapses to this single item. The codec
// lists are the exception: they hold the copy choice instead.
const List kCopied = One("Not applicable (streams copied)");

// One row per catalogue format; a later test pins the count at 62. The rows are grouped as current
// codecs, older containers and discs, audio-only formats, and device presets. Each row gives all
// seven lists and both selections in full, so a shared list that changed in the implementation
// would fail every row that uses it.
const std::vector<ProfileCase> kCases = {
    {"MP4 - H.264 Video (*.mp4)",
     One("H.264"),
     {Qualities("20", "23", "26", "30"), "Good quality (CRF 23)"},
     {kCurrentSizes, "Original Video Size"},
     {kCurrentFps, "Auto"},
     kAac,
     kAacRates,
     kAacSampling,
     "Stereo",
     "Original"},
    {"MP4 - H.265/HEVC Video (*.mp4)",
     One("H.265/HEVC"),
     {Qualities("22", "26", "28", "32"), "Good quality (CRF 26)"},
     {kCurrentSizes, "Original Video Size"},
     {kCurrentFps, "Auto"},
     kAac,
     kAacRates,
     kAacSampling,
     "Stereo",
     "Original"},
    {"WebM - VP9 Video (*.webm)",
     One("VP9"),
     {Qualities("24", "31", "36", "42"), "Good quality (CRF 31)"},
     {kCurrentSizes, "Original Video Size"},
     {kCurrentFps, "Auto"},
     kOpus,
     kOpusRates,
     One("48000 Hz"),
     "Stereo",
     "Original"},
    {"MKV - AV1 Video (*.mkv)",
     One("AV1"),
     {Qualities("25", "32", "38", "45"), "Good quality (CRF 32)"},
     {kCurrentSizes, "Original Video Size"},
     {kCurrentFps, "Auto"},
     kOpus,
     kOpusRates,
     One("48000 Hz"),
     "Stereo",
     "Original"},
    {"MKV - Copy Streams (*.mkv)", One("Copy (no re-encoding)"), kCopied, kCopied, kCopied,
     One("Copy (no re-encoding)"), kCopied, kCopied, "Stereo", "Original"},
    {"FLAC - Free Lossless Audio (*.flac)", kEmpty, kEmpty, kEmpty, kEmpty, One("FLAC"), One("Lossless"),
     kLosslessSampling, "Stereo", "Original"},
    {"OPUS - Opus Audio (*.opus)", kEmpty, kEmpty, kEmpty, kEmpty, kOpus, kOpusRates, One("48000 Hz"),
     "Stereo", "Original"},
    {"M4A - Apple Lossless Audio (*.m4a)", kEmpty, kEmpty, kEmpty, kEmpty, One("ALAC"), One("Lossless"),
     kLosslessSampling, "Stereo", "Original"},

    // Containers and discs.
    {"3GP - Mobile Video Format (*.3gp)",
     {{"MPEG4", "H263", "H264"}, "MPEG4"},
     {k3gpVideoRates, "128 Kbps"},
     {k3gpSizes, "176 x 144 (QCIF)"},
     {{"Auto", "11 fps", "14.985 fps", "15 fps"}, "Auto"},
     {{"amr_nb", "mpeg4aac"}, "amr_nb"},
     {kAmr, "7400 bps"},
     {{"8000  bps", "16000 bps"}, "8000  bps"},
     "Mono",
     kUnchanged},
    {"3G2 - Mobile Video Format (*.3g2)",
     {{"MPEG4", "H263", "H264"}, "MPEG4"},
     {k3gpVideoRates, "128 Kbps"},
     {k3gpSizes, "176 x 144 (QCIF)"},
     {{"Auto", "11 fps", "14.985 fps", "15 fps"}, "Auto"},
     {{"amr_nb", "mpeg4aac"}, "amr_nb"},
     {kAmr, "7400 bps"},
     {{"8000  bps", "16000 bps"}, "8000  bps"},
     "Mono",
     kUnchanged},
    {"AVI - Audio Video Interleave (*.avi)",
     {{"MPEG4", "H264"}, "MPEG4"},
     {kAviVideoRates, "1200 Kbps"},
     {kSizes, "Original Video Size"},
     {kFps, "Auto"},
     kAviAudioCodecs,
     {kAudioRates, "128 Kbps"},
     {kSampling, "48000 Hz"},
     "Stereo",
     "Original"},
    {"AVI - DivX Video (*.avi)",
     One("MPEG4"),
     {kAviVideoRates, "1200 Kbps"},
     {kSizes, "Original Video Size"},
     {kFps, "Auto"},
     One("mp3"),
     {kAudioRates, "128 Kbps"},
     {kSampling, "48000 Hz"},
     "Stereo",
     "Original"},
    {"AVI - XviD Video (*.avi)",
     One("XVID"),
     {kAviVideoRates, "1200 Kbps"},
     {kSizes, "Original Video Size"},
     {kFps, "Auto"},
     One("mp3"),
     {kAudioRates, "128 Kbps"},
     {kSampling, "48000 Hz"},
     "Stereo",
     "Original"},
    {"AVI - Uncompress (*.avi)",
     One("RAWVIDEO"),
     {kAviVideoRates, "1200 Kbps"},
     {kSizes, "Original Video Size"},
     {kFps, "Auto"},
     kAviAudioCodecs,
     {kAudioRates, "128 Kbps"},
     {kSampling, "48000 Hz"},
     "Stereo",
     "Original"},
    {"MOV - QuickTime Video (*.mov)",
     One("MPEG4"),
     {kVideoRates, "1200 Kbps"},
     {kSizes, "Original Video Size"},
     {kFps, "Auto"},
     One("mpeg4aac"),
     {kAudioRates, "128 Kbps"},
     {kSampling, "44100 Hz"},
     "Stereo",
     "Original"},
    {"MP4 - MPEG4 Video (*.mp4)",
     {{"MPEG4", "H264", "XVid"}, "MPEG4"},
     {kVideoRates, "1200 Kbps"},
     {kSizes, "Original Video Size"},
     {kFps, "Auto"},
     One("mpeg4aac"),
     {kAudioRates, "128 Kbps"},
     {kSampling, "44100 Hz"},
     "Stereo",
     "Original"},
    {"MPEG-1 Movie (*.mpg)",
     One("MPEG1VIDEO"),
     {kVideoRates, "1600 Kbps"},
     {kSizes, "320 x 240 (VGA)"},
     {kFps, "25.0 fps"},
     One("mp2"),
     {kAudioRates, "192 Kbps"},
     {kSampling, "44100 Hz"},
     "Stereo",
     "Original"},
    {"MPEG-2 Movie (*.mpg)",
     One("MPEG2VIDEO"),
     {kVideoRates, "2000 Kbps"},
     {kSizes, "320 x 240 (VGA)"},
     {kFps, "25.0 fps"},
     {{"mp2", "ac3"}, "mp2"},
     {kAudioRates, "192 Kbps"},
     {kSampling, "44100 Hz"},
     "Stereo",
     "Original"},
    {"RM - Real Video (*.rm)",
     {{"RV10", "RV20"}, "RV10"},
     {kRmVideoRates, "384  Kbps"},
     {kSizes, "320 x 240 (VGA)"},
     {kFps, "Auto"},
     One("ac3"),
     {kAudioRates, "128 Kbps"},
     {kPadded, "48000 Hz"},
     "Stereo",
     "Original"},
    {"WMV - Windows Media Video (*.wmv)",
     One("WMV2"),
     {kVideoRates, "1200 Kbps"},
     {kSizes, "320 x 240 (VGA)"},
     {kFps, "Auto"},
     One("wmav2"),
     {kAudioRates, "128 Kbps"},
     {kSampling, "48000 Hz"},
     "Stereo",
     "Original"},
    {"SWF - Flash Swf (*.swf)",
     One("FLV"),
     {kVideoRates, "200 Kbps"},
     {kSizes, "Original Video Size"},
     {kFps, "15.0 fps"},
     One("mp3"),
     {kAudioRates, "64 Kbps"},
     {{"11025 Hz", "22050 Hz", "44100 Hz"}, "44100 Hz"},
     "Stereo",
     "Original"},
    {"FLV - Flash Video (*.flv)",
     One("FLV"),
     {kVideoRates, "200 Kbps"},
     {kSizes, "Original Video Size"},
     {kFps, "15.0 fps"},
     One("mp3"),
     {kAudioRates, "64 Kbps"},
     {{"11025 Hz", "22050 Hz", "44100 Hz"}, "44100 Hz"},
     "Stereo",
     "Original"},
    {"ASF - Advance Streaming Format (*.asf)",
     One("MSMPEG4"),
     {kHighRates, "1200 Kbps"},
     {kSizes, "Original Video Size"},
     {kFps, "Auto"},
     One("mp3"),
     {kAudioRates, "128 Kbps"},
     {kSampling, "48000 Hz"},
     "Stereo",
     "Original"},
    {"Video CD (*.mpg)",
     One("MPEG1VIDEO"),
     One("1150 Kbps"),
     {kDisc, "352 x 240"},
     {kBroadcastFps, "29.97 fps [NTSC]"},
     One("mp2"),
     {kAudioRates, "224 Kbps"},
     One("44100 Hz"),
     kUnchanged,
     kUnchanged},
    {"Super Video CD (*.mpg)",
     One("MPEG2VIDEO"),
     One("2040 Kbps"),
     {kDisc, "480 x 480"},
     {kBroadcastFps, "29.97 fps [NTSC]"},
     One("mp2"),
     {kAudioRates, "224 Kbps"},
     One("44100 Hz"),
     kUnchanged,
     kUnchanged},
    // The DVD sizes end with the full sizes of both norms; the NTSC one matches the NTSC frame rate.
    {"DVD - VOB (*.vob)",
     One("MPEG2VIDEO"),
     One("6000 Kbps"),
     {kDvdSizes, "720 x 480"},
     {kBroadcastFps, "29.97 fps [NTSC]"},
     {{"ac3", "mp2"}, "ac3"},
     {kAudioRates, "224 Kbps"},
     {{"44100 Hz", "48000 Hz", "54000 Hz", "96000 Hz"}, "48000 Hz"},
     kUnchanged,
     kUnchanged},
    // Audio-only formats.
    {"AAC - Advance Audio Coding (*.aac)",
     kEmpty,
     kEmpty,
     kEmpty,
     kEmpty,
     One("aac"),
     {kAudioRates, "128 Kbps"},
     {kSampling, "48000 Hz"},
     "Stereo",
     "Original"},
    {"AU - SUN Audio (*.au)",
     kEmpty,
     kEmpty,
     kEmpty,
     kEmpty,
     One("pcm_s16be"),
     {kAudioRates, "128 Kbps"},
     {kSampling, "48000 Hz"},
     "Stereo",
     "Original"},
    {"M4A - Mpeg4 Audio File (*.m4a)",
     kEmpty,
     kEmpty,
     kEmpty,
     kEmpty,
     One("mpeg4aac"),
     {kAudioRates, "128 Kbps"},
     {kSampling, "48000 Hz"},
     "Stereo",
     "Original"},
    {"MP2 - Mpeg Layer2 Audio (*.mp2)",
     kEmpty,
     kEmpty,
     kEmpty,
     kEmpty,
     One("mp2"),
     {kAudioRates, "224 Kbps"},
     {kSampling, "48000 Hz"},
     "Stereo",
     "Original"},
    {"MP3 - Mpeg Layer3 Audio (*.mp3)",
     kEmpty,
     kEmpty,
     kEmpty,
     kEmpty,
     One("mp3"),
     {kAudioRates, "192 Kbps"},
     {kSampling, "48000 Hz"},
     "Stereo",
     "Original"},
    {"OGG - Ogg Vorbis Audio (*.ogg)",
     kEmpty,
     kEmpty,
     kEmpty,
     kEmpty,
     One("vorbis"),
     {kAudioRates, "160 Kbps"},
     {kSampling, "48000 Hz"},
     "Stereo",
     "Original"},
    {"RA - Real Audio (*.ra)",
     kEmpty,
     kEmpty,
     kEmpty,
     kEmpty,
     One("ac3"),
     {kAudioRates, "128 Kbps"},
     {kPadded, "48000 Hz"},
     "Stereo",
     "Original"},
    {"WAV - Waveform Audio (*.wav)",
     kEmpty,
     kEmpty,
     kEmpty,
     kEmpty,
     One("pcm_s16le"),
     {kAudioRates, "128 Kbps"},
     {kPadded, "44100 Hz"},
     "Stereo",
     "Original"},
    {"WMA - Windows Media Audio (*.wma)",
     kEmpty,
     kEmpty,
     kEmpty,
     kEmpty,
     One("wmav2"),
     {kAudioRates, "128 Kbps"},
     {kPadded, "48000 Hz"},
     "Stereo",
     "Original"},
    // Device presets.
    {"iPod (*.mp4)",
     {{"MPEG4", "H264"}, "MPEG4"},
     {kDeviceRates, "512 Kbps"},
     One("320 x 240"),
     {kFps, "Auto"},
     One("mpeg4aac"),
     {kAudioRates, "64 Kbps"},
     {kSampling, "44100 Hz"},
     kUnchanged,
     kUnchanged},
    {"iPod Extra (640 x 480) (*.mp4)",
     {{"MPEG4", "H264"}, "MPEG4"},
     {kDeviceRates, "1500 Kbps"},
     One("640 x 480"),
     {kFps, "Auto"},
     One("mpeg4aac"),
     {kAudioRates, "64 Kbps"},
     {kSampling, "44100 Hz"},
     kUnchanged,
     kUnchanged},
    {"iPod Video For TV (*.mp4)",
     {{"MPEG4", "H264"}, "MPEG4"},
     {kDeviceRates, "1500 Kbps"},
     One("640 x 480"),
     {kFps, "Auto"},
     One("mpeg4aac"),
     {kAudioRates, "64 Kbps"},
     {kSampling, "44100 Hz"},
     kUnchanged,
     kUnchanged},
    {"Apple TV (*.mp4)",
     One("MPEG4"),
     {kDeviceRates, "1500 Kbps"},
     One("640 x 480"),
     {kFps, "Auto"},
     One("mpeg4aac"),
     {kAudioRates, "128 Kbps"},
     {kSampling, "44100 Hz"},
     "Stereo",
     "Original"},
    {"Apple TV H264 (320 x 240) (*.mp4)",
     One("H264"),
     {kAppleTvH264Rates, "1200 Kbps"},
     One("320 x 240"),
     {kFps, "29.97 fps"},
     One("mpeg4aac"),
     {kAudioRates, "64 Kbps"},
     {kSampling, "48000 Hz"},
     "Stereo",
     "Original"},
    {"Apple TV H264 (640 x 480) (*.mp4)",
     One("H264"),
     {kAppleTvH264Rates, "2000 Kbps"},
     One("640 x 480"),
     {kFps, "29.97 fps"},
     One("mpeg4aac"),
     {kAudioRates, "64 Kbps"},
     {kSampling, "48000 Hz"},
     "Stereo",
     "Original"},
    {"Apple TV H264 (1280 x 720) (*.mp4)",
     One("H264"),
     {kAppleTvH264Rates, "2500 Kbps"},
     One("1280 x 720"),
     {kFps, "23.975 fps"},
     One("mpeg4aac"),
     {kAudioRates, "64 Kbps"},
     {kSampling, "48000 Hz"},
     "Stereo",
     "Original"},
    {"iPod Touch (*.mp4)",
     {{"MPEG4", "H264"}, "MPEG4"},
     {kDeviceRates, "1200 Kbps"},
     One("480 x 320"),
     {kFps, "Auto"},
     One("mpeg4aac"),
     {kAudioRates, "80 Kbps"},
     {kSampling, "44100 Hz"},
     kUnchanged,
     kUnchanged},
    {"iPod Touch Extra (640 x 480) (*.mp4)",
     {{"MPEG4", "H264"}, "MPEG4"},
     {kDeviceRates, "1500 Kbps"},
     One("640 x 480"),
     {kFps, "Auto"},
     One("mpeg4aac"),
     {kAudioRates, "80 Kbps"},
     {kSampling, "44100 Hz"},
     kUnchanged,
     kUnchanged},
    {"iPod Touch Wide Screen (*.mp4)",
     {{"MPEG4", "H264"}, "MPEG4"},
     {kDeviceRates, "1500 Kbps"},
     One("720 x 406"),
     {kFps, "Auto"},
     One("mpeg4aac"),
     {kAudioRates, "128 Kbps"},
     {kSampling, "44100 Hz"},
     "Stereo",
     "Original"},
    {"iPhone (*.mp4)",
     {{"MPEG4", "H264"}, "MPEG4"},
     {kDeviceRates, "1200 Kbps"},
     One("480 x 320"),
     {kFps, "Auto"},
     One("mpeg4aac"),
     {kAudioRates, "80 Kbps"},
     {kSampling, "44100 Hz"},
     "Stereo",
     "Original"},
    {"iPhone Extra (640 x 480) (*.mp4)",
     {{"MPEG4", "H264"}, "MPEG4"},
     {kDeviceRates, "1500 Kbps"},
     One("640 x 480"),
     {kFps, "Auto"},
     One("mpeg4aac"),
     {kAudioRates, "128 Kbps"},
     {kSampling, "44100 Hz"},
     "Stereo",
     "Original"},
    {"iPhone Wide Screen (*.mp4)",
     {{"MPEG4", "H264"}, "MPEG4"},
     {kDeviceRates, "1500 Kbps"},
     One("720 x 480"),
     {kFps, "Auto"},
     One("mpeg4aac"),
     {kAudioRates, "128 Kbps"},
     {kSampling, "44100 Hz"},
     "Stereo",
     "Original"},
    {"Zune Mpeg4 Video (*.mp4)",
     {{"MPEG4", "H264"}, "MPEG4"},
     {kZuneRates, "1500 Kbps"},
     {kZuneSizes, "320 x 240 "},
     One("29.97 fps"),
     One("mpeg4aac"),
     {kAudioRates, "128 Kbps"},
     {kPadded, "44100 Hz"},
     "Stereo",
     "Original"},
    {"Zune WMV Windows Media Video (*.wmv)",
     One("WMV2"),
     {kZuneRates, "1200 Kbps"},
     {kZuneSizes, "320 x 240 "},
     {kFps, "Auto"},
     One("wmav2"),
     {kAudioRates, "128 Kbps"},
     {kPadded, "48000 Hz"},
     "Stereo",
     "Original"},
    {"PSP Video (*.mp4)",
     {{"MPEG4", "H264", "XVID"}, "MPEG4"},
     One("768 Kbps"),
     {{"160 x 112", "320 x 240", "368 x 208", "480 x 272"}, "368 x 208"},
     {{"14.985 fps", "29.97 fps"}, "29.97 fps"},
     One("mpeg4aac"),
     {{"32 Kbps", "48 Kbps", "64 Kbps", "96 Kbps", "128 Kbps", "160 Kbps"}, "64 Kbps"},
     One("24000 Hz"),
     "Stereo",
     "Original"},
    {"PS3 Video (*.mp4)",
     One("H264"),
     {kHighRates, "1200 Kbps"},
     {{"640 x 480", "720 x 480", "720 x 576"}, "720 x 480"},
     One("29.97 fps"),
     One("mpeg4aac"),
     {kAudioRates, "96 Kbps"},
     {kPadded, "44100 Hz"},
     "Stereo",
     "Original"},
    {"PS3 Video(480P) (*.mp4)",
     One("H264"),
     {kHighRates, "1200 Kbps"},
     {{"640 x 480", "720 x 480", "720 x 576"}, "720 x 480"},
     One("29.97 fps"),
     One("mpeg4aac"),
     {kAudioRates, "96 Kbps"},
     {kPadded, "44100 Hz"},
     "Stereo",
     "Original"},
    {"PS3 Video(720P) (*.mp4)",
     One("H264"),
     {kHighRates, "2000 Kbps"},
     One("1280 x 720"),
     One("29.97 fps"),
     One("mpeg4aac"),
     {kAudioRates, "96 Kbps"},
     {kPadded, "44100 Hz"},
     "Stereo",
     "Original"},
    {"PS3 Video(1080P) (*.mp4)",
     One("H264"),
     {kHighRates, "2000 Kbps"},
     One("1920 x 1072"),
     One("29.97 fps"),
     One("mpeg4aac"),
     {kAudioRates, "96 Kbps"},
     {kPadded, "44100 Hz"},
     "Stereo",
     "Original"},
    {"Archos AV500/GMini402 (*.avi)",
     One("MPEG4"),
     {kVideoRates, "1200 Kbps"},
     {kPlayerSizes, "480 x 272"},
     {kFps, "Auto"},
     {{"mp3", "mp2"}, "mp3"},
     {kAudioRates, "128 Kbps"},
     {kSampling, "48000 Hz"},
     kUnchanged,
     kUnchanged},
    {"Archos AV700 (*.avi)",
     One("MPEG4"),
     {{"1000 Kbps", "1200 Kbps", "1500 Kbps", "2000 Kbps", "2500 Kbps"}, "2000 Kbps"},
     {kPlayerSizes, "720 x 480"},
     {kFps, "Auto"},
     {{"mp3", "mp2"}, "mp3"},
     {kAudioRates, "128 Kbps"},
     {kSampling, "48000 Hz"},
     kUnchanged,
     kUnchanged},
    {"Creative Zen Vision (*.avi)",
     One("MPEG4"),
     {kVideoRates, "1200 Kbps"},
     {kPlayerSizes, "640 x 480"},
     {kFps, "Auto"},
     {{"mp3", "mp2"}, "mp3"},
     {kAudioRates, "128 Kbps"},
     {kSampling, "48000 Hz"},
     kUnchanged,
     kUnchanged},
    {"iRiver PMP100 (*.avi)",
     One("MPEG4"),
     {kVideoRates, "1200 Kbps"},
     {kPlayerSizes, "640 x 480"},
     {kFps, "Auto"},
     {{"mp3", "mp2"}, "mp3"},
     {kAudioRates, "128 Kbps"},
     {kSampling, "48000 Hz"},
     kUnchanged,
     kUnchanged},
    {"BlackBerry MPEG-4 Video (*.mp4)",
     One("MPEG4"),
     {kBlackBerryRates, "300 Kbps"},
     {kBlackBerrySizes, "320 x 240"},
     {kBlackBerryFps, "24 fps"},
     One("mpeg4aac"),
     {kBlackBerryAudio, "80 Kbps"},
     {kSampling, "44100 Hz"},
     kUnchanged,
     kUnchanged},
    {"BlackBerry AVI Video (*.avi)",
     One("H263"),
     {kBlackBerryRates, "300 Kbps"},
     One("176 x 144"),
     {kBlackBerryFps, "24 fps"},
     {{"mp3", "pcm_s16le"}, "mp3"},
     {kBlackBerryAudio, "80 Kbps"},
     {kSampling, "44100 Hz"},
     kUnchanged,
     kUnchanged},
    {"BlackBerry 3GP Video (*.3gp)",
     {{"MPEG4", "H263"}, "MPEG4"},
     {kBlackBerry3gpRates, "120 Kbps"},
     {kBlackBerrySizes, "176 x 144"},
     {{"Auto", "11 fps", "15 fps", "20 fps", "24 fps", "25 fps"}, "15 fps"},
     {{"amr_nb", "mpeg4aac"}, "amr_nb"},
     {kAmr, "4750 bps"},
     {{"8000  Hz", "16000 Hz"}, "8000  Hz"},
     kUnchanged,
     kUnchanged},
};

// Checks the items in order, then the selected text, then that a selection exists exactly when
// items do. The control name is streamed into each failure message, so the message shows which of
// the seven lists differed.
void ExpectList(const SettingList& actual, const List& expected, const char* control) {
  EXPECT_EQ(actual.Items(), expected.items) << control;
  EXPECT_EQ(actual.Text(), expected.selected) << control;
  EXPECT_EQ(actual.ItemIndex() < 0, expected.items.empty()) << control;
}

// gtest finds this overload by argument-dependent lookup when printing a parameter in a failure
// message. It prints only the format name, not the whole struct.
void PrintTo(const ProfileCase& c, std::ostream* out) {
  *out << c.format;
}

class EveryProfile : public testing::TestWithParam<ProfileCase> {};

// Runs once per kCases row. It seeds the controls with values a correct filler must overwrite or
// keep, runs the filler for that format's TypeNo, and compares every control.
TEST_P(EveryProfile, FillsItsListsAndDefaults) {
  const ProfileCase& expected = GetParam();
  // The lookup is by display name, so a misspelt format in the table fails here. ASSERT stops the
  // test at that point, which keeps the null pointer from being used below.
  const TheAVCodec* format = FindFormat(expected.format);
  ASSERT_NE(format, nullptr);

  // Lists left over from an earlier profile must be replaced, never added to.
  SettingControls controls;
  // Each list starts with one selected "left over" item. A filler that appended instead of
  // replacing would show that item in Items(); one that skipped a list, including a list expected
  // to be emptied, would leave it selected.
  for (SettingList* list : {&controls.ComboVideoBitrate, &controls.ComboVideoCodec, &controls.ComboVideoSize,
                            &controls.ComboVideoFramerate, &controls.ComboAudioBitrate,
                            &controls.ComboAudioCodec, &controls.ComboSamplingRate}) {
    *list = SettingList({"left over"}, 0);
  }
  // The seeds differ from the "Stereo" and "Original" that most profiles choose. This lets rows
  // with kUnchanged prove the filler left the control alone.
  controls.ComboAudioChannels.SelectText(kPriorChannels);
  controls.ComboAspectRatio.SelectText(kPriorAspect);

  // Only the catalogue's TypeNo for the format is passed, so the filler must find its profile from
  // that number alone.
  RunProfileFiller(format->TypeNo, controls);

  ExpectList(controls.ComboVideoCodec, expected.videoCodec, "video codec");
  ExpectList(controls.ComboVideoBitrate, expected.videoBitrate, "video bit-rate");
  ExpectList(controls.ComboVideoSize, expected.videoSize, "video size");
  ExpectList(controls.ComboVideoFramerate, expected.frameRate, "frame rate");
  ExpectList(controls.ComboAudioCodec, expected.audioCodec, "audio codec");
  ExpectList(controls.ComboAudioBitrate, expected.audioBitrate, "audio bit-rate");
  ExpectList(controls.ComboSamplingRate, expected.samplingRate, "sampling rate");
  // A null expectation means the prior selection must remain.
  EXPECT_EQ(controls.ComboAudioChannels.Text(), expected.channels ? expected.channels : kPriorChannels);
  EXPECT_EQ(controls.ComboAspectRatio.Text(), expected.aspect ? expected.aspect : kPriorAspect);
  // The two fixed lists keep their items whatever the profile; only the selection may change.
  EXPECT_EQ(controls.ComboAudioChannels.Items(), (Items{"Stereo", "Mono"}));
  EXPECT_EQ(controls.ComboAspectRatio.Items(), (Items{"Original", "4:3", "16:9"}));
}

// Turns the display name into a test name by keeping only letters and digits. For example, "MP4 -
// H.264 Video (*.mp4)" becomes "MP4H264Videomp4". Names must stay distinct, so two formats
// differing only in spaces or punctuation would collide.
std::string CaseName(const testing::TestParamInfo<ProfileCase>& info) {
  std::string name;
  for (const char c : std::string(info.param.format)) {
    // Casting to unsigned char keeps std::isalnum defined for characters whose char value is
    // negative.
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

// Creates one FillsItsListsAndDefaults instance per row of kCases, named by CaseName.
INSTANTIATE_TEST_SUITE_P(Catalogue, EveryProfile, testing::ValuesIn(kCases), CaseName);

// Every catalogue name must appear among the case rows. count on a std::set is only 0 or 1, so
// each check is for presence. The size check on the vector keeps the table at 62 rows, so a row
// for a format outside the catalogue also fails.
TEST(EveryProfile, TheTableCoversTheWholeCatalogue) {
  std::set<std::string> covered;
  for (const ProfileCase& c : kCases) covered.insert(c.format);
  for (const TheAVCodec& row : FormatCatalogue()) EXPECT_EQ(covered.count(std::string(row.DisplayName)), 1u);
  EXPECT_EQ(kCases.size(), 62u);
}

// FillStandardLists must fill exactly the five shared lists with the unsorted-by-profile defaults
// from kSizes, kVideoRates, kFps, kAudioRates and kSampling. It must leave none of them selected
// and leave the video codec list as it found it.
TEST(FillStandardLists, FillsFiveListsAndSelectsNothing) {
  SettingControls controls;
  controls.ComboVideoCodec = SettingList({"kept"}, 0);
  FillStandardLists(controls);
  // These compare against the same constants the older profiles reuse, so they tie the filler's
  // shared lists to this file's independently written copies.
  EXPECT_EQ(controls.ComboVideoSize.Items(), kSizes);
  EXPECT_EQ(controls.ComboVideoBitrate.Items(), kVideoRates);
  EXPECT_EQ(controls.ComboVideoFramerate.Items(), kFps);
  EXPECT_EQ(controls.ComboAudioBitrate.Items(), kAudioRates);
  EXPECT_EQ(controls.ComboSamplingRate.Items(), kSampling);
  for (const SettingList* list :
       {&controls.ComboVideoSize, &controls.ComboVideoBitrate, &controls.ComboVideoFramerate,
        &controls.ComboAudioBitrate, &controls.ComboSamplingRate}) {
    // -1 is the no-selection index, which each profile filler is then expected to replace with its
    // own default.
    EXPECT_EQ(list->ItemIndex(), -1);
  }
  // The codec list was seeded with a selected "kept" item; it must survive unchanged.
  EXPECT_EQ(controls.ComboVideoCodec.Text(), "kept");
}

// A TypeNo of -1, or of 62 (one past the 62 rows the table covers), must leave every control
// exactly as it was. SettingControls is compared whole with ==, after a copy taken before the
// calls.
TEST(RunProfileFiller, ATypeNoOutsideTheCatalogueChangesNothing) {
  SettingControls controls;
  controls.ComboVideoCodec = SettingList({"kept"}, 0);
  const SettingControls before = controls;
  RunProfileFiller(-1, controls);
  RunProfileFiller(62, controls);
  EXPECT_EQ(controls, before);
}

}  // namespace
}  // namespace quorbel::app
