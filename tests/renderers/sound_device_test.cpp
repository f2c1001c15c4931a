// The sound device's tests, on a private sound server (pulseaudio with a null sink): the sound
// output's clock follows what is played, pauses and runs on after the end; the player is timed
// by it; and quorbel-play's report names the renderers its options chose.
#include <gtest/gtest.h>

#include <QProcess>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio_sink_renderer.h"
#include "device_renderers.h"
#include "device_test.h"
#include "player.h"
#include "quorbel/fixtures.h"
#include "sound_output.h"
#include "sound_server.h"

namespace {

using namespace quorbel;
using namespace quorbel::renderers;
using fixtures::Fixture;
using soundtest::DeviceTest;

constexpr QSize kPane(160, 120);

// One server for the suite: Qt connects to the first server it finds and stays with it.
class SoundDeviceTest : public DeviceTest {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<quorbel::soundtest::SoundServer>();
    started_ = server_->Start();
  }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    if (!started_) GTEST_SKIP() << "no sound server for the test: " << server_->Problem();
  }
  static std::unique_ptr<quorbel::soundtest::SoundServer> server_;
  static bool started_;
};
std::unique_ptr<quorbel::soundtest::SoundServer> SoundDeviceTest::server_;
bool SoundDeviceTest::started_ = false;

REFERENCE_TIME TimeOf(IReferenceClock* clock) {
  REFERENCE_TIME time = 0;
  clock->GetTime(&time);
  return time;
}

