// Durations from the packets' own timestamps, for files whose demuxer only estimates the
// duration from the bit rate (an MP3 without a frame-count header, ADTS AAC, elementary streams):
// with a variable bit rate that estimate is several percent off.
#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace quorbel::media {

// Files up to this size are read whole; of a larger one this much gives the rate at which the
// rest is reckoned. Reading packets this size takes a few tens of milliseconds.
constexpr int64_t kDurationScanBytes = int64_t{16} << 20;

// When `context` (opened from `url`, its stream information found) holds a duration estimated
// from the bit rate (not an unknown one) and `url` names a local regular file, puts in the file's and the
// streams' durations what the timestamps of the packets say, read through a second demuxer of the same file
// so `context` keeps its read position. Leaves `context` as it was when that fails.
void MeasureEstimatedDuration(AVFormatContext* context, const std::string& url);

}  // namespace quorbel::media
