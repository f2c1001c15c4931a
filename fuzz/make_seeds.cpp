// quorbel-fuzz-seeds OUT_DIR [SAMPLES_DIR]: writes the seed corpora of the fuzz targets into
// OUT_DIR/{probe,transcode,asf,options,worker}: shortened, shrunk versions of the test suite's
// media fixtures, the small real-world samples, typical option texts, and what a real worker
// process wrote for a job that converted, one that was stopped and one that was refused. Nothing here is
// committed: the seeds are made again on every machine from the same deterministic generator.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "component/worker_process.h"
#include "component/worker_protocol.h"
#include "input_layout.h"
#include "media_writer.h"
#include "quorbel/fixtures.h"
#include "quorbel/timestamp_fixtures.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

namespace fs = std::filesystem;
using namespace quorbel;

constexpr int64_t kSeedLengthMs = 400;
constexpr uintmax_t kLargestSampleBytes = 200 * 1024;

// Typical option texts, input part and output part separated by a NUL byte.
const char* const kOptionTexts[] = {
    "ss=1.5\nitsoffset=0.2",
    "f=avi\nss=00:00:01",
    "programid=1\nitsscale=2",
    "",
    "vcodec=mpeg4\nb=800000\nr=25\ns=320x240\naspect=4:3",
    "acodec=mp2\nab=128000\nar=44100\nac=2\nvol=512",
    "target=pal-dvd",
    "target=ntsc-vcd\nvn",
    "croptop=8\ncropbottom=8\npadleft=16\npadright=16\npadcolor=255",
    "vcodec=copy\nacodec=copy\nmap=0.0\nmap=0.1",
    "t=5\nfs=100000\ncopyts\nshortest",
    "pass=1\npasslogfile=stats\nqscale=3\nintra",
    "vtag=XVID\natag=0x55\nalang=eng\ntitle=a\nauthor=b",
    "newaudio\nacodec=aac\nnewvideo\nvcodec=h263",
    "g=12\nbf=2\nflags=+qscale\nme_method=epzs\nmbd=2",
    "intra_matrix=8,16,19,22,26,27,29,34\nrc_override=0,100,2/200,300,-10",
    "s=qcif\npix_fmt=yuv420p\ndeinterlace\nvsync=1\nasync=1",
    "timestamp=2008-05-01 12:00:00\nmap_meta_data=0:0",
};

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsAsf(const std::string& extension) {
  return extension == ".asf" || extension == ".wmv" || extension == ".wma";
}

// One media file into every corpus that reads it.
void AddMedia(const fs::path& out, const std::string& name, const std::string& bytes, size_t seedNumber) {
  const std::string extension = fs::path(name).extension().string();
  WriteBytes(out / "probe" / name,
             std::string(1, static_cast<char>(fuzz::FirstByteFor(extension, 0))) + bytes);
  const uint8_t first = fuzz::FirstByteFor(extension, seedNumber % fuzz::kTranscodeOutputCount);
  WriteBytes(out / "transcode" / name, std::string(1, static_cast<char>(first)) + bytes);
  if (IsAsf(extension)) WriteBytes(out / "asf" / name, bytes);
}

fixtures::FixtureInfo Shortened(fixtures::FixtureInfo info, bool shrink) {
  info.lengthMs = std::min(info.lengthMs, kSeedLengthMs);
  for (fixtures::FixtureStream& stream : info.streams) {
    if (shrink && stream.width > 0 && stream.codec != "h263") {
      stream.width = 64;
      stream.height = 48;
    }
  }
  return info;
}

// The fixtures written by a muxer, shortened and, where the codec allows it, made 64x48.
void AddFixtures(const fs::path& out) {
  const fs::path scratch = out / "scratch";
  fs::create_directories(scratch);
  size_t seedNumber = 0;
  for (const fixtures::FixtureInfo& info : fixtures::AllFixtures()) {
    if (info.muxer.empty()) continue;
    const fs::path file = scratch / info.fileName;
    bool written = false;
    for (const bool shrink : {true, false}) {
      try {
        fixtures::WriteMedia(Shortened(info, shrink), file.string());
        written = true;
        break;
      } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s%s: %s\n", info.fileName.c_str(), shrink ? " (64x48)" : "", failure.what());
      }
    }
    if (written) AddMedia(out, info.fileName, ReadBytes(file), seedNumber++);
  }
  fs::remove_all(scratch);
}

