// SoundOutput: the default sound device through Qt Multimedia's QAudioSink, fed from a queue
// the audio renderer fills. The sink lives on a thread of its own with an event loop; a timer
// there carries out what the other threads asked for (suspend, resume, restart), moves queued
// audio into the sink as it makes room and tells the device clock which sample is being heard:
// the bytes handed to the sink less those it still buffers, mapped to stream time through the
// start times the queued audio came with.
#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "com/com_ptr.h"
#include "dshow/device_clock.h"
#include "media/audio_shape.h"

class QAudioSink;
class QIODevice;

namespace quorbel::renderers {

using namespace quorbel::dshow;

class SoundOutput {
 public:
  // The sink's own buffer; the queue holds what the renderer sends ahead of that.
  static constexpr REFERENCE_TIME kDeviceBuffer = 80 * kUnitsPerMs;
  // The heard position standing still this long with audio in the sink: the device stalled,
  // and the clock runs on without it.
  static constexpr REFERENCE_TIME kStallLimit = 150 * kUnitsPerMs;
  // Queued audio this far behind the clock (which ran on while the device stalled or started
  // late) is dropped, so that the clock does not wait for it.
  static constexpr REFERENCE_TIME kCatchUpLimit = 100 * kUnitsPerMs;

  // The default output device, started at its preferred format; null when there is no device
  // or its sink does not start (no sound server).
  static std::unique_ptr<SoundOutput> Open();
  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // The samples Write takes: interleaved, in the device's format.
  const media::AudioShape& Shape() const { return shape_; }
  int BytesPerFrame() const { return format_.bytesPerFrame(); }
  CDeviceClock* Clock() const { return clock_.Get(); }

  // Queues whole frames of Shape(); `start` is the stream time of the first one (untimed
  // audio continues the audio before it).
  void Write(const uint8_t* data, std::size_t bytes, bool timed, REFERENCE_TIME start);
  // The graph paused: the device holds what it has, the clock stands still.
  void Suspend();
  // The graph runs from clock time `runStart` (stream time 0).
  void Resume(REFERENCE_TIME runStart);
  // The graph stopped: every queued and buffered sample goes.
  void Reset();
  // The position heard in the audio queued since the last Reset, in bytes.
  int64_t PlayedBytes();
  // How long the queued audio not yet heard lasts (the renderer bounds its wait for it).
  REFERENCE_TIME UnplayedTime();

 private:
  struct Mark {
    int64_t byte;  // position in the queued audio
    REFERENCE_TIME start;
  };

  enum class ThreadState { kStarting, kFeeding, kEnded };

  SoundOutput(const QAudioDevice& device, const QAudioFormat& format, const media::AudioShape& shape);
  // On the audio thread.
  void Run(const QAudioDevice& device);
  bool StartSinkLocked();
  // False when the thread is to end.
  bool Feed();
  // Drops the queued audio the clock has passed.
  void CatchUpLocked();
  // The stream time of the queued audio at `byte`, by the last mark at or before it.
  REFERENCE_TIME StreamTimeAtLocked(int64_t byte) const;

  const QAudioFormat format_;
  const media::AudioShape shape_;
  const ComPtr<CDeviceClock> clock_;
  QAudioSink* sink_ = nullptr;  // the audio thread's

  std::mutex mutex_;
  std::condition_variable threadChanged_;
  ThreadState state_ = ThreadState::kStarting;  // guarded by mutex_
  bool quitting_ = false;                       // guarded by mutex_
  bool restartSink_ = false;                    // guarded by mutex_
  bool sinkSuspended_ = false;                  // guarded by mutex_
  QIODevice* io_ = nullptr;                     // the sink's push device; guarded by mutex_
  std::vector<uint8_t> queue_;                  // guarded by mutex_
  std::size_t queueRead_ = 0;                   // guarded by mutex_
  std::deque<Mark> marks_;                      // guarded by mutex_
  int64_t queuedBytes_ = 0;                     // since Reset; guarded by mutex_
  int64_t writtenBytes_ = 0;          // handed to the sink (or dropped) since Reset; guarded by mutex_
  int64_t droppedBytes_ = 0;          // of writtenBytes_; guarded by mutex_
  int64_t devicePlayedBytes_ = 0;     // of those the sink took; guarded by mutex_
  int64_t playedBytes_ = 0;           // the position heard in the queued audio; guarded by mutex_
  REFERENCE_TIME deviceMovedAt_ = 0;  // steady time the device last played more; guarded by mutex_
  bool running_ = false;              // guarded by mutex_
  REFERENCE_TIME runStart_ = 0;       // guarded by mutex_

  std::thread thread_;  // last: it starts once everything above is made
};

}  // namespace quorbel::renderers
