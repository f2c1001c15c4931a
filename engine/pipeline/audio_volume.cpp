/*
 * Scales decoded samples in place by volume / 256 in their own format. ApplyVolume walks each
 * plane: one per channel when planar, one interleaved plane otherwise. ScalePlane then picks a
 * scaler by packed format. The integer scaler widens each sample so the product cannot overflow,
 * then clips it. The floating-point scaler clips to -1..1 and turns NaN into 0. At unchanged
 * volume, integer frames are returned untouched, and floating-point frames are rewritten only when
 * some sample lies outside full scale.
 */
#include "pipeline/audio_volume.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace quorbel {

namespace {

// Wide enough for a 64-bit sample times a volume.
__extension__ using Int128 = __int128;

// Offset recentres unsigned samples around 0. Example: U8 200 at volume 512 gives (72 × 512 + 128)
// >> 8 = 144, which is clamped to 127 and becomes 255.
template <typename Sample, typename Wide>
void ScaleIntegers(uint8_t* data, size_t count, int32_t volume, Wide offset) {
  for (size_t i = 0; i < count; ++i) {
    Sample sample;
    std::memcpy(&sample, data + i * sizeof(Sample), sizeof(Sample));
    // An arithmetic shift: negative values round toward minus infinity, as a division by 256.
    const Wide scaled = ((static_cast<Wide>(sample) - offset) * volume + 128) >> 8;
    const Wide low = static_cast<Wide>(std::numeric_limits<Sample>::min()) - offset;
    const Wide high = static_cast<Wide>(std::numeric_limits<Sample>::max()) - offset;
    sample = static_cast<Sample>(std::clamp(scaled, low, high) + offset);
    std::memcpy(data + i * sizeof(Sample), &sample, sizeof(Sample));
  }
}

template <typename Sample>
void ScaleReals(uint8_t* data, size_t count, int32_t volume) {
  // Volume 128 gives a factor of 0.5.
  const Sample factor = static_cast<Sample>(volume) / 256;
  for (size_t i = 0; i < count; ++i) {
    Sample sample;
    std::memcpy(&sample, data + i * sizeof(Sample), sizeof(Sample));
    sample = std::isnan(sample) ? Sample{0} : std::clamp(sample * factor, Sample{-1}, Sample{1});
    std::memcpy(data + i * sizeof(Sample), &sample, sizeof(Sample));
  }
}

template <typename Sample>
bool RealsWithinFullScale(const uint8_t* data, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    Sample sample;
    std::memcpy(&sample, data + i * sizeof(Sample), sizeof(Sample));
    if (!(sample >= Sample{-1} && sample <= Sample{1})) return false;  // NaN too
  }
  return true;
}

bool IsReal(AVSampleFormat format) {
  const AVSampleFormat packed = av_get_packed_sample_fmt(format);
  return packed == AV_SAMPLE_FMT_FLT || packed == AV_SAMPLE_FMT_DBL;
}

bool WithinFullScale(AVSampleFormat format, const uint8_t* data, size_t count) {
  return av_get_packed_sample_fmt(format) == AV_SAMPLE_FMT_FLT ? RealsWithinFullScale<float>(data, count)
                                                               : RealsWithinFullScale<double>(data, count);
}

void ScalePlane(AVSampleFormat format, uint8_t* data, size_t count, int32_t volume) {
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
      ScaleIntegers<uint8_t, int64_t>(data, count, volume, 128);
      break;
    case AV_SAMPLE_FMT_S16:
      ScaleIntegers<int16_t, int64_t>(data, count, volume, 0);
      break;
    case AV_SAMPLE_FMT_S32:
      ScaleIntegers<int32_t, int64_t>(data, count, volume, 0);
      break;
    case AV_SAMPLE_FMT_S64:
      ScaleIntegers<int64_t, Int128>(data, count, volume, 0);
      break;
    case AV_SAMPLE_FMT_FLT:
      ScaleReals<float>(data, count, volume);
      break;
    case AV_SAMPLE_FMT_DBL:
      ScaleReals<double>(data, count, volume);
      break;
    default:
      break;
  }
}

}  // namespace

bool ApplyVolume(AVFrame& frame, int32_t volume) {
  const auto format = static_cast<AVSampleFormat>(frame.format);
  const int channels = frame.ch_layout.nb_channels;
  const bool planar = av_sample_fmt_is_planar(format) != 0;
  const int planes = planar ? channels : 1;
  // Interleaved data counts samples times channels in its single plane: 1024 stereo samples give
  // 2048 values.
  const auto perPlane = static_cast<size_t>(frame.nb_samples) * static_cast<size_t>(planar ? 1 : channels);
  if (volume == kUnchangedVolume) {
    bool within = true;
    // The loop stops at the first plane that leaves full scale. Integer formats never enter it,
    // since IsReal is part of the condition.
    for (int p = 0; p < planes && within && IsReal(format); ++p) {
      within = WithinFullScale(format, frame.extended_data[p], perPlane);
    }
    if (!IsReal(format) || within) return true;
  }
  // Making the frame writable may copy data still shared with another holder, so that holder keeps
  // the unscaled samples.
  if (av_frame_make_writable(&frame) < 0) return false;
  for (int p = 0; p < planes; ++p) ScalePlane(format, frame.extended_data[p], perPlane, volume);
  return true;
}

}  // namespace quorbel
