/*
 * Drives a QAudioSink on a dedicated thread. Renderer threads call Write, Suspend, Resume and
 * Reset, which only change queue and flag state under mutex_. A 5 ms timer on the sink thread runs
 * Feed. Feed applies restart and suspend requests, drops audio the clock has passed, pushes whole
 * frames into the sink, and derives the heard byte position. It maps that position through the
 * start-time marks so the device clock follows stream time, or runs free when starved or stalled.
 * Open must see the thread report the sink started before the object is handed out.
 */
#include "sound_output.h"

#include <QAudioSink>
#include <QEventLoop>
#include <QMediaDevices>
#include <QTimer>
#include <algorithm>

namespace quorbel::renderers {

namespace {

constexpr int kFeedIntervalMs = 5;

// Sample formats without a library equivalent map to NONE.
AVSampleFormat LibraryFormat(QAudioFormat::SampleFormat format) {
  switch (format) {
    case QAudioFormat::UInt8:
      return AV_SAMPLE_FMT_U8;
    case QAudioFormat::Int16:
      return AV_SAMPLE_FMT_S16;
    case QAudioFormat::Int32:
      return AV_SAMPLE_FMT_S32;
    case QAudioFormat::Float:
      return AV_SAMPLE_FMT_FLT;
    default:
      return AV_SAMPLE_FMT_NONE;
  }
}

}  // namespace

std::unique_ptr<SoundOutput> SoundOutput::Open() {
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return nullptr;
  QAudioFormat format = device.preferredFormat();
  // A preferred format the converter cannot target is replaced by 16-bit integer samples.
  if (LibraryFormat(format.sampleFormat()) == AV_SAMPLE_FMT_NONE) format.setSampleFormat(QAudioFormat::Int16);
  if (format.sampleRate() <= 0 || format.channelCount() <= 0) return nullptr;
  const media::AudioShape shape{LibraryFormat(format.sampleFormat()), format.sampleRate(),
                                media::ChannelLayout(format.channelCount())};
  std::unique_ptr<SoundOutput> output(new SoundOutput(device, format, shape));
  std::unique_lock lock(output->mutex_);
  // Blocks until Run has tried to start the sink and left the kStarting state.
  output->threadChanged_.wait(lock, [&] { return output->state_ != ThreadState::kStarting; });
  // A sink that failed to start makes Open return null; the destructor then joins the already
  // finished thread.
  if (output->state_ != ThreadState::kFeeding) return nullptr;
  lock.unlock();
  return output;
}

SoundOutput::SoundOutput(const QAudioDevice& device, const QAudioFormat& format,
                         const media::AudioShape& shape)
    : format_(format), shape_(shape), clock_(new CDeviceClock()), thread_([this, device] { Run(device); }) {}

// quitting_ is read by the next Feed, which quits the loop so the join can return.
SoundOutput::~SoundOutput() {
  {
    const std::lock_guard lock(mutex_);
    quitting_ = true;
  }
  thread_.join();
}

void SoundOutput::Run(const QAudioDevice& device) {
  // Everything of Qt's lives and dies on this thread; the others reach it only through the
  // state under mutex_, which the feed timer reads.
  QEventLoop loop;
  QAudioSink sink(device, format_);
  // REFERENCE_TIME counts 100 ns, so dividing by 10 gives the microseconds bytesForDuration takes:
  // 80 ms of audio.
  sink.setBufferSize(format_.bytesForDuration(kDeviceBuffer / 10));
  sink_ = &sink;
  QTimer feedTimer;
  feedTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&feedTimer, &QTimer::timeout, &loop, [this, &loop] {
    // Feed returns false only when quitting, which ends the event loop and so the thread.
    if (!Feed()) loop.quit();
  });
  bool started = false;
  {
    const std::lock_guard lock(mutex_);
    // The sink is started under the lock because StartSinkLocked sets io_ and sinkSuspended_,
    // which other threads' state depends on.
    started = StartSinkLocked();
    state_ = started ? ThreadState::kFeeding : ThreadState::kEnded;
  }
  threadChanged_.notify_all();
  if (started) {
    feedTimer.start(kFeedIntervalMs);
    loop.exec();
  }
  // The sink is stopped and forgotten on its own thread before it goes out of scope.
  sink.stop();
  sink_ = nullptr;
}

bool SoundOutput::StartSinkLocked() {
  QIODevice* const io = sink_->start();
  const bool started = io != nullptr && sink_->error() == QAudio::NoError;
  io_ = started ? io : nullptr;
  sinkSuspended_ = false;
  return started;
}

void SoundOutput::Write(const uint8_t* data, std::size_t bytes, bool timed, REFERENCE_TIME start) {
  const std::lock_guard lock(mutex_);
  // A mark records the queued byte position the timed block begins at, taken before the append.
  if (timed) marks_.push_back({queuedBytes_, start});
  // The consumed prefix is erased only once it is at least half the vector, so the copying cost
  // stays proportional to the data written.
  if (queueRead_ > 0 && queueRead_ >= queue_.size() / 2) {
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queueRead_));
    queueRead_ = 0;
  }
  queue_.insert(queue_.end(), data, data + bytes);
  queuedBytes_ += static_cast<int64_t>(bytes);
}

void SoundOutput::Suspend() {
  const std::lock_guard lock(mutex_);
  running_ = false;
  clock_->Freeze();
}

