/*
 * Wraps one libswresample context. Configure drops the old context before making a new one, so a
 * failure leaves none. OutputCapacity, Convert and Compensate all act on whatever context
 * Configure last made.
 */
#include "media/sample_converter.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace quorbel::media {

int SampleConverter::Configure(const AudioShape& input, const AudioShape& output, bool compensating) {
  converter_.reset();
  // The libraries take the layouts by non-const pointer.
  ChannelLayout inputLayout = input.layout;
  ChannelLayout outputLayout = output.layout;
  SwrContext* made = nullptr;
  int result = swr_alloc_set_opts2(&made, outputLayout.Get(), output.format, output.sampleRate,
                                   inputLayout.Get(), input.format, input.sampleRate, 0, nullptr);
  // Owned before the option and init steps, so a context that fails either of them is freed when
  // this returns.
  SwrContextPtr owned(made);
  if (result >= 0 && compensating) result = av_opt_set_int(made, "flags", SWR_FLAG_RESAMPLE, 0);
  if (result >= 0) result = swr_init(made);
  if (result < 0) return result;
  converter_ = std::move(owned);
  input_ = input;
  output_ = output;
  return 0;
}

int SampleConverter::OutputCapacity(int inputSamples) const {
  return swr_get_out_samples(converter_.get(), inputSamples);
}

int SampleConverter::Convert(const uint8_t* const* input, int count, uint8_t* const* output, int capacity) {
  // A null input passes a count of zero, which is what makes swr_convert flush the samples it
  // still buffers.
  return swr_convert(converter_.get(), const_cast<uint8_t**>(output), capacity,
                     const_cast<const uint8_t**>(input), input != nullptr ? count : 0);
}

int SampleConverter::Compensate(int samples, int distance) {
  return swr_set_compensation(converter_.get(), samples, distance);
}

}  // namespace quorbel::media
