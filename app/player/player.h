// Player: plays one file through a playback graph on the project's filter-graph layer, with
// the operations of an embeddable player: the file name, Play, Pause, Stop and Seek.
//
// The graph: the file source; the splitter the filter registry picks for the source's stream
// (the WMV Parser for Windows Media files, when registered), else the Media Splitter over the
// libraries' demuxers; a decoder per video and audio stream; and the renderers a
// RendererFactory makes (the window's pane and sound device, or null renderers). A renderer
// that offers a reference clock (audio on a sound device) times the graph, else the system
// clock does.
//
// Every call is made on one thread (the window's user-interface thread, or a tool's main
// thread). A file that cannot be played plays nothing; no call raises.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "com/registry.h"
#include "dshow/base_renderer.h"
#include "dshow/graph.h"

namespace quorbel::player {

using namespace quorbel::dshow;

class RendererFactory {
 public:
  virtual ~RendererFactory() = default;
  // A renderer for decoded video (or audio) frames; null leaves such a stream unplayed.
  virtual ComPtr<CBaseRenderer> MakeRenderer(bool video) = 0;
};

// Null renderers for both kinds.
class NullRendererFactory final : public RendererFactory {
 public:
  ComPtr<CBaseRenderer> MakeRenderer(bool video) override;
};

struct StreamReport {
  bool video = false;
  std::string renderer;
  RenderStats stats;
};

class Player {
 public:
  enum class State { kStopped, kPaused, kPlaying };

  // `renderers` must outlive the player.
  Player(Registry registry, RendererFactory& renderers);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Threads of the video decoders of the next load (0, the default: one per core).
  void SetCodecThreads(int threads) { codecThreads_ = threads; }

  // The file the next Play loads; a file that is loaded is stopped and released first.
  void SetFileName(const std::string& file);
  const std::string& FileName() const { return fileName_; }
  // Loads the file unless one is loaded, then starts playing it or resumes it where it was
  // paused. False when it cannot be played (nothing is loaded then).
  bool Play();
  // Holds playback where it is; Play resumes it without loading the file again.
  void Pause();
  // Ends playback and releases the file; the next Play starts at the beginning.
  void Stop();

  // Moves playback to `seconds` into the file (0 below it). Playing goes on from there with
  // the picture whose time span holds that point and sound from it; paused shows that picture
  // and stays paused; stopped, the next Play starts there. A point past the end ends playback
  // (WaitForEnd). False when the loaded file's splitter cannot seek.
  bool Seek(double seconds);
  // The loaded file's length in seconds; 0 when nothing is loaded or it is unknown.
  double DurationSeconds() const;
  // Where playback is in the file, in seconds: the last seek's point (or the start) plus the
  // stream time played since, at most the length; while stopped, where the next Play starts.
  double PositionSeconds() const;

  State GetState() const { return state_; }
  bool Loaded() const { return static_cast<bool>(graph_); }
  bool UsesSystemClock() const { return systemClock_; }

  // Of the file loaded now, else of the last one loaded (as it was when it stopped).
  std::vector<std::string> FilterNames() const;
  std::vector<StreamReport> Streams() const;
  // The stream time played since the last Play from stopped or the last seek, in seconds.
  double PlayedSeconds() const;

  // Waits up to timeoutMs until every renderer had its end of stream; false without a file.
  bool WaitForEnd(long timeoutMs);
  // SteadyTime() when the last Play from stopped began (-1: never).
  REFERENCE_TIME PlayStartedAt() const { return playStartedAt_; }
  // Counts a graph load; a file loaded once and resumed twice counts once.
  int Loads() const { return loads_; }

 private:
  bool Load();
  void Release();
  // Sets the graph's position; false when it cannot seek.
  bool MoveTo(REFERENCE_TIME target);
  void WaitUntilReady();

  Registry registry_;
  RendererFactory& factory_;
  std::string fileName_;
  State state_ = State::kStopped;
  ComPtr<CFilterGraph> graph_;
  struct Rendering {
    ComPtr<CBaseRenderer> renderer;
    bool video;
  };
  std::vector<Rendering> renderers_;  // in the splitter's pin order
  bool systemClock_ = true;
  int loads_ = 0;
  int codecThreads_ = 0;
  REFERENCE_TIME playStartedAt_ = -1;
  REFERENCE_TIME startPosition_ = 0;  // where the current segment begins in the file

  // What the last graph reported when it was released.
  std::vector<std::string> lastFilters_;
  std::vector<StreamReport> lastStreams_;
  double lastPlayedSeconds_ = 0;
};

}  // namespace quorbel::player
