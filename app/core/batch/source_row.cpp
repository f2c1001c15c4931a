/*
 * Decides whether a row's job is over and how far the batch has got.
 */
#include "core/batch/source_row.h"

namespace quorbel::app {

bool RowEnded(const SourceRow& row) {
  return row.State == RowState::kDone || row.State == RowState::kFailed || row.State == RowState::kStopped;
}

// A done row, a row running at 40% and a pending row give 140 / 3, which is 46.
int BatchPercent(const std::vector<SourceRow>& rows) {
  int inBatch = 0;
  int done = 0;
  for (const SourceRow& row : rows) {
    if (row.State == RowState::kIdle) continue;
    ++inBatch;
    done += RowEnded(row) ? 100 : row.State == RowState::kRunning ? row.Percent : 0;
  }
  return inBatch == 0 ? 0 : done / inBatch;
}

}  // namespace quorbel::app
