// The tables of one transcode run: a state per input file, per input stream and per output
// stream. Transcode builds them at its start and frees them at its end; every part of the
// pipeline works on them.
//
// Threads: the run's own thread owns the input states and the copied streams. A re-encoded audio
// or video output stream is owned by its stage (pipeline_stages.h); the fields the run's thread
// reads of it while the stage runs (positions, counts, coded quality) are atomic.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/av_ptr.h"
#include "job/job_files.h"
#include "media/picture_converter.h"
#include "media/sample_converter.h"
#include "pipeline/audio_buffers.h"
#include "pipeline/pipeline_owners.h"

namespace quorbel {

struct TInputFileState {
  bool EofReached = false;  // reading failed or ended; the file is not chosen again
  int32_t FirstStream = 0;  // index of the file's first stream in the input-stream table
  int32_t StreamCount = 0;  // streams of the file when the run began
};

struct TInputStreamState {
  int32_t FileIndex = 0;
  int32_t StreamIndex = 0;
  AVStream* Stream = nullptr;        // owned by the input file's container
  InputStream* Input = nullptr;      // the job's entry: decoder context, rate emulation
  bool Discard = true;               // no output stream takes this stream; its packets are dropped
  bool DecodingNeeded = false;       // some output stream re-encodes from it
  int64_t ReadStart = 0;             // wall clock (us) at the start, with rate emulation
  int32_t EmuFrames = 0;             // frames delivered under rate emulation
  int64_t NextPts = AV_NOPTS_VALUE;  // us: expected time of the next decoded data
  int64_t Pts = 0;                   // us: time of the data being processed
  // dts (stream time base) of the packet behind the last decoded frame; frame-threaded decoders
  // return frames some packets after the one that carried them.
  int64_t LastFramePacketDts = AV_NOPTS_VALUE;
  // us: the time of the first packet sent since the decoder last gave a frame. A decoder that
  // holds packets back gives their frames later, without times of their own: the first of them
  // starts here, not at the latest packet's time.
  int64_t UnansweredPacketUs = AV_NOPTS_VALUE;
  // us: the end of the last decoded frame, where a following frame without a time begins.
  int64_t DecodedEndUs = AV_NOPTS_VALUE;
  // us, as read (before any correction): the first packet's time and the latest packet end.
  int64_t FirstReadUs = AV_NOPTS_VALUE;
  int64_t LastReadUs = AV_NOPTS_VALUE;
  int64_t AlignShiftUs = 0;  // added to every timestamp: the stream started far apart (stream_alignment.h)
  float Quality = 0.0f;      // quality of the last decoded picture

  FramePtr DecodedFrame;  // reused for every frame the decoder returns

  AVCodecContext* Decoder() const { return Input->decoder->Context(); }
};

struct TOutputStreamState {
  int32_t FileIndex = 0;
  int32_t StreamIndex = 0;         // stream number within the output file
  int32_t SourceIndex = -1;        // feeding entry of the input-stream table
  AVStream* Stream = nullptr;      // owned by the output file's container
  OutputStream* Output = nullptr;  // the job's entry: encoder context, options, fixed quality
  bool EncodingNeeded = false;
  // Frames handed to the video encoder (duplicates included), or packets copied.
  std::atomic<int32_t> FrameNumber{0};
  TInputStreamState* SyncStream = nullptr;  // clock that drives this stream's synchronisation
  // Next output frame (video) or sample (audio), encoder time base.
  std::atomic<int64_t> SyncPos{0};

  // Video: crop, pad and rescale to the encoder's picture.
  bool VideoResample = false;
  FramePtr TempPicture;            // encoder width, height and pixel format
  FramePtr EncoderInput;           // the frame handed to the encoder; references only during one frame
  media::PictureConverter Scaler;  // cropped source pictures to the encoder's size and format
  int32_t ResampleHeight = 0;      // source rows given to the scaler
  bool VideoCrop = false;
  int32_t CropTopBand = 0;
  int32_t CropLeftBand = 0;
  bool VideoPad = false;
  int32_t PadTopBand = 0;
  int32_t PadBottomBand = 0;
  int32_t PadLeftBand = 0;
  int32_t PadRightBand = 0;

  // Audio: one conversion from the decoded samples to the encoder's format, rate and channels,
  // and whole encoder frames.
  bool AudioResample = false;        // resampled whatever the samples look like: rates differ, or "async" > 1
  media::SampleConverter Converter;  // made by the audio path when first needed
  AudioFifoPtr AudioFifo;            // samples in the encoder's format, waiting for a whole frame
  AudioBuffers Audio;                // the audio path's work buffers
  bool IsStart = true;               // cleared by the audio path once the stream is aligned

  FilePtr PassLogFile;  // pass-1 statistics

  // Stream copy: puts the stream's headers in front of key packets ("vglobal" bit 1).
  BsfContextPtr HeaderInserter;
  // End (pts + duration) of the latest packet written, output stream time base.
  std::atomic<int64_t> EndTs{AV_NOPTS_VALUE};

  // The last coded packet's statistics (AV_PKT_DATA_QUALITY_STATS).
  std::atomic<int32_t> CodedQuality{0};  // lambda
  int32_t CodedPictureType = 0;          // AVPictureType
  std::array<std::atomic<int64_t>, 3> CodedError{};
  PacketPtr OutputPacket;  // reused for every packet written to this stream

  AVCodecContext* Encoder() const { return Output->encoder->Context(); }
};

struct RunTables {
  std::vector<TInputFileState> InputFiles;
  std::vector<std::unique_ptr<TInputStreamState>> InputStreams;
  std::vector<std::unique_ptr<TOutputStreamState>> OutputStreams;
};

}  // namespace quorbel
