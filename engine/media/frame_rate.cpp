#include "media/frame_rate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/av_ptr.h"
#include "media/measured_duration.h"

namespace quorbel::media {

namespace {

// Enough pictures to even out a writer's jitter, read in a few milliseconds.
constexpr size_t kScanPictures = 120;
constexpr int64_t kScanBytes = int64_t{4} << 20;
constexpr double kCommonRateTolerance = 0.01;

constexpr AVRational kCommonRates[] = {{24000, 1001}, {24, 1},       {25, 1}, {30000, 1001}, {30, 1},
                                       {50, 1},       {60000, 1001}, {60, 1}, {15, 1},       {12, 1},
                                       {10, 1},       {48, 1},       {120, 1}};

bool Unrated(const AVStream* stream) {
  return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
         (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0 && !IsPictureRate(PictureRate(stream));
}

// The rate of pictures whose presentation times (in `timeBase`) are `times`; {0, 1} when they
// tell none.
AVRational RateOf(std::vector<int64_t> times, AVRational timeBase) {
  if (times.size() < 3) return AVRational{0, 1};
  std::sort(times.begin(), times.end());
  // Hostile files carry timestamps near the ends of the range: no difference here may overflow.
  int64_t span = 0;
  if (__builtin_sub_overflow(times.back(), times.front(), &span) || span <= 0) return AVRational{0, 1};
  const double rate = static_cast<double>(times.size() - 1) / (static_cast<double>(span) * av_q2d(timeBase));
  // A writer's jitter moves the measure a little off the rate it encoded at.
  const AVRational* nearest = nullptr;
  double nearestOff = kCommonRateTolerance;
  for (const AVRational& common : kCommonRates) {
    const double off = std::abs(rate / av_q2d(common) - 1);
    if (off <= nearestOff) {
      nearest = &common;
      nearestOff = off;
    }
  }
  if (nearest != nullptr) return *nearest;
  const AVRational measured = av_d2q(rate, 1001000);
  return IsPictureRate(measured) ? measured : AVRational{0, 1};
}

}  // namespace

bool IsPictureRate(AVRational rate) {
  return rate.num > 0 && rate.den > 0 && av_cmp_q(rate, kTickRateFloor) < 0;
}

AVRational PictureRate(const AVStream* stream) {
  if (IsPictureRate(stream->r_frame_rate)) return stream->r_frame_rate;
  if (IsPictureRate(stream->avg_frame_rate)) return stream->avg_frame_rate;
  return AVRational{0, 1};
}

void MeasureAverageFrameRates(AVFormatContext* context, const std::string& url) {
  std::vector<unsigned> unrated;
  for (unsigned index = 0; index < context->nb_streams; ++index) {
    if (Unrated(context->streams[index])) unrated.push_back(index);
  }
  if (unrated.empty() || !IsLocalRegularFile(url)) return;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, url.c_str(), context->iformat, nullptr) < 0) return;
  const InputFormatContextPtr file(raw);
  const PacketPtr packet = MakePacket();
  // The streams are the same when both demuxers found as many.
  if (!packet || file->nb_streams != context->nb_streams) return;
  std::vector<std::vector<int64_t>> times(context->nb_streams);
  size_t full = 0;
  while (full < unrated.size() && av_read_frame(file.get(), packet.get()) >= 0) {
    const auto index = static_cast<unsigned>(packet->stream_index);
    const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    const bool wanted = std::find(unrated.begin(), unrated.end(), index) != unrated.end();
    if (wanted && time != AV_NOPTS_VALUE && times[index].size() < kScanPictures) {
      times[index].push_back(time);
      if (times[index].size() == kScanPictures) ++full;
    }
    av_packet_unref(packet.get());
    if (avio_tell(file->pb) >= kScanBytes) break;
  }
  for (const unsigned index : unrated) {
    AVStream* stream = context->streams[index];
    const AVRational rate = RateOf(std::move(times[index]), stream->time_base);
    if (IsPictureRate(rate)) stream->avg_frame_rate = rate;
  }
}

}  // namespace quorbel::media
