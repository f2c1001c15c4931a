#include "setup/program_streams.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#include "media/program_times.h"

namespace quorbel {

namespace {

using StreamId = std::pair<int32_t, int32_t>;  // input file, stream

std::set<StreamId> MappedSources(const std::vector<TStreamMap>& maps) {
  std::set<StreamId> sources;
  for (const TStreamMap& map : maps) sources.emplace(map.file, map.stream);
  return sources;
}

// The run's own rule for a stream without a map, among the candidates: the first of the kind no
// map takes, or else the last of the kind.
std::optional<TStreamMap> SourceOf(const TCustomFFmpeg& job, AVMediaType kind,
                                   const std::set<StreamId>& taken, bool convertedProgramsOnly) {
  std::optional<TStreamMap> last;
  for (size_t f = 0; f < job.inputFiles.size(); ++f) {
    const InputFile& file = job.inputFiles[f];
    const AVProgram* program = convertedProgramsOnly ? media::ConvertedProgram(file.Context()) : nullptr;
    for (size_t s = 0; s < file.streams.size(); ++s) {
      const auto fileIndex = static_cast<int32_t>(f);
      const auto streamIndex = static_cast<int32_t>(s);
      if (file.streams[s].stream->codecpar->codec_type != kind) continue;
      if (program != nullptr && !media::ProgramHolds(program, static_cast<unsigned>(s))) continue;
      const TStreamMap map{fileIndex, streamIndex, fileIndex, streamIndex};
      if (!taken.contains({fileIndex, streamIndex})) return map;
      last = map;
    }
  }
  return last;
}

bool SomeInputHasPrograms(const TCustomFFmpeg& job) {
  return std::any_of(job.inputFiles.begin(), job.inputFiles.end(), [](const InputFile& file) {
    return media::ConvertedProgram(file.Context()) != nullptr;
  });
}

size_t OutputStreamCount(const TCustomFFmpeg& job) {
  size_t count = 0;
  for (const OutputFile& file : job.outputFiles) count += file.streams.size();
  return count;
}

int32_t DurationMs(int64_t durationUs) {
  return static_cast<int32_t>(std::min<int64_t>(durationUs / 1000, std::numeric_limits<int32_t>::max()));
}

std::optional<int32_t> OpenedDurationMs(const InputFile& file) {
  const int64_t durationUs = file.Context()->duration;
  if (durationUs == AV_NOPTS_VALUE) return std::nullopt;
  return DurationMs(durationUs);
}

// The program of `file` that holds every stream the maps take of it; null when they take none
// or streams of several programs.
const AVProgram* MappedProgram(const std::vector<TStreamMap>& maps, int32_t fileIndex,
                               const InputFile& file) {
  std::vector<unsigned> streams;
  for (const TStreamMap& map : maps) {
    if (map.file == fileIndex && map.stream >= 0 && static_cast<size_t>(map.stream) < file.streams.size()) {
      streams.push_back(static_cast<unsigned>(map.stream));
    }
  }
  return media::ProgramHolding(file.Context(), streams);
}

// Reads `file` from `positionUs` again, by the clock of `program` (its first stream of its own;
// null: the file's default stream's), the one its timestamps keep.
void SeekTo(InputFile& file, const AVProgram* program, int64_t positionUs) {
  AVFormatContext* context = file.Context();
  const int index = program != nullptr ? media::ClockStream(context, program) : -1;
  if (index < 0) {
    av_seek_frame(context, -1, positionUs, AVSEEK_FLAG_BACKWARD);
    return;
  }
  av_seek_frame(context, index, av_rescale_q(positionUs, AV_TIME_BASE_Q, context->streams[index]->time_base),
                AVSEEK_FLAG_BACKWARD);
}

// Moves the file's origin to the start of `program` (null: back to the start it was opened with):
// its timestamps shift by as much, and a file opened at a position reads from there again.
// Hostile files carry start times near the ends of the range: an origin no sum can reach stays.
void StartAt(const OptionState& s, InputFile& file, const AVProgram* program) {
  const int64_t openedUs = file.Context()->start_time;
  const int64_t programUs =
      program != nullptr ? media::SpanOf(file.Context(), program).startUs : AV_NOPTS_VALUE;
  int64_t originUs = programUs != AV_NOPTS_VALUE ? programUs : openedUs;
  if (originUs == AV_NOPTS_VALUE) originUs = 0;
  int64_t shiftUs = 0;
  int64_t offsetUs = file.timestampOffsetUs;
  int64_t positionUs = 0;
  if (__builtin_sub_overflow(originUs, file.originUs, &shiftUs) || shiftUs == 0 ||
      (!s.copyTimestamps && __builtin_sub_overflow(offsetUs, shiftUs, &offsetUs)) ||
      __builtin_add_overflow(originUs, file.startPositionUs, &positionUs)) {
    return;
  }
  file.originUs = originUs;
  file.timestampOffsetUs = offsetUs;
  if (file.openedAtPosition) SeekTo(file, program, positionUs);
}

}  // namespace

void MapToConvertedPrograms(TCustomFFmpeg& job, size_t firstNew) {
  std::vector<TStreamMap>& maps = job.settings.streamMaps;
  if (job.outputFiles.empty() || job.settings.programId != 0 || !SomeInputHasPrograms(job)) return;
  const OutputFile& output = job.outputFiles.back();
  if (firstNew > output.streams.size()) return;
  const size_t newCount = output.streams.size() - firstNew;
  const size_t mappedBefore = OutputStreamCount(job) - newCount;
  if (maps.size() != mappedBefore || mappedBefore + newCount > static_cast<size_t>(kMaxStreamMaps)) return;

  std::set<StreamId> taken = MappedSources(maps);
  std::vector<TStreamMap> added;
  for (size_t i = firstNew; i < output.streams.size(); ++i) {
    const AVMediaType kind = output.streams[i].encoder->Context()->codec_type;
    std::optional<TStreamMap> source = SourceOf(job, kind, taken, true);
    if (!source) source = SourceOf(job, kind, taken, false);
    if (!source) return;
    taken.emplace(source->file, source->stream);
    added.push_back(*source);
  }
  maps.insert(maps.end(), added.begin(), added.end());
}

void UseMappedProgramTimes(TCustomFFmpeg& job) {
  const std::vector<TStreamMap>& maps = job.settings.streamMaps;
  for (size_t f = 0; f < job.inputFiles.size(); ++f) {
    InputFile& file = job.inputFiles[f];
    const AVProgram* program = MappedProgram(maps, static_cast<int32_t>(f), file);
    file.mappedProgram = program;
    StartAt(job.settings, file, program);
    if (program == nullptr) continue;
    const int64_t programUs = media::SpanOf(file.Context(), program).durationUs;
    if (programUs == AV_NOPTS_VALUE) continue;
    const int32_t programMs = DurationMs(programUs);
    const std::optional<int32_t> openedMs = OpenedDurationMs(file);
    if (openedMs == programMs) continue;
    int32_t totalMs = std::max(job.TotalOutputDuration, programMs);
    if (openedMs == job.TotalOutputDuration) {
      // This input set the duration when it was opened; the other inputs' may still be longer.
      totalMs = programMs;
      for (size_t g = 0; g < job.inputFiles.size(); ++g) {
        if (g != f) totalMs = std::max(totalMs, OpenedDurationMs(job.inputFiles[g]).value_or(-1));
      }
    }
    // The output ends at the recording time, whatever the program's length.
    if (job.settings.recordingTimeUs != std::numeric_limits<int64_t>::max()) {
      totalMs = std::min(totalMs, DurationMs(job.settings.recordingTimeUs));
    }
    job.TotalOutputDuration = totalMs;
  }
}

}  // namespace quorbel
