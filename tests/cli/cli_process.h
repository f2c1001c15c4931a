// quorbel-cli as a process of its own, for the tests of what only a process shows: signals,
// its children, its exit status.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace quorbel::cli {

// quorbel-cli as a process of its own, with its stderr readable line by line.
class CliProcess {
 public:
  // `workingFolder`: where the command runs; empty: here.
  explicit CliProcess(const std::vector<std::string>& args, const std::string& workingFolder = "") {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    std::vector<std::string> all = {QUORBEL_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, QUORBEL_CLI, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    stderr_ = fdopen(fds[0], "r");
    if (spawned != 0) throw std::runtime_error("posix_spawn failed");
  }
  ~CliProcess() {
    if (stderr_ != nullptr) fclose(stderr_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // Reads stderr until a line starts with `prefix`; false at its end.
  bool AwaitLine(const std::string& prefix) {
    char* line = nullptr;
    size_t capacity = 0;
    bool found = false;
    while (!found && getline(&line, &capacity, stderr_) >= 0) found = std::string(line).rfind(prefix, 0) == 0;
    free(line);
    return found;
  }
  // Reads stderr to its end: the lines without their ends.
  std::vector<std::string> RemainingLines() {
    std::vector<std::string> lines;
    char* line = nullptr;
    size_t capacity = 0;
    for (ssize_t length; (length = getline(&line, &capacity, stderr_)) >= 0;) {
      lines.emplace_back(line,
                         static_cast<size_t>(length) - (length > 0 && line[length - 1] == '\n' ? 1 : 0));
    }
    free(line);
    return lines;
  }
  void Interrupt() { kill(pid_, SIGINT); }
  pid_t Pid() const { return pid_; }
  // Reads stderr to its end, then returns the exit status (-1 when it did not exit).
  int Wait() {
    for (int c = fgetc(stderr_); c != EOF; c = fgetc(stderr_)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* stderr_ = nullptr;
};

}  // namespace quorbel::cli
