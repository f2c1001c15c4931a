/*
 * Finds the playback graph and the seekable output pins upstream of the renderers it makes for the
 * player, and reads or moves the preview's position through them. MakeRenderer delegates to the
 * wrapped factory and records each renderer it makes. InGraph drops renderers that no longer
 * belong to a graph, and Graph, SeekingPins, Duration, Position and Seek all start from that
 * pruned list. Seek stops the graph, sets each pin, then pauses and calls WaitUntilReady before
 * any Run.
 */
#include "graph_seeker.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "dshow/base_renderer.h"
#include "dshow/graph.h"

namespace quorbel::window {

using namespace quorbel::dshow;

namespace {

// As long as the player waits for the first samples when it starts playing.
constexpr auto kReadyLimit = std::chrono::milliseconds(1000);
constexpr auto kReadyPoll = std::chrono::milliseconds(2);
// Filters between a renderer and the splitter (a decoder; a converter at most).
constexpr int kMostFiltersUpstream = 4;

// Returns null when the filter has left its graph, which is the test InGraph relies on. The
// reference the query returns is attached rather than added to, and dynamic_cast gives null for a
// graph that is not a CFilterGraph.
ComPtr<CFilterGraph> GraphOf(IBaseFilter* filter) {
  FILTER_INFO info{};
  if (FAILED(filter->QueryFilterInfo(&info)) || info.pGraph == nullptr) return {};
  const ComPtr<IFilterGraph> graph = ComPtr<IFilterGraph>::Attach(info.pGraph);
  return ComPtr<CFilterGraph>(dynamic_cast<CFilterGraph*>(graph.Get()));
}

ComPtr<IBaseFilter> FilterOf(IPin* pin) {
  PIN_INFO info{};
  if (FAILED(pin->QueryPinInfo(&info))) return {};
  return ComPtr<IBaseFilter>::Attach(info.pFilter);
}

// The first output pin upstream of `input` that answers IMediaSeeking: the splitter's, or a
// filter's on the way that passes seeking on.
ComPtr<IMediaSeeking> SeekingUpstreamOf(IPin* input) {
  ComPtr<IPin> pin(input);
  // Checks up to five output pins, starting from the renderer's input. For a chain renderer ←
  // decoder ← splitter, it tries the decoder's output first, and if that cannot seek, the
  // splitter's output feeding the decoder's first input. An unconnected pin, a failed query or a
  // filter with no inputs ends the walk with nothing.
  for (int filters = 0; pin && filters <= kMostFiltersUpstream; ++filters) {
    ComPtr<IPin> peer;
    if (FAILED(pin->ConnectedTo(peer.Receive())) || !peer) return {};
    if (ComPtr<IMediaSeeking> seeking = peer.As<IMediaSeeking>()) return seeking;
    const ComPtr<IBaseFilter> filter = FilterOf(peer.Get());
    if (!filter) return {};
    const std::vector<ComPtr<IPin>> inputs = PinsOf(filter.Get(), PINDIR_INPUT);
    pin = inputs.empty() ? ComPtr<IPin>() : inputs.front();
  }
  return {};
}

}  // namespace

GraphSeeker::GraphSeeker(player::RendererFactory& renderers) : renderers_(renderers) {}

ComPtr<CBaseRenderer> GraphSeeker::MakeRenderer(bool video) {
  // Pruning first keeps renderers of released graphs from piling up across files.
  made_ = InGraph();
  ComPtr<CBaseRenderer> renderer = renderers_.MakeRenderer(video);
  if (renderer) made_.push_back(renderer);
  return renderer;
}

void GraphSeeker::Forget() {
  made_.clear();
}

std::vector<ComPtr<CBaseRenderer>> GraphSeeker::InGraph() {
  // A renderer leaves its graph when the player releases the graph; holding it longer would
  // hold its device.
  std::erase_if(made_, [](const ComPtr<CBaseRenderer>& renderer) { return !GraphOf(renderer.Get()); });
  return made_;
}

ComPtr<CFilterGraph> GraphSeeker::Graph() {
  const std::vector<ComPtr<CBaseRenderer>> renderers = InGraph();
  return renderers.empty() ? ComPtr<CFilterGraph>() : GraphOf(renderers.front().Get());
}

std::vector<ComPtr<IMediaSeeking>> GraphSeeker::SeekingPins() {
  std::vector<ComPtr<IMediaSeeking>> pins;
  for (const ComPtr<CBaseRenderer>& renderer : InGraph()) {
    if (ComPtr<IMediaSeeking> seeking = SeekingUpstreamOf(renderer->GetPin(0))) pins.push_back(seeking);
  }
  return pins;
}

bool GraphSeeker::CanSeek() {
  return !SeekingPins().empty();
}

REFERENCE_TIME GraphSeeker::Duration() {
  const std::vector<ComPtr<IMediaSeeking>> pins = SeekingPins();
  REFERENCE_TIME duration = -1;
  if (pins.empty() || FAILED(pins.front()->GetDuration(&duration))) return -1;
  // Any negative length the splitter reports is clamped to -1, the "unknown" value.
  return std::max<REFERENCE_TIME>(duration, -1);
}

REFERENCE_TIME GraphSeeker::Position() {
  const ComPtr<CFilterGraph> graph = Graph();
  if (!graph) return 0;
  REFERENCE_TIME segmentStart = 0;
  const std::vector<ComPtr<IMediaSeeking>> pins = SeekingPins();
  if (!pins.empty() && FAILED(pins.front()->GetPositions(&segmentStart, nullptr))) segmentStart = 0;
  // For example, after a seek to 30 s (300,000,000 units) followed by 2 s of stream time, the
  // position is 32 s; the sum is then capped at the duration.
  REFERENCE_TIME position = std::max<REFERENCE_TIME>(0, segmentStart) + graph->StreamTime();
  // The clock goes on after the last sample.
  const REFERENCE_TIME duration = Duration();
  if (duration >= 0) position = std::min(position, duration);
  return position;
}

bool GraphSeeker::Seek(REFERENCE_TIME position) {
  const ComPtr<CFilterGraph> graph = Graph();
  const std::vector<ComPtr<IMediaSeeking>> pins = SeekingPins();
  if (!graph || pins.empty()) return false;
  const FILTER_STATE before = graph->State();
  if (before == State_Stopped) return false;
  REFERENCE_TIME target = std::max<REFERENCE_TIME>(0, position);
  const REFERENCE_TIME duration = Duration();
  if (duration >= 0) target = std::min(target, duration);

  graph->Stop();
  bool moved = false;
  for (const ComPtr<IMediaSeeking>& pin : pins) {
    REFERENCE_TIME current = target;
    // moved stays on the right of || so that every pin's SetPositions runs even after one has
    // succeeded; one success is enough for the seek to count as moved.
    moved = SUCCEEDED(pin->SetPositions(&current, AM_SEEKING_AbsolutePositioning, nullptr,
                                        AM_SEEKING_NoPositioning)) ||
            moved;
  }
  if (FAILED(graph->Pause())) return false;
  WaitUntilReady();
  if (before == State_Running && FAILED(graph->Run())) return false;
  return moved;
}

void GraphSeeker::WaitUntilReady() {
  const std::vector<ComPtr<CBaseRenderer>> renderers = InGraph();
  const auto limit = std::chrono::steady_clock::now() + kReadyLimit;
  // With no renderers, all_of is true at once. Otherwise the loop polls every 2 ms and gives up
  // silently after 1 s.
  while (std::chrono::steady_clock::now() < limit &&
         !std::all_of(renderers.begin(), renderers.end(),
                      [](const ComPtr<CBaseRenderer>& renderer) { return renderer->Ready(); })) {
    std::this_thread::sleep_for(kReadyPoll);
  }
}

}  // namespace quorbel::window
