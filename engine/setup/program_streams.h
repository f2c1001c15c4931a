// What a job converts of an input that carries several programs (a broadcast stream of services
// on unrelated clocks). Streams of different programs do not belong together: their clocks can
// be hours apart, so a video of one beside the sound of another makes a broken file, and the
// job's duration for progress is that of the program it converts.
#pragma once

#include <cstddef>

#include "job/custom_ffmpeg.h"

namespace quorbel {

// Gives the streams of the last output from `firstNew` on a map each, when they have no maps of
// their own (the job's maps pair exactly the output streams before them), no "programid" chose
// a program and some input carries several programs. Each takes the first stream of its kind that
// no map takes yet, as the run would, but among the streams of each input's converted program
// (media::ConvertedProgram) only, the last of them when all are taken; a kind those programs lack
// is chosen among all streams. When some stream finds no source, none is mapped and the run
// reports it.
void MapToConvertedPrograms(TCustomFFmpeg& job, size_t firstNew);

// When the job's maps take streams of an input that all belong to one of its programs, the
// output starts where that program starts (the input's start position, "ss", counts from there,
// and reading starts again there), and the job's duration for progress counts that program's
// duration for the input in place of the one it was opened with (that of the program taken by
// default). A recording time ("t") still bounds it. Otherwise the input keeps the times it was
// opened with. Called again as outputs are added: each call settles the maps given so far.
void UseMappedProgramTimes(TCustomFFmpeg& job);

}  // namespace quorbel
