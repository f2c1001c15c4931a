// The window's title: "Quorbel", and while a batch runs the batch's progress before it
// ("37% - Quorbel"), so that it shows in the task bar too.
#pragma once

#include <string>
#include <vector>

#include "core/batch/source_row.h"

namespace quorbel::window {

inline constexpr const char* kProgramTitle = "Quorbel";

// The whole batch's percentage: the rows it has finished ("Done", "Fail", "Abort") and the checked
// rows after `currentRow` it has still to do each count once; the current row, while it converts,
// counts with `currentPercent`.
int BatchPercent(const std::vector<app::SourceRow>& rows, int currentRow, int currentPercent);

std::string WindowTitle(bool batchRuns, const std::vector<app::SourceRow>& rows, int currentRow,
                        int currentPercent);

}  // namespace quorbel::window
