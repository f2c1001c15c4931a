// One row of the source list: a file to convert, what the probe read of it and how its
// conversion went.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quorbel/job_outcome.h"

namespace quorbel::app {

// Where a row stands in the batch. kIdle: not in it (or not reached before a stop).
enum class RowState { kIdle, kPending, kRunning, kDone, kFailed, kStopped };

// The row's cells, by column.
enum SourceCell : int {
  kCellVideoSize = 0,  // "Video Size"
  kCellFrameRate = 1,  // "Frame Rate"
  kCellDuration = 2,   // "Duration"
  kCellOutput = 3,     // "Output": the output tag
  kCellProgress = 4,   // "Progress": shows State ("37%", "Done", "Fail", "Abort"); "Error" from adding
  kCellFrames = 5,     // "Frames"
  kCellHidden = 6,     // not shown, always empty
  kCellCount = 7,
};

struct SourceRow {
  std::string Caption;  // "File Name": the source's full path
  std::array<std::string, kCellCount> Cells;
  bool Checked = true;  // the batch converts checked rows only
  // Set by the batch. Not shown: the file the row's job writes, and why the row failed.
  RowState State = RowState::kIdle;
  int Percent = 0;  // kRunning: how far its job is, when its length is known
  std::string OutputFile;
  // Why the row failed, or why its file could not be read ("Error").
  std::string FailReason;
  // What its job logged, line by line, at most kMaxLogLines (the last ones are kept).
  std::vector<std::string> Log;
  JobOutcome::Failure Failure = JobOutcome::Failure::kNone;
  int32_t Job = -1;  // the engine's job of the batch for this row; -1: none
};

inline constexpr size_t kMaxLogLines = 1000;

// The row's job has ended, one way or another.
bool RowEnded(const SourceRow& row);

// How far a batch is, 0..100: each ended row counts whole, each running row its percent, over the
// rows in the batch (not kIdle).
int BatchPercent(const std::vector<SourceRow>& rows);

}  // namespace quorbel::app
