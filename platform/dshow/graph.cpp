/*
 * Keeps a filter graph: the filter list and state under filtersMutex_, and the event queue and
 * completion count under eventsMutex_. Pause, Run and Stop reach filters downstream first, and Run
 * passes a start time chosen so that stream time continues from where it paused. Renderers are the
 * filters with no outputs and a connected input; their EC_COMPLETE events decide
 * WaitForCompletion. Seeking calls go to the first output pins upstream of each renderer that
 * expose IMediaSeeking.
 */
#include "dshow/graph.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "com/servers.h"
#include "com/wide_text.h"
#include "dshow/file_source.h"
#include "dshow/filter_mapper.h"

namespace quorbel::dshow {

// Each pin from Next is adopted with Attach, so pins of the other direction are released as owned
// goes out of scope; a failed enumeration gives an empty list.
std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter, PIN_DIRECTION direction) {
  std::vector<ComPtr<IPin>> pins;
  ComPtr<IEnumPins> enumerator;
  if (FAILED(filter->EnumPins(enumerator.Receive())) || !enumerator) return pins;
  IPin* pin = nullptr;
  ULONG fetched = 0;
  while (enumerator->Next(1, &pin, &fetched) == S_OK && fetched == 1) {
    ComPtr<IPin> owned = ComPtr<IPin>::Attach(pin);
    PIN_DIRECTION pinDirection;
    if (SUCCEEDED(owned->QueryDirection(&pinDirection)) && pinDirection == direction) {
      pins.push_back(std::move(owned));
    }
  }
  return pins;
}

namespace {

// An unconnected pin gives an empty pointer, which callers test for.
ComPtr<IPin> PeerOf(IPin* pin) {
  ComPtr<IPin> peer;
  pin->ConnectedTo(peer.Receive());
  return peer;
}

// QueryPinInfo hands back a referenced filter, adopted with Attach rather than added to again.
ComPtr<IBaseFilter> FilterOf(IPin* pin) {
  PIN_INFO info{};
  if (FAILED(pin->QueryPinInfo(&info))) return {};
  return ComPtr<IBaseFilter>::Attach(info.pFilter);
}

// Disconnects pin and its peer, the pin first.
void DisconnectBothSides(IPin* pin) {
  const ComPtr<IPin> peer = PeerOf(pin);
  if (!peer) return;
  pin->Disconnect();
  peer->Disconnect();
}

}  // namespace

CFilterGraph::CFilterGraph(Registry registry) : CUnknown(nullptr), registry_(std::move(registry)) {}

// The list is taken out under the lock, and pins are then disconnected and filters detached
// without it.
CFilterGraph::~CFilterGraph() {
  Stop();
  std::vector<ComPtr<IBaseFilter>> filters;
  {
    const std::lock_guard lock(filtersMutex_);
    filters.swap(filters_);
  }
  for (const ComPtr<IBaseFilter>& filter : filters) {
    for (PIN_DIRECTION direction : {PINDIR_INPUT, PINDIR_OUTPUT}) {
      for (const ComPtr<IPin>& pin : PinsOf(filter.Get(), direction)) DisconnectBothSides(pin.Get());
    }
    filter->JoinFilterGraph(nullptr, nullptr);
  }
}

