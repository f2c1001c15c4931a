#include "core/batch/partial_output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
}

namespace quorbel::app {

namespace fs = std::filesystem;

namespace {

// A previous holder may rename or remove the file between our open and our lock; a few more
// tries settle that race.
constexpr int kClaimAttempts = 8;

std::string ErrorText(int error) {
  return std::strerror(error);
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// rename() that fails with EEXIST instead of replacing `to`.
int MoveWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
  // The file system cannot rename without replacing; a hard link refuses an existing name just
  // as atomically.
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return 0;
  }
  if (errno == EEXIST) return -1;
  // No hard links either (FAT, some network shares): a look before the rename is all there is.
  struct stat existing {};
  if (lstat(to.c_str(), &existing) == 0) {
    errno = EEXIST;
    return -1;
  }
  return std::rename(from.c_str(), to.c_str());
}

}  // namespace

std::string NumberedName(const std::string& path, int number) {
  const fs::path name(path);
  return (name.parent_path() / name.stem()).string() + "-" + std::to_string(number) +
         name.extension().string();
}

std::string PartialName(const std::string& finalName) {
  const fs::path path(finalName);
  std::string name(1, '.');
  name.append(path.stem().string()).append(".partial").append(path.extension().string());
  return (path.parent_path() / name).string();
}

bool IsPlainFileOutput(const std::string& finalName) {
  if (finalName.empty() || finalName == "-") return false;
  // "name:..." before any folder is a URL to the libraries (pipe:, file:, udp:, ...).
  const size_t colon = finalName.find(':');
  if (colon != std::string::npos && finalName.find('/') > colon) return false;
  struct stat existing {};
  if (stat(finalName.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) return false;
  return av_filename_number_test(finalName.c_str()) == 0;
}

PartialOutput::PartialOutput(std::string finalName)
    : finalName_(std::move(finalName)), temporaryName_(PartialName(finalName_)) {}

PartialOutput::~PartialOutput() {
  if (publishedName_.empty()) Discard();
  Release();
}

PartialOutput::Claim PartialOutput::TakeOver() {
  Release();
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    const int fd = open(temporaryName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      problem_ = "cannot create '" + temporaryName_ + "': " + ErrorText(errno);
      return Claim::kFailed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      close(fd);
      if (error == EWOULDBLOCK) {
        problem_ =
            "'" + finalName_ + "' is being written by another process (it holds '" + temporaryName_ + "')";
        return Claim::kBusy;
      }
      problem_ = "cannot lock '" + temporaryName_ + "': " + ErrorText(error);
      return Claim::kFailed;
    }
    fd_ = fd;
    if (StillOurs()) {
      // What a run that died left there is of no use.
      if (ftruncate(fd_, 0) != 0) {
        problem_ = "cannot empty '" + temporaryName_ + "': " + ErrorText(errno);
        Release();
        return Claim::kFailed;
      }
      return Claim::kClaimed;
    }
    Release();
  }
  problem_ = "'" + temporaryName_ + "' keeps being replaced by another process";
  return Claim::kFailed;
}

PartialOutput::Outcome PartialOutput::Publish(bool overwrite, bool keepExisting) {
  struct stat own {};
  if (fd_ < 0 || fstat(fd_, &own) != 0 || own.st_nlink == 0 || !StillOurs()) {
    problem_ = "the job left no output";
    return Outcome::kNothingWritten;
  }
  if (own.st_size == 0) {
    problem_ = "the job wrote nothing";
    return Outcome::kNothingWritten;
  }
  std::string target = finalName_;
  if (overwrite) {
    if (std::rename(temporaryName_.c_str(), target.c_str()) != 0) {
      problem_ = "cannot rename '" + temporaryName_ + "' to '" + target + "': " + ErrorText(errno);
      return Outcome::kFailed;
    }
  } else {
    for (int number = 1; MoveWithoutReplacing(temporaryName_, target) != 0; ++number) {
      if (errno != EEXIST) {
        problem_ = "cannot rename '" + temporaryName_ + "' to '" + target + "': " + ErrorText(errno);
        return Outcome::kFailed;
      }
      if (keepExisting) {
        // Another run of the same job got there first; its output is as good as ours.
        Discard();
        publishedName_ = finalName_;
        return Outcome::kKeptExisting;
      }
      target = NumberedName(finalName_, number);
    }
  }
  publishedName_ = target;
  Release();
  return Outcome::kPublished;
}

void PartialOutput::Discard() {
  // The name is checked before it is removed, so a file another run has put there since stays.
  if (fd_ >= 0 && StillOurs()) unlink(temporaryName_.c_str());
  Release();
}

std::string PartialOutput::WithFinalName(std::string text) const {
  for (size_t at = text.find(temporaryName_); at != std::string::npos;
       at = text.find(temporaryName_, at + finalName_.size())) {
    text.replace(at, temporaryName_.size(), finalName_);
  }
  return text;
}

bool PartialOutput::StillOurs() const {
  struct stat own {};
  struct stat named {};
  return fd_ >= 0 && fstat(fd_, &own) == 0 && lstat(temporaryName_.c_str(), &named) == 0 &&
         S_ISREG(named.st_mode) && SameInode(own, named);
}

void PartialOutput::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace quorbel::app
