// An output being written, knowing nothing of jobs: its muxer, its streams with an encoder beside
// each, the byte stream it writes through, and the interleaved writing of packets.
//
// The session owns the encoders and frees them before the container; closing the container
// closes the byte stream (unless the format writes none).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/av_ptr.h"
#include "media/encoder.h"
#include "media/interrupt.h"

namespace quorbel::media {

// Closes the byte stream (unless the format writes none) before freeing the container.
struct OutputFormatContextDeleter {
  void operator()(AVFormatContext* context) const;
};
using OutputFormatContextPtr = std::unique_ptr<AVFormatContext, OutputFormatContextDeleter>;

class OutputSession {
 public:
  OutputSession();
  ~OutputSession();
  OutputSession(OutputSession&&) noexcept;
  OutputSession& operator=(OutputSession&&) noexcept;

  // Makes the muxer for `fileName`: `format`, or the one the name suggests. Returns 0 or a library
  // error (AVERROR_MUXER_NOT_FOUND when no muxer fits the name).
  int Create(const std::string& fileName, const AVOutputFormat* format);
  bool IsCreated() const { return context_ != nullptr; }
  AVFormatContext* Context() const { return context_.get(); }
  const std::string& FileName() const { return fileName_; }
  // Whether the format writes a byte stream of its own (AVFMT_NOFILE not set).
  bool WritesFile() const;

  // A new stream with `encoder` beside it; null when the container takes no more streams (the
  // encoder is then dropped).
  AVStream* AddStream(std::unique_ptr<Encoder> encoder);
  int StreamCount() const;
  AVStream* Stream(int index) const;
  Encoder& EncoderOf(int index) const { return *encoders_[static_cast<size_t>(index)]; }

  // Opens the byte stream for writing, unless the format writes none. Network protocols ask
  // `interrupt` while they wait.
  int OpenFile(InterruptCheck interrupt = {});
  // avformat_write_header; what no one used is left in `options`.
  int WriteHeader(AVDictionary** options);
  // Hands a packet to the interleaving queue (av_interleaved_write_frame), which writes the
  // file's packets in time order. The packet is left blank.
  int WritePacket(AVPacket* packet);
  int WriteTrailer();
  // Closes the byte stream after the trailer, so that an error the system reports only at the
  // end (the last flush, a network file system's close) is not lost: 0 or a library error.
  int CloseFile();
  // Bytes written so far: the byte stream's position; 0 without one.
  int64_t Position() const;
  // Its size when it has one, else its position.
  int64_t SizeBytes() const;

  // Frees the encoders, closes the byte stream and frees the container.
  void Close();

 private:
  std::string fileName_;
  // Destroyed from the last: encoders, container, interrupt check.
  std::unique_ptr<InterruptCheck> interrupt_;
  OutputFormatContextPtr context_;
  std::vector<std::unique_ptr<Encoder>> encoders_;  // by stream index
};

}  // namespace quorbel::media
