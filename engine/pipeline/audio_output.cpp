#include "pipeline/audio_output.h"

#include <new>

#include "base/text.h"
#include "pipeline/audio_frames.h"
#include "pipeline/audio_sync.h"
#include "quorbel/exceptions.h"

namespace quorbel {

namespace {

bool TakesShortLastFrame(const AVCodecContext* enc) {
  constexpr int kShortFrames = AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
  return enc->codec != nullptr && (enc->codec->capabilities & kShortFrames) != 0;
}

media::AudioShape EncoderShape(const AVCodecContext* enc) {
  return {enc->sample_fmt, enc->sample_rate, media::ChannelLayout(enc->ch_layout)};
}

// Encodes `count` samples from the FIFO at ost.SyncPos.
void EncodeFromFifo(TranscodeRun& run, TOutputStreamState& ost, int count) {
  const int64_t pts = ost.SyncPos;
  ost.SyncPos += count;
  EncodeSamples(run, ost, nullptr, count, pts);
}

// Samples in the encoder's format, rate and channels: through the FIFO in whole encoder frames,
// or, for sample-based encoders, as one frame of their own.
void EncodeConverted(TranscodeRun& run, TOutputStreamState& ost, const uint8_t* const* planes, int count) {
  if (count <= 0) return;
  const AVCodecContext* enc = ost.Encoder();
  if (enc->frame_size <= 1) {
    const int64_t pts = ost.SyncPos;
    ost.SyncPos += count;
    EncodeSamples(run, ost, planes, count, pts);
    return;
  }
  AVAudioFifo* fifo = ost.AudioFifo.get();
  if (av_audio_fifo_write(fifo, reinterpret_cast<void**>(const_cast<uint8_t**>(planes)), count) != count) {
    throw std::bad_alloc();
  }
  while (av_audio_fifo_size(fifo) >= enc->frame_size) EncodeFromFifo(run, ost, enc->frame_size);
}

// Converts `count` samples (none: what the converter still holds) into the run's buffer in the
// encoder's format and passes them on.
void ConvertAndEncode(TranscodeRun& run, TOutputStreamState& ost, const uint8_t* const* planes, int count) {
  media::SampleConverter& converter = ost.Converter;
  const int capacity = converter.OutputCapacity(planes != nullptr ? count : 0);
  if (capacity < 0) throw FFMpegException("Audio resampling failed");
  if (capacity == 0) return;
  const media::AudioShape& output = converter.Output();
  media::SampleBuffer& converted = ost.Audio.Converted;
  if (!converted.Reserve(output.format, output.Channels(), capacity)) throw std::bad_alloc();
  const int written = converter.Convert(planes, count, converted.Planes(), capacity);
  if (written < 0) throw FFMpegException("Audio resampling failed");
  EncodeConverted(run, ost, converted.Planes(), written);
}

// The converter for blocks shaped like `input`; none when they already are what the encoder
// takes and no compensation is asked for. A converter made for another shape gives out what it
// holds first.
void FitConverter(TranscodeRun& run, TOutputStreamState& ost, const media::AudioShape& input) {
  const AVCodecContext* enc = ost.Encoder();
  const media::AudioShape output = EncoderShape(enc);
  media::SampleConverter& converter = ost.Converter;
  if (converter.IsConfigured()) {
    if (converter.Input() == input) return;
    ConvertAndEncode(run, ost, nullptr, 0);
  } else if (!ost.AudioResample && input == output) {
    return;
  }
  const bool compensating = run.job.settings.audioSyncMethod > 1;
  if (converter.Configure(input, output, compensating) < 0) {
    throw FFMpegException(StrPrintf("Can not resample %d channels @ %d Hz to %d channels @ %d Hz",
                                    input.Channels(), input.sampleRate, output.Channels(),
                                    output.sampleRate));
  }
}

}  // namespace

void EncodeAudio(TranscodeRun& run, TOutputStreamState& ost, const FrameClock& clock,
                 const AVFrame& samples) {
  FitConverter(run, ost, media::AudioShape::Of(samples));
  media::PlanesFrom(samples, 0, ost.Audio.Planes);
  AudioBlock block{ost.Audio.Planes.data(), samples.nb_samples, static_cast<AVSampleFormat>(samples.format),
                   samples.ch_layout.nb_channels, samples.sample_rate};
  if (!SynchroniseAudio(run, ost, clock, block)) return;
  if (ost.Converter.IsConfigured()) {
    ConvertAndEncode(run, ost, block.planes, block.count);
  } else {
    EncodeConverted(run, ost, block.planes, block.count);
  }
}

void EncodeAudioRemainder(TranscodeRun& run, TOutputStreamState& ost) {
  const AVCodecContext* enc = ost.Encoder();
  if (ost.Converter.IsConfigured()) ConvertAndEncode(run, ost, nullptr, 0);
  if (enc->frame_size <= 1) return;
  const int count = av_audio_fifo_size(ost.AudioFifo.get());
  if (count > 0 && TakesShortLastFrame(enc)) EncodeFromFifo(run, ost, count);
}

}  // namespace quorbel
