// The audio output path: keeps a re-encoded audio stream in step with its input clock (see
// audio_sync.h), converts sample format, rate and channels in one step (ost.Converter, made at
// the first block that needs it), cuts whole encoder frames through ost.AudioFifo and encodes
// them; sample-based encoders (frame size <= 1) take each block whole, without the FIFO.
//
// The samples keep the decoder's own sample format until the converter turns them into the
// encoder's: a 24-bit or floating-point source reaches an encoder that takes its format with
// every bit it had.
//
// What the dispatcher hands in: a decoded frame, the volume applied, and clock.syncPtsUs the
// frame's time in us. Frames are placed at ost.SyncPos, the stream's next sample number at the encoder's
// rate, and written by EncodeFrame (encoder_output.h), which counts AudioBytes and advances ost.EndTs.
#pragma once

#include <cstdint>

#include "pipeline/transcode_run.h"

namespace quorbel {

// One decoded frame for the output stream ost. Throws FFMpegException "Can not
// resample %d channels @ %d Hz to %d channels @ %d Hz" when no converter can be made for the
// pair, "Audio resampling failed" when it fails, "Audio encoding failed" when the encoder fails,
// and the packet writer's errors.
void EncodeAudio(TranscodeRun& run, TOutputStreamState& ost, const FrameClock& clock, const AVFrame& samples);

// End of the run, before the encoder is drained: the converter's last samples, then what
// ost.AudioFifo still holds: whole frames, and the rest as a final short frame when the encoder
// takes one.
void EncodeAudioRemainder(TranscodeRun& run, TOutputStreamState& ost);

}  // namespace quorbel
