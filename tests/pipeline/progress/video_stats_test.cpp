// WriteVideoStats on hand-built run tables: the statistics line and the file's creation.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pipeline/video_stats.h"
#include "progress/report_fixture.h"
#include "quorbel/exceptions.h"

namespace quorbel {
namespace {

// Reuses the report fixture's hand-built run and points the job's statistics file into a temporary
// folder; SetUp sets the file name before any test calls WriteVideoStats, which creates the file
// under that name.
class VideoStatsTest : public testing::ReportFixture {
 protected:
  void SetUp() override {
    // The folder is named by process id, so test processes running side by side do not share it;
    // tests in one process reuse the same name, and TearDown removes the folder each time.
    folder_ = std::filesystem::temp_directory_path() / ("quorbel-vstats-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    job.settings.vstatsFileName = (folder_ / "stats.log").string();
  }
  void TearDown() override {
    // The file is closed before its folder is removed.
    run.state.VideoStatsFile.reset();
    std::filesystem::remove_all(folder_);
  }
  std::string StatsText() {
    run.state.VideoStatsFile.reset();  // flushes and closes, as the end of the run does
    // Reads the whole file back through its stream buffer; an empty file gives an empty string.
    std::ifstream file(job.settings.vstatsFileName);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  std::filesystem::path folder_;
};

// Bit rates are derived from frame size, encoder frame rate (1/25) and the stream's byte count;
// s_size is VideoBytes in kB, 10240 / 1024 = 10.
TEST_F(VideoStatsTest, OneLinePerEncodedFrame) {
  run.state.VideoBytes = 10240;
  TOutputStreamState& ost = AddStream(AVMEDIA_TYPE_VIDEO, true, 0, 3, 4.0f);
  ost.SyncPos = 50;  // two seconds at 1/25
  ost.CodedPictureType = AV_PICTURE_TYPE_I;
  // 1000 bytes x 8 x 25 frames a second = 200.0 kbit/s; the average is 10240 x 8 bits over 2 s =
  // 40960 bits/s, shown as 41.0.
  WriteVideoStats(run, ost, 1000);
  ost.FrameNumber = 4;
  ost.SyncPos = 0;  // the time is held at 10 ms
  ost.CodedPictureType = AV_PICTURE_TYPE_P;
  ost.Output->encoder->Context()->flags |= AV_CODEC_FLAG_PSNR;
  // Error = width x height x 255² / 1000, so PSNR = 10 x log10(1000) = 30.00 dB.
  ost.CodedError[0] = static_cast<int64_t>(64.0 * 48.0 * 255.0 * 255.0 / 1000);
  // 96 x 8 x 25 = 19.2 kbit/s; the average over the held 10 ms is 81920 bits / 0.010 s = 8192.0
  // kbit/s.
  WriteVideoStats(run, ost, 96);
  EXPECT_EQ(
      StatsText(),
      "frame=     3 q= 4.0 f_size=   1000 s_size=       10kB time= 2.000 br=   200.0kbits/s "
      "avg_br=    41.0kbits/s type= I\n"
      "frame=     4 q= 4.0 PSNR=  30.00 f_size=     96 s_size=       10kB time= 0.010 br=    19.2kbits/s "
      "avg_br=  8192.0kbits/s type= P\n");
}

// An audio stream still opens the statistics file but adds no line to it.
TEST_F(VideoStatsTest, OtherStreamsOnlyCreateTheFile) {
  TOutputStreamState& ost = AddStream(AVMEDIA_TYPE_AUDIO, true, 0, 3, 4.0f);
  WriteVideoStats(run, ost, 400);
  EXPECT_TRUE(std::filesystem::exists(job.settings.vstatsFileName));
  EXPECT_EQ(StatsText(), "");
}

// The "missing" folder is never created, so opening the file fails; the failure surfaces as
// FFMpegException with the file name in its message.
TEST_F(VideoStatsTest, UncreatableFileEndsTheRun) {
  job.settings.vstatsFileName = (folder_ / "missing" / "stats.log").string();
  TOutputStreamState& ost = AddStream(AVMEDIA_TYPE_VIDEO, true, 0, 1, 2.0f);
  try {
    WriteVideoStats(run, ost, 10);
    // Reached only when WriteVideoStats returns without throwing.
    FAIL() << "no exception";
  } catch (const FFMpegException& error) {
    EXPECT_EQ(std::string(error.what()), "fopen fail: " + job.settings.vstatsFileName);
  }
}

}  // namespace
}  // namespace quorbel
