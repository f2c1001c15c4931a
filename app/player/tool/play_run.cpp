/*
 * Parses the command line of a play run, plays one file through a Player until it ends or a limit
 * is reached, and turns what the player measured into a text or one-line JSON report.
 * ParsePlayArguments fills PlayOptions, which RunPlay consumes. RunPlay polls the player in short
 * waits and stops it. It then reads the filter names and per-stream statistics into a PlayReport.
 * FormatText and FormatJson only read that report, so either can be used on the same result.
 */
#include "play_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace quorbel::playtool {

namespace {

// Each WaitForEnd call blocks at most this long, so the time and silence limits are checked about
// every 20 ms.
constexpr long kWaitStepMs = 20;
// Nothing presented for this long (stream time) while running: the file gives no more.
constexpr double kSilenceLimitSeconds = 5.0;

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\n':
        quoted += "\\n";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          quoted += escaped;
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

// With `decimals` digits after the point.
std::string Number(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The latest start time, in seconds, of any sample presented on any stream. It is 0 when there are
// no streams or nothing was presented, so the silence check then measures from stream time 0.
double LastPresentedSeconds(const std::vector<player::StreamReport>& streams) {
  double last = 0;
  for (const player::StreamReport& stream : streams) {
    last = std::max(
        last, static_cast<double>(stream.stats.lastStart) / static_cast<double>(dshow::kUnitsPerSecond));
  }
  return last;
}

}  // namespace

// Flags may come in any order. The only argument not starting with '-' is the file; a lone "-" is
// also taken as the file. A later repeat of a valued option overwrites the earlier one.
bool ParsePlayArguments(const std::vector<std::string>& arguments, PlayOptions& options, std::string& error) {
  // The number after an option; false with `error` set when there is none.
  auto number = [&](std::size_t& i, const std::string& option, double& value) {
    if (i + 1 >= arguments.size()) {
      error = option + " needs a number of seconds";
      return false;
    }
    const std::string& text = arguments[++i];
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The whole text must be a number. "1.5s" stops strtod at 's' and is rejected. `!(value >= 0)`
    // rejects negatives and NaN, and the upper bound also rejects "inf".
    if (text.empty() || end == nullptr || *end != '\0' || !(value >= 0) || value > 1e6) {
      error = option + " takes a number of seconds, not \"" + text + "\"";
      return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--json") {
      options.json = true;
    } else if (argument == "--null-video") {
      options.nullVideo = true;
    } else if (argument == "--null-audio") {
      options.nullAudio = true;
    } else if (argument == "--seconds") {
      double seconds = 0;
      if (!number(i, argument, seconds)) return false;
      // The shared parser allows 0, which --start needs, but a zero play time is refused here.
      if (seconds == 0) {
        error = "--seconds takes a positive number";
        return false;
      }
      options.seconds = seconds;
    } else if (argument == "--start") {
      if (!number(i, argument, options.startSeconds)) return false;
    } else if (argument == "--size") {
      // A missing value becomes "", which sscanf cannot match, so the error below reports it.
      const std::string text = i + 1 < arguments.size() ? arguments[++i] : "";
      int width = 0;
      int height = 0;
      char rest = 0;
      // The trailing %c catches extra text. "640x480" converts 2 fields and is accepted, while
      // "640x480p" converts 3 and fails.
      if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &rest) != 2 || width < 16 || height < 16 ||
          width > 8192 || height > 8192) {
        error = "--size takes WIDTHxHEIGHT (16 to 8192 each), not \"" + text + "\"";
        return false;
      }
      options.width = width;
      options.height = height;
    } else if (argument.size() > 1 && argument[0] == '-') {
      error = "unknown option " + argument;
      return false;
    } else if (options.file.empty()) {
      options.file = argument;
    } else {
      error = "one file only";
      return false;
    }
  }
  if (options.file.empty()) {
    error = "no file given";
    return false;
  }
  return true;
}

