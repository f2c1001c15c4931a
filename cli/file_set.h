// Files known by what makes two names the same file (see SameFile): the inode when the file
// exists, and the normalised absolute path. Answers "is this one of them?" without comparing
// every pair, which a list of thousands of inputs needs.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace quorbel::cli {

class FileSet {
 public:
  void Add(const std::string& path);
  // The member that is the same file as `path`, or nullptr.
  const std::string* Find(const std::string& path) const;

 private:
  std::map<std::pair<dev_t, ino_t>, std::string> byInode_;
  std::unordered_map<std::string, std::string> byPath_;
};

}  // namespace quorbel::cli
