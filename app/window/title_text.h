// The window's title: "Quorbel", and while a batch runs the batch's progress before it
// ("37% - Quorbel"), so that it shows in the task bar too.
#pragma once

#include <string>

namespace quorbel::window {

inline constexpr const char* kProgramTitle = "Quorbel";

std::string WindowTitle(bool batchRuns, int batchPercent);

}  // namespace quorbel::window
