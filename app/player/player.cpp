/*
 * Builds and drives the playback graph behind Player. Load assembles the source, splitter, a
 * decoder and renderer per stream, and the clock. Play, Pause, Seek and Stop move the graph
 * between states, and Release tears it down after saving its filter names, streams and played time
 * for later queries. startPosition_ holds where the current segment begins, and PositionSeconds
 * adds the graph's stream time to it, since stream time restarts at each seek. Play from stopped
 * and a successful Seek pause the graph and poll the renderers until they are ready before running
 * it.
 */
#include "player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "com/wide_text.h"
#include "decoder_filter.h"
#include "media_splitter.h"
#include "null_renderer.h"

namespace quorbel::player {

namespace {

// How long Play lets the graph fill its renderers while paused before it runs anyway (a
// stream whose first frame never comes).
constexpr auto kReadyLimit = std::chrono::milliseconds(1000);
// The interval between WaitUntilReady's checks.
constexpr auto kReadyPoll = std::chrono::milliseconds(2);
// A year: further than any file goes, and far from the 100 ns units' limit.
constexpr double kLongestSeconds = 365.0 * 24 * 3600;

REFERENCE_TIME SecondsToUnits(double seconds) {
  return static_cast<REFERENCE_TIME>(std::llround(std::min(seconds, kLongestSeconds) * kUnitsPerSecond));
}

// QueryFilterInfo hands back a counted reference to the graph in pGraph, which is released here. A
// failed query yields an empty name.
std::string FilterName(IBaseFilter* filter) {
  FILTER_INFO info{};
  if (FAILED(filter->QueryFilterInfo(&info))) return {};
  if (info.pGraph != nullptr) info.pGraph->Release();
  return WideToUtf8(info.achName);
}

// Only the first type a pin offers is examined. A pin offering none returns false, and Load skips
// it.
bool OfferedMajorType(IPin* pin, GUID& major) {
  ComPtr<IEnumMediaTypes> types;
  if (FAILED(pin->EnumMediaTypes(types.Receive())) || !types) return false;
  AM_MEDIA_TYPE* offered = nullptr;
  ULONG fetched = 0;
  if (types->Next(1, &offered, &fetched) != S_OK || fetched != 1) return false;
  major = offered->majortype;
  DeleteMediaType(offered);
  return true;
}

IPin* PinAt(IBaseFilter* filter, PIN_DIRECTION direction) {
  const std::vector<ComPtr<IPin>> pins = PinsOf(filter, direction);
  return pins.empty() ? nullptr : pins.front().Get();
}

}  // namespace

ComPtr<CBaseRenderer> NullRendererFactory::MakeRenderer(bool video) {
  return ComPtr<CBaseRenderer>(new CNullRenderer(video));
}

Player::Player(Registry registry, RendererFactory& renderers)
    : registry_(std::move(registry)), factory_(renderers) {}

Player::~Player() {
  Stop();
}

void Player::SetFileName(const std::string& file) {
  Stop();
  fileName_ = file;
}

bool Player::Play() {
  // Playing already is a success with no change.
  if (state_ == State::kPlaying) return true;
  // Only a start from stopped stamps the time, so resuming from pause keeps the earlier stamp.
  if (state_ == State::kStopped) playStartedAt_ = SteadyTime();
  if (!graph_ && !Load()) {
    // Every failure path releases the graph, leaving the player stopped with nothing loaded.
    Release();
    return false;
  }
  if (state_ == State::kStopped) {
    // The position is set before the first Pause, so the renderers' first samples come from the
    // target.
    if (startPosition_ > 0) MoveTo(startPosition_);
    if (FAILED(graph_->Pause())) {
      Release();
      return false;
    }
    WaitUntilReady();
  }
  if (FAILED(graph_->Run())) {
    Release();
    return false;
  }
  state_ = State::kPlaying;
  return true;
}

void Player::Pause() {
  if (state_ != State::kPlaying) return;
  graph_->Pause();
  state_ = State::kPaused;
}

void Player::Stop() {
  if (graph_) Release();
  // Resetting the position makes the next Play start at the beginning.
  startPosition_ = 0;
}

bool Player::Seek(double seconds) {
  // Targets at or below zero become 0.
  const REFERENCE_TIME target = seconds > 0 ? SecondsToUnits(seconds) : 0;
  if (!graph_) {
    // With nothing loaded, the target is only remembered. Play applies it after loading.
    startPosition_ = target;
    return true;
  }
  const bool playing = state_ == State::kPlaying;
  // Paused, the graph's stream time restarts at the target and the renderers take the new
  // segment's first samples before it runs on, so that nothing comes late after the seek.
  if (playing) graph_->Pause();
  const bool moved = MoveTo(target);
  if (moved) WaitUntilReady();
  if (playing) graph_->Run();
  return moved;
}

bool Player::MoveTo(REFERENCE_TIME target) {
  LONGLONG current = target;
  LONGLONG stop = 0;
  // The stop position is left as it is. On failure startPosition_ keeps its old value, so
  // PositionSeconds stays consistent with the graph.
  if (FAILED(graph_->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_NoPositioning)))
    return false;
  startPosition_ = target;
  return true;
}

double Player::DurationSeconds() const {
  LONGLONG duration = 0;
  if (!graph_ || FAILED(graph_->GetDuration(&duration)) || duration <= 0) return 0;
  return static_cast<double>(duration) / static_cast<double>(kUnitsPerSecond);
}

double Player::PositionSeconds() const {
  REFERENCE_TIME position = startPosition_;
  // After a seek to 30 s and 5 s of stream time, this gives 35 s, capped at the duration when that
  // is known.
  if (graph_) position = SaturatingAdd(position, graph_->StreamTime());
  const double seconds = static_cast<double>(position) / static_cast<double>(kUnitsPerSecond);
  const double duration = DurationSeconds();
  return duration > 0 ? std::min(seconds, duration) : seconds;
}

