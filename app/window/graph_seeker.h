// GraphSeeker: the preview's position, length and seeking, over the playback graph the player
// loaded. It stands between the player and the renderer factory, so that it knows the renderers
// of the graph playing now; from them it finds the graph and, upstream, the splitter's output
// pins that answer IMediaSeeking (times in 100 ns units).
//
// A seek stops the graph, moves the splitter, and pauses it again until every renderer holds
// its first sample, then runs it if it ran before: the splitter stamps the samples of the new
// segment from 0, and the graph's stream time starts again from 0 only from stopped. The
// position is the segment's start plus the stream time.
//
// Every call is made on the thread that makes the player's calls.
#pragma once

#include <vector>

#include "player.h"

namespace quorbel::window {

class GraphSeeker final : public player::RendererFactory {
 public:
  // `renderers` must outlive the seeker.
  explicit GraphSeeker(player::RendererFactory& renderers);

  // Made by `renderers`, and kept while they are in a graph.
  dshow::ComPtr<dshow::CBaseRenderer> MakeRenderer(bool video) override;
  // Lets go of the renderers of a graph the player released.
  void Forget();

  // Whether the graph loaded now can seek.
  bool CanSeek();
  // The length of the file playing (-1: nothing loaded, or its splitter does not tell).
  dshow::REFERENCE_TIME Duration();
  // Where playback is, within [0, Duration()] (0 when nothing is loaded).
  dshow::REFERENCE_TIME Position();
  // Moves playback to `position`, kept within the file; a paused graph stays paused. False
  // when nothing is loaded or the splitter cannot seek.
  bool Seek(dshow::REFERENCE_TIME position);

 private:
  std::vector<dshow::ComPtr<dshow::CBaseRenderer>> InGraph();
  dshow::ComPtr<dshow::CFilterGraph> Graph();
  std::vector<dshow::ComPtr<dshow::IMediaSeeking>> SeekingPins();
  void WaitUntilReady();

  player::RendererFactory& renderers_;
  std::vector<dshow::ComPtr<dshow::CBaseRenderer>> made_;
};

}  // namespace quorbel::window
