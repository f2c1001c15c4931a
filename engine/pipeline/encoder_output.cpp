/*
 * Packets of one output stream leave through here. EncodeFrame sends a frame, or nullptr, to the
 * stream's encoder and loops on Receive, setting the stream index, rescaling and counting each
 * packet. WriteStreamPacket then advances ost.EndTs and hands the packet to run.stages.
 * WriteToFile is the writer's side: it pushes a packet into the file's multiplexer and samples the
 * first file's byte position. The single AVPacket from OutputPacketOf is reused for every received
 * packet and unreferenced after each write.
 */
#include "pipeline/encoder_output.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "binding/write_packet.h"
#include "quorbel/exceptions.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

namespace quorbel {

namespace {

// Layout of AV_PKT_DATA_QUALITY_STATS: u32le quality, u8 picture type, u8 error count,
// u16 reserved, u64le errors.
constexpr size_t kQualityStatsHeader = 8;

// Copies the encoder's per-packet statistics into ost. A packet without them, or with a block
// shorter than the 8-byte header, leaves the previous values.
void KeepQualityStats(TOutputStreamState& ost, const AVPacket& packet) {
  size_t size = 0;
  const uint8_t* stats = av_packet_get_side_data(&packet, AV_PKT_DATA_QUALITY_STATS, &size);
  if (stats == nullptr || size < kQualityStatsHeader) return;
  ost.CodedQuality = static_cast<int32_t>(AV_RL32(stats));
  ost.CodedPictureType = stats[4];
  // The error count is bounded three ways: the count in the block, the slots in ost.CodedError,
  // and the 8-byte values the block really holds. Example: stats[5] = 3 with size 24 copies only 2
  // values.
  const size_t errors = std::min<size_t>({stats[5], ost.CodedError.size(), (size - kQualityStatsHeader) / 8});
  for (size_t i = 0; i < errors; ++i) {
    ost.CodedError[i] = static_cast<int64_t>(AV_RL64(stats + kQualityStatsHeader + 8 * i));
  }
}

// Any type other than video or audio is reported as a subtitle failure.
const char* EncodingFailure(AVMediaType type) {
  switch (type) {
    case AVMEDIA_TYPE_VIDEO:
      return "Video encoding failed";
    case AVMEDIA_TYPE_AUDIO:
      return "Audio encoding failed";
    default:
      return "Subtitle encoding failed";
  }
}

}  // namespace

void WriteStreamPacket(TranscodeRun& run, TOutputStreamState& ost, AVPacket* packet) {
  // The packet starts at its pts, or at its dts if it has no pts; a packet with neither leaves
  // EndTs alone.
  const int64_t start = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
  if (start != AV_NOPTS_VALUE) {
    // A negative duration counts as zero. Example: pts 900 with duration 100 gives end 1000. EndTs
    // only grows, so a packet ending earlier does not pull it back.
    const int64_t end = start + std::max<int64_t>(packet->duration, 0);
    const int64_t last = ost.EndTs;
    if (last == AV_NOPTS_VALUE || end > last) ost.EndTs = end;
  }
  run.stages.Write(ost.FileIndex, packet);
}

void WriteToFile(TranscodeRun& run, int32_t file, AVPacket* packet) {
  AVFormatContext* output = run.job.outputFiles[static_cast<size_t>(file)].Context();
  WritePacket(output, packet);
  // Only file 0's size is tracked, and only when it has an I/O context; OutputSizeReached compares
  // this value with the "fs" limit.
  if (file == 0 && output->pb != nullptr) run.state.OutputBytes = avio_tell(output->pb);
}

AVPacket* OutputPacketOf(TOutputStreamState& ost) {
  if (!ost.OutputPacket) {
    ost.OutputPacket = MakePacket();
    if (!ost.OutputPacket) throw std::bad_alloc();
  }
  return ost.OutputPacket.get();
}

int EncodeFrame(TranscodeRun& run, TOutputStreamState& ost, const AVFrame* frame) {
  TCustomFFmpeg& job = run.job;
  job.WaitWhilePaused();
  media::Encoder& encoder = *ost.Output->encoder;
  AVCodecContext* enc = encoder.Context();
  if (encoder.Send(frame) < 0) throw FFMpegException(EncodingFailure(enc->codec_type));
  AVPacket* packet = OutputPacketOf(ost);
  // Stays 0 when the encoder returns no packet for this frame.
  int lastSize = 0;
  while (true) {
    const int received = encoder.Receive(packet);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
    if (received < 0) throw FFMpegException(EncodingFailure(enc->codec_type));
    const PacketUnref release(packet);
    packet->stream_index = ost.StreamIndex;
    KeepQualityStats(ost, *packet);
    // A coded picture lasts one frame of the encoder's time base; containers that keep sample
    // durations (MP4, 3GP) would otherwise cut the last picture off the track.
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration == 0) packet->duration = 1;
    // Runs after the duration is set, so a duration of 1 becomes one encoder tick expressed in the
    // stream's time base.
    av_packet_rescale_ts(packet, enc->time_base, ost.Stream->time_base);
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO) {
      run.state.VideoBytes += packet->size;
      if (ost.PassLogFile && enc->stats_out != nullptr) std::fputs(enc->stats_out, ost.PassLogFile.get());
    } else if (enc->codec_type == AVMEDIA_TYPE_AUDIO) {
      run.state.AudioBytes += packet->size;
    }
    lastSize = packet->size;
    // Called after the rescale, because EndTs is kept in the stream's time base.
    WriteStreamPacket(run, ost, packet);
  }
  return lastSize;
}

void DrainEncoder(TranscodeRun& run, TOutputStreamState& ost) {
  // A null frame puts the encoder into draining, and the receive loop writes everything it still
  // holds.
  EncodeFrame(run, ost, nullptr);
}

}  // namespace quorbel
