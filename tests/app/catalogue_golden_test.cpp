// What every format's default profile makes of a job, recorded whole: the output name and every
// field of the output options that differs from a fresh record. The catalogue is data read by the
// profiles, the mappings and the disc fitting; a change to that data shows here as a changed line.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/format_catalogue.h"
#include "core/main_settings.h"
#include "core/row_job.h"

namespace quorbel::app {
namespace {

// One recorded case. `format` must be a display name that `SelectOutputFormat` accepts, and the
// second test requires the set of these names to equal the first 54 catalogue entries.
struct GoldenCase {
  const char* format;
  // `RowOutputName` builds this from the folder "/out", the source "/src/clip.avi" and the
  // profile's `OutputTag`. The source's ".avi" gives way to the profile's extension, so the 3GP
  // row expects "/out/clip.3gp" and the WAV row "/out/clip.wav".
  const char* outputName;  // of "/src/clip.avi" in "/out"
  // These are space-separated `name=value` pairs, in the order of the `QUORBEL_FIELD` and `Field`
  // calls in `ChangedFields`. Reordering those calls changes every expected string, not just one
  // row.
  const char* options;     // the fields a fresh record does not hold, in declaration order
};

// Appends `name=value` to `out` only when `value` differs from the fresh record's value. `T`
// therefore needs both `==` and `<<`; a member type lacking either fails to compile here rather
// than being skipped.
template <typename T>
void Field(std::ostringstream& out, const char* name, const T& value, const T& fresh) {
  // A field that equals its fresh value prints nothing, so a profile writing the default value is
  // indistinguishable from one writing nothing. The audio rows' "VideoBitrate=0" therefore means
  // the fresh record holds some value other than 0 there.
  if (value == fresh) return;
  // The value is formatted into its own stream first, so the newline escaping below touches only
  // the value and never the name or the separating space.
  std::ostringstream text;
  text << value;
  std::string escaped;
  // Each newline becomes the two characters backslash and n, keeping one case on one line. For
  // example, `ExtOptions` "target=ntsc-vcd" plus a newline prints as target=ntsc-vcd\n, written
  // "\\n" in the C++ literals below.
  for (const char c : text.str()) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
  // The space goes in only when `out` already holds text (`tellp() > 0`). The result has no
  // leading or trailing blank, and an options record with nothing changed gives the empty string.
  out << (out.tellp() > 0 ? " " : "") << name << "=" << escaped;
}

// `#name` stringizes the member, so the printed name is exactly the member's name. The macro
// relies on locals called `out`, `options` and `fresh` being in scope where it is used.
#define QUORBEL_FIELD(name) Field(out, #name, options.name, fresh.name)

// Every field, so that a value the catalogue starts to write where it wrote none shows too.
std::string ChangedFields(const TOutputOptions& options) {
  // The default-constructed record is the baseline. A change to any `TOutputOptions` default
  // shifts what counts as changed, and so can alter many expected strings at once.
  const TOutputOptions fresh;
  // Collects the pairs. Its write position doubles as the "anything written yet" test in `Field`.
  std::ostringstream out;
  QUORBEL_FIELD(FileName);
  QUORBEL_FIELD(ForceFormat);
  QUORBEL_FIELD(PacketSize);
  QUORBEL_FIELD(MuxRate);
  QUORBEL_FIELD(MuxDelay);
  QUORBEL_FIELD(MuxPreload);
  QUORBEL_FIELD(AudioCodec);
  QUORBEL_FIELD(DisableAudio);
  QUORBEL_FIELD(AudioVolume);
  QUORBEL_FIELD(AudioChannels);
  QUORBEL_FIELD(AudioSampleRate);
  QUORBEL_FIELD(AudioBitrate);
  QUORBEL_FIELD(AudioBitrateTolerance);
  QUORBEL_FIELD(AudioLanguage);
  QUORBEL_FIELD(AudioSyncMethod);
  QUORBEL_FIELD(AudioTag);
  QUORBEL_FIELD(VideoCodec);
  QUORBEL_FIELD(DisableVideo);
  QUORBEL_FIELD(FrameRate);
  QUORBEL_FIELD(FrameSize);
  QUORBEL_FIELD(FrameAspectRatio);
  QUORBEL_FIELD(CropTop);
  QUORBEL_FIELD(CropBottom);
  QUORBEL_FIELD(CropLeft);
  QUORBEL_FIELD(CropRight);
  QUORBEL_FIELD(PadTop);
  QUORBEL_FIELD(PadBottom);
  QUORBEL_FIELD(PadLeft);
  QUORBEL_FIELD(PadRight);
  QUORBEL_FIELD(PadColor);
  QUORBEL_FIELD(GOPSize);
  QUORBEL_FIELD(VideoBitrate);
  QUORBEL_FIELD(VideoMaxRate);
  QUORBEL_FIELD(VideoMinRate);
  QUORBEL_FIELD(VideoBitrateTolerance);
  QUORBEL_FIELD(VideoBufSize);
  QUORBEL_FIELD(VideoSyncMethod);
  QUORBEL_FIELD(VideoTag);
  QUORBEL_FIELD(DisableSubtitle);
  QUORBEL_FIELD(SubtitleLanguage);
  QUORBEL_FIELD(CopyTimestamps);
  QUORBEL_FIELD(RecordingTime);
  QUORBEL_FIELD(Timestamp);
  QUORBEL_FIELD(Year);
  QUORBEL_FIELD(Track);
  // The six text metadata fields are compared and printed through their `Str()` text, so two
  // values with the same text count as unchanged.
  Field(out, "Title", options.Title.Str(), fresh.Title.Str());
  Field(out, "Author", options.Author.Str(), fresh.Author.Str());
  Field(out, "Rights", options.Rights.Str(), fresh.Rights.Str());
  Field(out, "Comment", options.Comment.Str(), fresh.Comment.Str());
  Field(out, "Album", options.Album.Str(), fresh.Album.Str());
  Field(out, "Genre", options.Genre.Str(), fresh.Genre.Str());
  // The target fields are recorded like the rest. No row in `kGolden` expects any of them, so a
  // profile that starts to set one shows here as a changed line.
  QUORBEL_FIELD(Target);
  QUORBEL_FIELD(TargetNorm);
  QUORBEL_FIELD(TargetNormDefault);
  // No recorded row expects a hook field either. Any value here comes from something other than
  // the fresh default.
  QUORBEL_FIELD(CustomHook);
  QUORBEL_FIELD(BeforeHook);
  QUORBEL_FIELD(HookRangeText);
  // Every row in `kGolden` expects "FitToEncoder=1", so a profile that stops setting it fails with
  // that one pair missing from its line.
  QUORBEL_FIELD(FitToEncoder);
  // Only the Video CD, Super Video CD and DVD rows expect `ExtOptions`, each a single "target="
  // line ending in an escaped newline. Being last, it ends those expected strings.
  QUORBEL_FIELD(ExtOptions);
  // Returns the empty string when the record matches a fresh one in every listed field.
  return out.str();
}

#undef QUORBEL_FIELD

// clang-format off
const std::vector<GoldenCase> kGolden = {
    {"3GP - Mobile Video Format (*.3gp)", "/out/clip.3gp", "AudioCodec=libamr_nb AudioVolume=255 AudioChannels=1 AudioSampleRate=8000 AudioBitrate=7400 VideoCodec=mpeg4 FrameSize=176x144 FrameAspectRatio=1.25 VideoBitrate=128000 FitToEncoder=1"},
    {"3G2 - Mobile Video Format (*.3g2)", "/out/clip.3g2", "AudioCodec=libamr_nb AudioVolume=255 AudioChannels=1 AudioSampleRate=8000 AudioBitrate=7400 VideoCodec=mpeg4 FrameSize=176x144 FrameAspectRatio=1.25 VideoBitrate=128000 FitToEncoder=1"},
    {"iPod (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioSampleRate=44100 AudioBitrate=64000 VideoCodec=mpeg4 FrameSize=320x240 FrameAspectRatio=1.25 VideoBitrate=512000 FitToEncoder=1"},
    {"iPod Extra (640 x 480) (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioSampleRate=44100 AudioBitrate=64000 VideoCodec=mpeg4 FrameSize=640x480 FrameAspectRatio=1.25 VideoBitrate=1500000 FitToEncoder=1"},
    {"iPod Video For TV (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioSampleRate=44100 AudioBitrate=64000 VideoCodec=mpeg4 FrameSize=640x480 FrameAspectRatio=1.25 VideoBitrate=1500000 FitToEncoder=1"},
    {"Apple TV (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioSampleRate=44100 AudioBitrate=128000 VideoCodec=mpeg4 FrameSize=640x480 FrameAspectRatio=1.25 VideoBitrate=1500000 FitToEncoder=1"},
    {"Apple TV H264 (320 x 240) (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioSampleRate=48000 AudioBitrate=64000 VideoCodec=libx264 FrameSize=320x240 FrameAspectRatio=1.25 VideoBitrate=1200000 FitToEncoder=1"},
    {"Apple TV H264 (640 x 480) (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioSampleRate=48000 AudioBitrate=64000 VideoCodec=libx264 FrameSize=640x480 FrameAspectRatio=1.25 VideoBitrate=2000000 FitToEncoder=1"},
    {"Apple TV H264 (1280 x 720) (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioSampleRate=48000 AudioBitrate=64000 VideoCodec=libx264 FrameSize=1280x720 FrameAspectRatio=1.25 VideoBitrate=2500000 FitToEncoder=1"},
    {"iPod Touch (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioSampleRate=44100 AudioBitrate=80000 VideoCodec=mpeg4 FrameSize=480x320 FrameAspectRatio=1.25 VideoBitrate=1200000 FitToEncoder=1"},
    {"iPod Touch Extra (640 x 480) (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioSampleRate=44100 AudioBitrate=80000 VideoCodec=mpeg4 FrameSize=640x480 FrameAspectRatio=1.25 VideoBitrate=1500000 FitToEncoder=1"},
    {"iPod Touch Wide Screen (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioSampleRate=44100 AudioBitrate=128000 VideoCodec=mpeg4 FrameSize=720x406 FrameAspectRatio=1.25 VideoBitrate=1500000 FitToEncoder=1"},
    {"iPhone (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioChannels=2 AudioSampleRate=44100 AudioBitrate=80000 VideoCodec=mpeg4 FrameSize=480x320 FrameAspectRatio=1.25 VideoBitrate=1200000 FitToEncoder=1"},
    {"iPhone Extra (640 x 480) (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioChannels=2 AudioSampleRate=44100 AudioBitrate=128000 VideoCodec=mpeg4 FrameSize=640x480 FrameAspectRatio=1.25 VideoBitrate=1500000 FitToEncoder=1"},
    {"iPhone Wide Screen (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioChannels=2 AudioSampleRate=44100 AudioBitrate=128000 VideoCodec=mpeg4 FrameSize=720x480 FrameAspectRatio=1.25 VideoBitrate=1500000 FitToEncoder=1"},
    {"AVI - Audio Video Interleave (*.avi)", "/out/clip.avi", "AudioCodec=pcm_s16le AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=128000 VideoCodec=mpeg4 FrameAspectRatio=1.25 VideoBitrate=1200000 FitToEncoder=1"},
    {"AVI - DivX Video (*.avi)", "/out/clip.avi", "AudioCodec=libmp3lame AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=128000 VideoCodec=mpeg4 FrameAspectRatio=1.25 VideoBitrate=1200000 FitToEncoder=1"},
    {"AVI - XviD Video (*.avi)", "/out/clip.avi", "AudioCodec=libmp3lame AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=128000 VideoCodec=libxvid FrameAspectRatio=1.25 VideoBitrate=1200000 FitToEncoder=1"},
    {"AVI - Uncompress (*.avi)", "/out/clip.avi", "AudioCodec=pcm_s16le AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=128000 VideoCodec=rawvideo FrameAspectRatio=1.25 VideoBitrate=1200000 FitToEncoder=1"},
    {"MOV - QuickTime Video (*.mov)", "/out/clip.mov", "AudioCodec=libfaac AudioVolume=255 AudioChannels=2 AudioSampleRate=44100 AudioBitrate=128000 VideoCodec=mpeg4 FrameAspectRatio=1.25 VideoBitrate=1200000 FitToEncoder=1"},
    {"MP4 - MPEG4 Video (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioChannels=2 AudioSampleRate=44100 AudioBitrate=128000 VideoCodec=mpeg4 FrameAspectRatio=1.25 VideoBitrate=1200000 FitToEncoder=1"},
    {"MPEG-1 Movie (*.mpg)", "/out/clip.mpg", "AudioCodec=mp2 AudioVolume=255 AudioChannels=2 AudioSampleRate=44100 AudioBitrate=192000 VideoCodec=mpeg1video FrameSize=320x240 FrameAspectRatio=1.25 VideoBitrate=1600000 FitToEncoder=1"},
    {"MPEG-2 Movie (*.mpg)", "/out/clip.mpg", "AudioCodec=mp2 AudioVolume=255 AudioChannels=2 AudioSampleRate=44100 AudioBitrate=192000 VideoCodec=mpeg2video FrameSize=320x240 FrameAspectRatio=1.25 VideoBitrate=2000000 FitToEncoder=1"},
    {"RM - Real Video (*.rm)", "/out/clip.rm", "AudioCodec=ac3 AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=128000 VideoCodec=rv10 FrameSize=320x240 FrameAspectRatio=1.25 VideoBitrate=384000 FitToEncoder=1"},
    {"WMV - Windows Media Video (*.wmv)", "/out/clip.wmv", "AudioCodec=wmav2 AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=128000 VideoCodec=wmv2 FrameSize=320x240 FrameAspectRatio=1.25 VideoBitrate=1200000 FitToEncoder=1"},
    {"SWF - Flash Swf (*.swf)", "/out/clip.swf", "AudioCodec=libmp3lame AudioVolume=255 AudioChannels=2 AudioSampleRate=44100 AudioBitrate=64000 VideoCodec=flv FrameAspectRatio=1.25 VideoBitrate=200000 FitToEncoder=1"},
    {"FLV - Flash Video (*.flv)", "/out/clip.flv", "AudioCodec=libmp3lame AudioVolume=255 AudioChannels=2 AudioSampleRate=44100 AudioBitrate=64000 VideoCodec=flv FrameAspectRatio=1.25 VideoBitrate=200000 FitToEncoder=1"},
    {"Video CD (*.mpg)", "/out/clip.mpg", "AudioCodec=mp2 AudioVolume=255 AudioChannels=2 AudioSampleRate=44100 AudioBitrate=224000 VideoCodec=mpeg1video FrameRate=30000/1001 FrameSize=352x240 FrameAspectRatio=4:3 VideoBitrate=1150000 FitToEncoder=1 ExtOptions=target=ntsc-vcd\\n"},
    {"Super Video CD (*.mpg)", "/out/clip.mpg", "AudioCodec=mp2 AudioVolume=255 AudioChannels=2 AudioSampleRate=44100 AudioBitrate=224000 VideoCodec=mpeg2video FrameRate=30000/1001 FrameSize=480x480 FrameAspectRatio=4:3 VideoBitrate=2040000 FitToEncoder=1 ExtOptions=target=ntsc-svcd\\n"},
    {"DVD - VOB (*.vob)", "/out/clip.vob", "AudioCodec=ac3 AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=224000 VideoCodec=mpeg2video FrameRate=30000/1001 FrameSize=720x480 FrameAspectRatio=4:3 VideoBitrate=6000000 FitToEncoder=1 ExtOptions=target=ntsc-dvd\\n"},
    {"AAC - Advance Audio Coding (*.aac)", "/out/clip.aac", "AudioCodec=libfaac AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=128000 DisableVideo=1 FrameAspectRatio=1.25 VideoBitrate=0 FitToEncoder=1"},
    {"ASF - Advance Streaming Format (*.asf)", "/out/clip.asf", "AudioCodec=libmp3lame AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=128000 VideoCodec=msmpeg4 FrameAspectRatio=1.25 VideoBitrate=1200000 FitToEncoder=1"},
    {"AU - SUN Audio (*.au)", "/out/clip.au", "AudioCodec=pcm_s16be AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=128000 DisableVideo=1 FrameAspectRatio=1.25 VideoBitrate=0 FitToEncoder=1"},
    {"M4A - Mpeg4 Audio File (*.m4a)", "/out/clip.m4a", "AudioCodec=libfaac AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=128000 DisableVideo=1 FrameAspectRatio=1.25 VideoBitrate=0 FitToEncoder=1"},
    {"MP3 - Mpeg Layer3 Audio (*.mp3)", "/out/clip.mp3", "AudioCodec=libmp3lame AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=192000 DisableVideo=1 FrameAspectRatio=1.25 VideoBitrate=0 FitToEncoder=1"},
    {"OGG - Ogg Vorbis Audio (*.ogg)", "/out/clip.ogg", "AudioCodec=vorbis AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=160000 DisableVideo=1 FrameAspectRatio=1.25 VideoBitrate=0 FitToEncoder=1"},
    {"RA - Real Audio (*.ra)", "/out/clip.ra", "AudioCodec=ac3 AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=128000 DisableVideo=1 FrameAspectRatio=1.25 VideoBitrate=0 FitToEncoder=1"},
    {"WAV - Waveform Audio (*.wav)", "/out/clip.wav", "AudioCodec=pcm_s16le AudioVolume=255 AudioChannels=2 AudioSampleRate=44100 AudioBitrate=128000 DisableVideo=1 FrameAspectRatio=1.25 VideoBitrate=0 FitToEncoder=1"},
    {"WMA - Windows Media Audio (*.wma)", "/out/clip.wma", "AudioCodec=wmav2 AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=128000 DisableVideo=1 FrameAspectRatio=1.25 VideoBitrate=0 FitToEncoder=1"},
    {"MP2 - Mpeg Layer2 Audio (*.mp2)", "/out/clip.mp2", "AudioCodec=mp2 AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=224000 DisableVideo=1 FrameAspectRatio=1.25 VideoBitrate=0 FitToEncoder=1"},
    {"Zune Mpeg4 Video (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioChannels=2 AudioSampleRate=44100 AudioBitrate=128000 VideoCodec=mpeg4 FrameSize=320x240 FrameAspectRatio=1.25 VideoBitrate=1500000 FitToEncoder=1"},
    {"Zune WMV Windows Media Video (*.wmv)", "/out/clip.wmv", "AudioCodec=wmav2 AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=128000 VideoCodec=wmv2 FrameSize=320x240 FrameAspectRatio=1.25 VideoBitrate=1200000 FitToEncoder=1"},
    {"PSP Video (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioChannels=2 AudioSampleRate=24000 AudioBitrate=64000 VideoCodec=mpeg4 FrameSize=368x208 FrameAspectRatio=1.25 VideoBitrate=768000 FitToEncoder=1"},
    {"PS3 Video (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioChannels=2 AudioSampleRate=44100 AudioBitrate=96000 VideoCodec=libx264 FrameSize=720x480 FrameAspectRatio=1.25 VideoBitrate=1200000 FitToEncoder=1"},
    {"PS3 Video(480P) (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioChannels=2 AudioSampleRate=44100 AudioBitrate=96000 VideoCodec=libx264 FrameSize=720x480 FrameAspectRatio=1.25 VideoBitrate=1200000 FitToEncoder=1"},
    {"PS3 Video(720P) (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioChannels=2 AudioSampleRate=44100 AudioBitrate=96000 VideoCodec=libx264 FrameSize=1280x720 FrameAspectRatio=1.25 VideoBitrate=2000000 FitToEncoder=1"},
    {"PS3 Video(1080P) (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioChannels=2 AudioSampleRate=44100 AudioBitrate=96000 VideoCodec=libx264 FrameSize=1920x1072 FrameAspectRatio=1.25 VideoBitrate=2000000 FitToEncoder=1"},
    {"Archos AV500/GMini402 (*.avi)", "/out/clip.avi", "AudioCodec=libmp3lame AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=128000 VideoCodec=mpeg4 FrameSize=480x272 FrameAspectRatio=1.25 VideoBitrate=1200000 FitToEncoder=1"},
    {"Archos AV700 (*.avi)", "/out/clip.avi", "AudioCodec=libmp3lame AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=128000 VideoCodec=mpeg4 FrameSize=720x480 FrameAspectRatio=1.25 VideoBitrate=2000000 FitToEncoder=1"},
    {"Creative Zen Vision (*.avi)", "/out/clip.avi", "AudioCodec=libmp3lame AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=128000 VideoCodec=mpeg4 FrameSize=640x480 FrameAspectRatio=1.25 VideoBitrate=1200000 FitToEncoder=1"},
    {"iRiver PMP100 (*.avi)", "/out/clip.avi", "AudioCodec=libmp3lame AudioVolume=255 AudioChannels=2 AudioSampleRate=48000 AudioBitrate=128000 VideoCodec=mpeg4 FrameSize=640x480 FrameAspectRatio=1.25 VideoBitrate=1200000 FitToEncoder=1"},
    {"BlackBerry MPEG-4 Video (*.mp4)", "/out/clip.mp4", "AudioCodec=libfaac AudioVolume=255 AudioChannels=2 AudioSampleRate=44100 AudioBitrate=80000 VideoCodec=mpeg4 FrameSize=320x240 FrameAspectRatio=1.25 VideoBitrate=300000 FitToEncoder=1"},
    {"BlackBerry AVI Video (*.avi)", "/out/clip.avi", "AudioCodec=libmp3lame AudioVolume=255 AudioChannels=2 AudioSampleRate=44100 AudioBitrate=80000 VideoCodec=h263 FrameSize=176x144 FrameAspectRatio=1.25 VideoBitrate=300000 FitToEncoder=1"},
    {"BlackBerry 3GP Video (*.3gp)", "/out/clip.3gp", "AudioCodec=libamr_nb AudioVolume=255 AudioChannels=1 AudioSampleRate=8000 AudioBitrate=4750 VideoCodec=mpeg4 FrameSize=176x144 FrameAspectRatio=1.25 VideoBitrate=120000 FitToEncoder=1"},
};
// clang-format on

TEST(CatalogueGolden, EveryDefaultProfileGivesItsRecordedJob) {
  // Each case builds its own `MainSettings` and options, so a selection or value left by one
  // format cannot carry into the next.
  for (const GoldenCase& expected : kGolden) {
    MainSettings main;
    // `ASSERT_TRUE` inside the loop ends the whole test at the first name the catalogue rejects.
    // Later formats are then not checked until that name is corrected.
    ASSERT_TRUE(main.SelectOutputFormat(expected.format)) << expected.format;
    // Starts from a fresh record, so `ChangedFields` reports exactly what `FillJobOutputOptions`
    // wrote for this profile.
    TOutputOptions options;
    // The same "720x576" is passed for every case, so differences between the recorded lines come
    // only from the selected profile.
    FillJobOutputOptions(main, "720x576", options);
    // The whole string is compared at once. An added pair, a missing pair, a changed value or a
    // changed order all fail, and the message names the format.
    EXPECT_EQ(ChangedFields(options), expected.options) << expected.format;
    // The output name does not depend on the filled options, only on the folder, the source path
    // and the selected profile's tag.
    EXPECT_EQ(RowOutputName("/out", "/src/clip.avi", main.OutputTag(), false), expected.outputName)
        << expected.format;
  }
}

// Compares the recorded names with the first 54 catalogue display names as sorted lists. A format
// missing from `kGolden`, an extra one, or one recorded twice (the list sizes then differ) all
// fail. The later catalogue entries are outside this range and have no recorded line.
TEST(CatalogueGolden, RecordsEachOfTheOriginalFormatsOnce) {
  std::vector<std::string> recorded;
  for (const GoldenCase& c : kGolden) recorded.emplace_back(c.format);
  std::vector<std::string> formats;
  // The fixed 54 assumes the catalogue holds at least that many rows; indexing stops there, so the
  // later formats are left out.
  for (size_t i = 0; i < 54; ++i) formats.emplace_back(FormatCatalogue()[i].DisplayName);
  // Sorting both lists makes the check independent of the order in which `kGolden` lists its
  // cases.
  std::sort(recorded.begin(), recorded.end());
  std::sort(formats.begin(), formats.end());
  EXPECT_EQ(recorded, formats);
}

}  // namespace
}  // namespace quorbel::app
