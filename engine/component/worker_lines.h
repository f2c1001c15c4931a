// The output of a worker process cut into lines as it arrives. The worker is not trusted: a line
// longer than any event it could honestly write ends the reading instead of growing without end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::worker {

class WorkerLines {
 public:
  // Beyond every event line: a log line is at most 2047 bytes, a message names files of at most
  // 4096 bytes, and JSON writes a byte as at most six.
  static constexpr size_t kMaxLineBytes = 256 * 1024;

  // Appends the lines `bytes` completes, without their ends. False, and nothing more taken from
  // then on, once a line grew beyond kMaxLineBytes.
  bool Append(std::string_view bytes, std::vector<std::string>& lines);
  // At the end of the output: a last line without its end, when there is one.
  void Finish(std::vector<std::string>& lines);
  bool Overlong() const { return overlong_; }

 private:
  std::string pending_;  // after the last whole line
  bool overlong_ = false;
};

}  // namespace quorbel::worker