HRESULT CFilterGraph::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IFilterGraph) return GetInterface(static_cast<IFilterGraph*>(this), object);
  if (iid == IID_IMediaEventSink) return GetInterface(static_cast<IMediaEventSink*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CFilterGraph::AddFilter(IBaseFilter* filter, const WCHAR* name) {
  if (filter == nullptr) return E_POINTER;
  {
    const std::lock_guard lock(filtersMutex_);
    // A filter already in the graph is refused rather than added twice.
    if (std::any_of(filters_.begin(), filters_.end(), [&](const auto& f) { return f.Get() == filter; })) {
      return E_INVALIDARG;
    }
    filters_.emplace_back(filter);
  }
  // The filter is listed before it joins the graph, and taken off again if joining fails.
  const HRESULT hr = filter->JoinFilterGraph(this, name);
  if (FAILED(hr)) {
    const std::lock_guard lock(filtersMutex_);
    filters_.pop_back();
  }
  return hr;
}

HRESULT CFilterGraph::RemoveFilter(IBaseFilter* filter) {
  if (filter == nullptr) return E_POINTER;
  // removed holds a reference so the filter stays alive while its pins are disconnected.
  ComPtr<IBaseFilter> removed;
  {
    const std::lock_guard lock(filtersMutex_);
    const auto found =
        std::find_if(filters_.begin(), filters_.end(), [&](const auto& f) { return f.Get() == filter; });
    if (found == filters_.end()) return VFW_E_NOT_FOUND;
    removed = std::move(*found);
    filters_.erase(found);
  }
  for (PIN_DIRECTION direction : {PINDIR_INPUT, PINDIR_OUTPUT}) {
    for (const ComPtr<IPin>& pin : PinsOf(filter, direction)) DisconnectBothSides(pin.Get());
  }
  filter->JoinFilterGraph(nullptr, nullptr);
  return S_OK;
}

HRESULT CFilterGraph::ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) {
  if (output == nullptr || input == nullptr) return E_POINTER;
  return output->Connect(input, type);
}

HRESULT CFilterGraph::Disconnect(IPin* pin) {
  if (pin == nullptr) return E_POINTER;
  return pin->Disconnect();
}

HRESULT CFilterGraph::Notify(long code, LONG_PTR param1, LONG_PTR param2) {
  {
    const std::lock_guard lock(eventsMutex_);
    events_.push_back(Event{code, param1, param2});
    // Completions are kept in a set keyed by param2, so repeats from one sender count once; only
    // the first abort code is kept.
    if (code == EC_COMPLETE) completed_.insert(param2);
    if ((code == EC_ERRORABORT || code == EC_USERABORT) && abortCode_ == 0) abortCode_ = code;
  }
  eventArrived_.notify_all();
  return S_OK;
}

HRESULT CFilterGraph::AddSourceFilter(const WCHAR* fileName, IBaseFilter** source) {
  if (fileName == nullptr || source == nullptr) return E_POINTER;
  *source = nullptr;
  auto* created = new (std::nothrow) CAsyncFileSource();
  if (created == nullptr) return E_OUTOFMEMORY;
  ComPtr<IBaseFilter> filter;
  created->NonDelegatingQueryInterface(IID_IBaseFilter, filter.ReceiveVoid());
  const HRESULT hr = created->Load(fileName, nullptr);
  if (FAILED(hr)) return hr;
  if (const HRESULT added = AddFilter(filter.Get(), fileName); FAILED(added)) return added;
  *source = filter.Detach();
  return S_OK;
}

// Collects candidates across every media type the output offers, keeping the first entry for each
// clsid, then tries them best merit first; the stable sort keeps equal merits in the order found.
// Each candidate is created, added, and connected to its first free input that accepts; otherwise
// it is removed and the next one tried. The result is the last failure, or VFW_E_CANNOT_RENDER
// when there was no candidate.
HRESULT CFilterGraph::ConnectToRegisteredFilter(IPin* output, IBaseFilter** chosen) {
  if (output == nullptr || chosen == nullptr) return E_POINTER;
  *chosen = nullptr;
  RegistryKey root;
  if (const HRESULT hr = registry_.Read(root); FAILED(hr)) return hr;

  std::vector<RegisteredFilter> candidates;
  ComPtr<IEnumMediaTypes> types;
  if (SUCCEEDED(output->EnumMediaTypes(types.Receive())) && types) {
    AM_MEDIA_TYPE* type = nullptr;
    ULONG fetched = 0;
    while (types->Next(1, &type, &fetched) == S_OK && fetched == 1) {
      for (RegisteredFilter& filter : FindFiltersForInput(root, type->majortype, type->subtype)) {
        const bool known = std::any_of(candidates.begin(), candidates.end(),
                                       [&](const RegisteredFilter& c) { return c.clsid == filter.clsid; });
        if (!known) candidates.push_back(std::move(filter));
      }
      DeleteMediaType(type);
    }
  }
  // Best first across all offered types.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const RegisteredFilter& a, const RegisteredFilter& b) { return a.merit > b.merit; });

  HRESULT lastFailure = VFW_E_CANNOT_RENDER;
  for (const RegisteredFilter& candidate : candidates) {
    ComPtr<IBaseFilter> filter;
    HRESULT hr = CoCreateInstance(registry_, candidate.clsid, nullptr, IID_IBaseFilter, filter.ReceiveVoid());
    if (FAILED(hr)) {
      lastFailure = hr;
      continue;
    }
    const std::u16string name = Utf8ToWide(candidate.name);
    hr = AddFilter(filter.Get(), name.c_str());
    if (FAILED(hr)) {
      lastFailure = hr;
      continue;
    }
    for (const ComPtr<IPin>& input : PinsOf(filter.Get(), PINDIR_INPUT)) {
      if (PeerOf(input.Get())) continue;
      hr = ConnectDirect(output, input.Get(), nullptr);
      if (SUCCEEDED(hr)) {
        *chosen = filter.Detach();
        return S_OK;
      }
      lastFailure = hr;
    }
    RemoveFilter(filter.Get());
  }
  return lastFailure;
}

