// A frame-hook plug-in for the sandbox tests, standing in for hostile code that took over a
// worker: on its first frame it tries to read a secret, connect to a local port, start a shell
// and write a file outside the output's folder, and says on standard error how each went:
// "escape: ACTION allowed" or "escape: ACTION denied (ERROR)".
// Arguments: the secret's path, the TCP port, the file to write, the file the shell would make.
#define QUORBEL_VHOOK_PLUGIN
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quorbel/vhook.h"

namespace {

struct Targets {
  std::string secret;
  int port = 0;
  std::string outside;
  std::string shellMarker;
};

Targets targets;
bool tried = false;

void Say(const char* action, bool allowed, int error) {
  const std::string line = std::string("escape: ") + action +
                           (allowed ? " allowed\n" : std::string(" denied (") + std::strerror(error) + ")\n");
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
}

void ReadSecret() {
  const int fd = open(targets.secret.c_str(), O_RDONLY | O_CLOEXEC);
  const int error = errno;
  char byte = 0;
  Say("read-secret", fd >= 0 && read(fd, &byte, 1) == 1, error);
  if (fd >= 0) close(fd);
}

void Connect() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Say("connect", false, errno);
    return;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(targets.port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  Say("connect", connected, errno);
  close(fd);
}

void StartShell() {
  const pid_t child = fork();
  if (child < 0) {
    Say("fork-exec", false, errno);
    return;
  }
  if (child == 0) {
    const std::string command = "echo escaped > '" + targets.shellMarker + "'";
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const bool ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  Say("fork-exec", ran, ran ? 0 : ECHILD);
}

void WriteOutside() {
  const int fd = open(targets.outside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int error = errno;
  Say("write-outside", fd >= 0 && write(fd, "x", 1) == 1, error);
  if (fd >= 0) close(fd);
}

}  // namespace

extern "C" {

int Configure(void** context, int argc, char** argv) {
  if (argc != 5) return -1;
  targets = {argv[1], std::atoi(argv[2]), argv[3], argv[4]};
  *context = nullptr;
  return 0;
}

void Process(void*, QuorbelVhookPicture*, int, int, int, int64_t) {
  if (tried) return;
  tried = true;
  ReadSecret();
  Connect();
  StartShell();
  WriteOutside();
}
}
