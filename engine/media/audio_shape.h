// What a stream of audio samples looks like: sample format, rate and channel layout.
#pragma once

#include <utility>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace quorbel::media {

// An owned channel layout, copyable.
class ChannelLayout {
 public:
  ChannelLayout() = default;
  // The usual layout for that many channels.
  explicit ChannelLayout(int channels) { av_channel_layout_default(&layout_, channels); }
  // A copy of `source`; a layout that only counts its channels (AV_CHANNEL_ORDER_UNSPEC) becomes
  // the usual one for the count, which gives a converter an order to mix by.
  explicit ChannelLayout(const AVChannelLayout& source) { Assign(source); }
  ChannelLayout(const ChannelLayout& other) { Assign(other.layout_); }
  ChannelLayout& operator=(const ChannelLayout& other) {
    if (this != &other) Assign(other.layout_);
    return *this;
  }
  ~ChannelLayout() { av_channel_layout_uninit(&layout_); }

  const AVChannelLayout& Get() const { return layout_; }
  AVChannelLayout* Get() { return &layout_; }
  int Channels() const { return layout_.nb_channels; }
  bool operator==(const ChannelLayout& other) const {
    return av_channel_layout_compare(&layout_, &other.layout_) == 0;
  }

 private:
  void Assign(const AVChannelLayout& source) {
    av_channel_layout_uninit(&layout_);
    if (source.order == AV_CHANNEL_ORDER_UNSPEC) {
      av_channel_layout_default(&layout_, source.nb_channels);
    } else if (av_channel_layout_copy(&layout_, &source) < 0) {
      av_channel_layout_default(&layout_, source.nb_channels);
    }
  }

  AVChannelLayout layout_{};
};

struct AudioShape {
  AVSampleFormat format = AV_SAMPLE_FMT_NONE;
  int sampleRate = 0;
  ChannelLayout layout;

  static AudioShape Of(const AVFrame& frame) {
    return {static_cast<AVSampleFormat>(frame.format), frame.sample_rate, ChannelLayout(frame.ch_layout)};
  }
  int Channels() const { return layout.Channels(); }
  bool operator==(const AudioShape& other) const {
    return format == other.format && sampleRate == other.sampleRate && layout == other.layout;
  }
};

}  // namespace quorbel::media