HRESULT CFilterGraph::AddSourceAndParser(const WCHAR* fileName, IBaseFilter** source, IBaseFilter** parser) {
  if (source == nullptr || parser == nullptr) return E_POINTER;
  *parser = nullptr;
  HRESULT hr = AddSourceFilter(fileName, source);
  if (FAILED(hr)) return hr;
  const std::vector<ComPtr<IPin>> outputs = PinsOf(*source, PINDIR_OUTPUT);
  if (outputs.empty()) return VFW_E_CANNOT_RENDER;
  // When no parser connects, the source stays in the graph and *source stays set.
  return ConnectToRegisteredFilter(outputs.front().Get(), parser);
}

std::vector<ComPtr<IBaseFilter>> CFilterGraph::Filters() {
  const std::lock_guard lock(filtersMutex_);
  return filters_;
}

// Depth-first and post-order, so each filter comes after every filter reachable downstream.
// Example: for source, parser, renderer the order is renderer, parser, source; visited stops
// revisits of shared or cyclic links.
std::vector<ComPtr<IBaseFilter>> CFilterGraph::DownstreamFirst() {
  const std::vector<ComPtr<IBaseFilter>> filters = Filters();
  std::vector<ComPtr<IBaseFilter>> ordered;
  std::set<IBaseFilter*> visited;
  const std::function<void(const ComPtr<IBaseFilter>&)> visit = [&](const ComPtr<IBaseFilter>& filter) {
    if (!visited.insert(filter.Get()).second) return;
    for (const ComPtr<IPin>& output : PinsOf(filter.Get(), PINDIR_OUTPUT)) {
      const ComPtr<IPin> peer = PeerOf(output.Get());
      if (!peer) continue;
      const ComPtr<IBaseFilter> downstream = FilterOf(peer.Get());
      if (downstream) visit(downstream);
    }
    ordered.push_back(filter);
  };
  for (const ComPtr<IBaseFilter>& filter : filters) visit(filter);
  return ordered;
}

std::vector<ComPtr<IBaseFilter>> CFilterGraph::Renderers() {
  std::vector<ComPtr<IBaseFilter>> renderers;
  for (const ComPtr<IBaseFilter>& filter : Filters()) {
    if (!PinsOf(filter.Get(), PINDIR_OUTPUT).empty()) continue;
    const auto inputs = PinsOf(filter.Get(), PINDIR_INPUT);
    if (std::any_of(inputs.begin(), inputs.end(),
                    [](const ComPtr<IPin>& pin) { return bool(PeerOf(pin.Get())); })) {
      renderers.push_back(filter);
    }
  }
  return renderers;
}

