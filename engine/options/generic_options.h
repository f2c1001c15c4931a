// Generic options: option names the engine does not handle itself, passed to the libraries' own
// named options. They are set in the job's option templates (five codec contexts, a container
// context, a scaler context) and their names recorded; ApplyRecordedOptions
// (job/recorded_options.h) later copies them into the real contexts. Options of one encoder's or
// muxer's own option class (libx264 "preset", "crf", mpeg "muxrate", mp4 "movflags") are kept as
// private options and handed over in the options dictionary when the codec or file is opened.
#pragma once

#include <string>

#include "job/custom_ffmpeg.h"
#include "job/recorded_options.h"

namespace quorbel {

// Sets a library option by name. Returns false (and drops the option) when the name or value is
// blank or no library option of that name exists; a known option whose value the library rejects
// is also dropped, with a level-0 log line, or, for a job with StrictOptions, throws
// FFMpegException with that line's text. Setting a non-zero "debug" or "fdebug" raises the job's
// Verbosity to 2.
bool SetGenericOption(TCustomFFmpeg& job, const std::string& name, const std::string& value);

}  // namespace quorbel
