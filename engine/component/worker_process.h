// One worker process: a program started with one end of a socket pair as its standard input and
// output, in a process group of its own (a terminal's Ctrl-C reaches the component, which stops
// the job, not the worker), with default signal handling and an empty signal mask. It is given
// "--parent PID" so that it can end with this process (see worker/main.cpp). The owner always
// reaps it: the destructor kills a worker still running and waits for it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "component/worker_lines.h"

namespace quorbel::worker {

class WorkerProcess {
 public:
  // Throws FFMpegException when the program cannot be started.
  explicit WorkerProcess(const std::string& program);
  ~WorkerProcess();
  WorkerProcess(const WorkerProcess&) = delete;
  WorkerProcess& operator=(const WorkerProcess&) = delete;

  pid_t Pid() const { return pid_; }

  // Writes `line` and its end; false when the worker no longer reads.
  bool Send(std::string_view line);
  // Closes the worker's input: a worker that still runs a job stops it.
  void CloseInput();

  enum class ReadResult { kLines, kTimeout, kEnd, kOverlong };
  // Waits at most `timeout` for output and appends the whole lines that came; kEnd once the
  // worker's output has ended (it exited, or closed it) and every line was handed over;
  // kOverlong once a line exceeded WorkerLines::kMaxLineBytes (the lines before it were handed
  // over; nothing more is read).
  ReadResult ReadLines(std::chrono::milliseconds timeout, std::vector<std::string>& lines);
  // Kills the worker (SIGKILL); Wait reaps it.
  void Kill();

  // Waits for the worker to end and returns its wait status (waitpid).
  int Wait();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int socket_ = -1;  // closed by the destructor
  WorkerLines lines_;
};

// What a worker that ended without reporting its job's end says: "The conversion process
// crashed (signal 11)", "The conversion process ended unexpectedly (exit code 1)".
std::string UnexpectedEndMessage(int waitStatus);

}  // namespace quorbel::worker
