// quorbel-cli convert ended by SIGTERM or SIGHUP, as a scheduler preempting it or a closed
// terminal ends it: the finished outputs stay, the unfinished job leaves neither its final name
// nor its temporary file, no worker process outlives the command, and the exit status is 128 +
// the signal's number.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <cerrno>
#include <filesystem>

#include "batch_watch.h"
#include "child_processes.h"
#include "component_test_util.h"

namespace quorbel::cli {
namespace {

namespace fs = std::filesystem;
using fixtures::Fixture;
using namespace cli::testing;
using quorbel::testing::ScratchFolder;

struct TerminationCase {
  const char* name;
  int signal;
  bool isolate;
};

void PrintTo(const TerminationCase& param, std::ostream* out) {
  *out << param.name;
}

class TerminationTest : public ::testing::TestWithParam<TerminationCase> {};

// Whether the process is gone for good: not running and not waiting to be reaped.
bool Gone(pid_t pid) {
  return kill(pid, 0) != 0 && errno == ESRCH;
}

TEST_P(TerminationTest, DropsTheUnfinishedJobAndKeepsTheFinishedOne) {
  const TerminationCase& param = GetParam();
  // Workers the command leaves behind come to this process, where they are seen.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  ScratchFolder folder;
  const std::string out = folder.Path("out");
  fs::create_directory(out);
  for (const char* name : {"a", "b"})
    fs::copy_file(fixtures::Path(Fixture::kAviMpeg4Mp3), folder.Path(name) + ".avi");
  // Read at the input's own pace, each job takes two seconds: the second is caught in its run.
  // flush_packets puts each packet in the file at once, where the test sees it.
  std::vector<std::string> argv = {QUORBEL_CLI,
                                   "convert",
                                   "-d",
                                   out,
                                   "--ext",
                                   "mkv",
                                   "-I",
                                   "re",
                                   "-O",
                                   "vcodec=copy",
                                   "-O",
                                   "acodec=copy",
                                   "-O",
                                   "flush_packets=1",
                                   "--codec-threads",
                                   "1",
                                   folder.Path("a.avi"),
                                   folder.Path("b.avi")};
  if (param.isolate) argv.push_back("--isolate");
  BatchProcess cli(argv, folder.Path("out.txt"), folder.Path("err.txt"));
  const std::string partial = out + "/.b.partial.mkv";
  ASSERT_TRUE(AwaitCondition([&] {
    std::error_code error;
    return fs::exists(out + "/a.mkv") && fs::file_size(partial, error) > 0 && !error;
  })) << ReadText(folder.Path("err.txt"));
  const std::vector<pid_t> workers = quorbel::testing::ChildrenOf(cli.Pid());
  EXPECT_EQ(workers.size(), param.isolate ? 1u : 0u);

  cli.Signal(param.signal);
  EXPECT_EQ(cli.Wait(), 128 + param.signal) << ReadText(folder.Path("err.txt"));
  ExpectDecodes(out + "/a.mkv");
  EXPECT_FALSE(fs::exists(out + "/b.mkv"));
  EXPECT_FALSE(fs::exists(partial));
  for (const pid_t worker : workers) EXPECT_TRUE(Gone(worker)) << "worker " << worker;
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationTest,
                         ::testing::Values(TerminationCase{"SigtermInProcess", SIGTERM, false},
                                           TerminationCase{"SigtermIsolated", SIGTERM, true},
                                           TerminationCase{"SighupIsolated", SIGHUP, true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quorbel::cli