std::vector<ComPtr<IMediaSeeking>> CFilterGraph::SeekingPins() {
  std::vector<ComPtr<IMediaSeeking>> seeking;
  std::set<IPin*> visited;
  // From each renderer upstream to the first output pin that seeks: filters between (decoders)
  // pass seeking through.
  const std::function<void(IPin*)> upstream = [&](IPin* input) {
    const ComPtr<IPin> peer = PeerOf(input);
    // Visiting by peer pin means an upstream pin feeding several renderers is returned once.
    if (!peer || !visited.insert(peer.Get()).second) return;
    if (ComPtr<IMediaSeeking> pinSeeking = peer.As<IMediaSeeking>()) {
      seeking.push_back(std::move(pinSeeking));
      return;
    }
    const ComPtr<IBaseFilter> filter = FilterOf(peer.Get());
    if (!filter) return;
    for (const ComPtr<IPin>& filterInput : PinsOf(filter.Get(), PINDIR_INPUT)) upstream(filterInput.Get());
  };
  for (const ComPtr<IBaseFilter>& renderer : Renderers()) {
    for (const ComPtr<IPin>& input : PinsOf(renderer.Get(), PINDIR_INPUT)) upstream(input.Get());
  }
  return seeking;
}

HRESULT CFilterGraph::SetSyncSource(IReferenceClock* clock) {
  const std::lock_guard lock(filtersMutex_);
  // The clock can change only while the graph is stopped.
  if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
  clock_ = ComPtr<IReferenceClock>(clock);
  return S_OK;
}

REFERENCE_TIME CFilterGraph::StreamTime() {
  const std::lock_guard lock(filtersMutex_);
  if (state_ != State_Running || !clock_) return pausedStreamTime_;
  REFERENCE_TIME now = 0;
  clock_->GetTime(&now);
  // While running, stream time is clock time minus runStart_, never below 0; otherwise it is the
  // time frozen at the last pause.
  return std::max<REFERENCE_TIME>(0, now - runStart_);
}

HRESULT CFilterGraph::Pause() {
  const FILTER_STATE before = State();
  // From stopped, the completion records are reset and the clock is handed to every filter that
  // exposes IMediaFilter, before any filter is paused.
  if (before == State_Stopped) {
    {
      const std::lock_guard lock(eventsMutex_);
      completed_.clear();
      abortCode_ = 0;
    }
    ComPtr<IReferenceClock> clock;
    {
      const std::lock_guard lock(filtersMutex_);
      clock = clock_;
      pausedStreamTime_ = 0;
    }
    for (const ComPtr<IBaseFilter>& filter : Filters()) {
      const ComPtr<IMediaFilter> timed = filter.As<IMediaFilter>();
      if (timed) timed->SetSyncSource(clock.Get());
    }
  } else if (before == State_Running) {
    // From running, the current stream time is frozen so that Run can resume from it.
    const REFERENCE_TIME streamTime = StreamTime();
    const std::lock_guard lock(filtersMutex_);
    pausedStreamTime_ = streamTime;
  }
  for (const ComPtr<IBaseFilter>& filter : DownstreamFirst()) {
    const HRESULT hr = filter->Pause();
    // A failing filter ends the pause, and state_ keeps its earlier value.
    if (FAILED(hr)) return hr;
  }
  // Counted before the event lock is taken: enumerating pins takes filter locks, and filters
  // raise events while holding theirs.
  const std::size_t renderers = Renderers().size();
  {
    const std::lock_guard lock(eventsMutex_);
    // WaitForCompletion needs this many distinct completions after this pause.
    renderersRunning_ = renderers;
  }
  const std::lock_guard lock(filtersMutex_);
  state_ = State_Paused;
  return S_OK;
}

