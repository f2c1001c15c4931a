/*
 * Cuts worker output into lines: Append keeps an unfinished tail in pending_ across calls, and
 * once a line passes kMaxLineBytes overlong_ stays set, so neither Append nor Finish hands over
 * anything more.
 */
#include "component/worker_lines.h"

#include <utility>

namespace quorbel::worker {

bool WorkerLines::Append(std::string_view bytes, std::vector<std::string>& lines) {
  while (!overlong_ && !bytes.empty()) {
    const size_t end = bytes.find('\n');
    const std::string_view part = bytes.substr(0, end);
    // Checked before appending, so pending_ never grows past kMaxLineBytes.
    if (pending_.size() + part.size() > kMaxLineBytes) {
      overlong_ = true;
      pending_.clear();
      break;
    }
    pending_.append(part);
    if (end == std::string_view::npos) break;
    lines.push_back(std::exchange(pending_, {}));
    bytes.remove_prefix(end + 1);
  }
  return !overlong_;
}

void WorkerLines::Finish(std::vector<std::string>& lines) {
  if (!overlong_ && !pending_.empty()) lines.push_back(std::exchange(pending_, {}));
}

}  // namespace quorbel::worker
