// quorbel-cli convert --isolate as a process of its own: each job in a worker process, which a
// crash ends without taking the command along, Ctrl-C stops with the output complete, and which
// dies with the command.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <filesystem>

#include "child_processes.h"
#include "cli_process.h"
#include "component_test_util.h"
#include "read_back.h"

namespace quorbel::cli {
namespace {

using fixtures::Fixture;
using testing::ReadBack;
using testing::ReadFile;
using testing::ScratchFolder;

// "dump" logs each packet the worker reads ("stream #0:..."); the command prints the line once it
// came through the worker's pipe, so the worker is past its start.
const std::vector<std::string> kSlowCopy = {
    "-I", "re", "-O", "vcodec=copy", "-O", "acodec=copy", "-O", "dump", "--log-level", "debug", "--isolate"};

// One thread per codec: ThreadSanitizer cannot see the libraries' own synchronisation.
std::vector<std::string> Command(const std::string& output, const std::vector<std::string>& more) {
  std::vector<std::string> args = {
      "convert", fixtures::Path(Fixture::kAviMpeg4Mp3), "-o", output, "--codec-threads", "1"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(CliIsolateTest, CrashInTheWorkerFailsTheJobAndLeavesNoOutput) {
  ScratchFolder folder;
  CliProcess cli(
      Command(folder.Path("out.avi"),
              {"-O", "vcodec=mpeg4", "-O", std::string("vhook=") + QUORBEL_TEST_HOOK_CRASHING, "--isolate"}));
  EXPECT_TRUE(cli.AwaitLine("quorbel-cli convert: The conversion process crashed (signal 11)"));
  EXPECT_EQ(cli.Wait(), 1);
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path(""))) << "neither the output nor its partial file";
}

TEST(CliIsolateTest, IsolatedRunConvertsAndCtrlCStopsItWithTheTrailer) {
  ScratchFolder folder;
  CliProcess done(Command(folder.Path("done.mkv"), {"-O", "vcodec=copy", "-O", "acodec=copy", "--isolate"}));
  EXPECT_EQ(done.Wait(), 0);
  const ReadBack copy = ReadFile(folder.Path("done.mkv"));
  ASSERT_TRUE(copy.opened);
  EXPECT_EQ(copy.PacketsOf(0), 50) << "2 s at 25 fps";

  // MP4 writes its index with the trailer: the output opens only if the worker wrote it.
  CliProcess stopped(Command(folder.Path("stopped.mp4"), kSlowCopy));
  for (int packet = 0; packet < 10; ++packet) ASSERT_TRUE(stopped.AwaitLine("stream #0:"));
  stopped.Interrupt();
  EXPECT_EQ(stopped.Wait(), 3);
  const ReadBack part = ReadFile(folder.Path("stopped.mp4"));
  ASSERT_TRUE(part.opened);
  EXPECT_GE(part.PacketsOf(0), 10);
}

TEST(CliIsolateTest, KilledCommandTakesItsWorkerAlong) {
  // Orphans come to this process, which can then see how they ended.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  ScratchFolder folder;
  CliProcess cli(Command(folder.Path("orphan.mp4"), kSlowCopy));
  ASSERT_TRUE(cli.AwaitLine("stream #0:"));
  const std::vector<pid_t> workers = testing::ChildrenOf(cli.Pid());
  ASSERT_EQ(workers.size(), 1u);
  ASSERT_EQ(kill(cli.Pid(), SIGKILL), 0);
  EXPECT_EQ(cli.Wait(), -1);
  int status = 0;
  ASSERT_EQ(waitpid(workers.front(), &status, 0), workers.front());
  // The death signal, unless writing to the dead command's pipe ended it first.
  EXPECT_TRUE(WIFSIGNALED(status) && (WTERMSIG(status) == SIGKILL || WTERMSIG(status) == SIGPIPE))
      << "status " << status;
}

}  // namespace
}  // namespace quorbel::cli
