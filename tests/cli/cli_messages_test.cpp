// What quorbel-cli shows people on stderr (warnings and errors by default, the libraries'
// information lines with -v, one line style), and option values the engine or the libraries
// refuse, which are bad usage: exit 2, the message once, nothing converted.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "commands.h"
#include "component_test_util.h"
#include "convert_run.h"
#include "json_lines.h"
#include "log_lines.h"

namespace quorbel::cli {
namespace {

namespace fs = std::filesystem;
using fixtures::Fixture;
using testing::ScratchFolder;

bool AnyLineStartsWith(const std::vector<std::string>& lines, const std::string& start) {
  return std::any_of(lines.begin(), lines.end(),
                     [&start](const std::string& line) { return line.rfind(start, 0) == 0; });
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename());
  return names;
}

TEST(LineForPeople, DropsTheLibraryContextsAddressAndTheLineEnd) {
  const struct {
    const char* engine;
    const char* people;
  } cases[] = {
      {"[libx264 @ 7F0A1C2B3D40]ref B L0: 92.4%", "[libx264] ref B L0: 92.4%"},
      {"[matroska,webm @ 00000000] EBML header parsing failed\r\n",
       "[matroska,webm] EBML header parsing failed"},
      {"[ @ 0000ABCD]no item", "no item"},
      {"Stream mapping:\n", "Stream mapping:"},
      {"  Stream #0:0: Video: mpeg4", "  Stream #0:0: Video: mpeg4"},
      {"[job] @ noted]", "[job] @ noted]"},
      {"[a @ xyz]not an address", "[a @ xyz]not an address"},
      {"", ""},
  };
  for (const auto& testCase : cases)
    EXPECT_EQ(LineForPeople(testCase.engine), testCase.people) << testCase.engine;
}

// The encoder statistics of libx264 and the stream lists are information lines.
TEST(CliMessagesTest, InformationLinesOnlyWithV) {
  ScratchFolder folder;
  const Arguments args = {fixtures::Path(Fixture::kAviMpeg4Mp3), "-o", folder.Path("out.mp4"), "--overwrite",
                          "-O", "vcodec=libx264", "-O", "acodec=aac",
                          // The libraries' own frame threads are not what this is about.
                          "--codec-threads", "1"};
  const ConvertRun quiet = Convert(args);
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err.find("[libx264]"), std::string::npos) << quiet.err;
  EXPECT_EQ(quiet.err.find("Stream mapping:"), std::string::npos) << quiet.err;
  EXPECT_TRUE(AnyLineStartsWith(Lines(quiet.err), "done '")) << quiet.err;

  Arguments verbose = args;
  verbose.push_back("-v");
  const ConvertRun loud = Convert(verbose);
  ASSERT_EQ(loud.status, 0) << loud.err;
  const std::vector<std::string> lines = Lines(loud.err);
  EXPECT_TRUE(AnyLineStartsWith(lines, "[libx264] ")) << loud.err;
  EXPECT_TRUE(AnyLineStartsWith(lines, "Stream mapping:")) << loud.err;
  EXPECT_EQ(loud.err.find(" @ "), std::string::npos) << "one prefix style:\n" << loud.err;
}

// A library warning (the detection of the random bytes) and a job's failure each have a line
// of their own, in the same style as probe's.
TEST(CliMessagesTest, WarningsAndFailuresHaveLinesOfTheirOwnInOneStyle) {
  ScratchFolder folder;
  const std::string noise = fixtures::Path(Fixture::kRandomBytes);
  const ConvertRun run = Convert({noise, fixtures::Path(Fixture::kWavPcm), "-d", folder.Path("out"), "--ext",
                                  "mp2", "-O", "acodec=mp2"});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::vector<std::string> lines = Lines(run.err);
  const auto warning = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.ends_with("misdetection possible!");
  });
  ASSERT_NE(warning, lines.end()) << run.err;
  EXPECT_EQ(warning->front(), '[') << *warning;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), *warning), 1) << run.err;
  EXPECT_TRUE(AnyLineStartsWith(lines, "quorbel-cli convert: " + noise + ": ")) << run.err;
  EXPECT_EQ(run.err.find(" @ "), std::string::npos) << run.err;

  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(ProbeCommand({"-v", noise}, out, err), 1);  // probe shows the libraries' lines only with -v
  const std::vector<std::string> probeLines = Lines(err.str());
  // Lines of a job of several carry its number first.
  const std::string jobPrefix = "[job 1] ";
  const std::string line = warning->starts_with(jobPrefix) ? warning->substr(jobPrefix.size()) : *warning;
  EXPECT_NE(std::find(probeLines.begin(), probeLines.end(), line), probeLines.end()) << err.str();
}

TEST(CliMessagesTest, RejectedOptionValuesAreBadUsageAndConvertNothing) {
  const struct {
    const char* kind;  // -I or -O
    const char* option;
    const char* message;
  } cases[] = {
      {"-O", "ab=abc", "Invalid value 'abc' for option 'ab'"},
      {"-O", "qmax=lots", "Invalid value 'lots' for option 'qmax'"},
      {"-O", "s=abc", "Incorrect frame size"},
      {"-O", "croptop=5", "Top crop size must be a multiple of 2"},
      {"-O", "vcodec=nosuch", "new_video_stream fail: Unknown encoder 'nosuch'"},
      {"-O", "acodec=mpeg4", "new_audio_stream fail: Invalid encoder type 'mpeg4'"},
      {"-O", "threads=2", "TODO: option - threads"},
      {"-I", "ss=abc", "Invalid duration specification for ss: abc"},
      {"-I", "f=nosuchformat", "Unknown input or output format: nosuchformat"},
  };
  for (const bool json : {false, true}) {
    for (const auto& testCase : cases) {
      ScratchFolder folder;
      Arguments args = {fixtures::Path(Fixture::kAviMpeg4Mp3),
                        fixtures::Path(Fixture::kFlvFlv1Mp3),
                        "-d",
                        folder.Path("out"),
                        "--ext",
                        "mkv",
                        testCase.kind,
                        testCase.option};
      if (json) args.push_back("--json");
      const ConvertRun run = Convert(args);
      EXPECT_EQ(run.status, 2) << testCase.option;
      EXPECT_EQ(run.err, "quorbel-cli convert: " + std::string(testCase.message) + "\n") << testCase.option;
      EXPECT_EQ(run.out, "") << testCase.option;
      EXPECT_EQ(FilesIn(folder.Path("out")), std::vector<std::string>{}) << testCase.option;
    }
  }
}

// A crop that the first input takes and the second cannot: the options were good, so only the
// second input's job fails, named.
TEST(CliMessagesTest, AValueOnlyALaterInputRejectsFailsThatJobAlone) {
  ScratchFolder folder;
  const std::string narrow = fixtures::Path(Fixture::kAviMpeg4Mp3);  // 160 x 120
  const ConvertRun run = Convert({fixtures::Path(Fixture::kSquare640x480), narrow, "-d", folder.Path("out"),
                                  "--ext", "mkv", "-O", "cropleft=200", "--codec-threads", "1"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("quorbel-cli convert: '" + narrow +
                         "': Horizontal crop dimensions are outside the range of the original image.\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(FilesIn(folder.Path("out")), std::vector<std::string>{"square_640x480.mkv"});
}

}  // namespace
}  // namespace quorbel::cli
