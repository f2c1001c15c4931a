#include "media/measured_duration.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "base/av_ptr.h"

namespace quorbel::media {

namespace {

// Where one stream's packets start and end, in microseconds.
struct Span {
  int64_t startUs = std::numeric_limits<int64_t>::max();
  int64_t endUs = std::numeric_limits<int64_t>::min();
  bool Seen() const { return endUs != std::numeric_limits<int64_t>::min(); }
};

struct Scan {
  std::vector<Span> streams;
  Span whole;
  bool complete = false;  // every packet read, not only the first kDurationScanBytes
  int64_t bytesRead = 0;
};

void Extend(Span& span, int64_t startUs, int64_t endUs) {
  span.startUs = std::min(span.startUs, startUs);
  span.endUs = std::max(span.endUs, endUs);
}

// Reads the packets of `url` with `format`, up to kDurationScanBytes.
bool ScanPackets(const std::string& url, const AVInputFormat* format, Scan& scan) {
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, url.c_str(), format, nullptr) < 0) return false;
  const InputFormatContextPtr file(raw);
  const PacketPtr packet = MakePacket();
  if (!packet) return false;
  for (;;) {
    const int result = av_read_frame(file.get(), packet.get());
    if (result == AVERROR_EOF) {
      scan.complete = true;
      break;
    }
    if (result < 0) return false;
    const AVStream* stream = file->streams[packet->stream_index];
    const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (time != AV_NOPTS_VALUE) {
      const int64_t startUs = av_rescale_q(time, stream->time_base, AV_TIME_BASE_Q);
      // Hostile files carry timestamps near the ends of the range: no sum here may overflow.
      int64_t end = time;
      if (packet->duration > 0 && __builtin_add_overflow(time, packet->duration, &end)) end = time;
      const int64_t endUs = av_rescale_q(end, stream->time_base, AV_TIME_BASE_Q);
      const auto index = static_cast<size_t>(packet->stream_index);
      if (index >= scan.streams.size()) scan.streams.resize(index + 1);
      Extend(scan.streams[index], startUs, endUs);
      Extend(scan.whole, startUs, endUs);
    }
    av_packet_unref(packet.get());
    scan.bytesRead = avio_tell(file->pb);
    if (scan.bytesRead >= kDurationScanBytes) break;
  }
  return scan.whole.Seen() && scan.whole.endUs > scan.whole.startUs;
}

// The ISO base media demuxer's name.
constexpr const char* kIsoMediaDemuxer = "mov,mp4,m4a,3gp,3g2,mj2";
// A 32-bit duration field with all bits set.
constexpr int64_t kAllOnesDuration = 0xFFFFFFFF;

}  // namespace

bool IsLocalRegularFile(const std::string& url) {
  const char* protocol = avio_find_protocol_name(url.c_str());
  if (protocol == nullptr || std::strcmp(protocol, "file") != 0) return false;
  std::error_code error;
  const std::string path = url.starts_with("file:") ? url.substr(5) : url;
  return std::filesystem::is_regular_file(path, error);
}

void MeasureDurationFromPackets(AVFormatContext* context, const std::string& url) {
  if (!IsLocalRegularFile(url)) return;
  const int64_t fileBytes = avio_size(context->pb);
  Scan scan;
  if (fileBytes <= 0 || !ScanPackets(url, context->iformat, scan) || scan.bytesRead <= 0) return;

  int64_t scannedUs = 0;
  if (__builtin_sub_overflow(scan.whole.endUs, scan.whole.startUs, &scannedUs)) return;
  if (scan.complete) {
    context->duration = scannedUs;
    context->duration_estimation_method = AVFMT_DURATION_FROM_PTS;
    // The streams are the same when both demuxers found the same ones.
    if (scan.streams.size() != context->nb_streams) return;
    for (unsigned index = 0; index < context->nb_streams; ++index) {
      const Span& span = scan.streams[index];
      AVStream* stream = context->streams[index];
      int64_t spanUs = 0;
      if (span.Seen() && !__builtin_sub_overflow(span.endUs, span.startUs, &spanUs))
        stream->duration = av_rescale_q(spanUs, AV_TIME_BASE_Q, stream->time_base);
    }
  } else {
    // Still an estimate, but from the rate of many megabytes rather than of the first frame.
    context->duration = av_rescale(scannedUs, fileBytes, scan.bytesRead);
  }
}

void MeasureEstimatedDuration(AVFormatContext* context, const std::string& url) {
  // A duration the libraries could not estimate at all stays unknown: the file is damaged or cut.
  if (context->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE ||
      context->duration == AV_NOPTS_VALUE) {
    return;
  }
  MeasureDurationFromPackets(context, url);
}

bool ForgetUnknownTrackDurations(AVFormatContext* context) {
  if (std::strcmp(context->iformat->name, kIsoMediaDemuxer) != 0) return false;
  bool forgot = false;
  for (unsigned index = 0; index < context->nb_streams; ++index) {
    AVStream* stream = context->streams[index];
    if (stream->duration != kAllOnesDuration) continue;
    stream->duration = AV_NOPTS_VALUE;
    forgot = true;
  }
  return forgot;
}

}  // namespace quorbel::media
