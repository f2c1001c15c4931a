// The processes a test process started, as /proc shows them: how the worker-mode tests find a
// worker to kill and check that none was left behind, running or as a zombie.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quorbel::testing {

struct ProcessStatus {
  pid_t pid = 0;
  char state = 0;  // 'R', 'S', 'Z', ...
  pid_t parent = 0;
};

// From /proc/PID/stat; state 0 when the process is gone.
inline ProcessStatus StatusOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  ProcessStatus status{pid, 0, 0};
  // The command name in parentheses may hold anything: the fields after its last ')' count.
  const size_t nameEnd = text.rfind(')');
  if (nameEnd == std::string::npos) return status;
  std::istringstream fields(text.substr(nameEnd + 1));
  fields >> status.state >> status.parent;
  return status;
}

// Every process, zombies included, whose parent is `parent`.
inline std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const ProcessStatus status = StatusOf(static_cast<pid_t>(std::stol(name)));
    if (status.state != 0 && status.parent == parent) children.push_back(status.pid);
  }
  return children;
}

// Waits (polling, for at most a minute) until `parent` has a child, and returns it; 0 if none came.
inline pid_t AwaitChildOf(pid_t parent) {
  for (int attempt = 0; attempt < 6000; ++attempt) {
    if (const std::vector<pid_t> children = ChildrenOf(parent); !children.empty()) return children.front();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

}  // namespace quorbel::testing
