// A video stream's rate of pictures. Demuxers that find no frame rate report their clock's tick
// rate instead (1/time_base: Matroska's and ASF's 1000/1, a 90 kHz clock), which no picture
// rate reaches; the average rate then tells how often pictures come.
#pragma once

#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace quorbel::media {

// Rates at or above this are a container's clock ticks, not pictures.
inline constexpr AVRational kTickRateFloor{1000, 1};

// A rate known and below kTickRateFloor.
bool IsPictureRate(AVRational rate);

// The stream's real base rate unless it is unknown or a clock tick, then its average rate;
// {0, 1} when neither is a picture rate.
AVRational PictureRate(const AVStream* stream);

// For each video stream of `context` (opened from `url`, its stream information found) that has
// no picture rate (PictureRate), when `url` names a local regular file: sets the average
// rate its first packets' timestamps give (a common rate when within 1 % of one), read through a
// second demuxer of the same file so `context` keeps its read position.
void MeasureAverageFrameRates(AVFormatContext* context, const std::string& url);

}  // namespace quorbel::media
