/*
 * Next serves complete lines from buffer_ and waits in poll only when none is buffered. A read
 * error or the end of input sets ended_, after which any leftover text comes back once as a last
 * line.
 */
#include "line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quorbel::worker {

bool LineReader::Next(std::string& line, int wakeFd) {
  for (;;) {
    if (const size_t end = buffer_.find('\n'); end != std::string::npos) {
      line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return true;
    }
    if (ended_) {
      if (buffer_.empty()) return false;
      line = std::move(buffer_);
      buffer_.clear();
      return true;
    }
    pollfd waiting[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int ready = poll(waiting, wakeFd >= 0 ? 2 : 1, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      ended_ = true;
      continue;
    }
    // Checked before reading, so a wake-up ends Next even when input is waiting.
    if (wakeFd >= 0 && waiting[1].revents != 0) return false;
    char chunk[4096];
    const ssize_t count = read(fd_, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      ended_ = true;
      continue;
    }
    buffer_.append(chunk, static_cast<size_t>(count));
  }
}

}  // namespace quorbel::worker
