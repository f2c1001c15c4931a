/*
 * Indexes known files two ways, by stat's device and inode and by absolute weakly canonical path,
 * each mapping back to the path as given to Add. Find tries the inode first, so another name of an
 * existing file matches, then the normal path, which also serves files that do not exist.
 */
#include "file_set.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <system_error>

namespace quorbel::cli {

namespace {

std::optional<std::pair<dev_t, ino_t>> InodeOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return std::make_pair(status.st_dev, status.st_ino);
}

std::optional<std::string> NormalPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path normal =
      std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  if (error) return std::nullopt;
  return normal.string();
}

}  // namespace

void FileSet::Add(const std::string& path) {
  // A file stat cannot reach goes only into byPath_; for a key already present, emplace keeps the
  // name added first.
  if (const auto inode = InodeOf(path)) byInode_.emplace(*inode, path);
  if (const auto normal = NormalPath(path)) byPath_.emplace(*normal, path);
}

const std::string* FileSet::Find(const std::string& path) const {
  if (const auto inode = InodeOf(path)) {
    if (const auto found = byInode_.find(*inode); found != byInode_.end()) return &found->second;
  }
  if (const auto normal = NormalPath(path)) {
    if (const auto found = byPath_.find(*normal); found != byPath_.end()) return &found->second;
  }
  return nullptr;
}

}  // namespace quorbel::cli
