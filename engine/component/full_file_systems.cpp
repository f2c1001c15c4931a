/*
 * Finds, for a plain output path, the file system it lands on and the bytes available there, and
 * keeps for each device the room a job had when its write failed for lack of space or quota.
 * Refusal compares a starting job's room with that record and hands back the stored code while the
 * room has not grown past it. Note and Refusal share the list under one mutex.
 */
#include "component/full_file_systems.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

extern "C" {
#include <libavutil/error.h>
}

namespace quorbel {

namespace {

// "name:..." before any folder is a URL to the libraries (pipe:, udp:, ...), "file:" aside.
std::optional<std::string> PlainPath(const std::string& outputName) {
  // An empty name or "-" has no path to measure; "file:out.mp4" is measured as "out.mp4".
  if (outputName.empty() || outputName == "-") return std::nullopt;
  constexpr std::string_view kFileUrl = "file:";
  if (outputName.starts_with(kFileUrl)) return outputName.substr(kFileUrl.size());
  const size_t colon = outputName.find(':');
  // A colon before any slash marks a URL: "pipe:1" and "a:b" give nothing, while "dir/a:b.mp4"
  // (slash at 3, colon at 5) stays a path.
  if (colon != std::string::npos && outputName.find('/') > colon) return std::nullopt;
  return outputName;
}

}  // namespace

std::optional<OutputRoom> MeasureOutputRoom(const std::string& outputName) {
  const std::optional<std::string> path = PlainPath(outputName);
  if (!path) return std::nullopt;
  struct stat existing {};
  // A device or a pipe is no file on a file system that fills.
  if (stat(path->c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) return std::nullopt;
  std::filesystem::path folder = std::filesystem::path(*path).parent_path();
  // "out.mp4" has no parent, so the current folder is measured.
  if (folder.empty()) folder = ".";
  struct stat place {};
  struct statvfs room {};
  if (stat(folder.c_str(), &place) != 0 || statvfs(folder.c_str(), &room) != 0) return std::nullopt;
  // The folder's device is used, since the output may not exist yet; 1000 free blocks of 4096
  // bytes give 4096000 bytes.
  return OutputRoom{place.st_dev, static_cast<uint64_t>(room.f_bavail) * room.f_frsize};
}

void FullFileSystems::Note(const OutputRoom& room, int code) {
  // Other failure codes leave the record unchanged.
  if (code != AVERROR(ENOSPC) && code != AVERROR(EDQUOT)) return;
  std::lock_guard lock(mutex_);
  const auto known =
      std::find_if(full_.begin(), full_.end(), [&](const Full& f) { return f.device == room.device; });
  if (known != full_.end()) {
    *known = {room.device, std::max(known->availableBytes, room.availableBytes), code};
  } else {
    full_.push_back({room.device, room.availableBytes, code});
  }
}

int FullFileSystems::Refusal(const OutputRoom& room) const {
  std::lock_guard lock(mutex_);
  for (const Full& full : full_) {
    // Equal room still counts as full: with 5 MB recorded, 5 MB is refused and one byte more
    // returns 0.
    if (full.device == room.device && room.availableBytes <= full.availableBytes) return full.code;
  }
  return 0;
}

}  // namespace quorbel
