/*
 * Applies the input and output option records to a job. ApplyInputOptions parses the record's
 * option text and forced format, then copies the start time and program id. ApplyOutputOptions
 * runs ApplyOutputFields, which applies the option text first and the record's fields after it, so
 * a field overrides what the text set. An exception from any part applied under ApplyingOptions
 * sets job.OptionRejected and then propagates. ParseHookRanges turns hook range text into
 * microsecond ranges sorted by their ends.
 */
#include "options/record_options.h"

#include <algorithm>

#include "base/text.h"
#include "options/generic_options.h"
#include "options/handlers.h"
#include "options/option_parser.h"
#include "options/target_preset.h"

namespace quorbel {

namespace {

// A TColor may carry flag bits above the 24 colour bits; only the colour counts.
constexpr uint32_t kRgbMask = 0xFFFFFF;

std::string Str(int32_t value) {
  return std::to_string(value);
}

// A bound of a hook range in us; -1 ms when it is not a number (or too large to count in us).
int64_t HookRangeBoundUs(const std::string& text) {
  int64_t milliseconds = 0;
  int64_t microseconds = 0;
  // Bounds are whole milliseconds. " 250 " gives 250000 us, while an empty bound, as in "250-",
  // gives -1000.
  if (!TryStrToInt64(Trim(text), milliseconds) || __builtin_mul_overflow(milliseconds, 1000, &microseconds)) {
    return -1000;
  }
  return microseconds;
}

// Runs apply; whatever it throws was a value the engine or the libraries rejected.
template <typename Apply>
void ApplyingOptions(TCustomFFmpeg& job, const Apply& apply) {
  // Catches every exception type, sets OptionRejected and rethrows the same exception unchanged.
  try {
    apply();
  } catch (...) {
    job.OptionRejected = true;
    throw;
  }
}

void ApplyTarget(TCustomFFmpeg& job, const TOutputOptions& o) {
  // Target 1, 2 or 3 selects vcd, svcd or dvd, and any other value applies no preset. TargetNorm 1
  // is pal, 2 is ntsc and anything else is auto, with the fallback norm pal only when
  // TargetNormDefault is 1.
  const char* type = o.Target == 1 ? "vcd" : o.Target == 2 ? "svcd" : o.Target == 3 ? "dvd" : nullptr;
  if (type == nullptr) return;
  const char* norm = o.TargetNorm == 1 ? "pal" : o.TargetNorm == 2 ? "ntsc" : "auto";
  ApplyTargetPreset(job, type, norm, o.TargetNormDefault == 1 ? "pal" : "ntsc");
}

// The record's fields in the order they take effect.
void ApplyOutputFields(TCustomFFmpeg& job, const TOutputOptions& o) {
  OptionState& s = job.settings;
  // The option text comes first, so every field applied below overrides a setting the text made.
  ParseOptionText(job, o.ExtOptions);
  SetOutputFormat(job, o.ForceFormat);
  if (o.PacketSize > 0) SetGenericOption(job, "packetsize", Str(o.PacketSize));
  if (o.MuxRate > 0) SetGenericOption(job, "muxrate", Str(o.MuxRate));
  if (o.MuxDelay > 0) SetMuxMaxDelay(job, o.MuxDelay);
  if (o.MuxPreload > 0) SetMuxPreload(job, o.MuxPreload);

  if (!o.AudioCodec.empty()) SetCodecName(job, AVMEDIA_TYPE_AUDIO, o.AudioCodec);
  if (o.DisableAudio) s.audioDisable = true;
  // Only a negative volume keeps the earlier value, so 0 is applied.
  if (o.AudioVolume >= 0) s.audioVolume = o.AudioVolume;
  // A field replaces what the option text gave, and with it whether the value was named.
  if (o.AudioChannels > 0) {
    s.audioChannels = o.AudioChannels;
    s.audioChannelsNamed = !o.FitToEncoder;
  }
  if (o.AudioSampleRate > 0) {
    s.audioSampleRate = o.AudioSampleRate;
    s.audioSampleRateNamed = !o.FitToEncoder;
  }
  if (o.AudioBitrate > 0) {
    SetGenericOption(job, "ab", Str(o.AudioBitrate));
    // audioBitRateFits is set only together with a bit rate.
    s.audioBitRateFits = o.FitToEncoder;
  }
  if (o.AudioBitrateTolerance > 0) SetGenericOption(job, "abt", Str(o.AudioBitrateTolerance));
  // Copied unconditionally, so an empty language or a 0 sync method in the record replaces "alang"
  // or "async" from the option text.
  s.audioLanguage = o.AudioLanguage;
  s.audioSyncMethod = o.AudioSyncMethod;
  if (!o.AudioTag.empty()) SetCodecTag(job, AVMEDIA_TYPE_AUDIO, o.AudioTag);

  if (!o.VideoCodec.empty()) SetCodecName(job, AVMEDIA_TYPE_VIDEO, o.VideoCodec);
  if (o.DisableVideo) s.videoDisable = true;
  if (!o.FrameRate.empty()) SetFrameRate(job, o.FrameRate);
  if (!o.FrameSize.empty()) {
    SetFrameSize(job, o.FrameSize);
    // SetFrameSize has already set frameSizeNamed, and FitToEncoder decides it here.
    s.frameSizeNamed = !o.FitToEncoder;
  }
  if (!o.FrameAspectRatio.empty()) SetAspectRatio(job, o.FrameAspectRatio);
  // Crops follow the record's frame size so that they shrink it. A negative field is skipped by
  // SetCrop.
  SetCrop(job, Band::kTop, o.CropTop);
  SetCrop(job, Band::kBottom, o.CropBottom);
  SetCrop(job, Band::kLeft, o.CropLeft);
  SetCrop(job, Band::kRight, o.CropRight);
  SetPad(job, Band::kTop, o.PadTop);
  SetPad(job, Band::kBottom, o.PadBottom);
  SetPad(job, Band::kLeft, o.PadLeft);
  SetPad(job, Band::kRight, o.PadRight);
  // The mask drops any flag bits above the 24 colour bits.
  SetPadColor(job, static_cast<int32_t>(o.PadColor & kRgbMask));
  if (o.GOPSize > 0) SetGenericOption(job, "gop", Str(o.GOPSize));
  if (o.VideoBitrate > 0) SetGenericOption(job, "vb", Str(o.VideoBitrate));
  if (o.VideoMaxRate > 0) SetGenericOption(job, "maxrate", Str(o.VideoMaxRate));
  if (o.VideoMinRate > 0) SetGenericOption(job, "minrate", Str(o.VideoMinRate));
  if (o.VideoBitrateTolerance > 0) SetGenericOption(job, "bt", Str(o.VideoBitrateTolerance));
  if (o.VideoBufSize > 0) SetGenericOption(job, "bufsize", Str(o.VideoBufSize));
  s.videoSyncMethod = o.VideoSyncMethod;
  if (!o.VideoTag.empty()) SetCodecTag(job, AVMEDIA_TYPE_VIDEO, o.VideoTag);

  if (o.DisableSubtitle) s.subtitleDisable = true;
  s.subtitleLanguage = o.SubtitleLanguage;
  s.copyTimestamps = o.CopyTimestamps;
  SetRecordingTimeMs(job, o.RecordingTime);
  // Negative means unset, while exactly 0 asks for the current time.
  if (o.Timestamp >= 0) SetRecordTimestampFromDateTime(job, o.Timestamp);

  if (o.Year > 0) s.year = o.Year;
  if (o.Track > 0) s.track = o.Track;
  if (!o.Title.Empty()) s.title = o.Title.Str();
  if (!o.Author.Empty()) s.author = o.Author.Str();
  if (!o.Rights.Empty()) s.copyright = o.Rights.Str();
  if (!o.Comment.Empty()) s.comment = o.Comment.Str();
  if (!o.Album.Empty()) s.album = o.Album.Str();
  if (!o.Genre.Empty()) s.genre = o.Genre.Str();

  // Runs after every other field, so the preset's settings come after the record's.
  ApplyTarget(job, o);
  // Ranges are replaced only when neither CustomHook nor BeforeHook is set. The index restarts at
  // the first range.
  if (!o.CustomHook && !o.BeforeHook) {
    job.hooks.HookRanges = ParseHookRanges(o.HookRangeText);
    job.hooks.HookRangeIndex = 0;
  }
}

}  // namespace

void ApplyInputOptions(TCustomFFmpeg& job, const TInputOptions& options) {
  ApplyingOptions(job, [&] {
    ParseOptionText(job, options.ExtOptions);
    SetInputFormat(job, options.ForceFormat);
  });
  // These run only when the parsing above did not throw. Milliseconds widen to 64 bits before
  // scaling, so 3000000 ms gives 3000000000 us without overflow.
  if (options.StartTime > 0) job.settings.startTimeUs = int64_t{options.StartTime} * 1000;
  if (options.ProgramID >= 0) job.settings.programId = options.ProgramID;
}

void ApplyOutputOptions(TCustomFFmpeg& job, const TOutputOptions& o) {
  ApplyingOptions(job, [&] { ApplyOutputFields(job, o); });
}

// For "1000-2000, 0-500, 3000, 2000-1000", "3000" is dropped because it has no end (-1000) and
// "2000-1000" is dropped because it ends before it starts. The rest sorts to (0, 500000) and
// (1000000, 2000000). Empty text yields no ranges.
std::vector<THookRange> ParseHookRanges(const std::string& text) {
  std::vector<THookRange> ranges;
  const std::string trimmed = Trim(text);
  size_t start = 0;
  while (true) {
    const size_t comma = trimmed.find(',', start);
    const std::string item =
        Trim(trimmed.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    const size_t dash = item.find('-');
    const std::string before = dash == std::string::npos ? item : item.substr(0, dash);
    const std::string after = dash == std::string::npos ? std::string() : item.substr(dash + 1);
    const THookRange range{HookRangeBoundUs(before), HookRangeBoundUs(after)};
    if (range.startUs <= range.endUs && range.endUs >= 0) ranges.push_back(range);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Ordered by end only. std::sort is not stable, so ranges with equal ends may come in any order.
  std::sort(ranges.begin(), ranges.end(),
            [](const THookRange& a, const THookRange& b) { return a.endUs < b.endUs; });
  return ranges;
}

}  // namespace quorbel
