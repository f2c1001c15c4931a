// An input opened for demultiplexing and decoding, knowing nothing of jobs: the transcoding run,
// the media probe and the preview player read media through it.
//
// Every read asks the session's interrupt check while it waits: network protocols between their
// waits, pipes and devices between polls of a tenth of a second (see polling_reader.h), so a
// caller that wants a stuck read to end makes the check say so. A regular file is read by the
// libraries' file protocol; the kernel does not let a read of it be interrupted.
//
// The session owns its container and one decoder slot per stream; the decoders are freed before
// the container they read from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/av_ptr.h"
#include "media/decoder.h"
#include "media/interrupt.h"

namespace quorbel::media {

class PollingReader;

class InputSession {
 public:
  InputSession();
  ~InputSession();
  InputSession(InputSession&&) noexcept;
  InputSession& operator=(InputSession&&) noexcept;

  // Opens `url` with the demuxer `format` (null: the one that recognises it) and the demuxer
  // options `options` (as avformat_open_input takes them: what no one used is left in them).
  // `prepared`, when given, is a context the caller allocated (avformat_alloc_context) and set
  // up; the session takes it. Returns 0 or a library error; a file no demuxer recognises gives
  // AVERROR_DEMUXER_NOT_FOUND (the libraries say AVERROR_INVALIDDATA, which stays for a header
  // that cannot be parsed).
  int Open(const std::string& url, const AVInputFormat* format = nullptr, AVDictionary** options = nullptr,
           InterruptCheck interrupt = {}, FormatContextPtr prepared = {});
  // Takes a container the caller made and described itself (streams added by hand, nothing to
  // read), in place of opening one.
  void Adopt(InputFormatContextPtr context);
  // Reads the stream parameters the container does not state (avformat_find_stream_info); a
  // local file's duration that the demuxer only estimated from the bit rate is then measured
  // from its timestamps (see measured_duration.h), and a file of several programs takes the
  // start and duration of the one a conversion takes (see program_times.h).
  int FindStreamInfo();
  // Frees the decoders, then the container.
  void Close();

  bool IsOpen() const { return context_ != nullptr; }
  AVFormatContext* Context() const { return context_.get(); }
  int StreamCount() const;
  AVStream* Stream(int index) const;

  // The next packet of any stream (av_read_frame); negative at the end or on a failure.
  int ReadPacket(AVPacket* packet);
  // Moves to `timeUs` (microseconds, the container's timeline; the key frame at or before it
  // with AVSEEK_FLAG_BACKWARD) and flushes every open decoder.
  int Seek(int64_t timeUs, int flags = AVSEEK_FLAG_BACKWARD);
  void FlushDecoders();

  // The decoder of stream `index`, made unopened at the first call: `codec`, or else the default
  // decoder of the stream's codec. Later calls return the same decoder whatever `codec` says.
  Decoder& DecoderOf(int index, const AVCodec* codec = nullptr);

 private:
  // Destroyed from the last: decoders, container, custom reader, interrupt check.
  std::unique_ptr<InterruptCheck> interrupt_;
  std::unique_ptr<PollingReader> reader_;
  InputFormatContextPtr context_;
  std::vector<std::unique_ptr<Decoder>> decoders_;  // by stream index
  std::string url_;                                 // as opened; empty when adopted
};

}  // namespace quorbel::media