void SoundOutput::Resume(REFERENCE_TIME runStart) {
  const std::lock_guard lock(mutex_);
  running_ = true;
  runStart_ = runStart;
  deviceMovedAt_ = SteadyTime();
  clock_->RunFree();
}

void SoundOutput::Reset() {
  const std::lock_guard lock(mutex_);
  running_ = false;
  clock_->Freeze();
  queue_.clear();
  queueRead_ = 0;
  marks_.clear();
  // All byte positions restart at 0, since marks and positions count from the last Reset.
  queuedBytes_ = writtenBytes_ = droppedBytes_ = devicePlayedBytes_ = playedBytes_ = 0;
  // Stopping drops what the device still buffers; the next start begins afresh.
  restartSink_ = true;
}

int64_t SoundOutput::PlayedBytes() {
  const std::lock_guard lock(mutex_);
  return playedBytes_;
}

REFERENCE_TIME SoundOutput::UnplayedTime() {
  const std::lock_guard lock(mutex_);
  const int64_t unplayed = queuedBytes_ - playedBytes_;
  if (unplayed <= 0) return 0;
  // For example, 19200 unplayed bytes at 4 bytes per frame and 48000 Hz is 4800 frames, or
  // 1,000,000 units (0.1 s).
  return unplayed / format_.bytesPerFrame() * kUnitsPerSecond / format_.sampleRate();
}

bool SoundOutput::Feed() {
  const std::lock_guard lock(mutex_);
  if (quitting_) return false;
  // A restart requested by Reset is carried out here, on the sink's thread.
  if (restartSink_) {
    restartSink_ = false;
    sink_->stop();
    StartSinkLocked();
  }
  // The device holds what it has while the graph is paused.
  if (running_ == sinkSuspended_ && io_ != nullptr) {
    if (running_) {
      sink_->resume();
    } else {
      sink_->suspend();
    }
    sinkSuspended_ = !running_;
  }
  if (!running_ || io_ == nullptr) return true;
  CatchUpLocked();
  const int64_t frame = format_.bytesPerFrame();
  // Writes at most what the sink has room for, rounded down to whole frames.
  int64_t room = std::min<int64_t>(sink_->bytesFree(), static_cast<int64_t>(queue_.size() - queueRead_));
  room -= room % frame;
  if (room > 0) {
    const qint64 written = io_->write(reinterpret_cast<const char*>(queue_.data() + queueRead_), room);
    if (written > 0) {
      queueRead_ += static_cast<std::size_t>(written);
      writtenBytes_ += written;
    }
  }
  const int64_t inSink = writtenBytes_ - droppedBytes_;
  // The sink's buffered bytes can never exceed what was actually given to it.
  const int64_t buffered = std::clamp<int64_t>(sink_->bufferSize() - sink_->bytesFree(), 0, inSink);
  const REFERENCE_TIME now = SteadyTime();
  // Dropped audio moves the position heard, not the device.
  if (inSink - buffered > devicePlayedBytes_) {
    devicePlayedBytes_ = inSink - buffered;
    deviceMovedAt_ = now;
  }
  // Heard position never goes back, and it includes dropped bytes, since they are counted in
  // writtenBytes_.
  playedBytes_ = std::max(playedBytes_, writtenBytes_ - buffered);
  while (marks_.size() > 1 && marks_[1].byte <= playedBytes_) marks_.pop_front();
  // The clock runs free when everything queued was heard, there is no timing, or the device stood
  // still longer than kStallLimit.
  const bool starved = playedBytes_ >= queuedBytes_ || marks_.empty() || now - deviceMovedAt_ > kStallLimit;
  if (starved) {
    clock_->RunFree();
  } else {
    clock_->Follow(SaturatingAdd(runStart_, StreamTimeAtLocked(playedBytes_)));
  }
  return true;
}

void SoundOutput::CatchUpLocked() {
  const int64_t pending = static_cast<int64_t>(queue_.size() - queueRead_);
  if (marks_.empty() || pending == 0) return;
  REFERENCE_TIME now = 0;
  clock_->GetTime(&now);
  // How far the clock is ahead of the stream time of the next byte to be written.
  const REFERENCE_TIME behind = now - runStart_ - StreamTimeAtLocked(writtenBytes_);
  if (behind <= kCatchUpLimit) return;
  const int64_t frame = format_.bytesPerFrame();
  const int64_t rate = format_.sampleRate();
  const int64_t framesBehind =
      behind / kUnitsPerSecond * rate + behind % kUnitsPerSecond * rate / kUnitsPerSecond;
  // Never drops more than the whole frames still queued.
  const int64_t dropped = std::min(pending / frame, framesBehind) * frame;
  queueRead_ += static_cast<std::size_t>(dropped);
  writtenBytes_ += dropped;
  droppedBytes_ += dropped;
}

// Both callers guarantee marks_ is not empty, so `mark` always points at a real entry.
REFERENCE_TIME SoundOutput::StreamTimeAtLocked(int64_t byte) const {
  auto mark = std::upper_bound(marks_.begin(), marks_.end(), byte,
                               [](int64_t position, const Mark& m) { return position < m.byte; });
  if (mark != marks_.begin()) --mark;
  // A byte before the first mark counts as that mark's own time, because the offset is clamped to
  // 0.
  const int64_t frames = std::max<int64_t>(0, byte - mark->byte) / format_.bytesPerFrame();
  return SaturatingAdd(mark->start, frames * kUnitsPerSecond / format_.sampleRate());
}

}  // namespace quorbel::renderers
