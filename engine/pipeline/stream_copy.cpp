/*
 * Passes a source packet on to an output stream without decoding it. CopyPacket skips packets
 * until the stream's first key packet and adds each packet's size to the run's audio or video byte
 * count. It then references the packet into the stream's own output packet, rescales the
 * timestamps from the input stream's time base to the output's, and writes it. The write goes
 * directly, or through the stream's header-inserting bitstream filter when it has one.
 */
#include "pipeline/stream_copy.h"

#include <new>

#include "base/text.h"
#include "pipeline/encoder_output.h"
#include "quorbel/exceptions.h"

namespace quorbel {

namespace {

[[noreturn]] void ThrowHeaderInsertionFailed(const TOutputStreamState& ost) {
  throw FFMpegException(
      StrPrintf("Cannot insert the stream headers of output stream #%d.%d", ost.FileIndex, ost.StreamIndex));
}

// One packet sent into the filter can come out as zero or more packets, so they are drained in a
// loop until the filter asks for more input (EAGAIN) or is finished (EOF).
void WriteWithHeaders(TranscodeRun& run, TOutputStreamState& ost, AVPacket* packet) {
  AVBSFContext* inserter = ost.HeaderInserter.get();
  if (av_bsf_send_packet(inserter, packet) < 0) ThrowHeaderInsertionFailed(ost);
  while (true) {
    const int received = av_bsf_receive_packet(inserter, packet);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
    if (received < 0) ThrowHeaderInsertionFailed(ost);
    // The same packet is refilled on each pass, so it is unreferenced after each write before the
    // next receive.
    const PacketUnref release(packet);
    WriteStreamPacket(run, ost, packet);
  }
}

}  // namespace

void CopyPacket(TranscodeRun& run, TOutputStreamState& ost, const TInputStreamState& ist,
                const AVPacket& packet) {
  // A decoder could not start from what comes before the first key packet.
  if (ost.FrameNumber == 0 && (packet.flags & AV_PKT_FLAG_KEY) == 0) return;
  switch (ist.Stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      run.state.AudioBytes += packet.size;
      break;
    case AVMEDIA_TYPE_VIDEO:
      run.state.VideoBytes += packet.size;
      ++ost.SyncPos;
      break;
    default:
      break;
  }
  AVPacket* output = OutputPacketOf(ost);
  if (av_packet_ref(output, &packet) < 0) throw std::bad_alloc();
  const PacketUnref release(output);
  const AVRational from = ist.Stream->time_base;
  const AVRational to = ost.Stream->time_base;
  output->stream_index = ost.StreamIndex;
  output->pts = packet.pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(packet.pts, from, to);
  // Without a dts, the input stream's current time ist.Pts (microseconds) stands in; ist.Pts
  // 2,000,000 into a 1/90000 base gives dts 180000.
  output->dts = packet.dts == AV_NOPTS_VALUE ? av_rescale_q(ist.Pts, AV_TIME_BASE_Q, to)
                                             : av_rescale_q(packet.dts, from, to);
  output->duration = av_rescale_q(packet.duration, from, to);
  output->time_base = to;
  output->pos = -1;
  if (ost.HeaderInserter) {
    WriteWithHeaders(run, ost, output);
  } else {
    WriteStreamPacket(run, ost, output);
  }
  // Counted only after a successful write, so a packet that throws does not open the gate for
  // non-key packets.
  ++ost.FrameNumber;
}

}  // namespace quorbel
