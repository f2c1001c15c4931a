// The component's reading of a worker process's output, which it does not trust: the bytes are
// cut into lines as they would arrive in pieces from the socket (the first byte sets the size of
// the pieces), and each line is decoded as an event. A line too long ends the reading.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "component/worker_lines.h"
#include "component/worker_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return -1;
  const size_t piece = static_cast<size_t>(data[0]) * 64 + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  quorbel::worker::WorkerLines splitter;
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const size_t taken = std::min(piece, bytes.size());
    if (!splitter.Append(bytes.substr(0, taken), lines)) break;
    bytes.remove_prefix(taken);
  }
  splitter.Finish(lines);
  for (const std::string& line : lines) {
    if (line.size() > quorbel::worker::WorkerLines::kMaxLineBytes) __builtin_trap();
    const auto event = quorbel::worker::DecodeEvent(line);
    if (event && event->kind == quorbel::worker::Event::Kind::kProgress &&
        (event->progress.frame < -1 || event->progress.fps < -1)) {
      __builtin_trap();
    }
  }
  return 0;
}
