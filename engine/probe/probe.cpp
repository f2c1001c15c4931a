/*
 * Opens a media file with the libraries, counts its streams by kind and answers queries about the
 * container and one video stream from the opened context. LoadFile goes through Close first, so
 * the counts are -1 whenever no file is loaded and are set only after stream info was found. The
 * interrupt flag is checked before opening and also passed to the session as a callback, so a stop
 * request can end a blocking open. The info getters reset their output first and log, rather than
 * fail, when no file or no fitting stream exists.
 */
#include "quorbel/probe.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/av_ptr.h"
#include "base/text.h"
#include "binding/error_text.h"
#include "binding/log_level.h"
#include "media/frame_rate.h"
#include "media/input_session.h"
#include "quorbel/library_binding.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/parseutils.h>
}

namespace quorbel {

namespace {

// These are engine log levels, which binding::ToAvLogLevel maps to the libraries' own levels.
constexpr int kLevelError = 0;
constexpr int kLevelInfo = 1;

void Log(int engineLevel, const char* text) {
  av_log(nullptr, binding::ToAvLogLevel(engineLevel), "%s", text);
}

// Returns nullptr for a missing key rather than "", so that callers can fall back to a second key,
// as the artist/author and date/year pairs do.
const char* MetadataText(const AVDictionary* metadata, const char* key) {
  const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
  return entry != nullptr ? entry->value : nullptr;
}

std::string MetadataString(const AVDictionary* metadata, const char* key) {
  const char* text = MetadataText(metadata, key);
  return text != nullptr ? text : "";
}

// The number a text starts with ("2008-05-01" -> 2008, "3/12" -> 3); 0 when it starts with none.
int32_t LeadingNumber(const char* text) {
  if (text == nullptr) return 0;
  // The end of the text is found by scanning for the terminator, because from_chars needs an
  // explicit range.
  const char* end = text;
  while (*end != '\0') ++end;
  int32_t value = 0;
  const auto [rest, error] = std::from_chars(text, end, value);
  // from_chars takes an optional '-' and decimal digits and stops at the first other character. A
  // leading space or '+' gives 0, and so does a number beyond int32, which is out_of_range.
  return error == std::errc() && rest != text ? value : 0;
}

// Saturates rather than wraps, so a 64-bit bit rate above 2^31-1 reports INT32_MAX in the 32-bit
// info fields.
int32_t ClampToInt32(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Division with IEEE results for a zero divisor, which the aspect of an unset sample aspect needs.
double Divide(double numerator, double denominator) {
  // An aspect of 0/0 gives 0/0 and so NaN, and a zero height with a nonzero product gives
  // +infinity, both decided without performing the division.
  if (denominator != 0) return numerator / denominator;
  if (numerator == 0 || std::isnan(numerator)) return std::numeric_limits<double>::quiet_NaN();
  return std::copysign(std::numeric_limits<double>::infinity(), numerator);
}

}  // namespace

TAVProbe::TAVProbe() : file_(std::make_unique<media::InputSession>()) {}

TAVProbe::~TAVProbe() = default;

bool TAVProbe::LoadFile(const std::string& FileName, const std::string& ForceFormat) {
  binding::CheckLibrariesLoaded();
  // Closing first means a failed load leaves the probe empty, with counts at -1, instead of still
  // holding the previous file.
  Close();

  const AVInputFormat* format = nullptr;
  if (!ForceFormat.empty()) {
    format = av_find_input_format(ForceFormat.c_str());
    if (format == nullptr) {
      lastError_ = StrPrintf("Unknown input format: %s", ForceFormat.c_str());
      return false;
    }
  }

  // A stop requested before opening fails at once, with the same error text that an interrupted
  // open would produce.
  if (interrupted_->load()) {
    lastError_ = LibraryErrorText(FileName, AVERROR_EXIT);
    return false;
  }
  const int result =
      file_->Open(FileName, format, nullptr, [interrupted = interrupted_] { return interrupted->load(); });
  if (result < 0) {
    lastError_ = LibraryErrorText(FileName, result);
    return false;
  }
  if (file_->FindStreamInfo() < 0) {
    // Without stream info the codec parameters may be unset, so the half-opened file is dropped
    // before the load fails.
    Close();
    lastError_ = StrPrintf("%s: could not find codec parameters", FileName.c_str());
    return false;
  }
  CountStreams();
  // Only a forced format name is kept here; ContainerName reads the detected format from the
  // context instead.
  formatName_ = ForceFormat;
  return true;
}

void TAVProbe::Close() {
  file_->Close();
  formatName_.clear();
  streamCount_ = programCount_ = -1;
  audioStreamCount_ = videoStreamCount_ = subtitleStreamCount_ = -1;
  firstAudioStream_ = firstVideoStream_ = firstSubtitleStream_ = -1;
}

void TAVProbe::CountStreams() {
  const AVFormatContext* file = file_->Context();
  streamCount_ = static_cast<int32_t>(file->nb_streams);
  programCount_ = static_cast<int32_t>(file->nb_programs);
  // Counts start at 0 only for a loaded file; the first-stream indices stay -1 until a stream of
  // their kind turns up.
  audioStreamCount_ = videoStreamCount_ = subtitleStreamCount_ = 0;
  for (int32_t index = 0; index < streamCount_; ++index) {
    switch (file->streams[index]->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        // The post-increment test is true only for the first stream of each kind, so only that
        // stream's index is recorded.
        if (videoStreamCount_++ == 0) firstVideoStream_ = index;
        break;
      case AVMEDIA_TYPE_AUDIO:
        if (audioStreamCount_++ == 0) firstAudioStream_ = index;
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        if (subtitleStreamCount_++ == 0) firstSubtitleStream_ = index;
        break;
      default:
        break;
    }
  }
}

std::string TAVProbe::ContainerName() const {
  return file_->IsOpen() ? file_->Context()->iformat->name : "";
}

void TAVProbe::GetFileInfo(TAVFileInfo& info) const {
  info.Reset();
  if (!file_->IsOpen()) {
    Log(kLevelInfo, "file not loaded.\n");
    return;
  }
  const AVFormatContext* file = file_->Context();
  const AVDictionary* metadata = file->metadata;
  info.StartTime = file->start_time;
  info.Duration = file->duration;
  info.BitRate = ClampToInt32(file->bit_rate);

  info.Timestamp = 0;
  if (const char* created = MetadataText(metadata, "creation_time")) {
    int64_t createdUs = 0;
    // With duration flag 0, av_parse_time reads a date into microseconds since the epoch, which is
    // then divided down to whole seconds. Text it cannot parse leaves Timestamp at 0.
    if (av_parse_time(&createdUs, created, 0) >= 0) info.Timestamp = createdUs / AV_TIME_BASE;
  }

  info.Title.Assign(MetadataString(metadata, "title"));
  const char* author = MetadataText(metadata, "artist");
  // "artist" wins over "author" whenever both keys are present.
  info.Author.Assign(author != nullptr ? author : MetadataString(metadata, "author"));
  info.Rights.Assign(MetadataString(metadata, "copyright"));
  info.Comment.Assign(MetadataString(metadata, "comment"));
  info.Album.Assign(MetadataString(metadata, "album"));
  const char* year = MetadataText(metadata, "date");
  // "date" wins over "year": "2008-05-01" gives 2008, and a text without a leading number gives 0.
  info.Year = LeadingNumber(year != nullptr ? year : MetadataText(metadata, "year"));
  info.Track = LeadingNumber(MetadataText(metadata, "track"));
  info.Genre.Assign(MetadataString(metadata, "genre"));
}

void TAVProbe::GetVideoInfo(TAVVideoInfo& info) const {
  GetVideoStreamInfo(-1, info);
}

void TAVProbe::GetVideoStreamInfo(int32_t StreamIndex, TAVVideoInfo& info) const {
  info.Reset();
  if (!file_->IsOpen()) {
    Log(kLevelInfo, "file not loaded.\n");
    return;
  }
  if (StreamIndex < 0) {
    // A negative index selects the first video stream, which is how GetVideoInfo asks for the
    // default.
    StreamIndex = firstVideoStream_;
    if (StreamIndex < 0) {
      Log(kLevelError, "no video stream.\n");
      return;
    }
  } else if (StreamIndex >= streamCount_) {
    Log(kLevelError, StrPrintf("stream index #%d is invalid.\n", StreamIndex).c_str());
    return;
  }
  const AVStream* stream = file_->Stream(StreamIndex);
  const AVCodecParameters* codec = stream->codecpar;
  if (codec->codec_type != AVMEDIA_TYPE_VIDEO) {
    Log(kLevelError, StrPrintf("stream #%d is not video stream.\n", StreamIndex).c_str());
    return;
  }

  info.Language.Assign(MetadataString(stream->metadata, "language"));
  info.CodecName.Assign(avcodec_get_name(codec->codec_id));
  // Times are kept raw in stream time base and also rescaled to microseconds; AV_NOPTS_VALUE skips
  // the rescale, so the Us fields keep their reset values.
  const AVRational microseconds{1, AV_TIME_BASE};
  info.StartTime = stream->start_time;
  if (stream->start_time != AV_NOPTS_VALUE) {
    info.StartTimeUs = av_rescale_q(stream->start_time, stream->time_base, microseconds);
  }
  info.Duration = stream->duration;
  if (stream->duration != AV_NOPTS_VALUE) {
    info.DurationUs = av_rescale_q(stream->duration, stream->time_base, microseconds);
  }
  info.BitRate = ClampToInt32(codec->bit_rate);
  info.Height = codec->height;
  info.Width = codec->width;
  const AVRational aspect = codec->sample_aspect_ratio;
  // The display aspect is width·sar.num/sar.den/height, so 720x576 with a 16/15 sample aspect
  // gives 720·16/15/576 ≈ 1.333.
  info.AspectRatio = static_cast<float>(
      Divide(Divide(static_cast<double>(codec->width) * aspect.num, aspect.den), codec->height));
  info.PixelFormat = codec->format;
  // A demuxer that finds no rate leaves it unset or reports its clock's tick rate (ASF's 1000/1):
  // then the average rate tells how often pictures come, or that nobody knows.
  AVRational rate = stream->r_frame_rate;
  if (!media::IsPictureRate(rate)) rate = stream->avg_frame_rate;
  info.FrameRateNum = rate.num;
  info.FrameRateDen = rate.den;
}

}  // namespace quorbel
