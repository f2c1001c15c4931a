// Reading a pipe or a device without blocking for ever: the reader waits for data in polls of a
// tenth of a second and asks its interrupt check between them. The libraries' file protocol
// blocks in read(2) until data comes, which on a pipe nobody writes is never, so that neither the
// interrupt callback nor a stop request would ever be seen.
#pragma once

#include <memory>
#include <string>

#include "media/interrupt.h"

namespace quorbel::media {

class PollingReader {
 public:
  // A reader for `url` when it names a local pipe or character device ("/path" or "file:/path");
  // nullptr for anything else (regular files, other protocols). `interrupt` may be null and
  // must outlive the reader. Sets `error` to a library error when the path cannot be opened.
  static std::unique_ptr<PollingReader> ForUrl(const std::string& url, const InterruptCheck* interrupt,
                                               int& error);

  ~PollingReader();
  PollingReader(const PollingReader&) = delete;
  PollingReader& operator=(const PollingReader&) = delete;

  // The byte stream a demuxer reads through (AVFMT_FLAG_CUSTOM_IO); the reader owns it.
  AVIOContext* Io() const { return io_; }

 private:
  PollingReader(int fd, const InterruptCheck* interrupt);
  static int Read(void* opaque, uint8_t* buffer, int size);

  int fd_ = -1;
  const InterruptCheck* interrupt_ = nullptr;
  AVIOContext* io_ = nullptr;
};

}  // namespace quorbel::media
