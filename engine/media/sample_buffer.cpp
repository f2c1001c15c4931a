/*
 * Keeps one av_samples_alloc block for audio samples and reallocates only when the format or
 * channel count changes or more samples are asked for. PlanesFrom points into a frame's own planes
 * at a sample offset, without copying.
 */
#include "media/sample_buffer.h"

namespace quorbel::media {

bool SampleBuffer::Reserve(AVSampleFormat format, int channels, int samples) {
  if (format == format_ && channels == channels_ && samples <= capacity_) return true;
  memory_.reset();
  capacity_ = 0;
  format_ = format;
  channels_ = channels;
  planes_.assign(static_cast<size_t>(av_sample_fmt_is_planar(format) != 0 ? channels : 1), nullptr);
  uint8_t* memory = nullptr;
  if (av_samples_alloc(planes_.data(), nullptr, channels, samples, format, 0) < 0) {
    planes_.clear();
    return false;
  }
  // av_samples_alloc puts all planes in one block that starts at the first plane pointer, so only
  // that pointer is owned and freed.
  memory = planes_[0];
  memory_.reset(memory);
  capacity_ = samples;
  return true;
}

void PlanesFrom(const AVFrame& frame, int offset, std::vector<const uint8_t*>& planes) {
  const auto format = static_cast<AVSampleFormat>(frame.format);
  const int channels = frame.ch_layout.nb_channels;
  const bool planar = av_sample_fmt_is_planar(format) != 0;
  const int count = planar ? channels : 1;
  // Interleaved stereo float steps 4 x 2 = 8 bytes per sample, so offset 10 moves 80 bytes. Planar
  // float moves 40 bytes in each plane.
  const int step = av_get_bytes_per_sample(format) * (planar ? 1 : channels);
  planes.resize(static_cast<size_t>(count));
  for (int p = 0; p < count; ++p) {
    planes[static_cast<size_t>(p)] = frame.extended_data[p] + static_cast<ptrdiff_t>(offset) * step;
  }
}

}  // namespace quorbel::media
