// Lines from a file descriptor, read as they come, for a thread that must also notice when it is
// told to end: Next waits for a line or for the wake-up descriptor, whichever comes first.
#pragma once

#include <string>

namespace quorbel::worker {

class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // A line without its end. False at the end of the input (a last line without its end is still
  // returned first) or once `wakeFd` (when >= 0) becomes readable.
  bool Next(std::string& line, int wakeFd = -1);

 private:
  int fd_;
  std::string buffer_;
  bool ended_ = false;
};

}  // namespace quorbel::worker
