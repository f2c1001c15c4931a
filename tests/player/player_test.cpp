// The player with null renderers: what arrives and when, Pause and Play, Stop, a new file, the
// splitter the registry picks, and files that cannot play.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "null_renderer.h"
#include "player_fixture.h"
#include "quorbel/samples.h"
#include "quorbel/timestamp_fixtures.h"

namespace quorbel::player {
namespace {

TEST_F(PlayerTest, FramesAndSamplesArriveInOrderWithTheirTimes) {
  const std::string file = fixtures::Path(Fixture::kMp4H264Aac);
  const std::unique_ptr<Player> owned = MakePlayer(EmptyRegistry());
  Player& player = *owned;
  player.SetFileName(file);
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(player.WaitForEnd(kEndLimitMs));
  const std::vector<StreamReport> streams = player.Streams();
  ASSERT_EQ(streams.size(), 2U);
  for (const bool video : {true, false}) {
    SCOPED_TRACE(video ? "video" : "audio");
    const StreamReport* stream = StreamOf(streams, video);
    ASSERT_NE(stream, nullptr);
    const RenderStats& stats = stream->stats;
    EXPECT_TRUE(stats.endOfStream);
    EXPECT_EQ(stats.outOfOrder, 0);
    EXPECT_EQ(stats.untimed, 0);
    // Every frame the file decodes to, presented or (when it came too late) dropped.
    EXPECT_EQ(stats.rendered + stats.dropped,
              CountFrames(file, video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO));
    // Stream times start at the container's start and end near its 2 s.
    EXPECT_LT(stats.firstStart, 100 * kUnitsPerMs);
    EXPECT_GT(stats.lastStart, 1800 * kUnitsPerMs);
    EXPECT_LT(stats.lastStart, 2100 * kUnitsPerMs);
  }
  // The graph ran for the clip's length on the system clock (no sound device here).
  EXPECT_TRUE(player.UsesSystemClock());
  EXPECT_GE(player.PlayedSeconds(), 1.8);
}

TEST_F(PlayerTest, PauseHoldsAndPlayResumesWithoutReloading) {
  const std::string file = fixtures::Path(Fixture::kVideoOnly);
  const std::unique_ptr<Player> owned = MakePlayer(EmptyRegistry());
  Player& player = *owned;
  player.SetFileName(file);
  ASSERT_TRUE(player.Play());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  player.Pause();
  EXPECT_EQ(player.GetState(), Player::State::kPaused);
  const RenderStats paused = player.Streams().at(0).stats;
  const double pausedAt = player.PlayedSeconds();
  EXPECT_GT(paused.rendered, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // Nothing is presented and the stream time stands while paused.
  EXPECT_EQ(player.Streams().at(0).stats.rendered, paused.rendered);
  EXPECT_EQ(player.PlayedSeconds(), pausedAt);

  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(player.WaitForEnd(kEndLimitMs));
  EXPECT_EQ(player.Loads(), 1);
  const RenderStats ended = player.Streams().at(0).stats;
  // Resumed where it was: no frame twice, none missing.
  EXPECT_EQ(ended.outOfOrder, 0);
  EXPECT_EQ(ended.rendered + ended.dropped, CountFrames(file, AVMEDIA_TYPE_VIDEO));
}

TEST_F(PlayerTest, StopReleasesTheFileAndPlayLoadsItAgain) {
  const std::string file = fixtures::Path(Fixture::kAviMpeg4Mp3);
  const std::unique_ptr<Player> owned = MakePlayer(EmptyRegistry());
  Player& player = *owned;
  player.SetFileName(file);
  ASSERT_TRUE(player.Play());
  EXPECT_GT(OpenDescriptors(file), 0);
  player.Stop();
  EXPECT_FALSE(player.Loaded());
  EXPECT_EQ(player.GetState(), Player::State::kStopped);
  EXPECT_EQ(OpenDescriptors(file), 0);

  ASSERT_TRUE(player.Play());
  EXPECT_EQ(player.Loads(), 2);
  player.Stop();
  EXPECT_EQ(OpenDescriptors(file), 0);
}

TEST_F(PlayerTest, NewFileReplacesTheOld) {
  const std::string first = fixtures::Path(Fixture::kMp4H264Aac);
  const std::string second = fixtures::Path(Fixture::kAudioOnly);
  const std::unique_ptr<Player> owned = MakePlayer(EmptyRegistry());
  Player& player = *owned;
  player.SetFileName(first);
  ASSERT_TRUE(player.Play());
  player.SetFileName(second);
  EXPECT_EQ(OpenDescriptors(first), 0);
  ASSERT_TRUE(player.Play());
  EXPECT_EQ(player.FilterNames().front(), second);
  const std::vector<StreamReport> streams = player.Streams();
  ASSERT_EQ(streams.size(), 1U);
  EXPECT_FALSE(streams[0].video);
  ASSERT_TRUE(player.WaitForEnd(kEndLimitMs));
  EXPECT_GT(player.Streams()[0].stats.rendered, 0);
}

TEST_F(PlayerTest, WindowsMediaFilesTakeTheWmvParserWhenRegistered) {
  const std::vector<std::string> files = {fixtures::Path(Fixture::kAsfWmv2Wmav2),
                                          fixtures::Path(Fixture::kAsfAudioOnly)};
  const Registry registered = RegistryWithWmvParser();
  for (const std::string& file : files) {
    for (const bool withParser : {true, false}) {
      SCOPED_TRACE(file + (withParser ? " with" : " without") + " the WMV Parser registered");
      const std::unique_ptr<Player> owned = MakePlayer(withParser ? registered : EmptyRegistry());
      Player& player = *owned;
      player.SetFileName(file);
      ASSERT_TRUE(player.Play());
      const std::vector<std::string> filters = player.FilterNames();
      ASSERT_GE(filters.size(), 2U);
      EXPECT_EQ(filters[1], withParser ? "WMV Parser" : "Media Splitter");
      ASSERT_TRUE(player.WaitForEnd(kEndLimitMs));
      for (const StreamReport& stream : player.Streams()) {
        EXPECT_GT(stream.stats.rendered, 0);
        EXPECT_EQ(stream.stats.outOfOrder, 0);
      }
    }
  }
  // Other files are the libraries' splitter's, registered WMV Parser or not.
  const std::unique_ptr<Player> owned = MakePlayer(registered);
  Player& player = *owned;
  player.SetFileName(fixtures::Path(Fixture::kMp4H264Aac));
  ASSERT_TRUE(player.Play());
  EXPECT_EQ(player.FilterNames().at(1), "Media Splitter");
}

TEST_F(PlayerTest, FilesThatCannotPlayPlayNothingAndRaiseNothing) {
  const fs::path text = dir_ / "notes.txt";
  std::ofstream(text) << "not media\n";
  const fs::path empty = dir_ / "empty.mp4";
  std::ofstream{empty};
  const std::vector<std::string> files = {
      fixtures::Path(Fixture::kRandomBytes),
      fixtures::Path(Fixture::kTruncated),
      text.string(),
      empty.string(),
      (dir_ / "missing.avi").string(),
      dir_.string(),
      "",
  };
  const Registry registered = RegistryWithWmvParser();
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::unique_ptr<Player> owned = MakePlayer(registered);
    Player& player = *owned;
    player.SetFileName(file);
    EXPECT_FALSE(player.Play());
    EXPECT_FALSE(player.Loaded());
    EXPECT_EQ(player.GetState(), Player::State::kStopped);
    player.Pause();
    player.Stop();
    EXPECT_FALSE(player.Play());
  }
}

// A renderer that keeps the stream time of every frame it presents and counts the frames
// without a time that come after a timed one; it presents late frames too (a busy machine must
// not make the lists differ).
class TimeRecorder final : public CBaseRenderer {
 public:
  explicit TimeRecorder(bool video) : CBaseRenderer(u"Time Recorder", CLSID_NullRenderer), video_(video) {}
  HRESULT CheckMediaType(const CMediaType* type) override {
    return IsDecodedFrames(*type, video_) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
  }
  bool DropsLateSamples() const override { return false; }
  HRESULT DoRenderSample(IMediaSample* sample) override {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME end = 0;
    const bool timed = SUCCEEDED(sample->GetTime(&start, &end));
    const std::lock_guard lock(mutex_);
    if (timed) {
      starts_.push_back(start);
    } else if (!starts_.empty()) {
      ++untimedAfterTimed_;
    }
    return S_OK;
  }
  std::vector<REFERENCE_TIME> Starts() {
    const std::lock_guard lock(mutex_);
    return starts_;
  }
  int UntimedAfterTimed() {
    const std::lock_guard lock(mutex_);
    return untimedAfterTimed_;
  }

