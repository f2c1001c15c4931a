#include "media/polling_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string_view>

extern "C" {
#include <libavutil/mem.h>
}

namespace quorbel::media {

namespace {

constexpr int kPollMs = 100;
constexpr int kBufferBytes = 32768;

// The local path of a url without a protocol, or with the file protocol; empty otherwise.
std::string LocalPath(const std::string& url) {
  constexpr std::string_view kFile = "file:";
  if (std::string_view(url).starts_with(kFile)) return url.substr(kFile.size());
  const size_t colon = url.find(':');
  // "c:" is no protocol on this platform either; anything with "://" or a protocol name is one.
  if (colon != std::string::npos && url.find('/') > colon) return "";
  return url;
}

}  // namespace

std::unique_ptr<PollingReader> PollingReader::ForUrl(const std::string& url, const InterruptCheck* interrupt,
                                                     int& error) {
  error = 0;
  const std::string path = LocalPath(url);
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode))) {
    return nullptr;
  }
  // Without O_NONBLOCK, opening a pipe would wait for a writer, beyond any interrupt check.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = AVERROR(errno);
    return nullptr;
  }
  std::unique_ptr<PollingReader> reader(new PollingReader(fd, interrupt));
  if (reader->io_ == nullptr) {
    error = AVERROR(ENOMEM);
    return nullptr;
  }
  return reader;
}

PollingReader::PollingReader(int fd, const InterruptCheck* interrupt) : fd_(fd), interrupt_(interrupt) {
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  if (buffer == nullptr) return;
  io_ = avio_alloc_context(buffer, kBufferBytes, 0, this, &PollingReader::Read, nullptr, nullptr);
  if (io_ == nullptr) {
    av_free(buffer);
    return;
  }
  io_->seekable = 0;
}

PollingReader::~PollingReader() {
  if (io_ != nullptr) av_freep(&io_->buffer);
  avio_context_free(&io_);
  if (fd_ >= 0) close(fd_);
}

int PollingReader::Read(void* opaque, uint8_t* buffer, int size) {
  auto* reader = static_cast<PollingReader*>(opaque);
  while (true) {
    pollfd waiting{reader->fd_, POLLIN, 0};
    const int ready = poll(&waiting, 1, kPollMs);
    if (ready > 0) {
      const ssize_t read = ::read(reader->fd_, buffer, static_cast<size_t>(size));
      if (read > 0) return static_cast<int>(read);
      if (read == 0) return AVERROR_EOF;  // the last writer has gone
      if (errno != EAGAIN && errno != EINTR) return AVERROR(errno);
    } else if (ready < 0 && errno != EINTR) {
      return AVERROR(errno);
    }
    if (reader->interrupt_ != nullptr && *reader->interrupt_ && (*reader->interrupt_)()) return AVERROR_EXIT;
  }
}

}  // namespace quorbel::media
