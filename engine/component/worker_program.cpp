/*
 * Finds the worker executable in a folder, trying the fixed name before each relative path in the
 * given order, and reads the running program's folder from /proc/self/exe.
 */
#include "quorbel/worker_program.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace quorbel {

std::string FindWorkerProgram(const std::string& programFolder,
                              const std::vector<std::string>& relativePaths) {
  const std::filesystem::path folder(programFolder);
  std::vector<std::filesystem::path> candidates{folder / "quorbel-worker"};
  for (const std::string& relative : relativePaths) candidates.push_back(folder / relative);
  for (const std::filesystem::path& candidate : candidates) {
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0)
      return candidate.lexically_normal().string();
  }
  // Empty when no candidate is a regular file this process may execute; a filesystem error counts
  // as not found.
  return {};
}

std::string RunningProgramFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  // Empty when the link cannot be read.
  return error ? std::string() : program.parent_path().string();
}

}  // namespace quorbel
