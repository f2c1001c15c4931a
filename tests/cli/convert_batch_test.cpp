// quorbel-cli convert with several inputs: output names and collisions, refusal to write onto
// an input, --dry-run, the progress lines and the --json events, exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "commands.h"
#include "component_test_util.h"
#include "convert_run.h"
#include "json_lines.h"
#include "read_back.h"

namespace quorbel::cli {
namespace {

namespace fs = std::filesystem;
using fixtures::Fixture;
using testing::ReadFile;
using testing::ScratchFolder;

// Parent folders are created first; one byte is enough, since these tests only need the file to
// exist.
void Touch(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "x";
}

TEST(CliBatchTest, OutputNamesAvoidExistingFilesAndEachOther) {
  ScratchFolder folder;
  const std::string a = folder.Path("one/clip.wav");
  const std::string b = folder.Path("two/clip.wav");
  const std::string c = folder.Path("two/talk.flac");
  for (const std::string& input : {a, b, c}) Touch(input);
  // out/clip.mp3 already exists, so the first mp3 output has to step around it.
  Touch(folder.Path("out/clip.mp3"));
  const std::string out = folder.Path("out");
  // With --ext mp3 both clips are numbered because clip.mp3 is taken; with --overwrite the first
  // may take clip.mp3, but the second still becomes clip-1 since two jobs never share an output;
  // without --ext each keeps its own extension, and only the second clip collides.
  const struct {
    Arguments extra;
    std::vector<std::string> outputs;
  } cases[] = {
      {{"--ext", "mp3"}, {out + "/clip-1.mp3", out + "/clip-2.mp3", out + "/talk.mp3"}},
      {{"--ext", ".mp3", "--overwrite"}, {out + "/clip.mp3", out + "/clip-1.mp3", out + "/talk.mp3"}},
      {{}, {out + "/clip.wav", out + "/clip-1.wav", out + "/talk.flac"}},
  };
  for (const auto& testCase : cases) {
    Arguments args = {a, b, c, "-d", out, "--dry-run", "--json"};
    args.insert(args.end(), testCase.extra.begin(), testCase.extra.end());
    const ConvertRun run = Convert(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // A --json dry run prints one line per job, in input order, as the index comparison below
    // relies on.
    ASSERT_EQ(lines.size(), 3u) << run.out;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(Members(lines[i])["output"], testCase.outputs[i]) << lines[i];
    }
  }
  // talk.mp3 would exist had any of the three runs written its outputs.
  EXPECT_FALSE(fs::exists(out + "/talk.mp3")) << "a dry run writes nothing";
}

TEST(CliBatchTest, DevicesAndPipesKeepTheirNameAndAreNeverSkipped) {
  ScratchFolder folder;
  const std::string fifo = folder.Path("reader.mkv");
  // A FIFO with an ordinary output name, alongside /dev/null, to show that special files are not
  // treated as taken names.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& output : {std::string("/dev/null"), fifo}) {
    // Both outputs already exist, yet with or without --skip-existing the job is listed and its
    // output name stays exactly as given, with no number added.
    for (const Arguments& extra : {Arguments{}, Arguments{"--skip-existing"}}) {
      Arguments args = {fixtures::Path(Fixture::kWavPcm), "-o", output, "--dry-run", "--json"};
      args.insert(args.end(), extra.begin(), extra.end());
      const ConvertRun run = Convert(args);
      ASSERT_EQ(run.status, 0) << run.err;
      // at(0) throws if the run printed no line at all.
      std::map<std::string, std::string> job = Members(Lines(run.out).at(0));
      EXPECT_EQ(job["event"], "job") << output << " " << run.out;
      EXPECT_EQ(job["output"], output) << run.out;
    }
  }
}

TEST(CliBatchTest, NeverWritesOntoAnInput) {
  ScratchFolder folder;
  const std::string input = folder.Path("in.wav");
  fs::copy_file(fixtures::Path(Fixture::kWavPcm), input);
  // A symbolic link, where the convert tests use a hard link.
  fs::create_symlink(input, folder.Path("alias.wav"));
  const auto size = fs::file_size(input);
  const struct {
    Arguments args;
    const char* why;
  } cases[] = {
      {{input, "-o", folder.Path("alias.wav"), "-O", "acodec=copy", "--overwrite"}, "a link to the input"},
      {{input, "-o", folder.Path("./in.wav"), "--overwrite"}, "the input, even with --overwrite"},
      // The first input's output is the second input.
      {{input, folder.Path("in.flac"), "-d", folder.Path(""), "--ext", "flac", "--overwrite"},
       "another input"},
  };
  // in.flac must exist before the runs, because in the third case the first input's output,
  // folder/in.flac, is this second input.
  Touch(folder.Path("in.flac"));
  for (const auto& testCase : cases) {
    const ConvertRun run = Convert(testCase.args);
    EXPECT_EQ(run.status, 2) << testCase.why;
    EXPECT_NE(run.err.find("is the input file"), std::string::npos) << testCase.why << ": " << run.err;
  }
  // The size is unchanged after all three refusals, even though each case passed --overwrite.
  EXPECT_EQ(fs::file_size(input), size);
}

TEST(CliBatchTest, DryRunPrintsEachJobsOptionText) {
  const std::string input = fixtures::Path(Fixture::kWavPcm);
  const ConvertRun run = Convert({input, "-o", "/tmp/never-written.mp3", "-I", "ss=0.5", "-O", "ab=64000",
                                  "-O", "acodec=mp2", "--dry-run"});
  EXPECT_EQ(run.status, 0);
  // The job header quotes input and output, then each section lists its options in the order they
  // were given.
  EXPECT_EQ(run.out, "# job 1: '" + input + "' -> '/tmp/never-written.mp3'\n[input options]\nss=0.5\n" +
                         "[output options]\nab=64000\nacodec=mp2\n");
  EXPECT_FALSE(fs::exists("/tmp/never-written.mp3"));
}

// Two inputs on two worker threads: every event is one JSON object; each job announces itself,
// reports progress within its duration and ends, and the batch ends last.
TEST(CliBatchTest, JsonEventsOfParallelJobs) {
  ScratchFolder folder;
  const ConvertRun run = Convert({fixtures::Path(Fixture::kWavPcm), fixtures::Path(Fixture::kAviMpeg4Mp3),
                                  "-d", folder.Path("out"), "--ext", "mkv", "-j", "2", "--json", "-O",
                                  "acodec=mp2", "-O", "vcodec=copy"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "") << "--json keeps stderr free";
  std::map<std::string, int> events;
  std::map<std::string, int> terminated;
  std::map<std::string, std::string> lastFrame;
  std::string lastTerminate;
  std::string lastEvent;
  for (const std::string& line : Lines(run.out)) {
    std::map<std::string, std::string> members = Members(line);
    const std::string event = members["event"];
    ++events[event];
    lastEvent = line;
    if (event == "terminate") lastTerminate = line;
    if (event == "progress") {
      // Every progress event carries percent, size and fps, even when a value is null.
      ASSERT_TRUE(members.count("percent") && members.count("size") && members.count("fps")) << line;
      // Only the last frame of each job is kept, to check below whether that job had video.
      lastFrame[members["job"]] = members["frame"];
      // A null percent is accepted; only a number is checked against 0 to 100.
      if (members["percent"] != "null") {
        const double percent = std::atof(members["percent"].c_str());
        EXPECT_TRUE(percent >= 0.0 && percent <= 100.0) << line;
      }
    }
    if (event == "log") {
      EXPECT_TRUE(members["level"] == "info" || members["level"] == "error" || members["level"] == "debug" ||
                  members["level"] == "quiet")
          << line;
    }
    if (event == "terminate") {
      ++terminated[members["job"]];
      EXPECT_EQ(members["finished"], "true") << line;
      EXPECT_EQ(members["exception"], "false") << line;
      // Job -1 is the batch's own terminate event, so only real jobs are checked for an output
      // inside out/.
      if (members["job"] != "-1") {
        EXPECT_EQ(members["output"].find(folder.Path("out/")), 0u) << line;
      }
    }
  }
  EXPECT_EQ(events["job"], 2);
  EXPECT_GE(events["progress"], 2);
  EXPECT_GT(events["log"], 0);
  // Exactly one terminate per job, 0 and 1, plus one for the batch as a whole.
  EXPECT_EQ(terminated, (std::map<std::string, int>{{"-1", 1}, {"0", 1}, {"1", 1}}));
  EXPECT_NE(lastTerminate.find("\"job\":-1"), std::string::npos) << lastTerminate;
  EXPECT_EQ(lastEvent, R"({"event":"summary","done":2,"failed":0,"stopped":0,"skipped":0})");
  EXPECT_EQ(lastFrame["0"], "-1") << "the WAV job has no video";
  EXPECT_NE(lastFrame["1"], "-1");
  // The video fixture's output is named after its file's stem with .mkv, and keeps both streams.
  EXPECT_EQ(
      ReadFile(folder.Path("out/" + fs::path(fixtures::Info(Fixture::kAviMpeg4Mp3).fileName).stem().string() +
                           ".mkv"))
          .streams,
      (std::vector<AVMediaType>{AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}));
}

TEST(CliBatchTest, PlainProgressLinesAndExitCodes) {
  ScratchFolder folder;
  const std::string wav = fixtures::Path(Fixture::kWavPcm);
  // One good job and one whose option text fails: the good one is converted, the exit is 1.
  const std::string flac =
      folder.Path("out/" + fs::path(fixtures::Info(Fixture::kWavPcm).fileName).stem().string() + ".flac");
  // A good input and a missing one in the same batch: the good one still converts, and the batch
  // exits 1.
  ConvertRun run = Convert({wav, folder.Path("missing.wav"), "-d", folder.Path("out"), "--ext", "flac"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(fs::exists(flac));
  EXPECT_NE(run.err.find("done '" + flac + "'"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("quorbel-cli convert: " + folder.Path("missing.wav")), std::string::npos) << run.err;
  // stderr is no terminal here: progress comes as plain lines with a percent and no bar.
  bool progressLine = false;
  for (const std::string& line : Lines(run.err)) {
    // A progress line is told apart from other lines by a percent followed by a space, together
    // with "ETA".
    if (line.find("% ") != std::string::npos && line.find("ETA") != std::string::npos) {
      progressLine = true;
      // No carriage return means no redrawing in place, and no '[' means no bar is drawn.
      EXPECT_EQ(line.find('\r'), std::string::npos) << line;
      EXPECT_EQ(line.find('['), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(progressLine) << run.err;

  // -j needs at least one job, so 0 is bad usage.
  run = Convert({wav, "-o", folder.Path("x.wav"), "-j", "0"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("-j takes a number of jobs"), std::string::npos) << run.err;
  run = Convert({wav, "-o", folder.Path("x.wav"), "--codec-threads", "-1"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--codec-threads takes a number from 0 to 16, not '-1'"), std::string::npos)
      << run.err;
  // --ext picks names inside an output folder, so it is refused with a single -o output.
  run = Convert({wav, "-o", folder.Path("x.wav"), "--ext", "mp3"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--ext goes with -d OUTDIR"), std::string::npos) << run.err;
  run = Convert({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Exit status: 0 every job done; 1 a job failed"), std::string::npos);
}

}  // namespace
}  // namespace quorbel::cli
