/*
 * Keeps, for each input stream, the span of timestamps read so far. At a stream's first packet it
 * compares that packet with what the file's other streams have read, and stores a shift that moves
 * a far-apart stream to the others' earliest start. ReadOfOthers gathers that span from the other
 * streams' FirstReadUs and LastReadUs. Unless the file was opened at a position, it also counts
 * their container start times, and it skips streams outside the mapped program. AlignFarApartStart
 * runs once per packet; the LastReadUs it keeps feeds the judgement of streams that start later.
 */
#include "pipeline/stream_alignment.h"

#include <algorithm>
#include <limits>

#include "base/text.h"
#include "media/program_times.h"

namespace quorbel {

namespace {

constexpr int64_t kNone = AV_NOPTS_VALUE;

// earliestUs starts at the int64 maximum so any start lowers it; latestUs starts at
// AV_NOPTS_VALUE, the lowest int64, so any end raises it, and kNone means nothing was read.
struct OthersRead {
  int64_t earliestUs = std::numeric_limits<int64_t>::max();
  int64_t latestUs = kNone;
};

OthersRead ReadOfOthers(TranscodeRun& run, int32_t fileIndex, const TInputStreamState& ist) {
  const TInputFileState& fileState = run.tables.InputFiles[static_cast<size_t>(fileIndex)];
  const InputFile& file = run.job.inputFiles[static_cast<size_t>(fileIndex)];
  // Container start times count as read only when the file was read from its beginning.
  const bool startsKnown = !file.openedAtPosition;
  OthersRead others;
  for (int32_t i = 0; i < fileState.StreamCount; ++i) {
    const TInputStreamState& other = *run.tables.InputStreams[static_cast<size_t>(fileState.FirstStream + i)];
    if (&other == &ist) continue;
    // The other programs' clocks are unrelated: the job's origin is already the mapped one's. A
    // stream it shares with them may run on theirs.
    if (file.mappedProgram != nullptr &&
        !media::OwnsStream(file.Context(), file.mappedProgram, static_cast<unsigned>(i)))
      continue;
    if (other.FirstReadUs != AV_NOPTS_VALUE) {
      others.earliestUs = std::min(others.earliestUs, other.FirstReadUs);
      others.latestUs = std::max(others.latestUs, other.LastReadUs);
    }
    const AVStream* stream = other.Stream;
    if (startsKnown && stream->start_time != AV_NOPTS_VALUE) {
      const int64_t startUs = av_rescale_q(stream->start_time, stream->time_base, AV_TIME_BASE_Q);
      others.earliestUs = std::min(others.earliestUs, startUs);
      others.latestUs = std::max(others.latestUs, startUs);
    }
  }
  return others;
}

}  // namespace

void AlignFarApartStart(TranscodeRun& run, int32_t fileIndex, TInputStreamState& ist, AVPacket& packet) {
  const int64_t time = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
  if (time == AV_NOPTS_VALUE) return;
  const AVRational timeBase = ist.Stream->time_base;
  const int64_t startUs = av_rescale_q(time, timeBase, AV_TIME_BASE_Q);
  // Hostile files carry timestamps near the ends of the range: no sum here may overflow.
  int64_t end = time;
  // When time plus duration overflows, the end stays at the packet's own time.
  if (packet.duration > 0 && __builtin_add_overflow(time, packet.duration, &end)) end = time;
  const int64_t endUs = av_rescale_q(end, timeBase, AV_TIME_BASE_Q);
  if (ist.FirstReadUs == AV_NOPTS_VALUE) {
    ist.FirstReadUs = startUs;
    const OthersRead others = ReadOfOthers(run, fileIndex, ist);
    int64_t beyondUs = 0;
    int64_t shiftUs = 0;
    // Example: others read up to 10 s and this first packet is at 4000 s, so beyondUs is 3990 s,
    // which is more than 3600 s; with the others' earliest at 0 s the shift is -4000 s. An
    // overflowing subtraction leaves the stream unshifted.
    if (others.latestUs != kNone && !__builtin_sub_overflow(startUs, others.latestUs, &beyondUs) &&
        beyondUs > kFarApartUs && !__builtin_sub_overflow(others.earliestUs, startUs, &shiftUs)) {
      ist.AlignShiftUs = shiftUs;
      run.job.Log(0, StrPrintf("Stream #%d.%d starts %.3f s beyond the file's other streams; aligned with "
                               "their start",
                               ist.FileIndex, ist.StreamIndex, static_cast<double>(beyondUs) / 1000000.0));
    }
  }
  ist.LastReadUs = std::max(ist.LastReadUs, endUs);  // AV_NOPTS_VALUE is the lowest of all
  if (ist.AlignShiftUs == 0) return;
  // The shift is kept in microseconds and converted to the stream's time base for each packet.
  const int64_t shift = av_rescale_q(ist.AlignShiftUs, AV_TIME_BASE_Q, timeBase);
  int64_t pts = packet.pts;
  int64_t dts = packet.dts;
  // If either timestamp would overflow, neither is changed, so pts and dts keep the same offset.
  if ((pts != AV_NOPTS_VALUE && __builtin_add_overflow(pts, shift, &pts)) ||
      (dts != AV_NOPTS_VALUE && __builtin_add_overflow(dts, shift, &dts)))
    return;
  packet.pts = pts;
  packet.dts = dts;
}

}  // namespace quorbel