// Polls `done` every 10 ms for up to 10 s, checking that the clock never goes backwards.
template <typename Done>
bool PollMonotonic(IReferenceClock* clock, REFERENCE_TIME& last, Done done) {
  for (int polls = 0; polls < 1000; ++polls) {
    const REFERENCE_TIME now = TimeOf(clock);
    EXPECT_GE(now, last);
    last = now;
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(SoundDeviceTest, ClockFollowsWhatIsPlayedPausesAndRunsOnAfterTheEnd) {
  const std::unique_ptr<SoundOutput> output = SoundOutput::Open();
  ASSERT_TRUE(output) << "the null sink's device does not start";
  const int rate = output->Shape().sampleRate;
  const int frame = output->BytesPerFrame();
  const auto bytesFor = [&](REFERENCE_TIME duration) {
    return static_cast<int64_t>(duration * rate / kUnitsPerSecond) * frame;
  };
  // One second of silence in 20 ms blocks, each with its time, as a renderer queues it.
  const REFERENCE_TIME block = 20 * kUnitsPerMs;
  const std::vector<uint8_t> silence(static_cast<std::size_t>(bytesFor(block)), 0);
  const REFERENCE_TIME length = 50 * block;
  for (REFERENCE_TIME start = 0; start < length; start += block) {
    output->Write(silence.data(), silence.size(), true, start);
  }
  CDeviceClock* const clock = output->Clock();
  const REFERENCE_TIME runStart = TimeOf(clock);
  REFERENCE_TIME last = runStart;
  output->Resume(runStart);

  // The clock's stream time keeps close to the position heard (within what the clock fills
  // in between reports and the audio it may drop to catch up).
  const REFERENCE_TIME slack =
      CDeviceClock::kFollowLimit + SoundOutput::kCatchUpLimit + SoundOutput::kDeviceBuffer;
  ASSERT_TRUE(PollMonotonic(clock, last, [&] {
    const REFERENCE_TIME heard = output->PlayedBytes() * kUnitsPerSecond / (int64_t{rate} * frame);
    const REFERENCE_TIME streamTime = TimeOf(clock) - runStart;
    EXPECT_LE(streamTime, heard + slack);
    EXPECT_GE(streamTime, heard - slack);
    return output->PlayedBytes() >= bytesFor(length / 3);
  })) << "the device played nothing";

  // Paused: the clock stands still; resumed, the device plays the rest.
  output->Suspend();
  const REFERENCE_TIME paused = TimeOf(clock);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(TimeOf(clock), paused);
  output->Resume(runStart);
  ASSERT_TRUE(PollMonotonic(clock, last, [&] { return output->PlayedBytes() >= bytesFor(length); }))
      << "the device did not play on after Resume";
  EXPECT_GT(TimeOf(clock), paused);

  // Past the end of the audio the clock runs on by itself.
  ASSERT_TRUE(
      PollMonotonic(clock, last, [&] { return TimeOf(clock) - runStart > length + 300 * kUnitsPerMs; }));

  // Stopped: everything queued goes and the clock stands still.
  output->Reset();
  EXPECT_EQ(output->PlayedBytes(), 0);
  const REFERENCE_TIME stopped = TimeOf(clock);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(TimeOf(clock), stopped);
}

const player::StreamReport* StreamOf(const std::vector<player::StreamReport>& streams, bool video) {
  for (const player::StreamReport& stream : streams) {
    if (stream.video == video) return &stream;
  }
  return nullptr;
}

TEST_F(SoundDeviceTest, PlayerIsTimedByTheSoundDevice) {
  OffscreenPicture pane(kPane);
  DeviceRendererFactory renderers(&pane, true);
  player::Player player(com::Registry("/nonexistent/registry"), renderers);
  player.SetCodecThreads(1);
  player.SetFileName(fixtures::Path(Fixture::kMp4H264Aac));
  ASSERT_TRUE(player.Play());
  EXPECT_FALSE(player.UsesSystemClock());
  const std::vector<std::string> filters = player.FilterNames();
  EXPECT_NE(std::find(filters.begin(), filters.end(), "Audio Renderer"), filters.end());
  EXPECT_NE(std::find(filters.begin(), filters.end(), "Video Renderer"), filters.end());

  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  player.Pause();
  const double paused = player.PlayedSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(player.PlayedSeconds(), paused);
  ASSERT_TRUE(player.Play());
  EXPECT_EQ(player.Loads(), 1);
  ASSERT_TRUE(player.WaitForEnd(20000));
  EXPECT_GT(player.PlayedSeconds(), paused);

  const std::vector<player::StreamReport> streams = player.Streams();
  const player::StreamReport* video = StreamOf(streams, true);
  const player::StreamReport* audio = StreamOf(streams, false);
  ASSERT_TRUE(video && audio);
  EXPECT_GT(audio->stats.rendered, 0);
  EXPECT_EQ(audio->stats.outOfOrder, 0);
  EXPECT_EQ(audio->stats.dropped, 0);
  EXPECT_GT(video->stats.rendered, 0);
  EXPECT_EQ(video->stats.outOfOrder, 0);
  const QImage frame = pane.Frame();
  ASSERT_FALSE(frame.isNull());
  EXPECT_TRUE(frame.width() == kPane.width() || frame.height() == kPane.height());
  EXPECT_LE(frame.width(), kPane.width());
  EXPECT_LE(frame.height(), kPane.height());
}

// Keeps the audio renderer the device factory makes, to ask its output what was heard.
class KeepingFactory final : public player::RendererFactory {
 public:
  ComPtr<CBaseRenderer> MakeRenderer(bool video) override {
    ComPtr<CBaseRenderer> renderer = devices_.MakeRenderer(video);
    if (!video) audio_ = renderer;
    return renderer;
  }
  CAudioSinkRenderer* Audio() const { return dynamic_cast<CAudioSinkRenderer*>(audio_.Get()); }

 private:
  DeviceRendererFactory devices_{nullptr, true};
  ComPtr<CBaseRenderer> audio_;
};

// The end of stream comes once the device has played the last block, not when it was queued:
// what was heard by then is the whole audio, within a block.
TEST_F(SoundDeviceTest, EndOfStreamComesAfterTheTailIsHeard) {
  KeepingFactory renderers;
  player::Player player(com::Registry("/nonexistent/registry"), renderers);
  player.SetCodecThreads(1);
  player.SetFileName(fixtures::Path(Fixture::kMp4H264Aac));
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(player.WaitForEnd(20000));
  CAudioSinkRenderer* const audio = renderers.Audio();
  ASSERT_NE(audio, nullptr) << "the audio went to a null renderer";
  SoundOutput& output = audio->Output();
  const REFERENCE_TIME heard =
      output.PlayedBytes() / output.BytesPerFrame() * kUnitsPerSecond / output.Shape().sampleRate;

  const RenderStats stats = audio->Stats();
  ASSERT_TRUE(stats.endOfStream);
  EXPECT_EQ(stats.dropped, 0);
  // The fixture's AAC blocks: 1024 samples at 44.1 kHz.
  constexpr REFERENCE_TIME kBlock = 1024 * kUnitsPerSecond / 44100;
  const REFERENCE_TIME length = stats.lastStart + kBlock - stats.firstStart;
  EXPECT_GE(heard, length - kBlock);
  EXPECT_LE(heard, length + kBlock);
}

// Across seeks, while playing and while paused, the device's clock runs on from each new
// position (never backwards), the stream time stays with what the device plays, and the
// pictures follow without coming late.
TEST_F(SoundDeviceTest, ClockAndPicturesFollowTheSoundAcrossSeeks) {
  KeepingFactory renderers;
  player::Player player(com::Registry("/nonexistent/registry"), renderers);
  player.SetCodecThreads(1);
  player.SetFileName(fixtures::Path(Fixture::kMp4H264Aac));
  ASSERT_TRUE(player.Play());
  CAudioSinkRenderer* const audio = renderers.Audio();
  ASSERT_NE(audio, nullptr) << "the audio went to a null renderer";
  SoundOutput& output = audio->Output();
  CDeviceClock* const clock = output.Clock();
  REFERENCE_TIME last = TimeOf(clock);
  const REFERENCE_TIME slack =
      CDeviceClock::kFollowLimit + SoundOutput::kCatchUpLimit + SoundOutput::kDeviceBuffer;
  struct Step {
    double target;
    bool paused;
  };
  for (const Step step : {Step{1.2, false}, Step{0.3, true}, Step{0.9, false}}) {
    SCOPED_TRACE(step.target);
    if (step.paused) player.Pause();
    ASSERT_TRUE(player.Seek(step.target));
    if (step.paused) {
      const REFERENCE_TIME paused = TimeOf(clock);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      EXPECT_EQ(TimeOf(clock), paused);
      EXPECT_EQ(player.PositionSeconds(), step.target);
      ASSERT_TRUE(player.Play());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const REFERENCE_TIME now = TimeOf(clock);
    EXPECT_GE(now, last);
    last = now;
    // What the device played since the seek is what the graph's stream time says was played.
    const REFERENCE_TIME heard =
        output.PlayedBytes() / output.BytesPerFrame() * kUnitsPerSecond / output.Shape().sampleRate;
    const auto streamTime = static_cast<REFERENCE_TIME>(player.PlayedSeconds() * kUnitsPerSecond);
    EXPECT_GT(heard, 0);
    EXPECT_NEAR(static_cast<double>(streamTime), static_cast<double>(heard), static_cast<double>(slack));
    EXPECT_NEAR(player.PositionSeconds(), step.target + player.PlayedSeconds(), 0.05);
  }
  ASSERT_TRUE(player.WaitForEnd(20000));
  const std::vector<player::StreamReport> streams = player.Streams();
  const player::StreamReport* video = StreamOf(streams, true);
  ASSERT_NE(video, nullptr);
  EXPECT_GT(video->stats.rendered, 0);
  EXPECT_EQ(video->stats.dropped, 0);
  // No burst after a seek; a loaded machine may make a frame or two late anyway.
  EXPECT_LE(video->stats.late, 2);
  EXPECT_EQ(audio->Stats().dropped, 0);
}

// quorbel-play's report names the renderers that played, as its options chose them.
TEST(PlayProgram, NamesTheRenderersItsOptionsChose) {
  struct Case {
    QStringList options;
    const char* video;
    const char* audio;
  };
  const Case cases[] = {
      {{}, "Video Renderer", "Null Audio Renderer"},  // no sound device here
      {{"--null-video"}, "Null Video Renderer", "Null Audio Renderer"},
      {{"--null-audio"}, "Video Renderer", "Null Audio Renderer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.join(' ').toStdString());
    QProcess play;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PULSE_SERVER", "unix:/nonexistent/quorbel-no-sound-server");
    play.setProcessEnvironment(environment);
    play.start(QUORBEL_PLAY, QStringList{"--json", "--seconds", "0.3",
                                         QString::fromStdString(fixtures::Path(Fixture::kAviMpeg4Mp3))} +
                                 c.options);
    ASSERT_TRUE(play.waitForFinished(30000));
    EXPECT_EQ(play.exitCode(), 0);
    const std::string json = play.readAllStandardOutput().toStdString();
    EXPECT_NE(json.find(std::string("\"Video Decoder\", \"") + c.video + "\", \"Audio Decoder\", \"" +
                        c.audio + "\"]"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"type\": \"video\", \"rendered\": "), std::string::npos) << json;
  }
}

}  // namespace
