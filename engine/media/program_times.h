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

// Whether `program` lists stream `index` and no other program does: a stream of its own, on its
// clock.
bool OwnsStream(const AVFormatContext* context, const AVProgram* program, unsigned index);

// The program's first stream of its own, else its first stream; -1 when it lists none the file has.
int ClockStream(const AVFormatContext* context, const AVProgram* program);

// Where a program's streams start and end, in microseconds; AV_NOPTS_VALUE when unknown.
struct ProgramSpan {
  int64_t startUs = AV_NOPTS_VALUE;
  int64_t durationUs = AV_NOPTS_VALUE;
};

// The program's span by the timestamps of the streams that are its own, those no other program
// lists: a stream several services share runs on the clock of one of them, and the libraries'
// correction of wrapped timestamps, which goes by program, may move it or the program's own
// streams a whole wrap (26.5 h) away. All its streams count when none of its own has times.
ProgramSpan SpanOf(const AVFormatContext* context, const AVProgram* program);

// Puts the start and duration of ConvertedProgram, as SpanOf gives them, in
// the file's start_time and duration; leaves them when that program's are unknown.
void UseConvertedProgramTimes(AVFormatContext* context);

}  // namespace quorbel::media
