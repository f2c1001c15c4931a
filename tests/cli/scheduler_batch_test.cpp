// A library converted as a scheduler does it: GNU parallel runs one quorbel-cli per file, two at a
// time. The batch is killed half-way, jobs and all, and run again: every output is there once,
// whole, and nothing temporary is left.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "batch_watch.h"
#include "component_test_util.h"
#include "json_lines.h"
#include "quorbel/fixtures.h"

namespace quorbel::cli {
namespace {

namespace fs = std::filesystem;
using namespace cli::testing;
using quorbel::testing::ScratchFolder;

// GNU parallel starts each job in a process group of its own, so killing parallel leaves them
// running. This finds every process whose command line names `mark` (the test's own folder) and
// kills it, until none is left.
void KillEverythingNaming(const std::string& mark) {
  for (bool found = true; found;) {
    found = false;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string pid = entry.path().filename().string();
      if (pid.find_first_not_of("0123456789") != std::string::npos || std::stoi(pid) == getpid()) continue;
      std::string commandLine = ReadText(entry.path().string() + "/cmdline");
      if (commandLine.find(mark) == std::string::npos) continue;
      kill(std::stoi(pid), SIGKILL);
      found = true;
    }
    if (found) usleep(10000);
  }
}

int WrittenTemporaries(const std::string& folder) {
  int written = 0;
  for (const std::string& name : ListFolder(folder).temporaries) {
    std::error_code error;
    written += fs::file_size(folder + "/" + name, error) > 0 && !error ? 1 : 0;
  }
  return written;
}

TEST(SchedulerBatchTest, GnuParallelBatchKilledHalfWayAndRunAgain) {
  if (std::system("command -v parallel >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "GNU parallel is not installed";
  ScratchFolder folder;
  const std::string out = folder.Path("out");
  fs::create_directories(out);
  fs::create_directories(folder.Path("parallel-home"));
  setenv("PARALLEL_HOME", folder.Path("parallel-home").c_str(), 1);
  std::vector<std::string> inputs;
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
    inputs.push_back(folder.Path(std::string(name) + ".avi"));
    fs::copy_file(fixtures::Path(fixtures::Fixture::kAviMpeg4Mp3), inputs.back());
  }
  const auto parallel = [&](const std::vector<std::string>& pace) {
    std::vector<std::string> argv = {"parallel", "--will-cite", "-j", "2",     QUORBEL_CLI, "convert",
                                     "{}",       "-d",          out,  "--ext", "mkv",       "--skip-existing",
                                     "--json"};
    argv.insert(argv.end(), pace.begin(), pace.end());
    for (const char* option : {"t=1", "flush_packets=1", "vcodec=copy", "acodec=copy"}) {
      argv.push_back("-O");
      argv.push_back(option);
    }
    argv.push_back(":::");
    argv.insert(argv.end(), inputs.begin(), inputs.end());
    return argv;
  };

  {
    // Read at the input's own pace, each job lasts a second, so the kill finds two at work;
    // flush_packets puts each packet in the file at once, where the wait below sees it.
    BatchProcess first(parallel({"-I", "re"}), folder.Path("first.json"), folder.Path("first.err"));
    ASSERT_TRUE(AwaitCondition([&] {
      return ListFolder(out).finals.size() >= 2 && WrittenTemporaries(out) > 0;
    })) << ReadText(folder.Path("first.err"));
    first.Kill();
    KillEverythingNaming(out);
    first.Wait();
  }
  const size_t finishedBefore = ListFolder(out).finals.size();
  ASSERT_LT(finishedBefore, inputs.size());
  EXPECT_GT(WrittenTemporaries(out), 0);

  BatchProcess second(parallel({}), folder.Path("second.json"), folder.Path("second.err"));
  ASSERT_EQ(second.Wait(), 0) << ReadText(folder.Path("second.err"));

  int skipped = 0;
  int converted = 0;
  for (const std::string& line : Lines(ReadText(folder.Path("second.json")))) {
    const std::string event = Members(line)["event"];
    skipped += event == "skipped" ? 1 : 0;
    converted += event == "job" ? 1 : 0;
  }
  EXPECT_EQ(static_cast<size_t>(skipped), finishedBefore);
  EXPECT_EQ(static_cast<size_t>(converted), inputs.size() - finishedBefore);

  const FolderContents after = ListFolder(out);
  EXPECT_TRUE(after.temporaries.empty());
  ASSERT_EQ(after.finals.size(), inputs.size()) << "one output per input, none twice";
  for (const std::string& input : inputs) {
    const std::string output = out + "/" + fs::path(input).stem().string() + ".mkv";
    ExpectDecodes(output);
  }
}

}  // namespace
}  // namespace quorbel::cli
