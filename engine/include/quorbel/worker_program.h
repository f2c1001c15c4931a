// Finding the worker program of the worker mode (TCustomTranscoder::SetWorkerProgram).
#pragma once

#include <string>
#include <vector>

namespace quorbel {

// The worker program for a program in `programFolder`: "quorbel-worker" beside it when it is
// there, else the first of `relativePaths` (relative to `programFolder`: the installed layout's,
// the build tree's) that is; empty when none is.
std::string FindWorkerProgram(const std::string& programFolder,
                              const std::vector<std::string>& relativePaths);

// The folder of the running program (/proc/self/exe); empty when it cannot be read.
std::string RunningProgramFolder();

}  // namespace quorbel
