/*
 * Turns job descriptions and worker events into one-line JSON texts and back. EncodeJob and
 * DecodeJob carry every string as byte-valued code points, so that names that are not UTF-8 arrive
 * unchanged. The event builders all tag their event with job 0, and DecodeEvent reads a line
 * defensively: a parse error, a wrong type, an unknown kind or an out-of-range number yields
 * nullopt instead of an exception.
 */
#include "component/worker_protocol.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "quorbel/exceptions.h"

namespace quorbel {

// Lets the FixedText fields of the option structs travel as plain JSON strings.
template <size_t Capacity>
void to_json(nlohmann::json& json, const FixedText<Capacity>& text) {
  json = text.Str();
}

template <size_t Capacity>
void from_json(const nlohmann::json& json, FixedText<Capacity>& text) {
  text.Assign(json.get<std::string>());
}

// With the defaults form, a member missing from the JSON keeps the value of a default-constructed
// struct instead of failing the parse.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TInputOptions, FileName, ForceFormat, StartTime, ProgramID,
                                                ExtOptions)

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(
    TOutputOptions, FileName, ForceFormat, PacketSize, MuxRate, MuxDelay, MuxPreload, AudioCodec,
    DisableAudio, AudioVolume, AudioChannels, AudioSampleRate, AudioBitrate, AudioBitrateTolerance,
    AudioLanguage, AudioSyncMethod, AudioTag, VideoCodec, DisableVideo, FrameRate, FrameSize,
    FrameAspectRatio, CropTop, CropBottom, CropLeft, CropRight, PadTop, PadBottom, PadLeft, PadRight,
    PadColor, GOPSize, VideoBitrate, VideoMaxRate, VideoMinRate, VideoBitrateTolerance, VideoBufSize,
    VideoSyncMethod, VideoTag, DisableSubtitle, SubtitleLanguage, CopyTimestamps, RecordingTime, Timestamp,
    Year, Track, Title, Author, Rights, Comment, Album, Genre, Target, TargetNorm, TargetNormDefault,
    CustomHook, BeforeHook, HookRangeText, FitToEncoder, ExtOptions)

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(JobDefinition, inputFile, input, outputFile, output)

