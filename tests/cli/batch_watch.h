// What the batch tests need around a running conversion: a program started as a process group
// of its own (so that it and its children can be killed like a crashed machine would), and a
// watcher that looks at the output folder while the jobs run.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "decoded_streams.h"

extern char** environ;

namespace quorbel::cli::testing {

// A program whose stdout and stderr go to files; killed with its whole group if still running
// when destroyed.
class BatchProcess {
 public:
  BatchProcess(const std::vector<std::string>& argv, const std::string& stdoutPath,
               const std::string& stderrPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    const int spawned = posix_spawnp(&pid_, pointers[0], &actions, &attributes, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  }
  ~BatchProcess() {
    if (pid_ > 0) {
      Kill();
      Wait();
    }
  }
  BatchProcess(const BatchProcess&) = delete;
  BatchProcess& operator=(const BatchProcess&) = delete;

  // SIGKILL to the process and everything it started.
  void Kill() { kill(-pid_, SIGKILL); }
  // `signal` to the process alone, as a scheduler or a closing terminal sends it.
  void Signal(int signal) { kill(pid_, signal); }
  pid_t Pid() const { return pid_; }
  // The exit status; -1 when it was killed.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
};

inline bool IsTemporaryName(const std::string& name) {
  return !name.empty() && name[0] == '.' && name.find(".partial") != std::string::npos;
}

// Looks at a folder every few milliseconds until stopped. Remembers the size of each final name
// when it was first seen: a final name that only ever holds a whole output never grows after it
// appears.
class FolderWatcher {
 public:
  explicit FolderWatcher(std::string folder) : folder_(std::move(folder)), thread_([this] { Watch(); }) {}
  ~FolderWatcher() { Stop(); }
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::map<std::string, uintmax_t> FirstSizes() const {
    std::lock_guard lock(mutex_);
    return firstSizes_;
  }
  // Whether a temporary file with something in it was seen: the jobs were caught mid-way.
  bool SawWritingInProgress() const { return sawPartial_; }

 private:
  // Scans once more after Stop, so that a file finished just before it is still seen (a slow
  // build, such as a sanitizer's, may finish a job between two scans).
  void Watch() {
    namespace fs = std::filesystem;
    for (;;) {
      const bool last = stop_;
      std::error_code error;
      for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const uintmax_t size = fs::file_size(it->path(), error);
        if (error) {
          error.clear();
          continue;
        }
        if (IsTemporaryName(name)) {
          if (size > 0) sawPartial_ = true;
          continue;
        }
        std::lock_guard lock(mutex_);
        firstSizes_.emplace(name, size);
      }
      if (last) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  const std::string folder_;
  mutable std::mutex mutex_;
  std::map<std::string, uintmax_t> firstSizes_;  // guarded by mutex_
  std::atomic<bool> sawPartial_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The names in `folder`, the temporary ones apart.
struct FolderContents {
  std::vector<std::string> finals;
  std::vector<std::string> temporaries;
};

inline FolderContents ListFolder(const std::string& folder) {
  FolderContents contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    (IsTemporaryName(name) ? contents.temporaries : contents.finals).push_back(name);
  }
  return contents;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The output decodes to its end, video and audio, without an error.
inline void ExpectDecodes(const std::string& path) {
  const app::testing::DecodedFile decoded = app::testing::DecodeFile(path);
  ASSERT_TRUE(decoded.opened) << path;
  EXPECT_GT(decoded.video.frames, 0) << path;
  EXPECT_GT(decoded.audio.frames, 0) << path;
  EXPECT_EQ(decoded.video.errors + decoded.audio.errors, 0) << path;
}

// Waits until `condition` holds, looking every few milliseconds; false when `limit` passed first.
template <typename Condition>
bool AwaitCondition(Condition condition, std::chrono::seconds limit = std::chrono::seconds(120)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace quorbel::cli::testing
