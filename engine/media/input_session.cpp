/*
 * Opens an input for demultiplexing, with a context the caller prepared or a fresh one, giving it
 * the interrupt check and, when PollingReader::ForUrl returns a reader, that reader as custom I/O.
 * FindStreamInfo comes after a successful Open: it measures durations and frame rates through a
 * second demuxer only when there is no custom reader, then applies program times. Decoders are
 * made per stream index on first request by DecoderOf, and all are flushed after each successful
 * seek. Close and move assignment drop the decoders before the container, and the container before
 * the reader it reads through.
 */
#include "media/input_session.h"

#include <utility>

#include "media/frame_rate.h"
#include "media/measured_duration.h"
#include "media/polling_reader.h"
#include "media/program_times.h"

namespace quorbel::media {

namespace {

// Whether some demuxer claims the file, by its name or by its first bytes, as opening does.
bool SomeDemuxerClaims(const std::string& url) {
  // A name match with any score above zero counts as a claim, and the file is not opened for it.
  AVProbeData byName{};
  byName.filename = url.c_str();
  int score = 0;
  if (av_probe_input_format2(&byName, 0, &score) != nullptr) return true;

  // Otherwise the file is opened on its own and its first bytes are probed; a found format means
  // some demuxer claims it.
  AVIOContext* bytes = nullptr;
  // Unreadable now: nothing to learn, keep the code the open returned.
  if (avio_open(&bytes, url.c_str(), AVIO_FLAG_READ) < 0) return true;
  const AVInputFormat* format = nullptr;
  const int result = av_probe_input_buffer2(bytes, &format, url.c_str(), nullptr, 0, 0);
  avio_closep(&bytes);
  return result >= 0 && format != nullptr;
}

}  // namespace

InputSession::InputSession() = default;
InputSession::~InputSession() {
  Close();
}
InputSession::InputSession(InputSession&&) noexcept = default;
// Close frees this session's decoders before its container, as the destructor does, before any
// member of `other` is taken.
InputSession& InputSession::operator=(InputSession&& other) noexcept {
  if (this != &other) {
    Close();
    interrupt_ = std::move(other.interrupt_);
    reader_ = std::move(other.reader_);
    context_ = std::move(other.context_);
    decoders_ = std::move(other.decoders_);
    url_ = std::move(other.url_);
  }
  return *this;
}

int InputSession::Open(const std::string& url, const AVInputFormat* format, AVDictionary** options,
                       InterruptCheck interrupt, FormatContextPtr prepared) {
  Close();
  // The check lives on the heap, so the pointer given to the context's callback keeps its address
  // when the session is moved.
  interrupt_ = std::make_unique<InterruptCheck>(std::move(interrupt));
  if (!prepared) prepared.reset(avformat_alloc_context());
  if (!prepared) return AVERROR(ENOMEM);
  prepared->interrupt_callback = InterruptCallbackOf(interrupt_.get());
  int error = 0;
  // A null reader with no error means the URL is read by the libraries' own protocols; only a
  // negative `error` ends the open here.
  reader_ = PollingReader::ForUrl(url, interrupt_.get(), error);
  if (error < 0) return error;
  if (reader_) {
    prepared->pb = reader_->Io();
    // With AVFMT_FLAG_CUSTOM_IO the library leaves pb to its owner, here reader_.
    prepared->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  // A failed open frees the context.
  AVFormatContext* context = prepared.release();
  int result = avformat_open_input(&context, url.c_str(), format, options);
  if (result < 0) {
    // Probing a pipe again would eat what the open read of it.
    if (result == AVERROR_INVALIDDATA && format == nullptr && !reader_ && !SomeDemuxerClaims(url)) {
      result = AVERROR_DEMUXER_NOT_FOUND;
    }
    // On failure the session keeps no reader and no context, so IsOpen stays false.
    reader_.reset();
    return result;
  }
  context_.reset(context);
  url_ = url;
  return result;
}

void InputSession::Adopt(InputFormatContextPtr context) {
  Close();
  context_ = std::move(context);
}

int InputSession::FindStreamInfo() {
  // Must run before avformat_find_stream_info, so that all-ones track durations are not summed
  // into the file's. Its answer chooses between measuring outright and measuring only a bit-rate
  // estimate.
  const bool headerDurationUnknown = ForgetUnknownTrackDurations(context_.get());
  // No lock around it: the decoders it opens are opened as in Decoder::Open.
  const int result = avformat_find_stream_info(context_.get(), nullptr);
  // Pipes and devices cannot be read twice.
  if (result >= 0 && !reader_) {
    if (headerDurationUnknown) {
      MeasureDurationFromPackets(context_.get(), url_);
    } else {
      MeasureEstimatedDuration(context_.get(), url_);
    }
  }
  if (result >= 0 && !reader_) MeasureAverageFrameRates(context_.get(), url_);
  // Program times are applied to every input, pipes and devices included.
  if (result >= 0) UseConvertedProgramTimes(context_.get());
  return result;
}

void InputSession::Close() {
  decoders_.clear();
  context_.reset();
  reader_.reset();
  url_.clear();
}

int InputSession::StreamCount() const {
  return context_ ? static_cast<int>(context_->nb_streams) : 0;
}

AVStream* InputSession::Stream(int index) const {
  // Gives null for an index out of range, and for a session with no context, whose StreamCount is
  // 0.
  return index >= 0 && index < StreamCount() ? context_->streams[index] : nullptr;
}

int InputSession::ReadPacket(AVPacket* packet) {
  return av_read_frame(context_.get(), packet);
}

int InputSession::Seek(int64_t timeUs, int flags) {
  const int result = av_seek_frame(context_.get(), -1, timeUs, flags);
  // Decoders are flushed only after a seek that succeeded; a failed seek leaves their state as it
  // was.
  if (result >= 0) FlushDecoders();
  return result;
}

void InputSession::FlushDecoders() {
  for (const std::unique_ptr<Decoder>& decoder : decoders_) {
    if (decoder) decoder->Flush();
  }
}

Decoder& InputSession::DecoderOf(int index, const AVCodec* codec) {
  // The vector grows to reach `index`; slots in between stay null until asked for.
  if (static_cast<size_t>(index) >= decoders_.size()) decoders_.resize(static_cast<size_t>(index) + 1);
  std::unique_ptr<Decoder>& decoder = decoders_[static_cast<size_t>(index)];
  // Stream(index) is dereferenced, so `index` must name an existing stream.
  if (!decoder) decoder = std::make_unique<Decoder>(*Stream(index), codec);
  return *decoder;
}

}  // namespace quorbel::media
