// The file systems a job of the component found full. A later job whose output goes there fails
// at once with the same reason, instead of converting until the disk refuses it again, until the
// file system has more room than the failed job had when it started.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

// Where a job's output goes: its file system and the room there, measured as the job starts.
struct OutputRoom {
  dev_t device = 0;
  uint64_t availableBytes = 0;
};

// The room for `outputName` (a plain file name: no URL, no "-", no device); nothing otherwise.
std::optional<OutputRoom> MeasureOutputRoom(const std::string& outputName);

class FullFileSystems {
 public:
  // A job that started with `room` failed with `code` writing its output: ENOSPC and EDQUOT
  // (library error codes) mark the file system full.
  void Note(const OutputRoom& room, int code);
  // The code a job starting with `room` would meet at once; 0 when it may try.
  int Refusal(const OutputRoom& room) const;

 private:
  struct Full {
    dev_t device;
    uint64_t availableBytes;  // the room the failed job had
    int code;
  };
  mutable std::mutex mutex_;  // a leaf lock
  std::vector<Full> full_;    // guarded by mutex_
};

}  // namespace quorbel
