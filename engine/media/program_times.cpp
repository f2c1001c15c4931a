#include "media/program_times.h"

#include <algorithm>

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
    if (program->discard != AVDISCARD_ALL && Carries(context, program, videoOnly)) return program;
  }
  return nullptr;
}

}  // namespace

const AVProgram* ConvertedProgram(const AVFormatContext* context) {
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

int64_t ProgramDurationUs(const AVProgram* program) {
  int64_t durationUs = 0;
  if (program->start_time == AV_NOPTS_VALUE || program->end_time == AV_NOPTS_VALUE ||
      __builtin_sub_overflow(program->end_time, program->start_time, &durationUs) || durationUs <= 0) {
    return AV_NOPTS_VALUE;
  }
  return durationUs;
}

void UseConvertedProgramTimes(AVFormatContext* context) {
  const AVProgram* program = ConvertedProgram(context);
  if (program == nullptr) return;
  const int64_t durationUs = ProgramDurationUs(program);
  if (durationUs == AV_NOPTS_VALUE) return;
  context->start_time = program->start_time;
  context->duration = durationUs;
}

}  // namespace quorbel::media
