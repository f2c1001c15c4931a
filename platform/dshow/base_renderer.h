// CBaseRenderer: a filter with one input pin that presents each sample when the graph's clock
// reaches the sample's start time (stream time = clock time - the start given to Run). While
// paused it holds the first sample that arrives (the graph can wait for that: every renderer
// "ready"; a renderer that shows pictures shows that one at once); while running it waits for
// each sample's time, presents it, and drops a sample that comes later than the drop limit when
// the renderer drops at all. A sample that began before its segment's start (the picture that
// holds a seek's target) is due at that start. Without a clock, and for samples without a
// time, it presents at once. A flush (a seek) lets go of the held sample: the renderer is ready
// again once the new segment's first sample arrives. An end of stream raises EC_COMPLETE once the
// renderer has nothing left to play (a device that buffers plays its tail first).
//
// Streaming threads wait on the renderer's own mutex, never on the filter lock, so that a state
// change (which holds the filter lock) can wake them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "com/com_ptr.h"
#include "dshow/base_filter.h"
#include "dshow/input_pin.h"
#include "dshow/reference_clock.h"

namespace quorbel::dshow {

struct RenderStats {
  int64_t rendered = 0;
  int64_t dropped = 0;             // came later than the drop limit and were not presented
  int64_t late = 0;                // presented, but more than the late limit after their time
  int64_t untimed = 0;             // presented without a time
  int64_t outOfOrder = 0;          // started before the sample presented last
  REFERENCE_TIME maxDistance = 0;  // the largest distance between a presentation and the clock
  REFERENCE_TIME firstStart = -1;  // stream times of the first and last sample presented
  REFERENCE_TIME lastStart = -1;
  REFERENCE_TIME firstPresentedAt = -1;  // SteadyTime() when the first sample was presented
  // Where the first sample presented since the start or the last flush (a seek) lies in the
  // file: its segment's start + its stream time.
  REFERENCE_TIME firstPosition = -1;
  bool endOfStream = false;
};

class CBaseRenderer;

class CRendererInputPin final : public CBaseInputPin {
 public:
  CRendererInputPin(CBaseRenderer* renderer, CCritSec* lock);
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

 private:
  CBaseRenderer* const renderer_;
};

class CBaseRenderer : public CBaseFilter, public IMediaFilter {
 public:
  static constexpr REFERENCE_TIME kLateLimit = 20 * kUnitsPerMs;
  static constexpr REFERENCE_TIME kDropLimit = 100 * kUnitsPerMs;
  // The longest wait for a device's tail beyond what it said it had left, while running.
  static constexpr REFERENCE_TIME kTailSlack = 500 * kUnitsPerMs;

  CBaseRenderer(const WCHAR* name, REFCLSID clsid);
  QUORBEL_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int index) override;

  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;

  HRESULT SetSyncSource(IReferenceClock* clock) override;
  HRESULT GetSyncSource(IReferenceClock** clock) override;

  // A sample arrived (and is held) while paused, or the stream ended, since the last Stop.
  bool Ready();
  RenderStats Stats();

  // What the derived renderer decides.
  virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
  // Readies a sample before the renderer waits for its time (a picture's conversion), so that
  // presenting it at its time costs little; called on the streaming thread, no lock held.
  virtual void PrepareSample(IMediaSample*) {}
  // Presents one sample; called on the streaming thread, no lock held.
  virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;
  // Whether samples later than kDropLimit are dropped (video) or presented late (audio).
  virtual bool DropsLateSamples() const { return true; }
  // How long before its time a sample is presented: a device that buffers (sound) gets its
  // samples that much early so that it plays each at its time.
  virtual REFERENCE_TIME PresentAhead() const { return 0; }
  // How much of what was presented a device still has to play; polled on the streaming thread,
  // no lock held, after an end of stream. A device must report 0 once it stops playing.
  virtual REFERENCE_TIME UnplayedTime() { return 0; }
  // Whether the sample held while paused is shown at once (pictures) or only at its time.
  virtual bool ShowsPausedSample() const { return false; }
  // Called on Stop, after the streaming thread has been released.
  virtual void OnStopped() {}
  // Called at the end of a flush, when no streaming thread is inside the renderer.
  virtual void OnFlushed() {}

 protected:
  friend class CRendererInputPin;
  HRESULT Receive(IMediaSample* sample);
  HRESULT EndOfStream();
  // A flush began: wakes the waiting thread and forgets the held sample.
  void BeginFlush();
  void SetSegmentStart(REFERENCE_TIME start);

 private:
  enum class Wait { kPresent, kDrop, kAbort };
  // Waits until the device has played what was presented; false when stopped or flushed meanwhile.
  bool WaitUntilPlayed();
  // Waits until the sample at streamStart is due (showing it while paused when the renderer
  // does); tells what to do with it and the distance.
  Wait WaitForTime(IMediaSample* sample, REFERENCE_TIME streamStart, bool timed, REFERENCE_TIME& distance);

  CCritSec filterLock_;
  CRendererInputPin pin_;

  std::mutex mutex_;
  std::condition_variable changed_;
  FILTER_STATE renderState_ = State_Stopped;  // guarded by mutex_
  REFERENCE_TIME runStart_ = 0;               // guarded by mutex_
  ComPtr<IReferenceClock> clock_;             // guarded by mutex_
  bool ready_ = false;                        // guarded by mutex_
  RenderStats stats_;                         // guarded by mutex_
  REFERENCE_TIME segmentStart_ = 0;           // guarded by mutex_
};

}  // namespace quorbel::dshow
