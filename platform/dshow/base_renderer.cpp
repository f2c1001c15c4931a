/*
 * Implements a renderer's single input pin, which hands each streaming call to its filter, and the
 * filter's timing of samples. On the streaming thread, Receive calls PrepareSample and then
 * WaitForTime, which blocks on changed_ under mutex_ until the state lets the sample through, then
 * presents or drops it and updates stats_. Stop, Pause, Run, BeginFlush and EndOfStream change the
 * shared state under mutex_ and then notify changed_, so a blocked streaming thread wakes and
 * re-checks. EndOfStream marks the renderer ready, then waits in WaitUntilPlayed for the device's
 * tail before raising EC_COMPLETE.
 */
#include "dshow/base_renderer.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace quorbel::dshow {

namespace {

// The longest single wait: a state change wakes the waiter anyway, this bounds a clock that
// jumps.
constexpr REFERENCE_TIME kWaitSlice = 50 * kUnitsPerMs;

}  // namespace

CRendererInputPin::CRendererInputPin(CBaseRenderer* renderer, CCritSec* lock)
    : CBaseInputPin(u"In", renderer, lock, nullptr), renderer_(renderer) {}

HRESULT CRendererInputPin::CheckMediaType(const CMediaType* type) {
  return renderer_->CheckMediaType(type);
}

// The base pin's Receive runs first; any result other than S_OK keeps the sample from the
// renderer.
HRESULT CRendererInputPin::Receive(IMediaSample* sample) {
  const HRESULT hr = CBaseInputPin::Receive(sample);
  if (hr != S_OK) return hr;
  return renderer_->Receive(sample);
}

HRESULT CRendererInputPin::EndOfStream() {
  return renderer_->EndOfStream();
}

// The base pin enters its flush before the renderer wakes its waiter, so the woken thread's
// pin_.IsFlushing() check sees the flush and aborts.
HRESULT CRendererInputPin::BeginFlush() {
  CBaseInputPin::BeginFlush();
  renderer_->BeginFlush();
  return S_OK;
}

// OnFlushed runs before the base pin leaves the flush, while no new sample can enter.
HRESULT CRendererInputPin::EndFlush() {
  renderer_->OnFlushed();
  return CBaseInputPin::EndFlush();
}

// The segment start is kept only for computing stats_.firstPosition.
HRESULT CRendererInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  CBaseInputPin::NewSegment(start, stop, rate);
  renderer_->SetSegmentStart(start);
  return S_OK;
}

CBaseRenderer::CBaseRenderer(const WCHAR* name, REFCLSID clsid)
    : CBaseFilter(name, nullptr, &filterLock_, clsid), pin_(this, &filterLock_) {}

HRESULT CBaseRenderer::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IMediaFilter) return GetInterface(static_cast<IMediaFilter*>(this), object);
  return CBaseFilter::NonDelegatingQueryInterface(iid, object);
}

CBasePin* CBaseRenderer::GetPin(int index) {
  return index == 0 ? &pin_ : nullptr;
}

// The state changes and waiters wake before CBaseFilter::Stop, so a streaming thread blocked in
// WaitForTime or WaitUntilPlayed returns; clearing ready_ makes Ready() false until a sample is
// held again.
HRESULT CBaseRenderer::Stop() {
  {
    const std::lock_guard lock(mutex_);
    renderState_ = State_Stopped;
    ready_ = false;
  }
  changed_.notify_all();
  const HRESULT hr = CBaseFilter::Stop();
  OnStopped();
  return hr;
}

HRESULT CBaseRenderer::Pause() {
  {
    const std::lock_guard lock(mutex_);
    // Statistics reset only on a pause from stopped; a pause from running keeps the counts.
    if (renderState_ == State_Stopped) stats_ = RenderStats{};
    renderState_ = State_Paused;
  }
  changed_.notify_all();
  return CBaseFilter::Pause();
}

HRESULT CBaseRenderer::Run(REFERENCE_TIME start) {
  // If the base filter refuses to run, the renderer's state and runStart_ stay as they were.
  const HRESULT hr = CBaseFilter::Run(start);
  if (FAILED(hr)) return hr;
  {
    const std::lock_guard lock(mutex_);
    renderState_ = State_Running;
    runStart_ = start;
  }
  changed_.notify_all();
  return hr;
}

HRESULT CBaseRenderer::SetSyncSource(IReferenceClock* clock) {
  const std::lock_guard lock(mutex_);
  clock_ = ComPtr<IReferenceClock>(clock);
  return S_OK;
}

HRESULT CBaseRenderer::GetSyncSource(IReferenceClock** clock) {
  if (clock == nullptr) return E_POINTER;
  const std::lock_guard lock(mutex_);
  *clock = nullptr;
  // With no clock set, *clock stays null and the result is S_FALSE.
  return clock_ ? clock_.CopyTo(clock) : S_FALSE;
}

bool CBaseRenderer::Ready() {
  const std::lock_guard lock(mutex_);
  return ready_;
}

RenderStats CBaseRenderer::Stats() {
  const std::lock_guard lock(mutex_);
  return stats_;
}

void CBaseRenderer::BeginFlush() {
  {
    const std::lock_guard lock(mutex_);
    ready_ = false;
    // The new segment's times start again.
    stats_.lastStart = -1;
    stats_.firstPosition = -1;
    stats_.endOfStream = false;
  }
  changed_.notify_all();
}

void CBaseRenderer::SetSegmentStart(REFERENCE_TIME start) {
  const std::lock_guard lock(mutex_);
  segmentStart_ = start;
}

