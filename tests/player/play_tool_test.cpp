// quorbel-play's work: its arguments, its report in text and JSON, and every real-world sample
// played through the graph without a crash or a hang.
#include <gtest/gtest.h>

#include <filesystem>

#include "play_run.h"
#include "quorbel/fixtures.h"
#include "quorbel/samples.h"

namespace quorbel::playtool {
namespace {

namespace fs = std::filesystem;

// Each case feeds ParsePlayArguments one argument list and, when it is accepted, checks every
// parsed option. A refused case must leave a non-empty error, and its expected fields are never
// read.
TEST(PlayArguments, AreParsedOrRefused) {
  struct Case {
    std::vector<std::string> arguments;
    bool accepted;
    std::string file;
    bool json;
    // Seconds is compared through value_or(0), so 0 here means the option stays unset. The parser
    // refuses an explicit "--seconds 0", so the two cannot be confused.
    double seconds;  // 0: none
    double start;
    // Width and height stay 0 unless --size gives both as WIDTHxHEIGHT. The cases "1280",
    // "1280x720x3" and "0x720" are all refused.
    int width;  // 0: the pane's
    int height;
  };
  // The second case shows that flags are accepted on either side of the file, and that
  // --null-video and --null-audio leave the checked fields as they are. The refused cases cover no
  // file, two files, a flag without its value, zero, negative, nan or suffixed seconds, a negative
  // start and an unknown flag.
  const Case cases[] = {
      {{"a.wmv"}, true, "a.wmv", false, 0, 0, 0, 0},
      {{"--json", "a.wmv", "--seconds", "2.5", "--null-video", "--null-audio"},
       true,
       "a.wmv",
       true,
       2.5,
       0,
       0,
       0},
      {{"a.mp4", "--start", "12.5", "--size", "1280x720"}, true, "a.mp4", false, 0, 12.5, 1280, 720},
      {{"a.mp4", "--start", "0"}, true, "a.mp4", false, 0, 0, 0, 0},
      {{}, false, "", false, 0, 0, 0, 0},
      {{"a.wmv", "b.wmv"}, false, "", false, 0, 0, 0, 0},
      {{"a.wmv", "--seconds"}, false, "", false, 0, 0, 0, 0},
      {{"a.wmv", "--seconds", "0"}, false, "", false, 0, 0, 0, 0},
      {{"a.wmv", "--seconds", "-1"}, false, "", false, 0, 0, 0, 0},
      {{"a.wmv", "--seconds", "nan"}, false, "", false, 0, 0, 0, 0},
      {{"a.wmv", "--seconds", "2s"}, false, "", false, 0, 0, 0, 0},
      {{"a.wmv", "--start", "-3"}, false, "", false, 0, 0, 0, 0},
      {{"a.wmv", "--start"}, false, "", false, 0, 0, 0, 0},
      {{"a.wmv", "--size", "1280"}, false, "", false, 0, 0, 0, 0},
      {{"a.wmv", "--size", "1280x720x3"}, false, "", false, 0, 0, 0, 0},
      {{"a.wmv", "--size", "0x720"}, false, "", false, 0, 0, 0, 0},
      {{"a.wmv", "--size"}, false, "", false, 0, 0, 0, 0},
      {{"a.wmv", "--loop"}, false, "", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    PlayOptions options;
    std::string error;
    const bool accepted = ParsePlayArguments(c.arguments, options, error);
    // The last argument labels a failing case, for example "2.5" for the second case. An empty
    // list shows as "(none)".
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.back());
    EXPECT_EQ(accepted, c.accepted) << error;
    if (!accepted) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(options.file, c.file);
    EXPECT_EQ(options.json, c.json);
    EXPECT_EQ(options.startSeconds, c.start);
    EXPECT_EQ(options.width, c.width);
    EXPECT_EQ(options.height, c.height);
    EXPECT_EQ(options.seconds.value_or(0), c.seconds);
  }
}

// The expected string fixes the JSON layout: the keys in this order and the quotes in the file
// name escaped as \". Milliseconds and played seconds take three decimals and first_pts_s takes
// four, so 12.48 prints as 12.4800. It has no first_frame_ms key, which the RunPlay test finds in
// a played report.
TEST(PlayReport, JsonIsOneObjectWithEveryField) {
  PlayReport report;
  report.played = true;
  report.filters = {"/tmp/a \"b\".wmv", "WMV Parser"};
  player::StreamReport video;
  video.video = true;
  video.stats.rendered = 25;
  video.stats.dropped = 1;
  video.stats.late = 2;
  report.streams = {video};
  report.maxClockDistanceMs = 4.5;
  report.playedSeconds = 1.25;
  report.firstPtsSeconds = 12.48;
  EXPECT_EQ(FormatJson(report),
            "{\"filters\": [\"/tmp/a \\\"b\\\".wmv\", \"WMV Parser\"], \"streams\": [{\"type\": \"video\", "
            "\"rendered\": 25, \"dropped\": 1, \"late\": 2}], \"max_clock_distance_ms\": 4.500, "
            "\"played_s\": 1.250, \"first_pts_s\": 12.4800}");
  // The text form is checked only for its per-stream line.
  EXPECT_NE(FormatText(report).find("video: rendered 25, dropped 1, late 2"), std::string::npos);
}

// With a registry path that does not exist, the filter list is the file, then the Media Splitter,
// then a decoder and a null renderer for each stream, video before audio.
TEST(PlayRun, ReportsTheGraphAndWhatWasPresented) {
  PlayOptions options;
  options.file = fixtures::Path(fixtures::Fixture::kAviMpeg4Mp3);
  options.seconds = 0.5;
  options.codecThreads = 1;  // see player_test.cpp
  player::NullRendererFactory renderers;
  const PlayReport report = RunPlay(options, com::Registry("/nonexistent/registry"), renderers);
  ASSERT_TRUE(report.played);
  EXPECT_EQ(report.filters,
            (std::vector<std::string>{options.file, "Media Splitter", "Video Decoder", "Null Video Renderer",
                                      "Audio Decoder", "Null Audio Renderer"}));
  // Only the first stream is required to have rendered frames, and playedSeconds must reach the
  // requested 0.5 s.
  ASSERT_EQ(report.streams.size(), 2U);
  EXPECT_GT(report.streams[0].stats.rendered, 0);
  EXPECT_GE(report.playedSeconds, 0.5);
  EXPECT_GE(report.maxClockDistanceMs, 0);
  EXPECT_GE(report.firstFrameMs, 0);
  EXPECT_NE(FormatJson(report).find("\"first_frame_ms\": "), std::string::npos);
}

// The test skips rather than fails when the samples folder is absent. It passes over .md files and
// anything that is not a regular file, and plays each sample for 0.5 s with null renderers. No
// stream may present frames out of order.
TEST(PlayRun, EveryRealSampleEndsWithoutACrashOrAHang) {
  const std::string dir = fixtures::SamplesDir();
  if (!fs::is_directory(dir)) GTEST_SKIP() << fixtures::kSamplesMissing << ": " << dir;
  int files = 0;
  int played = 0;
  player::NullRendererFactory renderers;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    SCOPED_TRACE(entry.path().string());
    PlayOptions options;
    options.file = entry.path().string();
    options.seconds = 0.5;
    options.codecThreads = 1;  // see player_test.cpp
    const PlayReport report = RunPlay(options, com::Registry("/nonexistent/registry"), renderers);
    ++files;
    // A file that does not play still counts in files, so the final check allows three such files.
    played += report.played ? 1 : 0;
    for (const player::StreamReport& stream : report.streams) EXPECT_EQ(stream.stats.outOfOrder, 0);
  }
  // The folder grows as samples are added; at least the first eighteen are there.
  EXPECT_GE(files, 18);
  // Only the broken ones (three) do not play.
  EXPECT_GE(played, files - 3);
}

}  // namespace
}  // namespace quorbel::playtool
