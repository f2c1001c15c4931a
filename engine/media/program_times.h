// The timeline of a file that carries several programs (an MPEG-TS of several services whose
// clocks are unrelated): the libraries give the longest program's duration and the earliest
// start of any, but a conversion takes one program, and its progress and the file's duration
// shown to the user are that program's.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

namespace quorbel::media {

// The program a conversion takes by default: the first not discarded that carries video, or else
// the first not discarded that carries any stream; null when the file has fewer than two programs.
const AVProgram* ConvertedProgram(const AVFormatContext* context);

// Puts the start and duration of ConvertedProgram, as its own streams' timestamps give them, in
// the file's start_time and duration; leaves them when that program's are unknown.
void UseConvertedProgramTimes(AVFormatContext* context);

}  // namespace quorbel::media