CBaseRenderer::Wait CBaseRenderer::WaitForTime(IMediaSample* sample, REFERENCE_TIME streamStart, bool timed,
                                               REFERENCE_TIME& distance) {
  std::unique_lock lock(mutex_);
  distance = 0;
  bool shown = false;
  for (;;) {
    if (renderState_ == State_Stopped || pin_.IsFlushing()) return Wait::kAbort;
    if (renderState_ == State_Paused) {
      // The paused sample is shown once, with the lock released so that a state change can take
      // mutex_ while DoRenderSample runs; the loop then re-checks the state.
      if (!shown && ShowsPausedSample()) {
        shown = true;
        lock.unlock();
        DoRenderSample(sample);
        lock.lock();
        continue;
      }
      if (!ready_) {
        ready_ = true;
        changed_.notify_all();
      }
      changed_.wait(lock);
      continue;
    }
    // Untimed samples, and every sample when no clock is set, are presented at once.
    if (!timed || !clock_) return Wait::kPresent;
    REFERENCE_TIME now = 0;
    clock_->GetTime(&now);
    // Example: runStart_ 1,000,000, streamStart 400,000 and PresentAhead 200,000 make due
    // 1,200,000; at now 1,100,000 the thread waits at most min(100,000, kWaitSlice) units and
    // loops.
    const REFERENCE_TIME due = SaturatingAdd(SaturatingAdd(runStart_, streamStart), -PresentAhead());
    if (now < due) {
      const REFERENCE_TIME wait = std::min(due - now, kWaitSlice);
      changed_.wait_for(lock, std::chrono::microseconds(wait / 10));
      continue;
    }
    // distance is now - due; when due is the minimum, -due would overflow, so the maximum is added
    // instead and SaturatingAdd caps the result.
    distance = SaturatingAdd(now, due == std::numeric_limits<REFERENCE_TIME>::min()
                                      ? std::numeric_limits<REFERENCE_TIME>::max()
                                      : -due);
    return DropsLateSamples() && distance > kDropLimit ? Wait::kDrop : Wait::kPresent;
  }
}

HRESULT CBaseRenderer::Receive(IMediaSample* sample) {
  REFERENCE_TIME start = 0;
  REFERENCE_TIME end = 0;
  const bool timed = SUCCEEDED(sample->GetTime(&start, &end));
  PrepareSample(sample);
  REFERENCE_TIME distance = 0;
  // Negative starts are clamped to 0, so a sample beginning before its segment is due at the
  // segment's start.
  const Wait decision = WaitForTime(sample, std::max<REFERENCE_TIME>(start, 0), timed, distance);
  // An abort leaves stats_ untouched and returns S_FALSE.
  if (decision == Wait::kAbort) return S_FALSE;
  if (decision == Wait::kPresent) DoRenderSample(sample);

  const std::lock_guard lock(mutex_);
  if (decision == Wait::kDrop) {
    ++stats_.dropped;
    return S_OK;
  }
  ++stats_.rendered;
  if (stats_.firstPresentedAt < 0) stats_.firstPresentedAt = SteadyTime();
  if (!timed) {
    ++stats_.untimed;
    return S_OK;
  }
  if (distance > kLateLimit) ++stats_.late;
  stats_.maxDistance = std::max(stats_.maxDistance, distance);
  // lastStart is -1 after a flush, so the first sample of a new segment is never counted as out of
  // order.
  if (stats_.lastStart >= 0 && start < stats_.lastStart) ++stats_.outOfOrder;
  if (stats_.firstStart < 0) stats_.firstStart = start;
  if (stats_.firstPosition < 0) stats_.firstPosition = std::max<REFERENCE_TIME>(0, segmentStart_ + start);
  stats_.lastStart = start;
  return S_OK;
}

HRESULT CBaseRenderer::EndOfStream() {
  {
    const std::lock_guard lock(mutex_);
    // The stopped check and the setting of ready_ happen under one lock, so a Stop cannot fall
    // between them.
    if (renderState_ == State_Stopped) return VFW_E_WRONG_STATE;
    // Ready at once: a pause waits for this, not for the device's tail.
    ready_ = true;
  }
  changed_.notify_all();
  // When a stop or flush interrupts the wait, no EC_COMPLETE is raised and stats_.endOfStream
  // stays false.
  if (!WaitUntilPlayed()) return S_FALSE;
  {
    const std::lock_guard lock(mutex_);
    stats_.endOfStream = true;
  }
  return NotifyEvent(EC_COMPLETE, S_OK, 0);
}

// UnplayedTime is polled without the lock on every pass; time spent paused does not use up the
// budget.
bool CBaseRenderer::WaitUntilPlayed() {
  REFERENCE_TIME budget = -1;  // running time left for the tail, set at the first report
  for (;;) {
    const REFERENCE_TIME unplayed = UnplayedTime();
    std::unique_lock lock(mutex_);
    if (renderState_ == State_Stopped || pin_.IsFlushing()) return false;
    if (unplayed <= 0) return true;
    if (renderState_ == State_Paused) {
      // The device holds its tail while paused; that time does not count.
      changed_.wait(lock);
      continue;
    }
    // Example: a first report of 3,000,000 unplayed units gives a budget of 3,000,000 +
    // kTailSlack.
    if (budget < 0) budget = SaturatingAdd(unplayed, kTailSlack);
    // An exhausted budget ends the wait as played, even if the device still reports unplayed time.
    if (budget == 0) return true;
    const REFERENCE_TIME slice = std::min({unplayed, budget, kWaitSlice});
    const REFERENCE_TIME from = SteadyTime();
    changed_.wait_for(lock, std::chrono::microseconds(slice / 10));
    // Only the steady time that actually passed is charged, so early wake-ups cost just what they
    // took.
    budget = std::max<REFERENCE_TIME>(0, budget - (SteadyTime() - from));
  }
}

}  // namespace quorbel::dshow