namespace worker {

namespace {

using nlohmann::json;

// Thrown only by NumberOf and caught only by DecodeEvent.
struct MalformedEvent {};

// File names and option text are bytes, not always UTF-8: in the description each byte travels
// as the code point of its value, so that every name arrives exactly as it left.
std::string BytesAsText(const std::string& bytes) {
  std::string text;
  // A lower bound: every byte of 0x80 or more takes two.
  text.reserve(bytes.size());
  for (const unsigned char byte : bytes) {
    if (byte < 0x80) {
      text += static_cast<char>(byte);
    } else {
      // Example: 0xE9 becomes 0xC3 (0xC0 | 3) and then 0xA9 (0x80 | 0x29), the UTF-8 form of
      // U+00E9.
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

std::string TextAsBytes(const std::string& text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      bytes += static_cast<char>(lead);
    } else if ((lead == 0xC2 || lead == 0xC3) && i + 1 < text.size()) {
      // Example: 0xC3 0xA9 gives (3 << 6) | 0x29 = 0xE9.
      bytes += static_cast<char>(((lead & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
    } else {
      throw FFMpegException("A text of the job description is not a byte string");
    }
  }
  return bytes;
}

template <typename Convert>
void MapStrings(json& value, const Convert& convert) {
  // Only values are mapped: object keys stay as they are, and numbers, booleans and null are left
  // alone.
  if (value.is_string()) {
    value = convert(value.get<std::string>());
  } else if (value.is_structured()) {
    for (json& member : value) MapStrings(member, convert);
  }
}

// Event texts are for people: as the CLI writes them, bytes that are not UTF-8 become U+FFFD.
std::string EventLine(const json& event) {
  // No indentation (-1) keeps the event on one line, which WorkerLines needs because it splits on
  // newlines; ensure_ascii false leaves UTF-8 as it is.
  return event.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The worker is not trusted: a number its field cannot hold, or below the least it can be, makes
// the event malformed. A member that is missing or null (a quality that was not finite) reads as
// `fallback`.
template <typename Number>
Number NumberOf(const json& event, const char* key, Number fallback, Number least) {
  const auto member = event.find(key);
  if (member == event.end() || member->is_null()) return fallback;
  // Long double holds every 64-bit integer and double exactly.
  const auto fits = [least](long double value) {
    return value >= static_cast<long double>(least) &&
           value <= static_cast<long double>(std::numeric_limits<Number>::max());
  };
  // Unsigned is tested first because is_number_integer is also true for unsigned numbers.
  if (member->is_number_unsigned()) {
    const auto value = member->get<uint64_t>();
    if (fits(static_cast<long double>(value))) return static_cast<Number>(value);
  } else if (member->is_number_integer()) {
    const auto value = member->get<int64_t>();
    if (fits(static_cast<long double>(value))) return static_cast<Number>(value);
  } else if (member->is_number_float()) {
    const auto value = member->get<double>();
    // NaN and infinities never fit. A fraction sent to an integer field is truncated by the cast,
    // so 2.7 frames read as 2.
    if (std::isfinite(value) && fits(static_cast<long double>(value))) return static_cast<Number>(value);
  }
  throw MalformedEvent();
}

// Indexed by the TLogLevel value, from llQuiet to llAll.
const char* const kLevelNames[] = {"quiet", "error", "info", "debug", "all"};

TLogLevel LevelOfName(const std::string& name) {
  for (int level = llQuiet; level <= llAll; ++level) {
    if (name == kLevelNames[level]) return static_cast<TLogLevel>(level);
  }
  // An unknown or missing name reads as llAll.
  return llAll;
}

JobOutcome::Failure FailureOfName(const std::string& name) {
  for (const auto failure : {JobOutcome::Failure::kInput, JobOutcome::Failure::kOutput,
                             JobOutcome::Failure::kOption, JobOutcome::Failure::kConversion}) {
    if (name == FailureName(failure)) return failure;
  }
  // Any name it does not know, the empty one included, reads as no failure.
  return JobOutcome::Failure::kNone;
}

}  // namespace

std::string EncodeJob(const JobDescription& job) {
  json document = {{"job", job.definition},
                   {"log_level", static_cast<int>(job.logLevel)},
                   {"progress_interval_ms", job.progressIntervalMs},
                   {"codec_threads", job.codecThreads},
                   {"priority", static_cast<int>(job.priority)},
                   {"strict_options", job.strictOptions}};
  // Maps the finished document, so option text inside the job definition is converted as well;
  // afterwards every string is valid UTF-8, so the strict dump below cannot fail on encoding.
  MapStrings(document, BytesAsText);
  return document.dump();
}

JobDescription DecodeJob(std::string_view line) {
  try {
    json document = json::parse(line);
    // Undone before the structs are read, so FixedText fields receive the original bytes.
    MapStrings(document, TextAsBytes);
    JobDescription job;
    job.definition = document.at("job").get<JobDefinition>();
    // A missing member takes the default here, and out-of-range values are clamped: a log_level of
    // 9 becomes 4. A member of the wrong type makes value() throw a json exception, which is
    // caught below.
    job.logLevel = static_cast<TLogLevel>(std::clamp(document.value("log_level", 2), 0, 4));
    job.progressIntervalMs = document.value("progress_interval_ms", 500);
    job.codecThreads = document.value("codec_threads", 0);
    job.priority = static_cast<TConvertPriority>(std::clamp(document.value("priority", 3), 0, 3));
    job.strictOptions = document.value("strict_options", false);
    return job;
  } catch (const json::exception& error) {
    // Only JSON errors are wrapped; the FFMpegException from TextAsBytes passes through unchanged.
    throw FFMpegException(std::string("Not a job description: ") + error.what());
  }
}

std::string ProgressEvent(const ProgressReport& progress) {
  return EventLine({{"event", "progress"},
                    {"job", 0},
                    {"frame", progress.frame},
                    {"fps", progress.fps},
                    {"time_ms", progress.durationMs},
                    {"quality", progress.quality},
                    {"bitrate_kbits", progress.bitRateKbits},
                    {"size", progress.sizeBytes},
                    {"total_ms", progress.totalDurationMs}});
}

std::string LogEvent(TLogLevel level, std::string_view text) {
  // A level outside the named range is written as "all".
  const int index = level >= llQuiet && level <= llAll ? level : llAll;
  return EventLine({{"event", "log"}, {"job", 0}, {"level", kLevelNames[index]}, {"message", text}});
}

std::string TerminateEvent(const JobEnd& end) {
  return EventLine({{"event", "terminate"},
                    {"job", 0},
                    {"finished", end.finished},
                    {"exception", end.exception},
                    {"message", end.message},
                    {"reason", FailureName(end.reason)},
                    {"output", end.output.empty() ? json() : json(end.output)},
                    {"system_error", end.systemError}});
}

std::string OpenedEvent() {
  return EventLine({{"event", "opened"}, {"job", 0}});
}

std::optional<Event> DecodeEvent(std::string_view line) {
  try {
    const json event = json::parse(line);
    // Events for any job other than 0, or a missing job member, are ignored.
    if (!event.is_object() || event.value("job", -1) != 0) return std::nullopt;
    const std::string kind = event.value("event", "");
    Event decoded;
    if (kind == "progress") {
      decoded.kind = Event::Kind::kProgress;
      constexpr float kLeastFloat = std::numeric_limits<float>::lowest();
      constexpr int32_t kLeastInt = std::numeric_limits<int32_t>::min();
      // -1 frames and fps: a job without video.
      decoded.progress = {NumberOf(event, "frame", 0, -1),
                          NumberOf(event, "fps", 0, -1),
                          NumberOf(event, "time_ms", 0, kLeastInt),
                          NumberOf(event, "quality", 0.0f, kLeastFloat),
                          NumberOf(event, "bitrate_kbits", 0.0f, kLeastFloat),
                          NumberOf(event, "size", int64_t{0}, std::numeric_limits<int64_t>::min()),
                          NumberOf(event, "total_ms", -1, kLeastInt)};
    } else if (kind == "log") {
      decoded.kind = Event::Kind::kLog;
      decoded.level = LevelOfName(event.value("level", ""));
      decoded.text = event.value("message", "");
    } else if (kind == "terminate") {
      decoded.kind = Event::Kind::kTerminate;
      const auto output = event.find("output");
      decoded.end = {event.value("finished", false),
                     event.value("exception", false),
                     event.value("message", ""),
                     FailureOfName(event.value("reason", "")),
                     output != event.end() && output->is_string() ? output->get<std::string>() : "",
                     NumberOf(event, "system_error", 0, 0)};
    } else if (kind == "opened") {
      decoded.kind = Event::Kind::kOpened;
    } else {
      // An unknown kind is dropped just like a malformed line.
      return std::nullopt;
    }
    return decoded;
  } catch (const json::exception&) {
    return std::nullopt;
  } catch (const MalformedEvent&) {
    return std::nullopt;
  }
}

}  // namespace worker

}  // namespace quorbel
