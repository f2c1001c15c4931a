// quorbel-cli convert, run in-process: its arguments, its refusal to write onto the input, and
// how failures reach stderr and the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli_process.h"
#include "commands.h"
#include "component_test_util.h"
#include "convert_run.h"
#include "read_back.h"

namespace quorbel::cli {
namespace {

using fixtures::Fixture;
using testing::ReadBack;
using testing::ReadFile;
using testing::ScratchFolder;

// Every case is a command line the parser must reject: exit 2, the complaint somewhere on stderr,
// and the usage after it; `complaint` also labels the failing case.
TEST(CliConvertTest, BadUsageExitsWithTwoAndTheUsage) {
  const std::string input = fixtures::Path(Fixture::kWavPcm);
  const struct {
    Arguments args;
    const char* complaint;
  } cases[] = {
      {{}, "no INPUT"},
      {{input}, "no -o OUTPUT"},
      {{input, "-o"}, "-o needs a value"},
      {{input, "-o", "x.wav", "-O"}, "-O needs a value"},
      {{input, "-o", "x.wav", "--log-level", "loud"}, "unknown log level 'loud'"},
      {{input, "-o", "x.wav", "-O", "vcodec=copy\nan"}, "not an option: 'vcodec=copy\nan'"},
      {{input, "-o", "x.wav", "--fast"}, "unknown argument '--fast'"},
      {{input, input, "-o", "x.wav"}, "more than one input"},
  };
  for (const auto& testCase : cases) {
    const ConvertRun run = Convert(testCase.args);
    EXPECT_EQ(run.status, 2) << testCase.complaint;
    EXPECT_NE(run.err.find(testCase.complaint), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Usage: quorbel-cli convert"), std::string::npos);
  }
  // --help is the one way to get the usage with exit 0, and it goes to stdout rather than stderr.
  const ConvertRun help = Convert({"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with start position 0 can only match at offset 0, so this checks that the usage opens
  // stdout, not merely that it appears in it.
  EXPECT_EQ(help.out.rfind("Usage: quorbel-cli convert INPUT -o OUTPUT", 0), 0u);
}

TEST(CliConvertTest, RefusesToWriteOntoTheInput) {
  ScratchFolder folder;
  const std::string input = folder.Path("in.wav");
  std::filesystem::copy_file(fixtures::Path(Fixture::kWavPcm), input);
  const std::string hardLink = folder.Path("link.wav");
  std::filesystem::create_hard_link(input, hardLink);
  // "sub" has to exist so that "sub/../in.wav" goes through a real folder and lands on in.wav.
  std::filesystem::create_directory(folder.Path("sub"));
  const auto size = std::filesystem::file_size(input);
  // Three names for one file: the path itself, a hard link (another name, same file), and a path
  // through "..".
  for (const std::string& output : {input, hardLink, folder.Path("sub/../in.wav")}) {
    const ConvertRun run = Convert({input, "-o", output, "-O", "acodec=copy"});
    EXPECT_EQ(run.status, 2) << output;
    EXPECT_NE(run.err.find("is the input file"), std::string::npos) << run.err;
  }
  // An unchanged size after all three refusals shows that no run truncated or rewrote the input.
  EXPECT_EQ(std::filesystem::file_size(input), size);
}

TEST(CliConvertTest, SetupFailuresExitWithOneAndTheReason) {
  ScratchFolder folder;
  const std::string missing = folder.Path("missing.avi");
  // The input does not exist; stderr must carry the program prefix, the path and the reason on one
  // line.
  ConvertRun run = Convert({missing, "-o", folder.Path("out.mkv")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("quorbel-cli convert: " + missing + ": no such file or directory"),
            std::string::npos)
      << run.err;

  // A readable input with an extension that matches no output format is still status 1, not the 2
  // of bad usage.
  run = Convert({fixtures::Path(Fixture::kWavPcm), "-o", folder.Path("out.unknownformat")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(
      run.err.find("Unable to find a suitable output format for '" + folder.Path("out.unknownformat") + "'"),
      std::string::npos)
      << run.err;
}

TEST(CliConvertTest, CopiesAFixtureEndToEnd) {
  ScratchFolder folder;
  const std::string output = folder.Path("copy.mkv");
  const ConvertRun run = Convert(
      {fixtures::Path(Fixture::kAviMpeg4Mp3), "-o", output, "-O", "vcodec=copy", "-O", "acodec=copy", "-v"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Stream mapping:"), std::string::npos) << "log lines go to stderr";
  const ReadBack copy = ReadFile(output);
  ASSERT_TRUE(copy.opened);
  EXPECT_EQ(copy.streams, (std::vector<AVMediaType>{AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}));
  // Stream 0 is the video, as the stream order checked above shows.
  EXPECT_EQ(copy.PacketsOf(0), 50) << "2 s at 25 fps";
  EXPECT_GT(copy.PacketsOf(1), 0);
}

// An unlisted source rate is moved to the nearest the encoder takes; one the user names is not.
TEST(CliConvertTest, SampleRateTheEncoderRefusesFailsOnlyWhenNamed) {
  ScratchFolder folder;
  const std::string input = fixtures::Path(Fixture::kAuMulaw8012);
  // With no rate named, the 8012 Hz source still converts (status 0) and a warning names the 8000
  // Hz actually used.
  ConvertRun run = Convert({input, "-o", folder.Path("out.mp3")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Sample rate 8012 Hz is not supported by libmp3lame; encoding at 8000 Hz\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadFile(folder.Path("out.mp3")).streams, std::vector<AVMediaType>{AVMEDIA_TYPE_AUDIO});

  // The same rate named with ar=8012 is refused outright: exit 2, the accepted rates listed, and
  // no file created.
  run = Convert({input, "-o", folder.Path("named.mp3"), "-O", "ar=8012"});
  EXPECT_EQ(run.status, 2) << "a value the engine refuses is bad usage";
  EXPECT_NE(run.err.find("Sample rate 8012 Hz is not supported by libmp3lame; supported rates: 44100, 48000, "
                         "32000, 22050, 24000, 16000, 11025, 12000, 8000"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(folder.Path("named.mp3")));
}

TEST(CliConvertTest, ARunFailureExitsWithOneAndItsMessageOnce) {
  ScratchFolder folder;
  const ConvertRun run = Convert({fixtures::Path(Fixture::kAviMpeg4Mp3), "-o", folder.Path("out.mkv"), "-O",
                                  "vcodec=copy", "-O", "acodec=copy", "-O", "map=0:0", "-O", "map=0:5"});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string message = "quorbel-cli convert: Could not find input stream #0.5\n";
  // The difference equals the message size only if its last occurrence ends stderr: the message is
  // 54 characters, so in an 80-character stderr it must start at 26; if it is missing, rfind gives
  // npos and the check fails.
  EXPECT_EQ(run.err.size() - run.err.rfind(message), message.size()) << run.err;
  // find and rfind agree only when the text appears at most once; with the check above, exactly
  // once.
  EXPECT_EQ(run.err.find("Could not find input stream"), run.err.rfind("Could not find input stream"))
      << run.err;
}

TEST(CliConvertTest, CtrlCStopsTheRunAndTheOutputKeepsItsTrailer) {
  ScratchFolder folder;
  // MP4 writes its index with the trailer: the output opens only if the trailer was written.
  const std::string output = folder.Path("stopped.mp4");
  // Rate emulation makes the 2 s copy take 2 s; "dump" logs each packet before it is processed.
  CliProcess cli({"convert", fixtures::Path(Fixture::kAviMpeg4Mp3), "-o", output, "-I", "re", "-O",
                  "vcodec=copy", "-O", "acodec=copy", "-O", "dump", "--log-level", "debug"});
  // Each "stream #0:" debug line is one dumped packet, so ten of them mean ten packets were read;
  // AwaitLine returns false at the end of stderr, so a run that ends early fails here.
  for (int packet = 0; packet < 10; ++packet) ASSERT_TRUE(cli.AwaitLine("stream #0:"));
  cli.Interrupt();
  // 3 is the exit status of a run stopped by SIGINT.
  EXPECT_EQ(cli.Wait(), 3);
  const ReadBack stopped = ReadFile(output);
  ASSERT_TRUE(stopped.opened);
  EXPECT_EQ(stopped.streams.size(), 2u);
  EXPECT_GE(stopped.PacketsOf(0), 10) << "what was read before the interrupt is in the output";
}

}  // namespace
}  // namespace quorbel::cli
