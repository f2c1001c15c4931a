// convert --isolate with the workers confined: a plug-in standing in for hostile code in a
// decoder is denied every way out of its job, while ordinary jobs (also those that write beside
// their output or read it back) convert as before. Skipped where the kernel can confine nothing.
#include <gtest/gtest.h>
#include <linux/landlock.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cli_process.h"
#include "component_test_util.h"
#include "read_back.h"

namespace quorbel::cli {
namespace {

using fixtures::Fixture;
using testing::ReadBack;
using testing::ReadFile;
using testing::ScratchFolder;

constexpr const char* kConfinedLine = "The conversion process is confined";

bool KernelHasLandlock() {
  return syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) > 0;
}

bool KernelHasSeccomp() {
  return prctl(PR_GET_SECCOMP, 0, 0, 0, 0) >= 0;
}

bool KernelCanConfine() {
  return KernelHasLandlock() || KernelHasSeccomp();
}

#define SKIP_WITHOUT_CONFINEMENT() \
  if (!KernelCanConfine()) GTEST_SKIP() << "the kernel has neither Landlock nor seccomp filters"

bool Says(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// A TCP port on 127.0.0.1 that counts who connected, without answering.
class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("no local port");
    }
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { close(fd_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int Port() const { return port_; }
  bool Connected() const {
    const int peer = accept(fd_, nullptr, nullptr);
    if (peer >= 0) close(peer);
    return peer >= 0;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

struct EscapeCase {
  const char* name;
  std::vector<std::string> extra;  // arguments of the command after --isolate
  bool confined;
};

void PrintTo(const EscapeCase& mode, std::ostream* out) {
  *out << mode.name;
}

class CliSandboxTest : public ::testing::TestWithParam<EscapeCase> {};

// The same hostile plug-in with and without the sandbox: unconfined, everything it tries works,
// so the denials are the sandbox's doing.
TEST_P(CliSandboxTest, HostilePluginReachesNothingAndTheConversionCompletes) {
  SKIP_WITHOUT_CONFINEMENT();
  const EscapeCase& mode = GetParam();
  ScratchFolder home;
  ScratchFolder output;
  ScratchFolder elsewhere;
  std::ofstream(home.Path("secret.txt")) << "the user's secret\n";
  Listener listener;
  const std::string hook = std::string("vhook=") + QUORBEL_TEST_HOOK_ESCAPING + " " +
                           home.Path("secret.txt") + " " + std::to_string(listener.Port()) + " " +
                           elsewhere.Path("written.txt") + " " + elsewhere.Path("shell-ran.txt");
  std::vector<std::string> args = {"convert",     fixtures::Path(Fixture::kAviMpeg4Mp3),
                                   "-o",          output.Path("out.avi"),
                                   "-O",          "vcodec=mpeg4",
                                   "-O",          hook,
                                   "--log-level", "debug",
                                   "--isolate"};
  args.insert(args.end(), mode.extra.begin(), mode.extra.end());
  CliProcess cli(args);
  const std::vector<std::string> lines = cli.RemainingLines();
  EXPECT_EQ(cli.Wait(), 0);

  // Files are Landlock's to refuse, the socket and the new process the filter's.
  const bool files = mode.confined && KernelHasLandlock();
  const bool calls = mode.confined && KernelHasSeccomp();
  const struct {
    const char* action;
    bool denied;
  } attempts[] = {{"read-secret", files}, {"connect", calls}, {"fork-exec", calls}, {"write-outside", files}};
  for (const auto& attempt : attempts) {
    const std::string expected =
        std::string("escape: ") + attempt.action + (attempt.denied ? " denied" : " allowed");
    EXPECT_TRUE(Says(lines, expected)) << expected;
  }
  EXPECT_EQ(Says(lines, kConfinedLine), files && calls);
  EXPECT_EQ(listener.Connected(), !calls);
  EXPECT_EQ(std::filesystem::exists(elsewhere.Path("written.txt")), !files);
  EXPECT_EQ(std::filesystem::exists(elsewhere.Path("shell-ran.txt")), !calls);

  const ReadBack converted = ReadFile(output.Path("out.avi"));
  ASSERT_TRUE(converted.opened);
  EXPECT_EQ(converted.PacketsOf(0), 50) << "2 s at 25 fps";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(output.Path("")), {}), 1) << "the output alone";
}

INSTANTIATE_TEST_SUITE_P(Modes, CliSandboxTest,
                         ::testing::Values(EscapeCase{"Confined", {}, true},
                                           EscapeCase{"NoSandbox", {"--no-sandbox"}, false}),
                         [](const auto& param) { return std::string(param.param.name); });

// Jobs that open files after the sandbox closes: an index moved to the front reads the output
// back, a picture sequence creates its files as it goes, two passes write and read statistics
// (the engine's beside the "passlogfile" prefix, libx264's own in the working folder).
TEST(CliSandboxJobsTest, JobsThatOpenFilesLaterStillConvert) {
  SKIP_WITHOUT_CONFINEMENT();
  ScratchFolder folder;
  const std::string passLog = "passlogfile=" + folder.Path("stats");
  struct Job {
    std::string output;
    std::vector<std::string> options;
    std::string readBack;  // the file to decode afterwards
  };
  const std::vector<Job> jobs = {
      {"moved-index.mp4", {"vcodec=mpeg4", "movflags=faststart"}, "moved-index.mp4"},
      {"picture%03d.png", {"vcodec=png", "t=0.4"}, "picture001.png"},
      {"pass1.avi", {"vcodec=mpeg4", "pass=1", passLog}, "pass1.avi"},
      {"pass2.avi", {"vcodec=mpeg4", "pass=2", passLog, "b=200k"}, "pass2.avi"},
      {"x264-pass1.mp4", {"vcodec=libx264", "pass=1", passLog, "b=200k"}, "x264-pass1.mp4"},
      {"x264-pass2.mp4", {"vcodec=libx264", "pass=2", passLog, "b=200k"}, "x264-pass2.mp4"},
  };
  for (const Job& job : jobs) {
    std::vector<std::string> args = {"convert",     fixtures::Path(Fixture::kVideoOnly),
                                     "-o",          folder.Path(job.output),
                                     "--log-level", "debug",
                                     "--isolate"};
    for (const std::string& option : job.options) args.insert(args.end(), {"-O", option});
    CliProcess cli(args, folder.Path(""));
    const std::vector<std::string> lines = cli.RemainingLines();
    EXPECT_EQ(cli.Wait(), 0) << job.output;
    EXPECT_EQ(Says(lines, kConfinedLine), KernelHasLandlock() && KernelHasSeccomp()) << job.output;
    const ReadBack converted = ReadFile(folder.Path(job.readBack));
    ASSERT_TRUE(converted.opened) << job.readBack;
    EXPECT_GE(converted.PacketsOf(0), 1) << job.readBack;
  }
  EXPECT_TRUE(std::filesystem::exists(folder.Path("picture010.png"))) << "0.4 s at 25 fps";
}

}  // namespace
}  // namespace quorbel::cli
