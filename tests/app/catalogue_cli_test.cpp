// The catalogue on the command line: the format listing, the arguments that are refused with the
// valid choices, and a batch that converts one file and fails another.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue_convert.h"
#include "component_test_util.h"
#include "core/additional_options.h"
#include "core/format_catalogue.h"
#include "decoded_streams.h"
#include "quorbel/fixtures.h"

namespace quorbel::app::testing {
namespace {

using fixtures::Fixture;
using ::testing::HasSubstr;

// One command's result: its exit status and everything it wrote to its out and err streams, kept
// as strings so tests can compare whole outputs.
struct CommandRun {
  int status;
  std::string out;
  std::string err;
};

// Runs the formats command on in-memory streams instead of the process's stdout and stderr.
CommandRun Formats(const cli::Arguments& args) {
  std::ostringstream out, err;
  const int status = cli::FormatsCommand(args, out, err);
  return {status, out.str(), err.str()};
}

// Runs the catalogue convert command the same way.
CommandRun Convert(const cli::Arguments& args) {
  std::ostringstream out, err;
  const int status = cli::CatalogueConvertCommand(args, out, err);
  return {status, out.str(), err.str()};
}

// The list's lines, today's codecs after the first 62; the help names those.
TEST(CatalogueCliTest, FormatsListsEveryLineAndItsHelpTheNewOnes) {
  // With no arguments the command prints every line of OutputFormatLines, each followed by a
  // newline, and exits 0.
  const CommandRun run = Formats({});
  EXPECT_EQ(run.status, 0);
  std::string expected;
  for (const std::string_view line : OutputFormatLines()) expected += std::string(line) + "\n";
  EXPECT_EQ(run.out, expected);
  // The listing's tail: the last older entry, the separator line, then the newer formats in order.
  // EndsWith pins both their order and their place at the end.
  const std::string newLines =
      "iRiver PMP100 (*.avi)\n" + std::string(SeparatorLine) +
      "\nMP4 - H.264 Video (*.mp4)\nMP4 - H.265/HEVC Video (*.mp4)\nWebM - VP9 Video (*.webm)\n"
      "MKV - AV1 Video (*.mkv)\nMKV - Copy Streams (*.mkv)\nFLAC - Free Lossless Audio (*.flac)\n"
      "OPUS - Opus Audio (*.opus)\nM4A - Apple Lossless Audio (*.m4a)\n";
  EXPECT_THAT(run.out, ::testing::EndsWith(newLines));
  // --help lists the formats indented by two spaces, so the new entries are matched together with
  // their leading newline and indent.
  const CommandRun help = Formats({"--help"});
  EXPECT_THAT(help.out, HasSubstr("\n  MP4 - H.264 Video (*.mp4)\n"));
  EXPECT_THAT(help.out, HasSubstr("\n  M4A - Apple Lossless Audio (*.m4a)\n"));
  // Any other argument is a usage error, with status 2.
  EXPECT_EQ(Formats({"extra"}).status, 2);
}

TEST(CatalogueCliTest, CatalogueModeIsChosenByTheFormatArgument) {
  // Arguments with --format select the catalogue mode; plain -o arguments do not.
  EXPECT_TRUE(cli::IsCatalogueConvert({"a.avi", "--format", "WAV - Waveform Audio (*.wav)", "-d", "out"}));
  EXPECT_FALSE(cli::IsCatalogueConvert({"a.avi", "-o", "b.wav"}));
  // The convert command hands --format on to the catalogue mode.
  std::ostringstream out, err;
  // Even with the unknown format 'x', --help exits 0 and prints the catalogue help, recognised
  // here by its --volume option.
  EXPECT_EQ(cli::ConvertCommand({"--format", "x", "--help"}, out, err), 0);
  EXPECT_THAT(out.str(), HasSubstr("--volume N"));
}

// Wrong arguments are refused before anything converts, and say what would be valid.
TEST(CatalogueCliTest, RefusesWhatTheWindowWouldNotOffer) {
  const std::string input = fixtures::Path(Fixture::kWavPcm);
  const std::string mp4 = "MP4 - MPEG4 Video (*.mp4)";
  struct Case {
    cli::Arguments args;
    std::vector<std::string> told;  // parts of stderr
  };
  // Each case leaves one thing wrong, so its own message is expected. Where valid choices are
  // listed, both the first and a later one are checked. The --at-once message is matched only up
  // to its upper bound, which is not fixed by this test.
  const Case cases[] = {
      {{"-d", "/tmp", input}, {"no --format"}},
      {{"--format", mp4, input}, {"no -d OUTDIR"}},
      {{"--format", mp4, "-d", "/tmp"}, {"no INPUT"}},
      {{"--format", "MP5", "-d", "/tmp", input},
       {"unknown format 'MP5'; the formats are:\n  3GP - Mobile Video Format (*.3gp)\n",
        "\n  " + mp4 + "\n"}},
      {{"--format", mp4, "--set", "Colour=red", "-d", "/tmp", input},
       {"unknown list 'Colour'; the lists are:\n  Video Quality\n", "\n  Audio Quality\n",
        "\n  Sampling Rate"}},
      {{"--format", mp4, "--set", "Video Size=1 x 1", "-d", "/tmp", input},
       {"no item '1 x 1' in Video Size; its items are:\n", "\n  320 x 240 (VGA)\n"}},
      {{"--format", mp4, "--set", "Video Size", "-d", "/tmp", input}, {"--set needs LIST=ITEM"}},
      {{"--format", "WAV - Waveform Audio (*.wav)", "--set", "Video Size=320 x 240 (VGA)", "-d", "/tmp",
        input},
       {"has no Video Size list"}},
      {{"--format", mp4, "--volume", "11", "-d", "/tmp", input}, {"--volume takes 0 to 10, not '11'"}},
      {{"--format", mp4, "--volume", "-1", "-d", "/tmp", input}, {"--volume takes 0 to 10"}},
      {{"--format", mp4, "--aspect", "5:4", "-d", "/tmp", input}, {"--aspect takes Original, 4:3 or 16:9"}},
      {{"--format", mp4, "--at-once", "0", "-d", "/tmp", input}, {"--at-once takes 1 to "}},
      {{"--format", mp4, "--at-once", "2x", "-d", "/tmp", input}, {"--at-once takes 1 to "}},
      {{"--format", mp4, "-d", "/nonexistent-quorbel", input},
       {"The output folder \"/nonexistent-quorbel\"\ndoes not exist or has been deleted!\nPlease choose"}},
  };
  // Every refusal exits 2 and prints nothing on stdout; the reason and the valid choices go to
  // stderr.
  for (const Case& c : cases) {
    const CommandRun run = Convert(c.args);
    EXPECT_EQ(run.status, 2) << run.err;
    for (const std::string& part : c.told) EXPECT_THAT(run.err, HasSubstr(part));
    EXPECT_EQ(run.out, "");
  }
}

// The batch goes on past a file that fails; the choices reach the job.
TEST(CatalogueCliTest, ConvertsEachInputAndPrintsItsResult) {
  quorbel::testing::ScratchFolder folder;
  const std::string good = fixtures::Path(Fixture::kSquare640x480);
  const std::string bad = fixtures::Path(Fixture::kRandomBytes);
  // The failing input comes first, so the batch must go on past it. 'video size' in lower case
  // shows that list names match regardless of case.
  const CommandRun run = Convert({"--format", "MP4 - MPEG4 Video (*.mp4)", "--set",
                                  "video size=320 x 240 (VGA)", "--set", "Sampling Rate=22050 Hz", "--aspect",
                                  "16:9", "--volume", "10", "-d", folder.Path(""), bad, good});
  // Status 1 marks a batch with a failed file, apart from 2 for refused arguments.
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string output = folder.Path("square_640x480.mp4");
  // Each file's result goes to stdout as 'Fail: input: reason' or 'Done: input -> output'; the
  // count summary goes to stderr.
  EXPECT_THAT(run.out, HasSubstr("Fail: " + bad + ": "));
  EXPECT_THAT(run.out, HasSubstr("Done: " + good + " -> " + output + "\n"));
  EXPECT_THAT(run.err, HasSubstr("1 of 2 conversions completed. 1 failed."));
  // Decoding the output checks that the chosen size and sampling rate reached the encoder, not
  // just the command line.
  const DecodedFile decoded = DecodeFile(output);
  EXPECT_EQ(decoded.video.codec, "mpeg4");
  EXPECT_EQ(decoded.video.width, 320);
  EXPECT_EQ(decoded.video.height, 240);
  EXPECT_EQ(decoded.audio.sampleRate, 22050);

  // Without --overwrite a second run picks a free name.
  const CommandRun again = Convert({"--format", "MP4 - MPEG4 Video (*.mp4)", "-d", folder.Path(""), good});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "Done: " + good + " -> " + folder.Path("square_640x480-1.mp4") + "\n");
}

// A list's item the format's encoder does not take converts at the nearest it takes.
TEST(CatalogueCliTest, ASamplingRateTheEncoderRefusesConvertsAtTheNearest) {
  quorbel::testing::ScratchFolder folder;
  const std::string input = fixtures::Path(Fixture::kSquare640x480);
  // The list offers 54000 Hz but the AAC encoder does not take it. The conversion still succeeds,
  // at 48000, the nearest rate it takes.
  const CommandRun run = Convert({"--format", "MP4 - MPEG4 Video (*.mp4)", "--set", "Sampling Rate=54000 Hz",
                                  "-d", folder.Path(""), input});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const DecodedFile decoded = DecodeFile(folder.Path("square_640x480.mp4"));
  EXPECT_EQ(decoded.audio.codec, "aac");
  EXPECT_EQ(decoded.audio.sampleRate, 48000);
  EXPECT_GT(decoded.audio.frames, 0);
  // No decoding errors in either stream, so the audio converted at the nearest rate and the video
  // are both well formed.
  EXPECT_EQ(decoded.video.errors + decoded.audio.errors, 0);
}

// Files converted side by side keep to their own outputs and results, in the order of the inputs.
TEST(CatalogueCliTest, FilesConvertedAtOnceEachGetTheirOwnOutput) {
  // Two conversions side by side cannot be tested where at most one may run at once.
  if (AdditionalOptions::MaxConvertAtOnce() < 2) GTEST_SKIP() << "one core: one file at a time";
  quorbel::testing::ScratchFolder folder;
  const std::vector<std::string> inputs{fixtures::Path(Fixture::kSquare640x480),
                                        fixtures::Path(Fixture::kPal720x576),
                                        fixtures::Path(Fixture::kAviMpeg4Mp3)};
  cli::Arguments args{"--format", "MP4 - MPEG4 Video (*.mp4)", "--at-once", "2", "-d", folder.Path("")};
  // The inputs follow the options, and the expected result lines are built in the same order.
  args.insert(args.end(), inputs.begin(), inputs.end());
  const CommandRun run = Convert(args);
  EXPECT_EQ(run.status, 0) << run.err;
  std::string expected;
  for (const std::string& input : inputs) {
    const std::string output =
        folder.Path(std::filesystem::path(input).filename().replace_extension(".mp4").string());
    expected += "Done: " + input + " -> " + output + "\n";
    const DecodedFile decoded = DecodeFile(output);
    EXPECT_EQ(decoded.video.codec, "mpeg4") << output;
    EXPECT_GT(decoded.video.frames, 0) << output;
  }
  // Comparing all of stdout checks that results arrive in input order while two files convert at
  // once, and that each line names its own output.
  EXPECT_EQ(run.out, expected);
}

// Sources whose demuxer gives its clock's tick as the frame rate (variable-rate WebM and
// MPEG-TS; MPEG-4 Part 2 takes no 90 kHz time base).
TEST(CatalogueCliTest, Mpeg4ProfileTakesTickRateSources) {
  // Each tick-rate source converts in its own scratch folder, so the output name never collides.
  for (const Fixture source : {Fixture::kWebmVp8, Fixture::kTsVariableRate}) {
    quorbel::testing::ScratchFolder folder;
    const std::string input = fixtures::Path(source);
    SCOPED_TRACE(input);
    const CommandRun run = Convert({"--format", "MP4 - MPEG4 Video (*.mp4)", "-d", folder.Path(""), input});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::filesystem::path output = std::filesystem::path(folder.Path("")) /
                                         std::filesystem::path(input).filename().replace_extension(".mp4");
    const DecodedFile decoded = DecodeFile(output.string());
    EXPECT_EQ(decoded.video.codec, "mpeg4");
    EXPECT_EQ(decoded.video.errors, 0);
    // About 50 frames at about 25 fps shows that the encoder got a usable frame rate rather than
    // the demuxer's tick rate.
    EXPECT_NEAR(decoded.video.frames, 50, 1);
    EXPECT_NEAR(av_q2d(decoded.video.frameRate), 25.0, 0.5);
  }
}

}  // namespace
}  // namespace quorbel::app::testing
