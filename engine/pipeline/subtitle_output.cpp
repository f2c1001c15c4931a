/*
 * Turns decoded subtitles into packets of an output stream, placed at the input pts plus the
 * subtitle's start display time in the output time base. WriteSubtitle encodes into one run-wide
 * buffer and writes a packet that points into it. For DVB subtitles the display span is not
 * carried by the packet. An empty "clear" subtitle is instead recorded in the run's PendingClears,
 * keyed by file and stream index. It is written when the stream's next subtitle comes, or at
 * FinishSubtitles, and never later than what follows it.
 */
#include "pipeline/subtitle_output.h"

#include <algorithm>

#include "pipeline/encoder_output.h"
#include "quorbel/exceptions.h"

namespace quorbel {

namespace {

constexpr size_t kSubtitleBufferBytes = 65536;
constexpr AVRational kMilliseconds{1, 1000};

// Encodes the subtitle and writes it at `time` (output stream time base) for `duration`.
void WriteSubtitle(TranscodeRun& run, TOutputStreamState& ost, const AVSubtitle& subtitle, int64_t time,
                   int64_t duration) {
  // Shared by every subtitle stream of the run and sized on first use; the packet borrows its
  // memory, so the packet is written before the next subtitle can overwrite it.
  std::vector<uint8_t>& buffer = run.state.videoBuffers.SubtitleBuffer;
  if (buffer.empty()) buffer.resize(kSubtitleBufferBytes);
  const int size =
      ost.Output->encoder->EncodeSubtitle(buffer.data(), static_cast<int>(buffer.size()), subtitle);
  if (size < 0) throw FFMpegException("Subtitle encoding failed");
  // The encoder produced no bytes: nothing is written.
  if (size == 0) return;
  AVPacket* packet = OutputPacketOf(ost);
  const PacketUnref release(packet);
  packet->data = buffer.data();
  packet->size = size;
  packet->stream_index = ost.StreamIndex;
  packet->pts = time;
  packet->dts = time;
  packet->duration = duration;
  WriteStreamPacket(run, ost, packet);
}

// A page without regions: it takes the shown subtitle off the screen.
void WriteClear(TranscodeRun& run, TOutputStreamState& ost, int64_t time) {
  AVSubtitle clear{};
  WriteSubtitle(run, ost, clear, time, 0);
}

std::vector<PendingSubtitleClear>::iterator PendingClearOf(TranscodeRun& run, const TOutputStreamState& ost) {
  std::vector<PendingSubtitleClear>& pending = run.state.videoBuffers.PendingClears;
  return std::find_if(pending.begin(), pending.end(), [&](const PendingSubtitleClear& clear) {
    return clear.fileIndex == ost.FileIndex && clear.streamIndex == ost.StreamIndex;
  });
}

// Writes the stream's pending clear no later than `latest`; one that would not come after the
// subtitle it clears is dropped.
void ResolvePendingClear(TranscodeRun& run, TOutputStreamState& ost, int64_t latest) {
  const auto pending = PendingClearOf(run, ost);
  if (pending == run.state.videoBuffers.PendingClears.end()) return;
  const PendingSubtitleClear clear = *pending;
  run.state.videoBuffers.PendingClears.erase(pending);
  // Example: shown at 1000, due at 5000, next subtitle at 4000 (latest 3999) writes the clear at
  // 3999; had the next one come at 900, time 900 is not after 1000 and the clear is dropped.
  const int64_t time = std::min(clear.clearAt, latest);
  if (time > clear.shownAt) WriteClear(run, ost, time);
}

}  // namespace

void EncodeSubtitle(TranscodeRun& run, TOutputStreamState& ost, TInputStreamState& ist,
                    const AVSubtitle& subtitle, int64_t pts) {
  TCustomFFmpeg& job = run.job;
  if (pts == AV_NOPTS_VALUE) {
    job.Log(0, "Subtitle packets must have a pts");
    return;
  }
  const AVRational timeBase = ost.Stream->time_base;
  const int64_t packetTime = av_rescale_q(pts, ist.Stream->time_base, timeBase);
  const int64_t shownAt = packetTime + av_rescale_q(subtitle.start_display_time, kMilliseconds, timeBase);
  // A zero span when the end is not after the start, so the unsigned subtraction cannot wrap.
  const uint32_t spanMs = subtitle.end_display_time > subtitle.start_display_time
                              ? subtitle.end_display_time - subtitle.start_display_time
                              : 0;
  const bool dvb = ost.Encoder()->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
  // Any earlier clear must land before this subtitle's packet, hence the bound one tick before it.
  if (dvb) ResolvePendingClear(run, ost, shownAt - 1);

  // Encoders take the display span from the packet's own time on; the rectangles stay the
  // decoder's (a shallow copy).
  AVSubtitle shown = subtitle;
  shown.start_display_time = 0;
  shown.end_display_time = spanMs;
  // UINT32_MAX as end display time is taken as no end, so such a subtitle, like a DVB one, gets
  // duration 0.
  const bool timed = !dvb && spanMs > 0 && subtitle.end_display_time != UINT32_MAX;
  WriteSubtitle(run, ost, shown, shownAt, timed ? av_rescale_q(spanMs, kMilliseconds, timeBase) : 0);
  if (dvb) {
    // In a 1/90000 base, packetTime 90000 with an end display time of 2000 ms gives clearAt
    // 270000.
    const int64_t clearAt = packetTime + av_rescale_q(subtitle.end_display_time, kMilliseconds, timeBase);
    run.state.videoBuffers.PendingClears.push_back({ost.FileIndex, ost.StreamIndex, shownAt, clearAt});
  }
}

void FinishSubtitles(TranscodeRun& run, TOutputStreamState& ost) {
  RunTables& tables = run.tables;
  // Stays INT64_MAX when no other stream of the file has an end time, so the pending clear keeps
  // its own due time.
  int64_t fileEnd = INT64_MAX;
  for (const auto& other : tables.OutputStreams) {
    if (other->FileIndex != ost.FileIndex || other.get() == &ost || other->EndTs == AV_NOPTS_VALUE) continue;
    const int64_t end = av_rescale_q(other->EndTs, other->Stream->time_base, ost.Stream->time_base);
    fileEnd = fileEnd == INT64_MAX ? end : std::max(fileEnd, end);
  }
  ResolvePendingClear(run, ost, fileEnd);
}

}  // namespace quorbel
