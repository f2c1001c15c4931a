// Sample format, rate and channel conversion of audio (libswresample): from the samples a decoder
// gives to those an encoder or a sound device takes, in one step, so the samples keep their format
// (and their precision) until the one conversion that needs another.
#pragma once

#include "base/av_ptr.h"
#include "media/audio_shape.h"

namespace quorbel::media {

class SampleConverter {
 public:
  // Makes the converter from `input` to `output`. With `compensating` it resamples even between
  // equal rates, so that Compensate can stretch the output. Returns 0 or a library error (the
  // libraries refuse the pair); there is no converter then.
  int Configure(const AudioShape& input, const AudioShape& output, bool compensating);
  bool IsConfigured() const { return converter_ != nullptr; }
  const AudioShape& Input() const { return input_; }
  const AudioShape& Output() const { return output_; }

  // The most samples converting `inputSamples` more can give, what the converter holds included.
  int OutputCapacity(int inputSamples) const;
  // Converts `count` samples at `input` (a pointer per plane of the input format; null: give out
  // what the converter still holds) into `output` (a pointer per plane, room for `capacity`
  // samples). Returns the samples written or a library error.
  int Convert(const uint8_t* const* input, int count, uint8_t* const* output, int capacity);
  // Absorbs `samples` output samples of drift (negative: drops) over the next `distance` output
  // samples. Needs a compensating converter.
  int Compensate(int samples, int distance);

 private:
  SwrContextPtr converter_;
  AudioShape input_;
  AudioShape output_;
};

}  // namespace quorbel::media
