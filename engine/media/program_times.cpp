/*
 * Picks the program a conversion follows in a file with several programs and measures that
 * program's span from its streams' timestamps, so UseConvertedProgramTimes can replace the file's
 * start and duration. A stream listed by more than one program counts as shared, and ClockStream
 * and SpanOf prefer streams that only one program lists. Program entries that point past the
 * file's stream count are skipped before any stream is looked at.
 */
#include "media/program_times.h"

#include <algorithm>
#include <limits>

namespace quorbel::media {

namespace {

bool Carries(const AVFormatContext* context, const AVProgram* program, bool videoOnly) {
  for (unsigned i = 0; i < program->nb_stream_indexes; ++i) {
    const unsigned index = program->stream_index[i];
    if (index >= context->nb_streams) continue;
    if (!videoOnly || context->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) return true;
  }
  return false;
}

const AVProgram* FirstCarrying(const AVFormatContext* context, bool videoOnly) {
  for (unsigned i = 0; i < context->nb_programs; ++i) {
    const AVProgram* program = context->programs[i];
    // Discarded programs are passed over. A file whose only video program is discarded therefore
    // falls back to the first kept program that carries any stream.
    if (program->discard != AVDISCARD_ALL && Carries(context, program, videoOnly)) return program;
  }
  return nullptr;
}

// Whether a program other than `program` lists stream `index`.
bool ListedElsewhere(const AVFormatContext* context, const AVProgram* program, unsigned index) {
  for (unsigned i = 0; i < context->nb_programs; ++i) {
    const AVProgram* other = context->programs[i];
    if (other != program && ProgramHolds(other, index)) return true;
  }
  return false;
}

}  // namespace

const AVProgram* ConvertedProgram(const AVFormatContext* context) {
  // With one program or none, the result is null, so UseConvertedProgramTimes leaves the file's
  // times as the libraries gave them.
  if (context->nb_programs < 2) return nullptr;
  const AVProgram* program = FirstCarrying(context, true);
  return program != nullptr ? program : FirstCarrying(context, false);
}

bool ProgramHolds(const AVProgram* program, unsigned streamIndex) {
  const unsigned* begin = program->stream_index;
  const unsigned* end = begin + program->nb_stream_indexes;
  return std::find(begin, end, streamIndex) != end;
}

const AVProgram* ProgramHolding(const AVFormatContext* context, const std::vector<unsigned>& streamIndexes) {
  if (context->nb_programs < 2 || streamIndexes.empty()) return nullptr;
  for (unsigned i = 0; i < context->nb_programs; ++i) {
    const AVProgram* program = context->programs[i];
    if (program->discard == AVDISCARD_ALL) continue;
    if (std::all_of(streamIndexes.begin(), streamIndexes.end(),
                    [program](unsigned index) { return ProgramHolds(program, index); })) {
      return program;
    }
  }
  return nullptr;
}

bool OwnsStream(const AVFormatContext* context, const AVProgram* program, unsigned index) {
  return ProgramHolds(program, index) && !ListedElsewhere(context, program, index);
}

int ClockStream(const AVFormatContext* context, const AVProgram* program) {
  int first = -1;
  for (unsigned i = 0; i < program->nb_stream_indexes; ++i) {
    const unsigned index = program->stream_index[i];
    if (index >= context->nb_streams) continue;
    // A stream of its own is returned at once, otherwise the first shared one is kept. For entries
    // [5, 2] where only 5 is listed elsewhere, the result is 2; if both are listed elsewhere, it
    // is 5.
    if (!ListedElsewhere(context, program, index)) return static_cast<int>(index);
    if (first < 0) first = static_cast<int>(index);
  }
  return first;
}

ProgramSpan SpanOf(const AVFormatContext* context, const AVProgram* program) {
  for (const bool ownOnly : {true, false}) {
    int64_t startUs = std::numeric_limits<int64_t>::max();
    int64_t endUs = std::numeric_limits<int64_t>::min();
    for (unsigned i = 0; i < program->nb_stream_indexes; ++i) {
      const unsigned index = program->stream_index[i];
      if (index >= context->nb_streams || (ownOnly && ListedElsewhere(context, program, index))) continue;
      const AVStream* stream = context->streams[index];
      if (stream->start_time == AV_NOPTS_VALUE || stream->time_base.num <= 0 || stream->time_base.den <= 0)
        continue;
      // Hostile files carry timestamps near the ends of the range: no sum here may overflow.
      int64_t end = stream->start_time;
      // When start plus duration would overflow, the whole stream is left out, its start included.
      // Without a positive duration, its end is its start: start 90000 in 1/90000 gives 1 s for
      // both start and end.
      if (stream->duration > 0 && __builtin_add_overflow(stream->start_time, stream->duration, &end))
        continue;
      startUs = std::min(startUs, av_rescale_q(stream->start_time, stream->time_base, AV_TIME_BASE_Q));
      endUs = std::max(endUs, av_rescale_q(end, stream->time_base, AV_TIME_BASE_Q));
    }
    int64_t durationUs = 0;
    // Only a pass that found no stream with usable times falls through to the pass over all
    // streams. Once a pass found one, its result is returned even when its duration is unknown.
    if (startUs == std::numeric_limits<int64_t>::max()) continue;
    // A zero, negative or overflowing spread keeps the known start but gives an unknown duration,
    // which UseConvertedProgramTimes then ignores.
    if (__builtin_sub_overflow(endUs, startUs, &durationUs) || durationUs <= 0)
      return {startUs, AV_NOPTS_VALUE};
    return {startUs, durationUs};
  }
  return {};
}

void UseConvertedProgramTimes(AVFormatContext* context) {
  const AVProgram* program = ConvertedProgram(context);
  if (program == nullptr) return;
  const ProgramSpan span = SpanOf(context, program);
  if (span.durationUs == AV_NOPTS_VALUE) return;
  context->start_time = span.startUs;
  context->duration = span.durationUs;
}

}  // namespace quorbel::media
