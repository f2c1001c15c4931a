#include "pipeline/audio_sync.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/text.h"

namespace quorbel {

namespace {

// Drift up to this many output samples is left alone.
constexpr double kToleratedDriftSamples = 50.0;
// Silence and block together never exceed this many bytes of 16-bit samples at the encoder's
// channel count; a longer gap is filled over several blocks.
constexpr int64_t kMaxPaddedBlockBytes = 131072;
constexpr double kSampleDeltaBound = 1e15;

int64_t Fifo(const TOutputStreamState& ost) {
  return ost.AudioFifo ? av_audio_fifo_size(ost.AudioFifo.get()) : 0;
}

// Drops the first `samples` samples of the block; false when nothing is left.
bool DropSamples(TranscodeRun& run, TOutputStreamState& ost, double delta, int64_t samples,
                 AudioBlock& block) {
  TCustomFFmpeg& job = run.job;
  const int dropped = static_cast<int>(std::min<int64_t>(samples, block.count));
  std::vector<const uint8_t*>& planes = ost.Audio.Planes;
  const bool planar = av_sample_fmt_is_planar(block.format) != 0;
  const int step = av_get_bytes_per_sample(block.format) * (planar ? 1 : block.channels);
  for (const uint8_t*& plane : planes) plane += static_cast<ptrdiff_t>(dropped) * step;
  block.planes = planes.data();
  block.count -= dropped;
  if (job.Verbosity() > 2) {
    job.Log(1, StrPrintf("discarding %lld audio samples", static_cast<long long>(-delta)));
  }
  if (block.count == 0) return false;
  ost.IsStart = false;
  return true;
}

// Puts `samples` samples of silence in front of the block, as many as fit under the cap; when they
// do not all fit, ost.IsStart stays set so the next block pads again.
void InsertSilence(TranscodeRun& run, TOutputStreamState& ost, double delta, int64_t samples,
                   AudioBlock& block) {
  TCustomFFmpeg& job = run.job;
  const int64_t capSamples = kMaxPaddedBlockBytes / (2 * ost.Encoder()->ch_layout.nb_channels);
  int64_t silence = samples;
  if (block.count + silence <= capSamples) {
    ost.IsStart = false;
  } else {
    silence = std::max<int64_t>(capSamples - block.count, 0);
  }
  media::SampleBuffer& padded = ost.Audio.SilenceBuffer;
  const int total = block.count + static_cast<int>(silence);
  if (!padded.Reserve(block.format, block.channels, total)) throw std::bad_alloc();
  av_samples_set_silence(padded.Planes(), 0, static_cast<int>(silence), block.channels, block.format);
  av_samples_copy(padded.Planes(), const_cast<uint8_t* const*>(block.planes), static_cast<int>(silence), 0,
                  block.count, block.channels, block.format);
  block.planes = padded.Planes();
  block.count = total;
  if (job.Verbosity() > 2) {
    job.Log(1, StrPrintf("adding %lld audio samples of silence", static_cast<long long>(delta)));
  }
}

// Asks the converter to absorb up to "async" samples of the drift over the next second.
void CompensateDrift(TranscodeRun& run, TOutputStreamState& ost, double delta) {
  TCustomFFmpeg& job = run.job;
  const int32_t limit = job.settings.audioSyncMethod;
  const int encRate = ost.Encoder()->sample_rate;
  const auto compensation = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(delta), -limit, limit));
  if (job.Verbosity() > 2) {
    job.Log(1, StrPrintf("compensating audio timestamp drift:%.2f compensation:%d in:%d", delta, compensation,
                         encRate));
  }
  // Setup makes every stream with async > 1 resample; the converter then always compensates.
  if (ost.Converter.IsConfigured()) ost.Converter.Compensate(compensation, encRate);
}

}  // namespace

bool SynchroniseAudio(TranscodeRun& run, TOutputStreamState& ost, const FrameClock& clock,
                      AudioBlock& block) {
  const OptionState& s = run.job.settings;
  const AVCodecContext* enc = ost.Encoder();
  const int encRate = enc->sample_rate;
  const double syncSeconds =
      (static_cast<double>(clock.syncPtsUs) - static_cast<double>(s.startTimeUs)) / 1000000.0;
  const int64_t waiting = Fifo(ost);

  if (s.audioSyncMethod == 0) {
    ost.SyncPos = std::llrint(syncSeconds * encRate) - waiting;
    return true;
  }

  // Output samples by which the output lags (positive) or leads (negative) the clock.
  const double delta =
      syncSeconds * encRate - static_cast<double>(ost.SyncPos) - static_cast<double>(waiting);
  if (std::fabs(delta) <= kToleratedDriftSamples) {
    // The stream has started in step: later drift is left to the threshold.
    ost.IsStart = false;
    return true;
  }
  if (ost.IsStart || std::fabs(delta) > static_cast<double>(s.audioDriftThreshold) * encRate) {
    // Beyond a block's size every count acts alike; the bound keeps absurd clocks defined.
    const auto inputSamples = static_cast<int64_t>(
        std::clamp(std::trunc(delta * block.rate / encRate), -kSampleDeltaBound, kSampleDeltaBound));
    if (inputSamples < 0) return DropSamples(run, ost, delta, -inputSamples, block);
    InsertSilence(run, ost, delta, inputSamples, block);
  } else if (s.audioSyncMethod > 1) {
    CompensateDrift(run, ost, delta);
  }
  return true;
}

}  // namespace quorbel
