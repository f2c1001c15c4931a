#include "media/program_times.h"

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

void UseConvertedProgramTimes(AVFormatContext* context) {
  const AVProgram* program = ConvertedProgram(context);
  int64_t durationUs = 0;
  if (program == nullptr || program->start_time == AV_NOPTS_VALUE || program->end_time == AV_NOPTS_VALUE ||
      __builtin_sub_overflow(program->end_time, program->start_time, &durationUs) || durationUs <= 0) {
    return;
  }
  context->start_time = program->start_time;
  context->duration = durationUs;
}

}  // namespace quorbel::media
