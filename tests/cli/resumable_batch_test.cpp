// Batches that can be run again: outputs appear under their final names only when their jobs
// end, --skip-existing does only what is missing, --files-from lists the inputs, and a second
// process running the same job keeps off the first one's file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "batch_watch.h"
#include "catalogue_convert.h"
#include "component_test_util.h"
#include "convert_arguments.h"
#include "convert_run.h"
#include "core/batch/partial_output.h"
#include "json_lines.h"
#include "read_back.h"

namespace quorbel::cli {
namespace {

namespace fs = std::filesystem;
using app::PartialName;
using app::PartialOutput;
using fixtures::Fixture;
using namespace cli::testing;
using quorbel::testing::ReadBack;
using quorbel::testing::ReadFile;
using quorbel::testing::ScratchFolder;

std::string Stem(Fixture fixture) {
  return fs::path(fixtures::Info(fixture).fileName).stem().string();
}

// The JSON events of a run, by kind.
std::map<std::string, std::vector<std::map<std::string, std::string>>> Events(const std::string& out) {
  std::map<std::string, std::vector<std::map<std::string, std::string>>> events;
  for (const std::string& line : Lines(out)) {
    auto members = Members(line);
    events[members["event"]].push_back(members);
  }
  return events;
}

TEST(ResumableBatchTest, SkipExistingConvertsOnlyWhatIsMissing) {
  ScratchFolder folder;
  const std::string out = folder.Path("out");
  fs::create_directory(out);
  const std::string done = out + "/" + Stem(Fixture::kWavPcm) + ".mkv";
  std::ofstream(done) << "done before";
  const Arguments args = {fixtures::Path(Fixture::kWavPcm),
                          fixtures::Path(Fixture::kAviMpeg4Mp3),
                          "-d",
                          out,
                          "--ext",
                          "mkv",
                          "--skip-existing",
                          "--json",
                          "-O",
                          "acodec=mp2",
                          "-O",
                          "vcodec=copy"};

  ConvertRun run = Convert(args);
  ASSERT_EQ(run.status, 0) << run.err;
  auto events = Events(run.out);
  ASSERT_EQ(events["skipped"].size(), 1u) << run.out;
  EXPECT_EQ(events["skipped"][0]["output"], done);
  ASSERT_EQ(events["job"].size(), 1u) << run.out;
  EXPECT_EQ(events["job"][0]["input"], fixtures::Path(Fixture::kAviMpeg4Mp3));
  EXPECT_EQ(Lines(run.out).back(), R"({"event":"summary","done":1,"failed":0,"stopped":0,"skipped":1})");
  EXPECT_EQ(ReadText(done), "done before") << "a skipped output is not touched";
  ExpectDecodes(out + "/" + Stem(Fixture::kAviMpeg4Mp3) + ".mkv");
  EXPECT_TRUE(ListFolder(out).temporaries.empty());

  // Again: nothing is left to do, and the same inputs keep the same names.
  run = Convert(args);
  EXPECT_EQ(run.status, 0) << run.err;
  events = Events(run.out);
  EXPECT_EQ(events["skipped"].size(), 2u) << run.out;
  EXPECT_EQ(events["job"].size(), 0u) << run.out;
  EXPECT_EQ(ListFolder(out).finals.size(), 2u);

  // For people, and as a dry run.
  run = Convert({fixtures::Path(Fixture::kWavPcm), "-d", out, "--ext", "mkv", "--skip-existing"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("skip '" + fixtures::Path(Fixture::kWavPcm) + "': '" + done + "' exists"),
            std::string::npos)
      << run.err;
  run =
      Convert({fixtures::Path(Fixture::kWavPcm), "-d", out, "--ext", "mkv", "--skip-existing", "--dry-run"});
  EXPECT_EQ(run.out, "# skipped: '" + fixtures::Path(Fixture::kWavPcm) + "' -> '" + done + "' exists\n");
}

TEST(ResumableBatchTest, FilesFromReadsOneInputALine) {
  ScratchFolder folder;
  const std::string list = folder.Path("list.txt");
  std::ofstream(list) << "a b.wav\r\n\nc.wav\n/x/d.wav";
  std::istringstream standardInput("e.wav\n\nf.wav\n");
  const struct {
    Arguments args;
    std::vector<std::string> inputs;
  } cases[] = {
      {{"first.wav", "--files-from", list, "-d", "out"}, {"first.wav", "a b.wav", "c.wav", "/x/d.wav"}},
      {{"--files-from", "-", "-d", "out"}, {"e.wav", "f.wav"}},
  };
  for (const auto& c : cases) {
    ConvertArguments parsed;
    EXPECT_EQ(ParseConvertArguments(c.args, parsed, standardInput), "");
    EXPECT_EQ(parsed.inputs, c.inputs);
  }

  std::ofstream(folder.Path("empty.txt")) << "\n\n";
  const struct {
    Arguments args;
    std::string complaint;
  } refusals[] = {
      {{"--files-from", folder.Path("missing.txt"), "-d", "out"}, "cannot read the input list"},
      {{"--files-from", folder.Path("empty.txt"), "-d", "out"}, "no INPUT in the input lists"},
      {{"-d", "out", "--files-from"}, "--files-from needs a value"},
  };
  for (const auto& c : refusals) {
    const ConvertRun run = Convert(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.complaint), std::string::npos) << run.err;
  }
}

// A failed job leaves nothing; a job whose output another process is writing fails at once and
// leaves that process's file alone.
TEST(ResumableBatchTest, FailedAndBusyJobsLeaveNoFinalName) {
  ScratchFolder folder;
  const std::string out = folder.Path("out");
  fs::create_directory(out);
  ConvertRun run = Convert({fixtures::Path(Fixture::kAviMpeg4Mp3), "-o", out + "/failed.mkv", "-O",
                            "vcodec=copy", "-O", "map=0:0", "-O", "map=0:5"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(fs::is_empty(out));

  const std::string busy = out + "/" + Stem(Fixture::kWavPcm) + ".mkv";
  PartialOutput otherProcess(busy);
  ASSERT_EQ(otherProcess.TakeOver(), PartialOutput::Claim::kClaimed);
  std::ofstream(otherProcess.TemporaryName()) << "half";
  run = Convert({fixtures::Path(Fixture::kWavPcm), fixtures::Path(Fixture::kAviMpeg4Mp3), "-d", out, "--ext",
                 "mkv", "--json", "-O", "acodec=mp2", "-O", "vcodec=copy"});
  EXPECT_EQ(run.status, 1) << run.err;
  auto events = Events(run.out);
  ASSERT_EQ(events["setup_failed"].size(), 1u) << run.out;
  EXPECT_NE(events["setup_failed"][0]["message"].find("is being written by another process"),
            std::string::npos);
  EXPECT_EQ(Lines(run.out).back(), R"({"event":"summary","done":1,"failed":1,"stopped":0,"skipped":0})");
  EXPECT_FALSE(fs::exists(busy));
  EXPECT_EQ(ReadText(otherProcess.TemporaryName()), "half");
  ExpectDecodes(out + "/" + Stem(Fixture::kAviMpeg4Mp3) + ".mkv");
}

// The catalogue mode: a stale temporary file of the same job is taken over, another job's is
// left alone, and --skip-existing skips the finished file.
TEST(ResumableBatchTest, CatalogueModeWritesUnderTheTemporaryName) {
  ScratchFolder folder;
  const std::string input = fixtures::Path(Fixture::kWavPcm);
  const std::string output = folder.Path(Stem(Fixture::kWavPcm) + ".wav");
  std::ofstream(PartialName(output)) << "left by a killed run";
  PartialOutput otherJob(folder.Path("other.wav"));
  ASSERT_EQ(otherJob.TakeOver(), PartialOutput::Claim::kClaimed);
  const Arguments args = {
      "--format", "WAV - Waveform Audio (*.wav)", "--skip-existing", "-d", folder.Path(""), input};
  std::ostringstream out, err;
  FolderWatcher watcher(folder.Path(""));
  EXPECT_EQ(CatalogueConvertCommand(args, out, err), 0) << err.str();
  watcher.Stop();
  EXPECT_EQ(out.str(), "Done: " + input + " -> " + output + "\n");
  EXPECT_EQ(watcher.FirstSizes().at(fs::path(output).filename().string()), fs::file_size(output))
      << "the final name appeared whole";
  EXPECT_FALSE(fs::exists(PartialName(output)));
  EXPECT_TRUE(fs::exists(otherJob.TemporaryName()));
  const ReadBack wav = ReadFile(output);
  EXPECT_TRUE(wav.opened && wav.PacketsOf(0) > 0);

  std::ostringstream againOut, againErr;
  EXPECT_EQ(CatalogueConvertCommand(args, againOut, againErr), 0) << againErr.str();
  EXPECT_EQ(againOut.str(), "Skipped: " + input + " -> " + output + " exists\n");

  // A file whose output another process is writing is passed over; the next one converts.
  const std::string busyInput = fixtures::Path(Fixture::kWav48kStereo);
  PartialOutput busy(folder.Path(Stem(Fixture::kWav48kStereo) + ".wav"));
  ASSERT_EQ(busy.TakeOver(), PartialOutput::Claim::kClaimed);
  fs::remove(output);
  std::ostringstream busyOut, busyErr;
  EXPECT_EQ(CatalogueConvertCommand(
                {"--format", "WAV - Waveform Audio (*.wav)", "-d", folder.Path(""), busyInput, input},
                busyOut, busyErr),
            1);
  EXPECT_EQ(busyOut.str(), "Fail: " + busyInput + ": '" + busy.FinalName() +
                               "' is being written by another process (it holds '" + busy.TemporaryName() +
                               "')\nDone: " + input + " -> " + output + "\n");
  EXPECT_FALSE(fs::exists(busy.FinalName()));
}

// Each set-up job holds its input, its output and the output's lock open: with 150 inputs and
// room for 200 open files, the list must be set up and converted a part at a time.
TEST(ResumableBatchTest, ALongListIsConvertedAPartAtATime) {
  ScratchFolder folder;
  const std::string out = folder.Path("out");
  fs::create_directories(folder.Path("in"));
  std::ofstream list(folder.Path("list.txt"));
  constexpr int kInputs = 150;
  for (int i = 0; i < kInputs; ++i) {
    const std::string input = folder.Path("in/" + std::to_string(1000 + i) + ".wav");
    fs::create_symlink(fixtures::Path(Fixture::kWavPcm), input);
    list << input << '\n';
  }
  list.close();
  BatchProcess cli(
      {"sh", "-c", "ulimit -n 200 && exec \"$0\" \"$@\"", QUORBEL_CLI, "convert", "--files-from",
       folder.Path("list.txt"), "-d", out, "--json", "-j", "2", "-O", "acodec=copy", "-O", "t=0.1"},
      folder.Path("run.json"), folder.Path("run.err"));
  ASSERT_EQ(cli.Wait(), 0) << ReadText(folder.Path("run.err"));
  EXPECT_EQ(Lines(ReadText(folder.Path("run.json"))).back(),
            R"({"event":"summary","done":150,"failed":0,"stopped":0,"skipped":0})");
  const FolderContents written = ListFolder(out);
  EXPECT_EQ(written.finals.size(), static_cast<size_t>(kInputs));
  EXPECT_TRUE(written.temporaries.empty());
}

int WrittenTemporaries(const std::string& folder) {
  int written = 0;
  for (const std::string& name : ListFolder(folder).temporaries) {
    std::error_code error;
    written += fs::file_size(folder + "/" + name, error) > 0 && !error ? 1 : 0;
  }
  return written;
}

// quorbel-cli killed in the middle of a job, as a crash or a lost machine would end it, then run
// again with --skip-existing: only the missing files are converted, every final name held a
// whole output from the moment it appeared, and no temporary file is left.
TEST(ResumableBatchTest, KilledBatchRunAgainConvertsExactlyTheMissingFiles) {
  ScratchFolder folder;
  const std::string out = folder.Path("out");
  fs::create_directory(out);
  std::vector<std::string> inputs;
  for (const char* name : {"a", "b", "c", "d"}) {
    inputs.push_back(folder.Path(std::string(name) + ".avi"));
    fs::copy_file(fixtures::Path(Fixture::kAviMpeg4Mp3), inputs.back());
  }
  const auto command = [&](const std::vector<std::string>& extra) {
    std::vector<std::string> argv = {
        QUORBEL_CLI,   "convert", "-d",          out,  "--ext", "mkv", "--skip-existing", "--json", "-O",
        "vcodec=copy", "-O",      "acodec=copy", "-O", "t=1",   "-O",  "flush_packets=1"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.insert(argv.end(), inputs.begin(), inputs.end());
    return argv;
  };

  FolderWatcher watcher(out);
  {
    // Read at the input's own pace, each job takes a second: long enough to be caught mid-way;
    // flush_packets puts each packet in the file at once, where the watcher sees it.
    BatchProcess first(command({"-I", "re"}), folder.Path("first.json"), folder.Path("first.err"));
    ASSERT_TRUE(AwaitCondition([&] {
      return !ListFolder(out).finals.empty() && WrittenTemporaries(out) > 0;
    })) << ReadText(folder.Path("first.err"));
    first.Kill();
    EXPECT_EQ(first.Wait(), -1);
  }
  // The engine creates every output when it sets the jobs up: the jobs not yet begun left empty
  // temporary files, the one that was cut off its part, and none a final name.
  const FolderContents killed = ListFolder(out);
  EXPECT_EQ(WrittenTemporaries(out), 1);
  const size_t finishedBefore = killed.finals.size();
  EXPECT_EQ(finishedBefore + killed.temporaries.size(), inputs.size());

  BatchProcess second(command({}), folder.Path("second.json"), folder.Path("second.err"));
  ASSERT_EQ(second.Wait(), 0) << ReadText(folder.Path("second.err"));
  watcher.Stop();
  auto events = Events(ReadText(folder.Path("second.json")));
  EXPECT_EQ(events["skipped"].size(), finishedBefore);
  EXPECT_EQ(events["job"].size(), inputs.size() - finishedBefore);
  for (const auto& skipped : events["skipped"]) {
    EXPECT_NE(
        std::find(killed.finals.begin(), killed.finals.end(), fs::path(skipped.at("output")).filename()),
        killed.finals.end());
  }

  const FolderContents after = ListFolder(out);
  EXPECT_TRUE(after.temporaries.empty());
  ASSERT_EQ(after.finals.size(), inputs.size());
  EXPECT_TRUE(watcher.SawWritingInProgress());
  const auto firstSizes = watcher.FirstSizes();
  for (const std::string& name : after.finals) {
    EXPECT_EQ(firstSizes.at(name), fs::file_size(out + "/" + name)) << name << " grew after it appeared";
    ExpectDecodes(out + "/" + name);
  }
}

}  // namespace
}  // namespace quorbel::cli
