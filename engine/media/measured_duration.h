// Durations from the packets' own timestamps, for files whose demuxer only estimates the
// duration from the bit rate (an MP3 without a frame-count header, ADTS AAC, elementary streams):
// with a variable bit rate that estimate is several percent off; and for files whose header
// says the duration is unknown (a fragmented MP4).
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

// Whether `url` names a local regular file, which a second demuxer may read without taking
// anything from the first.
bool IsLocalRegularFile(const std::string& url);

// When `url` names a local regular file, puts in the file's and the streams' durations of
// `context` (opened from `url`, its stream information found) what the timestamps of the packets
// say, read through a second demuxer of the same file so `context` keeps its read position.
// Leaves `context` as it was when that fails.
void MeasureDurationFromPackets(AVFormatContext* context, const std::string& url);

// MeasureDurationFromPackets when `context` holds a duration estimated from the bit rate (not an
// unknown one).
void MeasureEstimatedDuration(AVFormatContext* context, const std::string& url);

// ISO base media files mark a track's duration unknown by setting all its bits, as fragmented MP4s
// do, whose samples come in later fragments; the demuxer takes that for 4294967295 ticks (39 hours
// at 30000 ticks a second). Call between opening `context` and finding its stream information:
// makes such durations unknown, so the file's is not made of them; true when there was one.
bool ForgetUnknownTrackDurations(AVFormatContext* context);

}  // namespace quorbel::media