bool Player::Load() {
  if (fileName_.empty()) return false;
  // The count rises for each attempt, including loads that fail below.
  ++loads_;
  graph_ = ComPtr<CFilterGraph>(new CFilterGraph(registry_));
  ComPtr<IBaseFilter> source;
  if (FAILED(graph_->AddSourceFilter(Utf8ToWide(fileName_).c_str(), source.Receive()))) return false;
  IPin* const bytes = PinAt(source.Get(), PINDIR_OUTPUT);
  if (bytes == nullptr) return false;

  ComPtr<IBaseFilter> splitter;
  // The registry's splitter is tried first. When none connects, the Media Splitter is added and
  // wired straight to the source's output pin.
  if (FAILED(graph_->ConnectToRegisteredFilter(bytes, splitter.Receive()))) {
    // No registered splitter takes the file: the libraries' demuxers may.
    splitter = ComPtr<IBaseFilter>(new CMediaSplitter());
    if (FAILED(graph_->AddFilter(splitter.Get(), u"Media Splitter"))) return false;
    IPin* const input = PinAt(splitter.Get(), PINDIR_INPUT);
    if (input == nullptr || FAILED(graph_->ConnectDirect(bytes, input, nullptr))) return false;
  }

  // Each failure along a stream's chain removes what that stream added, so the graph keeps only
  // complete splitter-decoder-renderer chains. Other kinds of stream are skipped.
  for (const ComPtr<IPin>& stream : PinsOf(splitter.Get(), PINDIR_OUTPUT)) {
    GUID major{};
    if (!OfferedMajorType(stream.Get(), major)) continue;
    if (major != MEDIATYPE_Video && major != MEDIATYPE_Audio) continue;
    const bool video = major == MEDIATYPE_Video;
    const ComPtr<IBaseFilter> decoder(new CDecoderFilter(video, codecThreads_));
    if (FAILED(graph_->AddFilter(decoder.Get(), video ? u"Video Decoder" : u"Audio Decoder"))) continue;
    if (FAILED(graph_->ConnectDirect(stream.Get(), PinAt(decoder.Get(), PINDIR_INPUT), nullptr))) {
      graph_->RemoveFilter(decoder.Get());
      continue;
    }
    const ComPtr<CBaseRenderer> renderer = factory_.MakeRenderer(video);
    // The renderer is added under the name it reports itself.
    const std::u16string name = renderer ? Utf8ToWide(FilterName(renderer.Get())) : u"";
    if (!renderer || FAILED(graph_->AddFilter(renderer.Get(), name.c_str()))) {
      graph_->RemoveFilter(decoder.Get());
      continue;
    }
    if (FAILED(graph_->ConnectDirect(PinAt(decoder.Get(), PINDIR_OUTPUT), renderer->GetPin(0), nullptr))) {
      graph_->RemoveFilter(renderer.Get());
      graph_->RemoveFilter(decoder.Get());
      continue;
    }
    renderers_.push_back({renderer, video});
  }
  // A file with no stream that reached a renderer fails the load, and Play then releases the
  // graph.
  if (renderers_.empty()) return false;

  ComPtr<IReferenceClock> clock;
  // The first renderer in pin order that offers a reference clock times the graph.
  for (const Rendering& rendering : renderers_) {
    clock = rendering.renderer.As<IReferenceClock>();
    if (clock) break;
  }
  systemClock_ = !clock;
  if (!clock) clock = ComPtr<IReferenceClock>(new CSystemClock());
  return SUCCEEDED(graph_->SetSyncSource(clock.Get()));
}

// Polls every renderer each 2 ms and returns once all are ready or one second has passed,
// whichever comes first.
void Player::WaitUntilReady() {
  const auto limit = std::chrono::steady_clock::now() + kReadyLimit;
  for (;;) {
    bool ready = true;
    for (const Rendering& rendering : renderers_) ready = ready && rendering.renderer->Ready();
    if (ready || std::chrono::steady_clock::now() >= limit) return;
    std::this_thread::sleep_for(kReadyPoll);
  }
}

void Player::Release() {
  if (graph_) {
    // The snapshots are taken while graph_ still exists, because FilterNames, Streams and
    // PlayedSeconds read the live graph until it is null and the snapshots afterwards.
    lastFilters_ = FilterNames();
    lastStreams_ = Streams();
    lastPlayedSeconds_ = PlayedSeconds();
    graph_->Stop();
  }
  renderers_.clear();
  graph_ = nullptr;
  state_ = State::kStopped;
}

std::vector<std::string> Player::FilterNames() const {
  if (!graph_) return lastFilters_;
  std::vector<std::string> names;
  for (const ComPtr<IBaseFilter>& filter : graph_->Filters()) names.push_back(FilterName(filter.Get()));
  return names;
}

std::vector<StreamReport> Player::Streams() const {
  if (!graph_) return lastStreams_;
  std::vector<StreamReport> streams;
  for (const Rendering& rendering : renderers_) {
    streams.push_back({rendering.video, FilterName(rendering.renderer.Get()), rendering.renderer->Stats()});
  }
  return streams;
}

double Player::PlayedSeconds() const {
  if (!graph_) return lastPlayedSeconds_;
  return static_cast<double>(graph_->StreamTime()) / static_cast<double>(kUnitsPerSecond);
}

bool Player::WaitForEnd(long timeoutMs) {
  if (!graph_) return false;
  long code = 0;
  // True only when completion is reported within the timeout.
  return graph_->WaitForCompletion(timeoutMs, &code) == S_OK;
}

}  // namespace quorbel::player
