// The timeline of a file that carries several programs (an MPEG-TS of several services whose
// clocks are unrelated): the libraries give the longest program's duration and the earliest
// start of any, but a conversion takes one program, and its progress and the file's duration
// shown to the user are that program's.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace quorbel::media {

// The program a conversion takes by default: the first not discarded that carries video, or else
// the first not discarded that carries any stream; null when the file has fewer than two programs.
const AVProgram* ConvertedProgram(const AVFormatContext* context);

// The first program not discarded that holds every stream of `streamIndexes` (not empty); null
// when there is none or the file has fewer than two programs.
const AVProgram* ProgramHolding(const AVFormatContext* context, const std::vector<unsigned>& streamIndexes);

bool ProgramHolds(const AVProgram* program, unsigned streamIndex);

// The program's span by its own streams' timestamps (microseconds); AV_NOPTS_VALUE when unknown.
int64_t ProgramDurationUs(const AVProgram* program);

// Puts the start and duration of ConvertedProgram, as its own streams' timestamps give them, in
// the file's start_time and duration; leaves them when that program's are unknown.
void UseConvertedProgramTimes(AVFormatContext* context);

}  // namespace quorbel::media
