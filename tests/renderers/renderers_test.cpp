// The player's device renderers where there is no sound device: audio goes to a null renderer
// and the system clock times the video; a seek while paused shows the picture there; and the
// picture area the picture renderer scales to.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "device_renderers.h"
#include "device_test.h"
#include "play_run.h"
#include "quorbel/fixtures.h"
#include "sound_server.h"

namespace {

using namespace quorbel;
using namespace quorbel::renderers;
using fixtures::Fixture;
using soundtest::DeviceTest;

constexpr QSize kPane(160, 120);

TEST_F(DeviceTest, WithoutASoundDeviceAudioGoesToTheNullRendererAndVideoStillPlays) {
  quorbel::soundtest::HideSoundServers();
  OffscreenPicture pane(kPane);
  DeviceRendererFactory renderers(&pane, true);
  playtool::PlayOptions options;
  options.file = fixtures::Path(Fixture::kAviMpeg4Mp3);
  options.seconds = 0.5;
  options.codecThreads = 1;
  const playtool::PlayReport report =
      playtool::RunPlay(options, com::Registry("/nonexistent/registry"), renderers);
  ASSERT_TRUE(report.played);
  EXPECT_EQ(report.filters,
            (std::vector<std::string>{options.file, "Media Splitter", "Video Decoder", "Video Renderer",
                                      "Audio Decoder", "Null Audio Renderer"}));
  ASSERT_EQ(report.streams.size(), 2U);
  EXPECT_GT(report.streams[0].stats.rendered, 0);
  EXPECT_GE(report.playedSeconds, 0.5);
  EXPECT_FALSE(pane.Frame().isNull());
}

// Paused, a seek shows the picture at the new point at once (the same one whichever point it
// came from) and playback stays paused: the stream time stands and nothing more is presented.
TEST_F(DeviceTest, SeekWhilePausedShowsThePictureThereAndStaysPaused) {
  quorbel::soundtest::HideSoundServers();
  OffscreenPicture pane(kPane);
  DeviceRendererFactory renderers(&pane, false);
  player::Player player(com::Registry("/nonexistent/registry"), renderers);
  player.SetCodecThreads(1);
  player.SetFileName(fixtures::Path(Fixture::kVideoOnly));
  ASSERT_TRUE(player.Play());
  player.Pause();
  const auto pictureAfterSeek = [&](double seconds) {
    EXPECT_TRUE(player.Seek(seconds));
    return pane.Frame();
  };
  const QImage late = pictureAfterSeek(2.5);
  const QImage early = pictureAfterSeek(0.3);
  EXPECT_EQ(pictureAfterSeek(2.5), late);
  EXPECT_NE(early, late);
  ASSERT_FALSE(late.isNull());

  const int64_t presented = player.Streams().at(0).stats.rendered;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(player.GetState(), player::Player::State::kPaused);
  EXPECT_EQ(player.PlayedSeconds(), 0);
  EXPECT_EQ(player.PositionSeconds(), 2.5);
  EXPECT_EQ(player.Streams().at(0).stats.rendered, presented);
}

TEST(PictureArea, KeepsTheAspectInsideTheArea) {
  struct Case {
    QSize area;
    double aspect;
    QSize expected;
  };
  const Case cases[] = {
      {{160, 120}, 16.0 / 9.0, {160, 90}},                         // letterboxed
      {{160, 120}, 1.0, {120, 120}},                               // pillarboxed
      {{160, 120}, 4.0 / 3.0, {160, 120}},                         // exact
      {{160, 120}, 1000.0, {160, 1}},                              // never below one line
      {{160, 120}, 0.0, {160, 120}},                               // no aspect: the whole area
      {{160, 120}, -1.0, {160, 120}},      {{0, 0}, 1.5, {1, 1}},  // an area not laid out yet: at least 1 x 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitToAspect(c.area, c.aspect), c.expected)
        << c.area.width() << "x" << c.area.height() << " at " << c.aspect;
  }
}

}  // namespace
