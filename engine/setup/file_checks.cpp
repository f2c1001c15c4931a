#include "setup/file_checks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "base/text.h"
#include "binding/error_text.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// The path a name reaches through the libraries' file protocol; nothing for other protocols.
std::optional<fs::path> LocalFile(const std::string& name) {
  if (name.empty() || name == "-") return std::nullopt;
  const char* protocol = avio_find_protocol_name(name.c_str());
  if (protocol == nullptr || std::string_view(protocol) != "file") return std::nullopt;
  constexpr std::string_view kFileScheme = "file:";
  return fs::path(name.starts_with(kFileScheme) ? name.substr(kFileScheme.size()) : name);
}

}  // namespace

std::string InputRefusal(const std::string& fileName) {
  const std::optional<fs::path> path = LocalFile(fileName);
  if (!path) return {};
  std::error_code error;
  if (!fs::exists(*path, error)) return LibraryErrorText(fileName, AVERROR(ENOENT));
  if (access(path->c_str(), R_OK) != 0) return LibraryErrorText(fileName, AVERROR(errno));
  return {};
}

std::string OutputRefusal(const std::string& fileName) {
  const std::optional<fs::path> path = LocalFile(fileName);
  if (!path) return {};
  std::error_code error;
  const fs::file_status status = fs::status(*path, error);
  // Pipes and devices answer only when they are opened for real.
  if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) return {};
  bool writable = false;
  if (fs::is_regular_file(status)) {
    // Opened without truncating, and closed: the file stays as it is.
    const int fd = open(path->c_str(), O_WRONLY | O_CLOEXEC);
    writable = fd >= 0;
    if (writable) close(fd);
  } else if (!fs::exists(status)) {
    // Permission bits do not stop root, and some places (a read-only or pseudo file system)
    // refuse new files whatever the bits say: only creating one tells. It goes again at once.
    const int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    writable = fd >= 0;
    if (writable) {
      close(fd);
      unlink(path->c_str());
    }
  }
  return writable ? std::string() : StrPrintf("Could not open '%s'", fileName.c_str());
}

}  // namespace quorbel
