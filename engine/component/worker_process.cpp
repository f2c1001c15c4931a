#include "component/worker_process.h"

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "base/text.h"
#include "quorbel/exceptions.h"

extern char** environ;

namespace quorbel::worker {

namespace {

// posix_spawn's attributes and file actions, destroyed on every path.
struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;

  SpawnSetup(int childEnd) {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // The spawning thread may block signals (the CLI blocks Ctrl-C in every thread but one);
    // the worker starts clean, in its own group.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    posix_spawn_file_actions_adddup2(&actions, childEnd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, childEnd, STDOUT_FILENO);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

WorkerProcess::WorkerProcess(const std::string& program) {
  int ends[2];
  // Close-on-exec: no other child of this process inherits either end, so the worker sees the
  // end of its input exactly when this object closes it.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    throw FFMpegException(StrPrintf("Cannot start the conversion process: %s", std::strerror(errno)));
  }
  socket_ = ends[0];
  const int childEnd = ends[1];
  const std::string parent = std::to_string(getpid());
  char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--parent"),
                        const_cast<char*>(parent.c_str()), nullptr};
  int result = 0;
  {
    SpawnSetup setup(childEnd);
    result = posix_spawn(&pid_, program.c_str(), &setup.actions, &setup.attributes, argv, environ);
  }
  close(childEnd);
  if (result != 0) {
    close(socket_);
    throw FFMpegException(
        StrPrintf("Cannot start the conversion process '%s': %s", program.c_str(), std::strerror(result)));
  }
}

WorkerProcess::~WorkerProcess() {
  if (!reaped_) {
    kill(pid_, SIGKILL);
    Wait();
  }
  close(socket_);
}

bool WorkerProcess::Send(std::string_view line) {
  std::string text(line);
  text += '\n';
  size_t sent = 0;
  while (sent < text.size()) {
    // MSG_NOSIGNAL: a worker that has died must not take this process with it (SIGPIPE).
    const ssize_t count = send(socket_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    sent += static_cast<size_t>(count);
  }
  return true;
}

void WorkerProcess::CloseInput() {
  shutdown(socket_, SHUT_WR);
}

WorkerProcess::ReadResult WorkerProcess::ReadLines(std::chrono::milliseconds timeout,
                                                   std::vector<std::string>& lines) {
  if (lines_.Overlong()) return ReadResult::kOverlong;
  pollfd waiting{socket_, POLLIN, 0};
  const int ready = poll(&waiting, 1, static_cast<int>(timeout.count()));
  if (ready == 0 || (ready < 0 && errno == EINTR)) return ReadResult::kTimeout;
  char buffer[16384];
  const ssize_t count = ready < 0 ? -1 : recv(socket_, buffer, sizeof buffer, 0);
  if (count < 0 && errno == EINTR) return ReadResult::kTimeout;
  if (count <= 0) {
    // A last line without its end still counts.
    lines_.Finish(lines);
    return ReadResult::kEnd;
  }
  if (!lines_.Append(std::string_view(buffer, static_cast<size_t>(count)), lines))
    return ReadResult::kOverlong;
  return ReadResult::kLines;
}

void WorkerProcess::Kill() {
  if (!reaped_) kill(pid_, SIGKILL);
}

int WorkerProcess::Wait() {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  return status;
}

std::string UnexpectedEndMessage(int waitStatus) {
  if (WIFSIGNALED(waitStatus))
    return StrPrintf("The conversion process crashed (signal %d)", WTERMSIG(waitStatus));
  return StrPrintf("The conversion process ended unexpectedly (exit code %d)", WEXITSTATUS(waitStatus));
}

}  // namespace quorbel::worker
