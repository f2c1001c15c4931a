// What quorbel-play does, as a library so that tests run it in-process: plays a file through
// the player's graph until it ends, a time limit passes, or nothing has been presented for a
// while, and reports the graph's filters, per stream what was rendered, dropped and late, the
// largest distance between a video frame's presentation and the clock, and the time played.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "player.h"

namespace quorbel::playtool {

struct PlayOptions {
  std::string file;
  bool json = false;
  bool nullVideo = false;
  bool nullAudio = false;
  std::optional<double> seconds;  // stop after this much stream time
  double startSeconds = 0;        // where playback starts in the file
  int width = 0;                  // of the rendered picture; 0: the preview pane's
  int height = 0;
  int codecThreads = 0;  // of the video decoders; not an argument
};

struct PlayReport {
  bool played = false;  // the file loaded and ran
  std::vector<std::string> filters;
  std::vector<player::StreamReport> streams;
  double maxClockDistanceMs = 0;  // of the video streams
  double playedSeconds = 0;
  double firstFrameMs = -1;     // from Play to the first video frame presented; -1: none
  double firstPtsSeconds = -1;  // where the first video frame presented lies in the file; -1: none
  bool ended = false;           // every stream reached its end
};

// Parses the arguments after the program's name; false with `error` set on bad usage.
bool ParsePlayArguments(const std::vector<std::string>& arguments, PlayOptions& options, std::string& error);

PlayReport RunPlay(const PlayOptions& options, const com::Registry& registry,
                   player::RendererFactory& renderers);

std::string FormatText(const PlayReport& report);
// One JSON object on one line.
std::string FormatJson(const PlayReport& report);

}  // namespace quorbel::playtool
