/*
 * Holds a muxer context with one encoder per stream, and the byte stream it writes through. Calls
 * follow the muxing order: Create, AddStream for each stream, OpenFile, WriteHeader, WritePacket
 * for each packet, WriteTrailer, then CloseFile to learn of errors reported only at the end. Close
 * and the context's deleter free the encoders before the container and close the byte stream of
 * formats that write one.
 */
#include "media/output_session.h"

#include <utility>

namespace quorbel::media {

void OutputFormatContextDeleter::operator()(AVFormatContext* context) const {
  // A context without oformat is treated as writing a file, so its pb is closed too.
  if (context->oformat == nullptr || (context->oformat->flags & AVFMT_NOFILE) == 0) avio_closep(&context->pb);
  avformat_free_context(context);
}

OutputSession::OutputSession() = default;
OutputSession::~OutputSession() {
  Close();
}
OutputSession::OutputSession(OutputSession&&) noexcept = default;
OutputSession& OutputSession::operator=(OutputSession&& other) noexcept {
  if (this != &other) {
    Close();
    fileName_ = std::move(other.fileName_);
    interrupt_ = std::move(other.interrupt_);
    context_ = std::move(other.context_);
    encoders_ = std::move(other.encoders_);
  }
  return *this;
}

int OutputSession::Create(const std::string& fileName, const AVOutputFormat* format) {
  Close();
  // The muxer is guessed from the file name, e.g. "out.mkv" gives Matroska's.
  if (format == nullptr) format = av_guess_format(nullptr, fileName.c_str(), nullptr);
  if (format == nullptr) return AVERROR_MUXER_NOT_FOUND;
  AVFormatContext* allocated = nullptr;
  const int result = avformat_alloc_output_context2(&allocated, format, nullptr, fileName.c_str());
  if (result < 0) return result;
  context_.reset(allocated);
  fileName_ = fileName;
  return 0;
}

bool OutputSession::WritesFile() const {
  return context_ && (context_->oformat->flags & AVFMT_NOFILE) == 0;
}

AVStream* OutputSession::AddStream(std::unique_ptr<Encoder> encoder) {
  AVStream* stream = avformat_new_stream(context_.get(), nullptr);
  if (stream == nullptr) return nullptr;
  stream->id = stream->index;
  // A new stream takes the next index, so encoders_ stays indexed by stream.
  encoders_.resize(static_cast<size_t>(stream->index) + 1);
  encoders_[static_cast<size_t>(stream->index)] = std::move(encoder);
  return stream;
}

int OutputSession::StreamCount() const {
  return context_ ? static_cast<int>(context_->nb_streams) : 0;
}

AVStream* OutputSession::Stream(int index) const {
  return index >= 0 && index < StreamCount() ? context_->streams[index] : nullptr;
}

int OutputSession::OpenFile(InterruptCheck interrupt) {
  // Formats that write no byte stream return 0 without storing the check.
  if (!WritesFile()) return 0;
  // The check lives on the heap, so the pointer that avio_open2's callback holds keeps its address
  // when the session is moved.
  interrupt_ = std::make_unique<InterruptCheck>(std::move(interrupt));
  const AVIOInterruptCB callback = InterruptCallbackOf(interrupt_.get());
  return avio_open2(&context_->pb, fileName_.c_str(), AVIO_FLAG_WRITE, &callback, nullptr);
}

int OutputSession::WriteHeader(AVDictionary** options) {
  return avformat_write_header(context_.get(), options);
}

int OutputSession::WritePacket(AVPacket* packet) {
  return av_interleaved_write_frame(context_.get(), packet);
}

int OutputSession::WriteTrailer() {
  return av_write_trailer(context_.get());
}

int OutputSession::CloseFile() {
  if (!WritesFile() || context_->pb == nullptr) return 0;
  // An earlier write failure held in pb->error wins over the close's result, so a late-reported
  // write error is not masked by a successful close.
  const int pending = context_->pb->error;
  const int closed = avio_closep(&context_->pb);
  return pending < 0 ? pending : closed;
}

int64_t OutputSession::Position() const {
  return context_ && context_->pb != nullptr ? avio_tell(context_->pb) : 0;
}

int64_t OutputSession::SizeBytes() const {
  if (!context_ || context_->pb == nullptr) return 0;
  const int64_t size = avio_size(context_->pb);
  // avio_size fails on outputs that cannot seek, such as pipes; the position then stands in for
  // the size.
  return size >= 0 ? size : avio_tell(context_->pb);
}

void OutputSession::Close() {
  encoders_.clear();
  context_.reset();
  interrupt_.reset();
}

}  // namespace quorbel::media