 private:
  const bool video_;
  std::mutex mutex_;
  std::vector<REFERENCE_TIME> starts_;
  int untimedAfterTimed_ = 0;
};

class TimeRecorderFactory final : public RendererFactory {
 public:
  ComPtr<CBaseRenderer> MakeRenderer(bool video) override {
    ComPtr<TimeRecorder>& recorder = video ? pictures : sound;
    recorder = ComPtr<TimeRecorder>(new TimeRecorder(video));
    return ComPtr<CBaseRenderer>(recorder.Get());
  }
  ComPtr<TimeRecorder> pictures;
  ComPtr<TimeRecorder> sound;
};

// The stream times of the first `frames` pictures presented through each splitter (0: of every
// picture, played to the end): both present the same times, each one frame period after the one
// before however the file orders the pictures. No stream's times go back, and once a stream's
// frames have times none comes without one (not the last picture, which the decoder gives out
// only when drained, nor a block of sound the decoder gives without its packet's time).
void ExpectTheSameTimesThroughEitherSplitter(const std::string& file, Registry withParser, size_t frames,
                                             REFERENCE_TIME framePeriod) {
  struct Splitter {
    const char* name;
    Registry registry;
  };
  const Splitter splitters[] = {{"WMV Parser", std::move(withParser)},
                                {"Media Splitter", Registry("/nonexistent/registry")}};
  std::vector<std::vector<REFERENCE_TIME>> presented;
  for (const Splitter& splitter : splitters) {
    SCOPED_TRACE(splitter.name);
    TimeRecorderFactory renderers;
    Player player(splitter.registry, renderers);
    player.SetCodecThreads(1);  // see PlayerTest::MakePlayer
    player.SetFileName(file);
    ASSERT_TRUE(player.Play());
    ASSERT_EQ(player.FilterNames().at(1), splitter.name);
    ASSERT_TRUE(renderers.pictures && renderers.sound);
    if (frames == 0) {
      ASSERT_TRUE(player.WaitForEnd(kEndLimitMs));
    } else {
      for (int polls = 0; polls < 3000 && renderers.pictures->Starts().size() < frames; ++polls) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    player.Stop();
    EXPECT_EQ(renderers.pictures->UntimedAfterTimed(), 0);
    EXPECT_EQ(renderers.sound->UntimedAfterTimed(), 0);
    for (const StreamReport& stream : player.Streams()) EXPECT_EQ(stream.stats.outOfOrder, 0);
    std::vector<REFERENCE_TIME> starts = renderers.pictures->Starts();
    if (frames != 0) {
      ASSERT_GE(starts.size(), frames);
      starts.resize(frames);
    }
    std::ostringstream offPeriod;
    for (size_t index = 1; index < starts.size(); ++index) {
      const REFERENCE_TIME step = starts[index] - starts[index - 1];
      if (std::abs(step - framePeriod) > kUnitsPerMs)
        offPeriod << " " << index << " (" << step / kUnitsPerMs << " ms)";
    }
    EXPECT_EQ(offPeriod.str(), "") << "pictures not one frame period after the one before";
    presented.push_back(std::move(starts));
  }
  EXPECT_EQ(presented[0], presented[1]);
}

TEST_F(PlayerTest, ReorderedPicturesKeepTheirTimesThroughEitherSplitter) {
  const std::string file = fixtures::Path(fixtures::TimestampFixture::kBFramesAsf);
  ExpectTheSameTimesThroughEitherSplitter(file, RegistryWithWmvParser(), 0, kUnitsPerSecond / 25);
}

TEST_F(PlayerTest, RealReorderedPicturesKeepTheirTimesThroughEitherSplitter) {
  const std::string file = fixtures::SamplePath("vc1_bframes_wma.wmv");
  QUORBEL_SKIP_WITHOUT_SAMPLES(file);
  ExpectTheSameTimesThroughEitherSplitter(file, RegistryWithWmvParser(), 60, kUnitsPerSecond / 30);
}

// An audio renderer for a device that still has `unplayed` to play after the end of stream.
class TailRenderer final : public CBaseRenderer {
 public:
  TailRenderer() : CBaseRenderer(u"Tail Renderer", CLSID_NullRenderer) {}
  HRESULT CheckMediaType(const CMediaType* type) override {
    return IsDecodedFrames(*type, false) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
  }
  HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }
  REFERENCE_TIME UnplayedTime() override {
    asked = true;
    return unplayed.load();
  }
  std::atomic<REFERENCE_TIME> unplayed{0};
  std::atomic<bool> asked{false};
};

class TailFactory final : public RendererFactory {
 public:
  ComPtr<CBaseRenderer> MakeRenderer(bool video) override {
    if (video) return ComPtr<CBaseRenderer>(new CNullRenderer(true));
    tail = ComPtr<TailRenderer>(new TailRenderer());
    return ComPtr<CBaseRenderer>(tail.Get());
  }
  ComPtr<TailRenderer> tail;
};

// The end comes once the device has played its tail; Stop does not wait for the tail; a device
// whose tail never shrinks holds the end only for a bounded time.
TEST(PlayerTail, EndWaitsForTheDevicesTailAndStopCutsIt) {
  constexpr REFERENCE_TIME kHour = 3600 * kUnitsPerSecond;
  const std::string file = fixtures::Path(Fixture::kWavPcm);
  TailFactory renderers;
  Player player(Registry("/nonexistent/registry"), renderers);
  player.SetFileName(file);

  const auto playToTheTail = [&](REFERENCE_TIME unplayed) {
    ASSERT_TRUE(player.Play());
    ASSERT_TRUE(renderers.tail);
    renderers.tail->unplayed = unplayed;
    renderers.tail->asked = false;
    for (int polls = 0; polls < 3000 && !renderers.tail->asked; ++polls) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(renderers.tail->asked) << "the stream did not end";
  };
  playToTheTail(kHour);
  EXPECT_FALSE(player.WaitForEnd(300));
  renderers.tail->unplayed = 0;
  EXPECT_TRUE(player.WaitForEnd(kEndLimitMs));
  EXPECT_TRUE(renderers.tail->Stats().endOfStream);

  player.Stop();
  playToTheTail(kHour);
  player.Stop();
  EXPECT_FALSE(renderers.tail->Stats().endOfStream);

  playToTheTail(100 * kUnitsPerMs);
  EXPECT_TRUE(player.WaitForEnd(kEndLimitMs));
}

}  // namespace
}  // namespace quorbel::player
