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

// The listed sample rate nearest to `wanted` (the higher one of two equally near). Encoders that
// list none but refuse rates: the AMR encoders take only theirs (8 and 16 kHz), the WMA encoders
// none above 48 kHz. `wanted` when the encoder takes it.
int NearestSampleRate(const AVCodec* encoder, int wanted);

// The listed layout whose channel count is nearest to `channels` (the higher count of two
// equally near; the usual layout of a count before others of that count). Encoders that list
// none but refuse counts: the AMR encoders take mono, the libraries' own Vorbis encoder stereo,
// the WMA encoders at most two. The usual layout of `channels` when the encoder takes it.
AVChannelLayout NearestChannelLayout(const AVCodec* encoder, int channels);

// The bit rate (bit/s) nearest to `wanted` that the encoder of `id` takes at `sampleRate` (the
// higher one of two equally near): MPEG audio layer II only the rates of its table, the MPEG-1
// table from 32 kHz up, the MPEG-2 one below. Other encoders take `wanted` or choose themselves.
int64_t NearestBitRate(AVCodecID id, int sampleRate, int64_t wanted);

// Gives the audio encoder context the job's sample rate and channels, moved to the nearest the
// encoder takes (one log line each) unless the options named them; a named value the encoder
// refuses marks the job's OptionRejected and throws FFMpegException listing what it takes. A bit
// rate that is a wish (OptionState::audioBitRateFits) is moved likewise, with a log line.
void FitAudioToEncoder(TCustomFFmpeg& job, AVCodecContext* context, const AVCodec* encoder);

struct PictureSize {
  int width = 0;
  int height = 0;
  bool operator==(const PictureSize&) const = default;
};

// The size nearest to `wanted` that the encoder of `id` opens with at the pixel format `format`:
// H.263 one of its five sizes (the nearest by the sum of the differences of the sides, the larger
// of two equally near); RealVideo 1.0 sides in multiples of 16 and 2.0 in multiples of 4, WMV 7
// and 8 an even width, H.264, H.265 and AV1 at subsampled chroma even sides (each side rounded to the
// nearest, halves up). Other encoders take `wanted`.
PictureSize EncoderPictureSize(AVCodecID id, AVPixelFormat format, PictureSize wanted);

// Moves the video encoder context's size to the nearest the encoder takes, with a line in the log,
// unless the options named the size (OptionState::frameSizeNamed); the pads keep their width and
// the picture is scaled into the rest. Call once the context has its size and pixel format.
void FitPictureToEncoder(TCustomFFmpeg& job, AVCodecContext* context);

}  // namespace quorbel
