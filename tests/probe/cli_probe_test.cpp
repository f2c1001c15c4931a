// quorbel-cli probe, run in-process: its JSON lines and exit statuses.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "commands.h"
#include "json.h"
#include "quorbel/fixtures.h"

namespace quorbel::cli {
namespace {

using fixtures::Fixture;
using fixtures::Path;

struct ProbeRun {
  int status;
  std::string out;
  std::string err;
};

// Runs ProbeCommand with string streams in place of the process's output and error, so each test
// can compare exact text without starting a process; nothing carries over from one call to the
// next.
ProbeRun Probe(const Arguments& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = ProbeCommand(args, out, err);
  return {status, out.str(), err.str()};
}

// Splits captured text at each newline; a final newline adds no empty element, so "a\nb\n" gives
// two lines and empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A missing file does not end the run: the readable file still gets its full line first, the
// missing one gets a short failure line, and the status is 1 because at least one file failed.
TEST(CliProbeTest, OneLinePerFileAndStatusOneWhenAnyFailed) {
  const std::string missing = testing::TempDir() + "quorbel_missing.avi";
  const ProbeRun run = Probe({Path(Fixture::kAviMpeg4Mp3), missing});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u);
  const std::string& clip = lines[0];
  // rfind from position 0 that returns 0 is a prefix test, so the line must begin with exactly
  // these members in this order; the match stops at the duration key because the value that
  // follows it varies.
  EXPECT_EQ(
      clip.rfind("{\"file\":" + JsonString(Path(Fixture::kAviMpeg4Mp3)) +
                     ",\"ok\":true,\"error\":\"\",\"format\":\"avi\",\"stream_count\":2,\"program_count\":0,"
                     "\"video_streams\":1,\"audio_streams\":1,\"subtitle_streams\":0,\"start_us\":0,"
                     "\"duration_us\":",
                 0),
      0u)
      << clip;
  // Metadata members are written even when the file has none, as empty strings and zero numbers,
  // so every successful line has the same keys.
  EXPECT_NE(clip.find(",\"title\":\"\",\"author\":\"\",\"rights\":\"\",\"comment\":\"\",\"album\":\"\","
                      "\"genre\":\"\",\"year\":0,\"track\":0,"),
            std::string::npos)
      << clip;
  // The aspect is written with four decimals, here the 160 by 120 picture's 1.3333.
  EXPECT_NE(clip.find(",\"video\":{\"width\":160,\"height\":120,\"frame_rate_num\":25,\"frame_rate_den\":1,"
                      "\"aspect\":1.3333,\"pixel_format\":\"yuv420p\",\"codec\":\"mpeg4\",\"duration_us\":"),
            std::string::npos)
      << clip;
  EXPECT_EQ(clip.back(), '}');
  // A failed file's line holds only file, ok and error; the error is the path followed by the
  // system's message, escaped by JsonString just like the file name.
  EXPECT_EQ(lines[1], "{\"file\":" + JsonString(missing) + ",\"ok\":false,\"error\":" +
                          JsonString(missing + ": no such file or directory") + "}");
}

TEST(CliProbeTest, AudioOnlyFileHasNoVideoMemberAndMetadataIsEscaped) {
  const ProbeRun run = Probe({Path(Fixture::kMp3Only)});
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(Lines(run.out).size(), 1u);
  // A file without video has no video key at all, rather than an empty or null member.
  EXPECT_EQ(run.out.find("\"video\""), std::string::npos);
  EXPECT_NE(run.out.find(
                "\"title\":\"Quorbel fixture\",\"author\":\"Quorbel Tests\",\"rights\":\"(c) 2008 Quorbel\""),
            std::string::npos)
      << run.out;
  // warnings is the last member: the closing brace follows its value directly.
  EXPECT_NE(run.out.find("\"year\":2008,\"track\":3,\"warnings\":0}"), std::string::npos);
}

TEST(CliProbeTest, UnknownDurationIsNull) {
  const ProbeRun run = Probe({Path(Fixture::kAsfTruncated)});
  EXPECT_EQ(run.status, 0);
  // A duration the container cannot tell is written as JSON null, not as a negative number.
  EXPECT_NE(run.out.find("\"duration_us\":null,"), std::string::npos) << run.out;
}

// The fixture's MPEG-TS with every fifth 188-byte packet left out, as a bad reception loses them.
std::string DamagedBroadcast() {
  constexpr size_t kPacketBytes = 188;
  std::ifstream in(Path(Fixture::kDvbSubtitle), std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string damaged;
  // Only whole packets are copied: a partial packet at the end of the file is dropped. Packet
  // indexes 4, 9, 14 and so on, the fifth of every five, are left out.
  for (size_t at = 0; at + kPacketBytes <= whole.size(); at += kPacketBytes) {
    if ((at / kPacketBytes) % 5 != 4) damaged.append(whole, at, kPacketBytes);
  }
  const std::string path = testing::TempDir() + "quorbel_damaged.ts";
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before its path is returned.
  std::ofstream(path, std::ios::binary) << damaged;
  return path;
}

int32_t WarningsOf(const std::string& line) {
  const std::string key = "\"warnings\":";
  const size_t at = line.find(key);
  // stoi stops at the first character that is not a digit, so the comma or brace after the value
  // is ignored; -1 means the key is absent, which fails every check the tests make on it.
  return at == std::string::npos ? -1 : std::stoi(line.substr(at + key.size()));
}

TEST(CliProbeTest, TheLibrariesWarningsAreCountedAndShownOnlyWithV) {
  const std::string damaged = DamagedBroadcast();
  const ProbeRun quiet = Probe({damaged, Path(Fixture::kWavPcm)});
  EXPECT_EQ(quiet.status, 0);
  // Without -v the libraries' warnings are only counted, and the error stream stays empty.
  EXPECT_EQ(quiet.err, "");
  const std::vector<std::string> lines = Lines(quiet.out);
  ASSERT_EQ(lines.size(), 2u);
  const int32_t warnings = WarningsOf(lines[0]);
  EXPECT_GT(warnings, 0) << lines[0];
  // The second file reporting 0 shows the counter restarts for each file instead of running on.
  EXPECT_EQ(WarningsOf(lines[1]), 0) << "each file counts its own";

  const ProbeRun verbose = Probe({"-v", damaged});
  EXPECT_EQ(verbose.status, 0);
  EXPECT_EQ(WarningsOf(verbose.out), warnings);
  // With -v each counted warning is printed to the error stream, along with any information lines,
  // so that stream has at least as many lines as the count.
  EXPECT_GE(static_cast<int32_t>(Lines(verbose.err).size()), warnings) << "and its information lines";
}

TEST(CliProbeTest, Usage) {
  ProbeRun run = Probe({"--help"});
  EXPECT_EQ(run.status, 0);
  // Help goes to standard output with status 0, unlike the usage errors below.
  EXPECT_EQ(run.out.rfind("Usage: quorbel-cli probe [-v] [--] FILE...", 0), 0u);

  run = Probe({});
  // Status 2 marks a usage error, kept apart from status 1 for a file that failed.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("no file given"), std::string::npos);

  run = Probe({"--fast", Path(Fixture::kWavPcm)});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("unknown option '--fast'"), std::string::npos);

  // After "--" every argument is a file, even one that looks like an option.
  run = Probe({"--", "--help"});
  // Status 1, not 2: "--help" is taken as a file name and fails to open instead of being read as
  // an option.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.rfind("{\"file\":\"--help\",\"ok\":false,", 0), 0u) << run.out;
}

TEST(JsonTest, StringsAreEscapedAndKeptValidUtf8) {
  struct Case {
    std::string text;
    std::string json;
  };
  for (const Case& c : {
           Case{"plain", "\"plain\""}, Case{"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
           Case{"a\nb\tc\r", "\"a\\nb\\tc\\r\""}, Case{std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
           Case{"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x8e\xb5",
                "\"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x8e\xb5\""},
           Case{"cut \xe2\x82", "\"cut \\ufffd\\ufffd\""},                             // a sequence cut short
           Case{"latin1 \xe9t\xe9", "\"latin1 \\ufffdt\\ufffd\""},                     // not UTF-8 at all
           Case{"\xc0\xaf \xed\xa0\x80", "\"\\ufffd\\ufffd \\ufffd\\ufffd\\ufffd\""},  // overlong, surrogate
       }) {
    // Each byte of a sequence that is not valid UTF-8 becomes its own replacement escape, as the
    // counts in the last three cases show; valid multibyte text passes through unchanged.
    EXPECT_EQ(JsonString(c.text), c.json);
  }
}

TEST(JsonTest, ObjectMembersInOrder) {
  JsonObject inner;
  inner.Add("n", int64_t{-3});
  JsonObject json;
  // Each Add returns the object, so the calls chain; members come out in the order they were
  // added.
  json.Add("a", "x")
      .Add("b", true)
      .AddReal("c", 1.0 / 3.0)
      .AddReal("d", std::nan(""))
      .Add("e", inner)
      .AddNull("f");
  // AddReal rounds to four decimals and writes NaN as null; a nested object is written out in full
  // as the member's value.
  EXPECT_EQ(json.Text(), "{\"a\":\"x\",\"b\":true,\"c\":0.3333,\"d\":null,\"e\":{\"n\":-3},\"f\":null}");
  // An object with no members still gives valid JSON.
  EXPECT_EQ(JsonObject().Text(), "{}");
}

}  // namespace
}  // namespace quorbel::cli
