// The files a job has opened: its inputs (input sessions, with the job's own data per stream)
// and its outputs (output sessions, with an encoder beside each stream). File setup fills them;
// the run reads and writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/av_ptr.h"
#include "media/input_session.h"
#include "media/output_session.h"

namespace quorbel {

struct InputStream {
  AVStream* stream = nullptr;  // the session's
  // The session's decoder of the stream, not opened: filled from the stream's parameters with
  // the recorded decoding options applied (the run opens it when the stream is decoded). Its
  // codec is the forced decoder of the stream's kind or the default decoder of the codec id,
  // when there is one.
  media::Decoder* decoder = nullptr;
  bool rateEmulation = false;  // deliver packets no faster than real time ("re")
};

struct InputFile {
  std::string fileName;
  media::InputSession session;
  // Added to every timestamp read from the file; "itsoffset" minus the start position.
  int64_t timestampOffsetUs = 0;
  // The file time the output's start stands for: the start of the program the job converts.
  int64_t originUs = 0;
  // The input's "ss": reading starts this far after the origin.
  int64_t startPositionUs = 0;
  // Opened at a start position: the streams' first timestamps say nothing of where reading starts.
  bool openedAtPosition = false;
  // Of a file of several programs, the one whose streams the job's maps take; else null.
  const AVProgram* mappedProgram = nullptr;
  std::vector<InputStream> streams;  // by stream index

  AVFormatContext* Context() const { return session.Context(); }
};

struct OutputStream {
  AVStream* stream = nullptr;  // the session's
  // The session's encoder for the stream. For an encoded stream its codec is the chosen encoder
  // (none when the library has no encoder for the codec id); the run opens it and describes the
  // stream from it. For a copied stream it only carries the kind and the few fields file setup
  // sets (codec tag, flags); the run fills the rest from the source.
  media::Encoder* encoder = nullptr;
  bool streamCopy = false;
  // Fixed quantiser as a quality value (quantiser x 118) for every coded picture; 0 = none.
  float quality = 0.0f;
  // Encoder-private options ("preset", "crf", ...) of the stream's kind, for avcodec_open2.
  DictionaryPtr encoderOptions;
};

struct OutputFile {
  std::string fileName;
  media::OutputSession session;
  std::vector<OutputStream> streams;  // by stream index
  // Muxer-private options ("muxrate", "preload", "movflags", ...) for avformat_write_header.
  DictionaryPtr muxerOptions;
  // Set when the run that wrote the file failed: the file lacks its trailer and is removed.
  bool incomplete = false;

  AVFormatContext* Context() const { return session.Context(); }
};

// Closes the session (encoders first, then the byte stream and the container) and deletes the
// file when it exists and is empty, or is a regular file marked incomplete.
void CloseOutputFile(OutputFile& file);

}  // namespace quorbel
