// Seeking in the player: `quorbel-play --start S` shows first the picture whose time span holds
// S, and sound starts at S, through each splitter; random seeks during playback; a seek past
// the end; a stop position.
#include <chrono>
#include <iostream>
#include <random>
#include <thread>
#include <utility>

#include "com/wide_text.h"
#include "decoder_filter.h"
#include "media_splitter.h"
#include "null_renderer.h"
#include "play_run.h"
#include "player_fixture.h"
#include "quorbel/samples.h"

namespace quorbel::player {
namespace {

// The time a picture of the file's main video stream lasts, in seconds.
double FramePeriod(const std::string& path) {
  media::InputSession session;
  if (session.Open(path) < 0 || session.FindStreamInfo() < 0) return -1;
  const int stream = av_find_best_stream(session.Context(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) return -1;
  const AVRational rate = session.Stream(stream)->avg_frame_rate;
  return rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : -1;
}

using SeekTest = PlayerTest;

// One table per splitter: for each start, the first picture shown is the one whose span holds
// it (it starts at most one frame before), and the first sound is at the start.
TEST_F(SeekTest, FirstPictureShownHoldsTheStartAndSoundStartsThere) {
  struct Case {
    std::string file;
    bool wmvParser;
    std::vector<double> startsSeconds;
  };
  const std::string glass = fixtures::SamplePath("glass_wmv1_wmav2.wmv");
  std::vector<Case> wmvParserTable = {{fixtures::Path(Fixture::kAsfWmv2Wmav2), true, {0.7, 1.53}}};
  if (fs::exists(glass)) {
    wmvParserTable.push_back({glass, true, {3.3, 12.75, 27.0}});
  } else {
    std::cout << fixtures::kSamplesMissing << ": " << glass << "\n";
  }
  const std::vector<Case> mediaSplitterTable = {
      {fixtures::Path(Fixture::kMp4H264Aac), false, {0.0, 0.5, 1.3, 1.93}},
      {fixtures::Path(Fixture::kVideoOnly), false, {2.21}},
  };
  constexpr double kRounding = 0.002;  // containers' 1 ms ticks and the graph's 100 ns units
  const Registry registered = RegistryWithWmvParser();
  for (const std::vector<Case>* table : {&std::as_const(wmvParserTable), &mediaSplitterTable}) {
    for (const Case& c : *table) {
      const double period = FramePeriod(c.file);
      ASSERT_GT(period, 0) << c.file;
      for (const double start : c.startsSeconds) {
        SCOPED_TRACE(c.file + " from " + std::to_string(start) + " s");
        playtool::PlayOptions options;
        options.file = c.file;
        options.startSeconds = start;
        options.seconds = 0.3;
        options.codecThreads = 1;
        NullRendererFactory renderers;
        const playtool::PlayReport report =
            playtool::RunPlay(options, c.wmvParser ? registered : EmptyRegistry(), renderers);
        ASSERT_TRUE(report.played);
        ASSERT_GE(report.filters.size(), 2U);
        EXPECT_EQ(report.filters[1], c.wmvParser ? "WMV Parser" : "Media Splitter");
        EXPECT_GE(report.firstPtsSeconds, start - period - kRounding);
        EXPECT_LE(report.firstPtsSeconds, start + kRounding);
        const StreamReport* video = StreamOf(report.streams, true);
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->stats.dropped, 0);
        EXPECT_EQ(video->stats.outOfOrder, 0);
        if (const StreamReport* audio = StreamOf(report.streams, false)) {
          EXPECT_NEAR(static_cast<double>(audio->stats.firstPosition) / kUnitsPerSecond, start, kRounding);
        }
      }
    }
  }
}

// Fifty seeks at random points during playback, every fifth one paused: the player keeps its
// state, says where it is, plays to the end afterwards and lets go of the file.
TEST_F(SeekTest, RandomSeeksDuringPlaybackNeverHangOrLeak) {
  const std::pair<std::string, bool> files[] = {{fixtures::Path(Fixture::kMp4H264Aac), false},
                                                {fixtures::Path(Fixture::kAsfWmv2Wmav2), true}};
  const Registry registered = RegistryWithWmvParser();
  std::mt19937 random(33);
  for (const auto& [file, wmvParser] : files) {
    SCOPED_TRACE(file);
    const std::unique_ptr<Player> owned = MakePlayer(wmvParser ? registered : EmptyRegistry());
    Player& player = *owned;
    player.SetFileName(file);
    ASSERT_TRUE(player.Play());
    const double duration = player.DurationSeconds();
    ASSERT_GT(duration, 1.5);
    std::uniform_real_distribution<double> anywhere(0, duration);
    std::uniform_int_distribution<int> playMs(0, 40);
    for (int seek = 0; seek < 50; ++seek) {
      const bool paused = seek % 5 == 4;
      if (paused) player.Pause();
      const double target = anywhere(random);
      ASSERT_TRUE(player.Seek(target));
      EXPECT_EQ(player.GetState(), paused ? Player::State::kPaused : Player::State::kPlaying);
      if (paused) {
        EXPECT_NEAR(player.PositionSeconds(), target, 1e-6);
        ASSERT_TRUE(player.Play());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(playMs(random)));
    }
    ASSERT_TRUE(player.Seek(duration - 0.5));
    ASSERT_TRUE(player.WaitForEnd(kEndLimitMs));
    for (const StreamReport& stream : player.Streams()) EXPECT_TRUE(stream.stats.endOfStream);
    player.Stop();
    EXPECT_EQ(OpenDescriptors(file), 0);
  }
}

// A start or a seek past the end ends playback with nothing more shown.
TEST_F(SeekTest, PastTheEndEndsPlaybackCleanly) {
  const std::pair<std::string, bool> files[] = {{fixtures::Path(Fixture::kMp4H264Aac), false},
                                                {fixtures::Path(Fixture::kAsfWmv2Wmav2), true}};
  const Registry registered = RegistryWithWmvParser();
  for (const auto& [file, wmvParser] : files) {
    SCOPED_TRACE(file);
    const std::unique_ptr<Player> owned = MakePlayer(wmvParser ? registered : EmptyRegistry());
    Player& player = *owned;
    player.SetFileName(file);
    ASSERT_TRUE(player.Seek(60));
    ASSERT_TRUE(player.Play());
    ASSERT_TRUE(player.WaitForEnd(kEndLimitMs));
    for (const StreamReport& stream : player.Streams()) EXPECT_EQ(stream.stats.rendered, 0);

    ASSERT_TRUE(player.Seek(0.5));
    ASSERT_TRUE(player.Seek(600));
    ASSERT_TRUE(player.WaitForEnd(kEndLimitMs));
    EXPECT_EQ(player.GetState(), Player::State::kPlaying);
    player.Stop();
    EXPECT_EQ(OpenDescriptors(file), 0);
  }
}

// The graph's seeking on the Media Splitter, asked on both streams' paths: the streams start at
// the new start and end at the stop position.
TEST_F(SeekTest, MediaSplitterEndsTheStreamsAtTheStopPosition) {
  constexpr REFERENCE_TIME kStart = 5'000'000;
  constexpr REFERENCE_TIME kStop = 10'000'000;
  constexpr REFERENCE_TIME kLastFrame = 400'000;  // the fixture's 25 fps
  constexpr REFERENCE_TIME kSample = 10'000;      // audio starts at a whole sample
  const ComPtr<CFilterGraph> graph(new CFilterGraph(EmptyRegistry()));
  ComPtr<IBaseFilter> source;
  ASSERT_EQ(
      graph->AddSourceFilter(Utf8ToWide(fixtures::Path(Fixture::kMp4H264Aac)).c_str(), source.Receive()),
      S_OK);
  const ComPtr<IBaseFilter> splitter(new CMediaSplitter());
  ASSERT_EQ(graph->AddFilter(splitter.Get(), u"Media Splitter"), S_OK);
  ASSERT_EQ(graph->ConnectDirect(PinsOf(source.Get(), PINDIR_OUTPUT).at(0).Get(),
                                 PinsOf(splitter.Get(), PINDIR_INPUT).at(0).Get(), nullptr),
            S_OK);
  const std::vector<ComPtr<IPin>> streams = PinsOf(splitter.Get(), PINDIR_OUTPUT);
  ASSERT_EQ(streams.size(), 2U);  // video, then audio
  std::vector<ComPtr<CBaseRenderer>> renderers;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const bool video = i == 0;
    const ComPtr<IBaseFilter> decoder(new CDecoderFilter(video, 1));
    renderers.emplace_back(new CNullRenderer(video));
    ASSERT_EQ(graph->AddFilter(decoder.Get(), video ? u"Video Decoder" : u"Audio Decoder"), S_OK);
    ASSERT_EQ(graph->AddFilter(renderers.back().Get(), video ? u"Video" : u"Audio"), S_OK);
    ASSERT_EQ(
        graph->ConnectDirect(streams[i].Get(), PinsOf(decoder.Get(), PINDIR_INPUT).at(0).Get(), nullptr),
        S_OK);
    ASSERT_EQ(graph->ConnectDirect(PinsOf(decoder.Get(), PINDIR_OUTPUT).at(0).Get(),
                                   renderers.back()->GetPin(0), nullptr),
              S_OK);
  }
  ASSERT_EQ(graph->SetSyncSource(ComPtr<IReferenceClock>(new CSystemClock()).Get()), S_OK);
  LONGLONG start = kStart;
  LONGLONG stop = kStop;
  ASSERT_EQ(
      graph->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning),
      S_OK);
  ASSERT_EQ(graph->Run(), S_OK);
  long code = 0;
  ASSERT_EQ(graph->WaitForCompletion(kEndLimitMs, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  for (const ComPtr<CBaseRenderer>& renderer : renderers) {
    const RenderStats stats = renderer->Stats();
    EXPECT_GT(stats.rendered, 0);
    EXPECT_GE(stats.firstPosition, kStart - kLastFrame);
    EXPECT_LE(stats.firstPosition, kStart + kSample);
    EXPECT_LT(kStart + stats.lastStart, kStop);
    EXPECT_GE(kStart + stats.lastStart, kStop - 2 * kLastFrame);
  }
  graph->Stop();
}

}  // namespace
}  // namespace quorbel::player