HRESULT CFilterGraph::Run() {
  if (State() == State_Stopped) {
    const HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  REFERENCE_TIME start = 0;
  {
    const std::lock_guard lock(filtersMutex_);
    if (clock_) {
      REFERENCE_TIME now = 0;
      clock_->GetTime(&now);
      // Example: clock 50,000,000 and paused stream time 20,000,000 give start 30,000,000, so
      // StreamTime reads 20,000,000 at once; without a clock start is 0.
      start = now - pausedStreamTime_;
    }
    runStart_ = start;
  }
  for (const ComPtr<IBaseFilter>& filter : DownstreamFirst()) {
    const HRESULT hr = filter->Run(start);
    if (FAILED(hr)) return hr;
  }
  const std::lock_guard lock(filtersMutex_);
  state_ = State_Running;
  return S_OK;
}

HRESULT CFilterGraph::Stop() {
  HRESULT result = S_OK;
  // Every filter is asked to stop even after a failure; the first failure is returned.
  for (const ComPtr<IBaseFilter>& filter : DownstreamFirst()) {
    const HRESULT hr = filter->Stop();
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  const std::lock_guard lock(filtersMutex_);
  state_ = State_Stopped;
  pausedStreamTime_ = 0;
  return result;
}

FILTER_STATE CFilterGraph::State() {
  const std::lock_guard lock(filtersMutex_);
  return state_;
}

HRESULT CFilterGraph::WaitForCompletion(long timeoutMs, long* code) {
  if (code == nullptr) return E_POINTER;
  std::unique_lock lock(eventsMutex_);
  const bool ended = eventArrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
    // Done on any abort, or once every counted renderer has completed; with no counted renderers
    // only the timeout ends the wait.
    return abortCode_ != 0 || (renderersRunning_ > 0 && completed_.size() >= renderersRunning_);
  });
  if (!ended) {
    *code = 0;
    // On timeout the result is E_ABORT and *code is 0.
    return E_ABORT;
  }
  *code = abortCode_ != 0 ? abortCode_ : EC_COMPLETE;
  return S_OK;
}

HRESULT CFilterGraph::GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long timeoutMs) {
  if (code == nullptr || param1 == nullptr || param2 == nullptr) return E_POINTER;
  std::unique_lock lock(eventsMutex_);
  if (!eventArrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return !events_.empty(); })) {
    return E_ABORT;
  }
  // Events come out in the order Notify queued them.
  const Event event = events_.front();
  events_.pop_front();
  *code = event.code;
  *param1 = event.param1;
  *param2 = event.param2;
  return S_OK;
}

HRESULT CFilterGraph::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  const auto pins = SeekingPins();
  if (pins.empty()) return E_NOTIMPL;
  // Only a change of the current position counts as a move; changes to the stop position alone do
  // not pause the graph.
  const bool moves = (currentFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning;
  // A running graph is paused for the move, so that its stream time restarts at the new start.
  const bool running = moves && State() == State_Running;
  if (running) Pause();
  HRESULT result = S_OK;
  for (const ComPtr<IMediaSeeking>& pin : pins) {
    // Each pin gets its own copies, so one pin's write-back does not change what the next
    // receives, and the caller's values are never written back.
    LONGLONG pinCurrent = current != nullptr ? *current : 0;
    LONGLONG pinStop = stop != nullptr ? *stop : 0;
    const HRESULT hr = pin->SetPositions(&pinCurrent, currentFlags, &pinStop, stopFlags);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  // After a successful move, stream time restarts at 0 and earlier completions are forgotten.
  if (moves && SUCCEEDED(result)) {
    {
      const std::lock_guard lock(filtersMutex_);
      pausedStreamTime_ = 0;
    }
    // The renderers play the new segment to its end again.
    const std::lock_guard lock(eventsMutex_);
    completed_.clear();
  }
  // Run is called again only when SetPositions itself paused a running graph.
  if (running) Run();
  return result;
}

HRESULT CFilterGraph::SetRate(double rate) {
  const auto pins = SeekingPins();
  if (pins.empty()) return E_NOTIMPL;
  HRESULT result = S_OK;
  for (const ComPtr<IMediaSeeking>& pin : pins) {
    const HRESULT hr = pin->SetRate(rate);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

HRESULT CFilterGraph::GetDuration(LONGLONG* duration) {
  const auto pins = SeekingPins();
  // Duration and positions come from the first seeking pin only.
  return pins.empty() ? E_NOTIMPL : pins.front()->GetDuration(duration);
}

HRESULT CFilterGraph::GetPositions(LONGLONG* current, LONGLONG* stop) {
  const auto pins = SeekingPins();
  return pins.empty() ? E_NOTIMPL : pins.front()->GetPositions(current, stop);
}

}  // namespace quorbel::dshow
