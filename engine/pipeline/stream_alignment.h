// Streams whose timestamps start far beyond the rest of their file. Some writers start one
// stream's clock hours ahead of the others (to keep its decoding timestamps positive); a
// conversion that follows them writes a file claiming to last that long.
//
// The rule, judged once per stream at its first packet: the packet's time lies more than
// kFarApartUs beyond everything read so far of every other stream of the file (the first
// timestamps the stream information found count as read, unless the file was opened at a start
// position). Files are stored about in time order, so by then the other streams have been read
// up to about where this one should begin, or to their end; a stream that merely starts late (a
// subtitle two hours into a film) comes when the others are near its time and is left alone.
// Such a stream is moved to start where the earliest of the others starts, and the job's log
// says so. Only first packets are judged: a jump inside a stream stays as it is.
#pragma once

#include <cstdint>

#include "pipeline/transcode_run.h"

namespace quorbel {

constexpr int64_t kFarApartUs = int64_t{3600} * 1000000;

// Notes what `packet` (read from input file `fileIndex`, for `ist`) says of its stream, and adds
// the stream's alignment to its timestamps.
void AlignFarApartStart(TranscodeRun& run, int32_t fileIndex, TInputStreamState& ist, AVPacket& packet);

}  // namespace quorbel