// Options are applied before Play: codec threads, the file, then the start position. A failed Play
// skips the loop, but the report is still filled from whatever the player holds.
PlayReport RunPlay(const PlayOptions& options, const com::Registry& registry,
                   player::RendererFactory& renderers) {
  PlayReport report;
  player::Player player(registry, renderers);
  player.SetCodecThreads(options.codecThreads);
  player.SetFileName(options.file);
  player.Seek(options.startSeconds);
  report.played = player.Play();
  while (report.played) {
    if (player.WaitForEnd(kWaitStepMs)) {
      report.ended = true;
      break;
    }
    const double played = player.PlayedSeconds();
    if (options.seconds && played >= *options.seconds) break;
    // Stops when stream time has run more than 5 s past the last presented sample. For example,
    // played 12.3 s and last sample at 7.0 s gives 5.3 > 5, so the run stops.
    if (played - LastPresentedSeconds(player.Streams()) > kSilenceLimitSeconds) break;
  }
  // Played time is read while the graph is still running, before Stop.
  report.playedSeconds = player.PlayedSeconds();
  player.Stop();
  report.filters = player.FilterNames();
  report.streams = player.Streams();
  for (const player::StreamReport& stream : report.streams) {
    if (!stream.video) continue;
    // Each video stream with both times overwrites this, so with several video streams the last
    // one wins.
    if (stream.stats.firstPresentedAt >= 0 && player.PlayStartedAt() >= 0) {
      report.firstFrameMs =
          static_cast<double>(stream.stats.firstPresentedAt - player.PlayStartedAt()) / dshow::kUnitsPerMs;
    }
    // The `< 0` guard keeps the first video stream that has a position.
    if (stream.stats.firstPosition >= 0 && report.firstPtsSeconds < 0) {
      report.firstPtsSeconds = static_cast<double>(stream.stats.firstPosition) / dshow::kUnitsPerSecond;
    }
    // The report's field starts at 0, so the result is never negative and stays 0 when there is no
    // video stream.
    report.maxClockDistanceMs = std::max(report.maxClockDistanceMs,
                                         static_cast<double>(stream.stats.maxDistance) / dshow::kUnitsPerMs);
  }
  return report;
}

// Always prints filters, one line per stream, clock distance and played time. The two first-frame
// lines appear only when their value is not -1. Only the text form shows a stream's end of stream.
std::string FormatText(const PlayReport& report) {
  std::string text = "filters:";
  for (const std::string& filter : report.filters) text += "\n  " + filter;
  text += "\n";
  for (const player::StreamReport& stream : report.streams) {
    text += std::string(stream.video ? "video" : "audio") + ": rendered " +
            std::to_string(stream.stats.rendered) + ", dropped " + std::to_string(stream.stats.dropped) +
            ", late " + std::to_string(stream.stats.late) + (stream.stats.endOfStream ? ", ended" : "") +
            "\n";
  }
  text += "max clock distance: " + Number(report.maxClockDistanceMs, 1) + " ms\n";
  text += "played: " + Number(report.playedSeconds, 2) + " s\n";
  if (report.firstFrameMs >= 0) text += "first frame: " + Number(report.firstFrameMs, 1) + " ms after Play\n";
  if (report.firstPtsSeconds >= 0) text += "first frame at: " + Number(report.firstPtsSeconds, 3) + " s\n";
  return text;
}

// first_frame_ms and first_pts_s are left out when they are -1. Numbers are printed with fixed
// decimals through Number.
std::string FormatJson(const PlayReport& report) {
  std::string json = "{\"filters\": [";
  for (std::size_t i = 0; i < report.filters.size(); ++i) {
    json += (i > 0 ? ", " : "") + JsonString(report.filters[i]);
  }
  json += "], \"streams\": [";
  for (std::size_t i = 0; i < report.streams.size(); ++i) {
    const player::StreamReport& stream = report.streams[i];
    json += std::string(i > 0 ? ", " : "") + "{\"type\": \"" + (stream.video ? "video" : "audio") +
            "\", \"rendered\": " + std::to_string(stream.stats.rendered) +
            ", \"dropped\": " + std::to_string(stream.stats.dropped) +
            ", \"late\": " + std::to_string(stream.stats.late) + "}";
  }
  json += "], \"max_clock_distance_ms\": " + Number(report.maxClockDistanceMs, 3) +
          ", \"played_s\": " + Number(report.playedSeconds, 3);
  if (report.firstFrameMs >= 0) json += ", \"first_frame_ms\": " + Number(report.firstFrameMs, 1);
  if (report.firstPtsSeconds >= 0) json += ", \"first_pts_s\": " + Number(report.firstPtsSeconds, 4);
  json += "}";
  return json;
}

}  // namespace quorbel::playtool
