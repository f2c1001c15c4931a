#include "pipeline/stream_alignment.h"

#include <algorithm>
#include <limits>

#include "base/text.h"

namespace quorbel {

namespace {

constexpr int64_t kNone = AV_NOPTS_VALUE;

struct OthersRead {
  int64_t earliestUs = std::numeric_limits<int64_t>::max();
  int64_t latestUs = kNone;
};

OthersRead ReadOfOthers(TranscodeRun& run, int32_t fileIndex, const TInputStreamState& ist) {
  const TInputFileState& fileState = run.tables.InputFiles[static_cast<size_t>(fileIndex)];
  const bool startsKnown = !run.job.inputFiles[static_cast<size_t>(fileIndex)].openedAtPosition;
  OthersRead others;
  for (int32_t i = 0; i < fileState.StreamCount; ++i) {
    const TInputStreamState& other = *run.tables.InputStreams[static_cast<size_t>(fileState.FirstStream + i)];
    if (&other == &ist) continue;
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
  const int64_t endUs = av_rescale_q(time + std::max<int64_t>(packet.duration, 0), timeBase, AV_TIME_BASE_Q);
  if (ist.FirstReadUs == AV_NOPTS_VALUE) {
    ist.FirstReadUs = startUs;
    const OthersRead others = ReadOfOthers(run, fileIndex, ist);
    if (others.latestUs != kNone && startUs - others.latestUs > kFarApartUs) {
      ist.AlignShiftUs = others.earliestUs - startUs;
      run.job.Log(0, StrPrintf("Stream #%d.%d starts %.3f s beyond the file's other streams; aligned with "
                               "their start",
                               ist.FileIndex, ist.StreamIndex,
                               static_cast<double>(startUs - others.latestUs) / 1000000.0));
    }
  }
  ist.LastReadUs = std::max(ist.LastReadUs, endUs);  // AV_NOPTS_VALUE is the lowest of all
  if (ist.AlignShiftUs == 0) return;
  const int64_t shift = av_rescale_q(ist.AlignShiftUs, AV_TIME_BASE_Q, timeBase);
  if (packet.pts != AV_NOPTS_VALUE) packet.pts += shift;
  if (packet.dts != AV_NOPTS_VALUE) packet.dts += shift;
}

}  // namespace quorbel
