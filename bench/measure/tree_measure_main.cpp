// quorbel-bench-tree-measure RESULT_FILE COMMAND [ARGS...]
// As quorbel-bench-measure, for a command that does part of its work in child processes (the
// worker mode): appends one line to RESULT_FILE
//   <wall seconds> <peak RSS of the command and its descendants together, in KiB> <exit status>
// The peak is sampled every 20 ms from /proc (each process's children list and resident size),
// the same way for a command without children, so that both figures compare.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::chrono::milliseconds kSampleInterval{20};

long ResidentKiB(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  long sizePages = 0;
  long residentPages = 0;
  if (!(statm >> sizePages >> residentPages)) return 0;
  return residentPages * (sysconf(_SC_PAGESIZE) / 1024);
}

// The children of every thread of `pid` (/proc/PID/task/TID/children).
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream file(task.path() / "children");
    for (pid_t child = 0; file >> child;) children.push_back(child);
  }
  return children;
}

long TreeResidentKiB(pid_t root) {
  long total = 0;
  std::vector<pid_t> pending{root};
  while (!pending.empty()) {
    const pid_t pid = pending.back();
    pending.pop_back();
    total += ResidentKiB(pid);
    for (const pid_t child : ChildrenOf(pid)) pending.push_back(child);
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: quorbel-bench-tree-measure RESULT_FILE COMMAND [ARGS...]\n");
    return 2;
  }
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("quorbel-bench-tree-measure: fork");
    return 2;
  }
  if (child == 0) {
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "quorbel-bench-tree-measure: cannot run %s: %s\n", argv[2], std::strerror(errno));
    _exit(127);
  }
  long peakKiB = 0;
  int status = 0;
  for (;;) {
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) break;
    if (ended < 0 && errno != EINTR) {
      std::perror("quorbel-bench-tree-measure: waitpid");
      return 2;
    }
    peakKiB = std::max(peakKiB, TreeResidentKiB(child));
    std::this_thread::sleep_for(kSampleInterval);
  }
  const double wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::FILE* result = std::fopen(argv[1], "a");
  if (result == nullptr) {
    std::perror("quorbel-bench-tree-measure: result file");
    return 2;
  }
  std::fprintf(result, "%.3f %ld %d\n", wallSeconds, peakKiB, exitStatus);
  std::fclose(result);
  return exitStatus;
}
