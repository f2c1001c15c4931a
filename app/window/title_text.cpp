#include "title_text.h"

#include <algorithm>

namespace quorbel::window {

namespace {

bool Finished(const app::SourceRow& row) {
  const std::string& result = row.Cells[app::kCellProgress];
  return result == "Done" || result == "Fail" || result == "Abort";
}

}  // namespace

int BatchPercent(const std::vector<app::SourceRow>& rows, int currentRow, int currentPercent) {
  const int count = static_cast<int>(rows.size());
  int finished = 0;
  int pending = 0;
  bool running = false;
  for (int row = 0; row < count; ++row) {
    if (Finished(rows[row])) {
      ++finished;
    } else if (row == currentRow) {
      running = rows[row].Checked;
    } else if (row > currentRow && rows[row].Checked) {
      ++pending;
    }
  }
  const int total = finished + pending + (running ? 1 : 0);
  if (total == 0) return 0;
  const int done = finished * 100 + (running ? std::clamp(currentPercent, 0, 100) : 0);
  return done / total;
}

std::string WindowTitle(bool batchRuns, const std::vector<app::SourceRow>& rows, int currentRow,
                        int currentPercent) {
  if (!batchRuns) return kProgramTitle;
  return std::to_string(BatchPercent(rows, currentRow, currentPercent)) + "% - " + kProgramTitle;
}

}  // namespace quorbel::window
