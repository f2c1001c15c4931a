// quorbel-cli convert onto a file system that fills up: each failure names the output and the
// system's reason, nothing is left behind, and the next job of the batch fails at once instead
// of converting into the full disk again. The file system is a 1 MiB tmpfs, mounted in a mount
// namespace of a child process (a user namespace of its own where the test is not root).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "component_test_util.h"
#include "quorbel/fixtures.h"

namespace quorbel::cli {
namespace {

namespace fs = std::filesystem;
using quorbel::testing::ScratchFolder;

constexpr int kNoNamespace = 77;

bool WriteFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

// In the child: a mount namespace of its own, as root if the test is, else in a new user
// namespace that maps the test's user to root.
bool EnterMountNamespace() {
  if (unshare(CLONE_NEWNS) == 0) return true;
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  return WriteFile("/proc/self/setgroups", "deny") &&
         WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

// Runs quorbel-cli with `args` on a 1 MiB tmpfs mounted at `folder`, its standard error into
// `errFile`. The exit status; kNoNamespace when the tmpfs could not be mounted.
int RunOnSmallDisk(const std::string& folder, const std::vector<std::string>& args,
                   const std::string& errFile) {
  std::vector<std::string> all = {QUORBEL_CLI};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (err < 0 || !EnterMountNamespace() ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("quorbel-test", folder.c_str(), "tmpfs", 0, "size=1m") != 0) {
      _exit(kNoNamespace);
    }
    dup2(err, STDERR_FILENO);
    execv(QUORBEL_CLI, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class FullDiskTest : public ::testing::TestWithParam<bool> {};

TEST_P(FullDiskTest, NamesTheOutputAndFailsTheNextJobAtOnce) {
  ScratchFolder scratch;
  const std::string disk = scratch.Path("disk");
  fs::create_directory(disk);
  for (const char* name : {"a", "b"})
    fs::copy_file(fixtures::Path(fixtures::Fixture::kPal720x576), scratch.Path(name) + ".avi");
  // Uncompressed 720x576 pictures: two of them fill the disk.
  std::vector<std::string> args = {"convert",
                                   "-d",
                                   disk,
                                   "--ext",
                                   "avi",
                                   "-O",
                                   "vcodec=rawvideo",
                                   "-O",
                                   "an=1",
                                   "--codec-threads",
                                   "1",
                                   scratch.Path("a.avi"),
                                   scratch.Path("b.avi")};
  if (GetParam()) args.push_back("--isolate");
  const std::string errFile = scratch.Path("err.txt");
  const int status = RunOnSmallDisk(disk, args, errFile);
  if (status == kNoNamespace) GTEST_SKIP() << "no mount namespace for a small tmpfs here";
  const std::string err = ReadText(errFile);
  EXPECT_NE(status, 0) << err;
  for (const char* name : {"a", "b"})
    EXPECT_EQ(Count(err, "Could not write '" + disk + "/" + name + ".avi': No space left on device"), 1)
        << err;
  EXPECT_EQ(Count(err, "input file is truncated"), 0) << err;
  // The first job's incomplete file went; the second wrote nothing to remove.
  EXPECT_EQ(Count(err, "Removing the incomplete output file"), 1) << err;
  EXPECT_TRUE(fs::is_empty(disk));
}

INSTANTIATE_TEST_SUITE_P(InProcessAndIsolated, FullDiskTest, ::testing::Bool());

}  // namespace
}  // namespace quorbel::cli
