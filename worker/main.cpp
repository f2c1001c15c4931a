// quorbel-worker: converts one job for a component in worker mode (see
// engine/component/worker_runner.h) and ends. Started as "quorbel-worker --parent PID" with a
// socket as standard input and output: the job's description comes as the first line of the
// input, the job's events go out one JSON line each. It ends with its parent: the parent's death
// kills it, and the end of its input stops the job.
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "job_session.h"
#include "line_reader.h"
#include "quorbel/exceptions.h"
#include "termination_watcher.h"

namespace {

constexpr const char* kUsage =
    "Usage: quorbel-worker --parent PID\n"
    "Converts the one job described on standard input for the Quorbel program PID and\n"
    "reports on standard output; not meant to be started by hand.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--parent") != 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const pid_t parent = static_cast<pid_t>(std::atol(argv[2]));
  // Set first, then checked: a parent that died before the setting would go unnoticed.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) return 1;
  quorbel::worker::HoldTerminationSignals();

  quorbel::worker::LineReader input(STDIN_FILENO);
  std::string description;
  if (!input.Next(description)) return 1;
  try {
    return quorbel::worker::RunJobSession(quorbel::worker::DecodeJob(description), input);
  } catch (const std::exception& error) {
    quorbel::worker::WriteEvent(quorbel::worker::TerminateEvent(
        {false, true, error.what(), quorbel::JobOutcome::Failure::kConversion, ""}));
    return 0;
  }
}
