/*
 * Reads the files of one add-files step side by side, with one thread and one probe per file, and
 * keeps each row until the controller takes it. Run starts the reads in file order while fewer
 * than readsAtOnce_ are running. Each read stores its row, frees its slot, wakes Run and calls the
 * callback. Stop ends the loop and interrupts the probes under way, and all shared state is
 * guarded by mutex_.
 */
#include "core/batch/source_file_reads.h"

#include <thread>
#include <utility>

#include "core/batch/media_info_text.h"

namespace quorbel::app {

SourceFileRead ReadSourceFile(TAVProbe& probe, const std::string& path) {
  SourceFileRead read;
  read.row.Caption = path;
  try {
    read.opened = probe.LoadFile(path);
    if (!read.opened) {
      read.row.Cells[kCellProgress] = "Error";
      read.row.FailReason = probe.LastError();
      return read;
    }
    if (probe.VideoStreamCount() > 0) {
      TAVVideoInfo video;
      probe.GetVideoInfo(video);
      read.row.Cells[kCellVideoSize] = VideoSizeCellText(video.Width, video.Height);
      read.row.Cells[kCellFrameRate] = FrameRateCellText(video.FrameRateNum, video.FrameRateDen);
    } else {
      // A file without pictures shows a blank, not an empty cell.
      const std::string blank(1, ' ');
      read.row.Cells[kCellVideoSize] = blank;
      read.row.Cells[kCellFrameRate] = blank;
    }
    TAVFileInfo file;
    probe.GetFileInfo(file);
    read.row.Cells[kCellDuration] = DurationCellText(file.Duration);
  } catch (...) {
    // The row may be half filled here; because threw is set, ReadOne drops the row and stops the
    // whole step.
    read.threw = true;
  }
  return read;
}

// A limit of 0 becomes 1. results_ is sized from files_, so files_ must stay declared before it.
SourceFileReads::SourceFileReads(std::vector<std::string> files, size_t readsAtOnce)
    : files_(std::move(files)), readsAtOnce_(readsAtOnce < 1 ? 1 : readsAtOnce), results_(files_.size()) {}

void SourceFileReads::Run(std::function<void(size_t)> finished) {
  std::vector<std::thread> threads;
  std::unique_lock lock(mutex_);
  finished_ = std::move(finished);
  size_t next = 0;
  while (true) {
    // Run holds mutex_ except while it waits here, so reads can only report during these waits. A
    // freed slot or a stop wakes it.
    changed_.wait(lock, [&] { return stopped_ || running_ < readsAtOnce_; });
    if (stopped_ || next == files_.size()) break;
    auto probe = std::make_shared<TAVProbe>();
    probes_.push_back(probe);
    ++running_;
    threads.emplace_back([this, index = next++, probe] { ReadOne(index, probe); });
  }
  // Waiting under the lock for running_ to reach 0 and only then joining makes every thread leave
  // ReadOne before Run returns.
  changed_.wait(lock, [&] { return running_ == 0; });
  lock.unlock();
  for (std::thread& thread : threads) thread.join();
}

void SourceFileReads::ReadOne(size_t index, std::shared_ptr<TAVProbe> probe) {
  SourceFileRead read = ReadSourceFile(*probe, files_[index]);
  // Kept in its own variable because read is moved away below.
  const bool threw = read.threw;
  std::lock_guard lock(mutex_);
  // A read that ends after a stop (given up, most likely) is not added; one that went wrong in
  // an unexpected way is not added either and ends the step, as a stop does.
  if (!stopped_ && !threw) results_[index] = std::move(read);
  if (threw) stopped_ = true;
  std::erase(probes_, probe);
  --running_;
  changed_.notify_all();
  // This runs with mutex_ held, so the callback must not call Take, Stop or Detach itself, or it
  // deadlocks.
  if (finished_) finished_(index);
}

void SourceFileReads::Stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  for (const auto& probe : probes_) probe->Interrupt();
  changed_.notify_all();
}

void SourceFileReads::Detach() {
  std::lock_guard lock(mutex_);
  finished_ = nullptr;
}

std::optional<SourceFileRead> SourceFileReads::Take(size_t index) {
  std::lock_guard lock(mutex_);
  if (index >= results_.size()) return std::nullopt;
  return std::exchange(results_[index], std::nullopt);
}

}  // namespace quorbel::app
