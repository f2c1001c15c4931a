// Handing the options recorded in a job's option state to the contexts the job opens: generic
// options copied from the option templates, private options of one encoder or muxer as an options
// dictionary, and the log of those an open call left unused.
#pragma once

#include <cstdint>
#include <string>

#include "base/av_ptr.h"
#include "job/custom_ffmpeg.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace quorbel {

// Option flag masks (the libraries' AV_OPT_FLAG_* values).
inline constexpr int kEncodingMask = AV_OPT_FLAG_ENCODING_PARAM;
inline constexpr int kDecodingMask = AV_OPT_FLAG_DECODING_PARAM;
inline constexpr int kAudioMask = AV_OPT_FLAG_AUDIO_PARAM;
inline constexpr int kVideoMask = AV_OPT_FLAG_VIDEO_PARAM;
inline constexpr int kSubtitleMask = AV_OPT_FLAG_SUBTITLE_PARAM;

// Copies every recorded option that the template has with all bits of mask set from the template
// into target (an AVCodecContext or AVFormatContext, the template of the same kind).
void ApplyRecordedOptions(const TCustomFFmpeg& job, void* target, void* templateContext, int mask);

// The private options for the given targets (PrivateOptionTarget bits) as an options dictionary;
// none when there are none.
DictionaryPtr PrivateOptionsFor(const TCustomFFmpeg& job, uint32_t targets);

// A copy of options to hand to avcodec_open2 / avformat_write_header (which consume it).
DictionaryPtr CopyOptions(const AVDictionary* options);

// Logs, at level 0, every option left in unused after an open call: "Option 'preset' was not
// used by <owner>".
void LogUnusedOptions(TCustomFFmpeg& job, const AVDictionary* unused, const std::string& owner);

}  // namespace quorbel
