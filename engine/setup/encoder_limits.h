// Fitting an output stream's frame rate, sample rate and channel layout to what its encoder
// takes, so that sources written by other software open the encoder instead of failing it.
#pragma once

#include <string>

#include "job/custom_ffmpeg.h"

namespace quorbel {

// The rate a video whose source gives none is encoded at.
inline constexpr AVRational kDefaultFrameRate{25, 1};

// The source's frame rate as an encoder should see it: media::PictureRate; failing that, 25.
AVRational SourceFrameRate(const AVStream* stream);

// `wanted` moved to a rate the encoder opens with at `compliance` (an strict_std_compliance
// value): of the rates it lists and takes at that compliance, the lowest that is a whole multiple
// of `wanted` (each frame then shown a whole number of times), else the nearest; and for MPEG-4
// Part 2 and H.263, whose headers carry the time base in 16 bits, terms of at most 65535.
AVRational EncoderFrameRate(const AVCodec* encoder, AVCodecID id, AVRational wanted, int compliance);

// The listed sample rate nearest to `wanted` (the higher one of two equally near); `wanted`
// when the encoder lists none or lists it.
int NearestSampleRate(const AVCodec* encoder, int wanted);

// The listed layout whose channel count is nearest to `channels` (the higher count of two
// equally near; the usual layout of a count before others of that count); the usual layout of
// `channels` when the encoder lists none or takes it.
AVChannelLayout NearestChannelLayout(const AVCodec* encoder, int channels);

// Gives the audio encoder context the job's sample rate and channels, moved to the nearest the
// encoder takes (one log line each) unless the options named them; a named value the encoder
// refuses marks the job's OptionRejected and throws FFMpegException listing what it takes.
void FitAudioToEncoder(TCustomFFmpeg& job, AVCodecContext* context, const AVCodec* encoder);

}  // namespace quorbel