// Broadcast streams of two programs on clocks 10 h and 10 min apart: which streams a conversion
// takes of them, and where its output starts, depend on their program tables.
void AddProgramsFixtures(const fs::path& out) {
  for (const auto fixture :
       {fixtures::TimestampFixture::kTwoPrograms, fixtures::TimestampFixture::kTwoProgramsNear}) {
    try {
      const std::string path = fixtures::Path(fixture);
      AddMedia(out, fs::path(path).filename().string(), ReadBytes(path), 0);
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "two programs: %s\n", failure.what());
    }
  }
}

void AddSamples(const fs::path& out, const fs::path& samples) {
  if (!fs::is_directory(samples)) return;
  size_t seedNumber = 0;
  for (const auto& entry : fs::directory_iterator(samples)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    if (entry.file_size() > kLargestSampleBytes) continue;
    AddMedia(out, entry.path().filename().string(), ReadBytes(entry.path()), seedNumber++);
  }
}

void AddOptionTexts(const fs::path& out) {
  size_t number = 0;
  for (const char* input : kOptionTexts) {
    for (const char* output : kOptionTexts) {
      // Each text once as the input part and once as the output part, not every pair.
      if (input != kOptionTexts[3] && output != kOptionTexts[3]) continue;
      WriteBytes(out / "options" / ("text" + std::to_string(number++)), std::string(input) + '\0' + output);
    }
  }
}

// The output of the worker for one job, all of it; `stopAfterProgress` sends "stop" at the
// first progress line.
std::string WorkerOutput(const std::string& inputFile, const std::string& outputFile,
                         const std::string& options, bool stopAfterProgress) {
  worker::JobDescription job;
  job.definition.inputFile = inputFile;
  job.definition.outputFile = outputFile;
  job.definition.output.ExtOptions = options;
  job.logLevel = llDebug;
  job.progressIntervalMs = 100;
  job.codecThreads = 1;
  worker::WorkerProcess process(QUORBEL_FUZZ_WORKER);
  process.Send(worker::EncodeJob(job));
  std::string output;
  std::vector<std::string> lines;
  bool stopped = false;
  for (;;) {
    lines.clear();
    const auto result = process.ReadLines(std::chrono::milliseconds(100), lines);
    for (const std::string& line : lines) {
      output += line + '\n';
      if (stopAfterProgress && !stopped && line.find("\"progress\"") != std::string::npos) {
        stopped = true;
        process.Send(worker::kStopCommand);
      }
    }
    if (result == worker::WorkerProcess::ReadResult::kEnd ||
        result == worker::WorkerProcess::ReadResult::kOverlong)
      break;
  }
  process.Wait();
  return output;
}

void AddWorkerOutputs(const fs::path& out) {
  const fs::path scratch = out / "worker-scratch";
  fs::create_directories(scratch);
  const std::string input = (scratch / "input.avi").string();
  try {
    fixtures::WriteMedia(Shortened(fixtures::Info(fixtures::Fixture::kAviMpeg4Mp3), false), input);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "worker output: %s\n", failure.what());
  }
  const struct {
    const char* name;
    const char* options;
    bool stop;
  } jobs[] = {{"converted", "vcodec=mpeg4\nacodec=mp2\n", false},
              {"stopped", "vcodec=mpeg4\n", true},
              {"refused", "vcodec=no-such-encoder\n", false}};
  for (const auto& job : jobs) {
    try {
      const std::string output =
          WorkerOutput(input, (scratch / (std::string(job.name) + ".avi")).string(), job.options, job.stop);
      // Whole pieces and pieces of a byte.
      WriteBytes(out / "worker" / job.name, std::string(1, '\xff') + output);
      WriteBytes(out / "worker" / (std::string(job.name) + "-bytewise"), std::string(1, '\0') + output);
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "worker output %s: %s\n", job.name, failure.what());
    }
  }
  fs::remove_all(scratch);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR [SAMPLES_DIR]\n", argv[0]);
    return 2;
  }
  av_log_set_level(AV_LOG_ERROR);
  const fs::path out = argv[1];
  for (const char* corpus : {"probe", "transcode", "asf", "options", "worker"})
    fs::create_directories(out / corpus);
  AddFixtures(out);
  AddProgramsFixtures(out);
  if (argc > 2) AddSamples(out, argv[2]);
  AddOptionTexts(out);
  AddWorkerOutputs(out);
  return 0;
}
