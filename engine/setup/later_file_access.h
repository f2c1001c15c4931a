// The places a job opens by name after its files are open (see quorbel/later_file_access.h).
#pragma once

#include "job/custom_ffmpeg.h"
#include "quorbel/later_file_access.h"

namespace quorbel {

// For a job whose input is open and whose output is created: its output file (a muxer may read
// back what it wrote), the folder of an output whose muxer creates its own files (a picture
// sequence, segments), the folder of an input whose demuxer opens further files (a picture
// sequence, a playlist), the network for an input read over it, the folders of the two-pass
// statistics (the prefix's and the working folder, where libx264 keeps its own) and of the
// "vstats" file when the job writes them.
LaterFileAccessList LaterFileAccessOf(const TCustomFFmpeg& job);

}  // namespace quorbel
