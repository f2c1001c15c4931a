#include "preroll_trim.h"

#include <utility>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace quorbel::player {

namespace {

constexpr int64_t kUnitsPerSecond = 10'000'000;

}  // namespace

void PrerollTrim::Take(FramePtr frame, std::vector<FramePtr>& ready) {
  if (!video_) {
    const int64_t start = frame->best_effort_timestamp;
    if (start == AV_NOPTS_VALUE || start >= 0) {
      ready.push_back(std::move(frame));
    } else if (FramePtr tail = AudioFromTarget(std::move(frame))) {
      ready.push_back(std::move(tail));
    }
    return;
  }
  const int64_t start = frame->best_effort_timestamp;
  if (start == AV_NOPTS_VALUE || (start >= 0 && !held_)) {
    ready.push_back(std::move(frame));
    return;
  }
  if (start < 0) {
    // Only the last picture before the target can hold it.
    if (held_) heldPeriod_ = start - held_->best_effort_timestamp;
    held_ = std::move(frame);
    return;
  }
  // A picture starting exactly at the target makes the held one end before it.
  if (start > 0) ready.push_back(std::move(held_));
  held_.reset();
  ready.push_back(std::move(frame));
}

void PrerollTrim::Finish(std::vector<FramePtr>& ready) {
  if (!held_) return;
  // The last picture of the stream holds the target when it lasts that long (a picture without
  // a duration lasts as long as the one before it).
  const int64_t duration = held_->pkt_duration > 0 ? held_->pkt_duration : heldPeriod_;
  if (duration <= 0 || held_->best_effort_timestamp + duration > 0) ready.push_back(std::move(held_));
  Reset();
}

FramePtr PrerollTrim::AudioFromTarget(FramePtr frame) {
  const int64_t start = frame->best_effort_timestamp;
  const int rate = frame->sample_rate;
  if (start >= 0 || rate <= 0 || frame->nb_samples <= 0) return frame;
  // Whole samples before the target, rounded up so that none of them is heard.
  const int64_t skip = (-start * rate + kUnitsPerSecond - 1) / kUnitsPerSecond;
  if (skip >= frame->nb_samples) return nullptr;
  FramePtr tail = MakeFrame();
  if (!tail) return nullptr;
  tail->format = frame->format;
  tail->sample_rate = rate;
  tail->nb_samples = frame->nb_samples - static_cast<int>(skip);
  if (av_channel_layout_copy(&tail->ch_layout, &frame->ch_layout) < 0 ||
      av_frame_get_buffer(tail.get(), 0) < 0 || av_frame_copy_props(tail.get(), frame.get()) < 0) {
    return nullptr;
  }
  av_samples_copy(tail->extended_data, frame->extended_data, 0, static_cast<int>(skip), tail->nb_samples,
                  frame->ch_layout.nb_channels, static_cast<AVSampleFormat>(frame->format));
  tail->best_effort_timestamp = start + skip * kUnitsPerSecond / rate;
  tail->pkt_duration = int64_t{tail->nb_samples} * kUnitsPerSecond / rate;
  return tail;
}

}  // namespace quorbel::player
