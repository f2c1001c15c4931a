// "allstreams": an output that copies every video, audio and subtitle stream of the inputs, in
// their order, in place of one stream of each kind.
#pragma once

#include "job/custom_ffmpeg.h"

namespace quorbel {

// Refuses what cannot go with copying every stream: a codec other than "copy" for a kind, or maps
// of the job's own. Throws FFMpegException.
void CheckEveryStreamOptions(const TCustomFFmpeg& job);

// Gives `file` a copied stream, with a map, for each video, audio and subtitle stream of the
// inputs; of an input of several programs only those of the program the job converts (the one
// "programid" names, else media::ConvertedProgram), since other programs run on other clocks. A
// kind disabled ("vn", "an", "sn") is left out silently. A stream the container cannot hold (a
// data stream, broadcast teletext in Matroska, as avformat_query_codec says) and streams beyond
// the table's kMaxStreamMaps are left out with a line in the job's log naming them, so that one
// such stream does not cost the whole copy.
void AddEveryStream(TCustomFFmpeg& job, OutputFile& file);

}  // namespace quorbel
