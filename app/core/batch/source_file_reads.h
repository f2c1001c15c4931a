// The reads of one add-files step: each file is read by a probe of its own on a thread of its own,
// a few at a time, so that a file that never answers holds neither the files after it nor the
// window. The engine's probe belongs to the user-interface thread, so these make their own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/batch/source_row.h"
#include "quorbel/probe.h"

namespace quorbel::app {

// What the probe read of one file, as its row shows it (without the output tag).
struct SourceFileRead {
  SourceRow row;
  bool opened = false;  // false: the row says "Error", with the probe's reason
  bool threw = false;   // the read failed in an unexpected way; the file is not added
};

// Reads `path` with `probe` into a row.
SourceFileRead ReadSourceFile(TAVProbe& probe, const std::string& path);

class SourceFileReads {
 public:
  SourceFileReads(std::vector<std::string> files, size_t readsAtOnce);
  SourceFileReads(const SourceFileReads&) = delete;
  SourceFileReads& operator=(const SourceFileReads&) = delete;

  // Off the user-interface thread: reads the files in order, at most `readsAtOnce` at a time,
  // and returns when every read it began has ended. `finished(index)` is called as each ends,
  // until Detach.
  void Run(std::function<void(size_t index)> finished);
  // Any thread: reads under way give up, no further read begins.
  void Stop();
  // No `finished` call begins after this returns.
  void Detach();
  // The read of file `index` once it has ended, unless it ended after a stop or threw; each
  // result is handed out once.
  std::optional<SourceFileRead> Take(size_t index);

 private:
  void ReadOne(size_t index, std::shared_ptr<TAVProbe> probe);

  const std::vector<std::string> files_;
  const size_t readsAtOnce_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void(size_t)> finished_;                // guarded by mutex_
  std::vector<std::shared_ptr<TAVProbe>> probes_;       // guarded by mutex_; the reads under way
  std::vector<std::optional<SourceFileRead>> results_;  // guarded by mutex_
  size_t running_ = 0;                                  // guarded by mutex_
  bool stopped_ = false;                                // guarded by mutex_
};

}  // namespace quorbel::app
