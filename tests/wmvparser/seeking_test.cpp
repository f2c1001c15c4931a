// IMediaSeeking on the output pins: the shared positions, the seeking role, the flags of
// SetPositions, the rate, and seeking while playing.
#include <gtest/gtest.h>

#include <cmath>

#include "parser_graph.h"
#include "quorbel/fixtures.h"

namespace quorbel::testing {
namespace {

using fixtures::Fixture;

// Checks one output pin's IMediaSeeking before any position is set: its capabilities, media time
// as its only format, the duration from the header, and the default positions, rate and preroll.
TEST(Seeking, AnswersForTheFilesPositionsInMediaTime) {
  const std::string path = fixtures::Path(Fixture::kAsfWmv2Wmav2);
  // No sinks are needed, because only the parser's answers about seeking are checked.
  ParserGraph chain(path, false);
  ASSERT_EQ(chain.connected, S_OK);
  IMediaSeeking& seeking = chain.Out(0);

  DWORD capabilities = 0;
  ASSERT_EQ(seeking.GetCapabilities(&capabilities), S_OK);
  EXPECT_EQ(capabilities, 0x37u);
  struct CapabilityCase {
    DWORD asked;
    HRESULT expected;
  } capabilityCases[] = {{AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration, S_OK},
                         {0x37, S_OK},
                         {AM_SEEKING_CanGetCurrentPos, S_FALSE},
                         {AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanPlayBackwards, S_FALSE},
                         {AM_SEEKING_CanDoSegments, S_FALSE}};
  // CheckCapabilities gives S_OK only when every asked bit is in the reported mask. It gives
  // S_FALSE whenever a bit is missing, even when no asked bit is supported, as the segments case
  // shows. It never narrows the value passed in.
  for (const CapabilityCase& c : capabilityCases) {
    DWORD asked = c.asked;
    EXPECT_EQ(seeking.CheckCapabilities(&asked), c.expected) << c.asked;
    EXPECT_EQ(asked, c.asked) << "left unchanged";
  }

  // A time format other than media time, used as one the pin must refuse.
  const GUID frame = MakeGuid("{7B785570-8C82-11CF-BC0C-00AA00AC74F6}");
  EXPECT_EQ(seeking.IsFormatSupported(&TIME_FORMAT_MEDIA_TIME), S_OK);
  EXPECT_EQ(seeking.IsFormatSupported(&frame), S_FALSE);
  EXPECT_EQ(seeking.IsUsingTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
  EXPECT_EQ(seeking.IsUsingTimeFormat(&frame), S_FALSE);
  GUID format = GUID_NULL;
  EXPECT_EQ(seeking.QueryPreferredFormat(&format), S_OK);
  EXPECT_EQ(format, TIME_FORMAT_MEDIA_TIME);
  format = GUID_NULL;
  EXPECT_EQ(seeking.GetTimeFormat(&format), S_OK);
  EXPECT_EQ(format, TIME_FORMAT_MEDIA_TIME);
  // The pin refuses to switch away from media time with E_NOTIMPL.
  EXPECT_EQ(seeking.SetTimeFormat(&frame), E_NOTIMPL);
  LONGLONG converted = 0;
  // A null format stands for the current one, so converting media time to media time gives back
  // the same value.
  EXPECT_EQ(seeking.ConvertTimeFormat(&converted, nullptr, 1234, &TIME_FORMAT_MEDIA_TIME), S_OK);
  EXPECT_EQ(converted, 1234);
  // Naming any other format, on either side of the conversion, is E_INVALIDARG.
  EXPECT_EQ(seeking.ConvertTimeFormat(&converted, &frame, 1234, nullptr), E_INVALIDARG);
  EXPECT_EQ(seeking.ConvertTimeFormat(&converted, nullptr, 1234, &frame), E_INVALIDARG);

  // The duration from the file header: at least up to its last packet, not a second longer.
  int64_t lastTime = 0;
  for (const auto& [number, packets] : DemuxAsf(path)) {
    for (const DemuxedPacket& packet : packets) lastTime = std::max(lastTime, packet.timeHns);
  }
  LONGLONG duration = 0;
  ASSERT_EQ(seeking.GetDuration(&duration), S_OK);
  EXPECT_GE(duration, lastTime);
  // The upper bound is one second, 10000000 in 100 ns units, past the last packet's start time.
  EXPECT_LE(duration, lastTime + 10000000);
  LONGLONG stop = 0;
  EXPECT_EQ(seeking.GetStopPosition(&stop), S_OK);
  EXPECT_EQ(stop, duration) << "no stop position: the duration";
  LONGLONG current = -1;
  // The current position is not reported on its own; GetPositions gives the start instead, which
  // is 0 before any seek.
  EXPECT_EQ(seeking.GetCurrentPosition(&current), E_NOTIMPL);
  EXPECT_EQ(seeking.GetPositions(&current, &stop), S_OK);
  EXPECT_EQ(current, 0);
  LONGLONG earliest = -1;
  LONGLONG latest = -1;
  EXPECT_EQ(seeking.GetAvailable(&earliest, &latest), S_OK);
  EXPECT_EQ(earliest, 0);
  EXPECT_EQ(latest, duration);
  // A null earliest pointer is accepted.
  EXPECT_EQ(seeking.GetAvailable(nullptr, &latest), S_OK);
  LONGLONG preroll = -1;
  EXPECT_EQ(seeking.GetPreroll(&preroll), S_OK);
  EXPECT_EQ(preroll, 0);
  double rate = 0;
  EXPECT_EQ(seeking.GetRate(&rate), S_OK);
  EXPECT_EQ(rate, 1.0);
}

// Positions and rate are shared through the filter. Only the pin holding the seeking role can
// change them, while calls from the other pin still answer S_OK.
TEST(Seeking, OnlyThePinHoldingTheRoleMovesThePositions) {
  ParserGraph chain(fixtures::Path(Fixture::kAsfWmv2Wmav2), false);
  ASSERT_EQ(chain.OutputCount(), 2);
  IMediaSeeking& first = chain.Out(0);
  IMediaSeeking& second = chain.Out(1);

  LONGLONG position = 5000000;
  ASSERT_EQ(first.SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
  position = 9000000;
  // This call succeeds but moves nothing, because the first pin holds the role; the SetRate below
  // is ignored the same way.
  EXPECT_EQ(second.SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
  EXPECT_EQ(second.SetRate(2.0), S_OK);
  LONGLONG current = 0;
  EXPECT_EQ(second.GetPositions(&current, nullptr), S_OK);
  EXPECT_EQ(current, 5000000) << "the second pin changed nothing";
  double rate = 0;
  second.GetRate(&rate);
  EXPECT_EQ(rate, 1.0);

  // While the first pin holds the role, the second cannot set a time format.
  EXPECT_EQ(second.SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), E_NOTIMPL);
  // Setting TIME_FORMAT_NONE gives up the role, which lets the second pin take it by setting media
  // time. After that the first pin is the one refused.
  EXPECT_EQ(first.SetTimeFormat(&TIME_FORMAT_NONE), S_OK);
  EXPECT_EQ(second.SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
  EXPECT_EQ(first.SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), E_NOTIMPL);
  EXPECT_EQ(second.SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
  EXPECT_EQ(first.GetPositions(&current, nullptr), S_OK);
  // The first pin reads the position the second one set, so positions are not kept per pin.
  EXPECT_EQ(current, 9000000);
}

TEST(Seeking, PositioningFlagsAndTheRate) {
  ParserGraph chain(fixtures::Path(Fixture::kAsfWmv2Wmav2), false);
  IMediaSeeking& seeking = chain.Out(0);
  LONGLONG duration = 0;
  // The duration from the header is the base for the first case's relative stop.
  seeking.GetDuration(&duration);

  // Cases run in order on one pin, each starting from the positions left by the one before. After
  // start 4 s and stop 9 s, a relative start of 1 s gives 5 s. An incremental start keeps 5 s, and
  // an incremental stop of 2 s gives 5 + 2 = 7 s. A relative stop of 0.5 s then gives 7.5 s.
  struct Case {
    const char* what;
    LONGLONG current;
    DWORD currentFlags;
    LONGLONG stop;
    DWORD stopFlags;
    HRESULT result;
    LONGLONG expectedStart;
    LONGLONG expectedStop;  // -1: none set (GetStopPosition reports the duration)
  } cases[] = {
      {"relative stop counts from the duration", 0, 0, -1000000, AM_SEEKING_RelativePositioning, S_OK, 0,
       duration - 1000000},
      {"absolute start, absolute stop", 4000000, AM_SEEKING_AbsolutePositioning, 9000000,
       AM_SEEKING_AbsolutePositioning, S_OK, 4000000, 9000000},
      {"relative start, stop unchanged", 1000000, AM_SEEKING_RelativePositioning, 0, AM_SEEKING_NoPositioning,
       S_OK, 5000000, 9000000},
      {"incremental start keeps it, incremental stop counts from it", 7, AM_SEEKING_IncrementalPositioning,
       2000000, AM_SEEKING_IncrementalPositioning, S_OK, 5000000, 7000000},
      {"relative stop counts from the stop", 0, AM_SEEKING_NoPositioning, 500000,
       AM_SEEKING_RelativePositioning, S_OK, 5000000, 7500000},
      {"other bits alone ask for nothing", 1, AM_SEEKING_SeekToKeyFrame | AM_SEEKING_ReturnTime, 1,
       AM_SEEKING_ReturnTime, S_FALSE, 5000000, 7500000},
  };
  for (const Case& c : cases) {
    LONGLONG current = c.current;
    LONGLONG stop = c.stop;
    // Only the last case answers S_FALSE, because neither of its flag words has a positioning bit.
    EXPECT_EQ(seeking.SetPositions(&current, c.currentFlags, &stop, c.stopFlags), c.result) << c.what;
    EXPECT_EQ(current, c.current) << "no time is written back";
    LONGLONG start = -1;
    LONGLONG reported = -1;
    EXPECT_EQ(seeking.GetPositions(&start, &reported), S_OK);
    EXPECT_EQ(start, c.expectedStart) << c.what;
    EXPECT_EQ(reported, c.expectedStop) << c.what;
  }

  // A rate the reader cannot play is recorded for stamping; the reader plays at 1.
  EXPECT_EQ(seeking.SetRate(0.5), S_OK);
  double rate = 0;
  seeking.GetRate(&rate);
  EXPECT_EQ(rate, 0.5);
  // With a rate of 0.5 recorded, starting the reader still succeeds.
  ASSERT_EQ(chain.parser->Pause(), S_OK);
  // The filter is stopped again, so the next rate change is made while stopped.
  ASSERT_EQ(chain.parser->Stop(), S_OK);
  // Backwards is refused by the reader when it starts.
  EXPECT_EQ(seeking.SetRate(-2.0), S_OK);
  EXPECT_EQ(chain.parser->Pause(), E_NOTIMPL);
  ASSERT_EQ(chain.parser->Stop(), S_OK);
  // Stamps are divided by the rate: 0 and values that are not finite are refused.
  EXPECT_EQ(seeking.SetRate(0.0), E_INVALIDARG);
  EXPECT_EQ(seeking.SetRate(std::nan("")), E_INVALIDARG);
  // The refused rates left the last accepted one, -2, in place.
  seeking.GetRate(&rate);
  EXPECT_EQ(rate, -2.0);
}

// Checks that reconnecting the parser's input makes new output pins and that the seeking role
// cannot stay with a pin that was removed.
TEST(Seeking, TheRoleGoesWithThePinsWhenTheInputIsDisconnected) {
  ParserGraph chain(fixtures::Path(Fixture::kAsfWmv2Wmav2), false);
  // This reference keeps the old pin alive after the filter drops it from its stream map.
  ComPtr<IMediaSeeking> old(static_cast<IMediaSeeking*>(&chain.Out(0)));
  ASSERT_EQ(old->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
  ComPtr<IPin> upstream;
  ASSERT_EQ(chain.ParserInput()->ConnectedTo(upstream.Receive()), S_OK);
  upstream->Disconnect();
  ASSERT_EQ(chain.ParserInput()->Disconnect(), S_OK);
  // Reconnecting to the same upstream pin opens the file again with a new set of output pins.
  ASSERT_EQ(chain.graph->ConnectDirect(upstream.Get(), chain.ParserInput(), nullptr), S_OK);

  // A pin of the new file can take the role; the removed one cannot take it back.
  IMediaSeeking& fresh = chain.Out(1);
  EXPECT_EQ(fresh.SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
  EXPECT_EQ(fresh.SetTimeFormat(&TIME_FORMAT_NONE), S_OK);
  // The role is free at this point, so E_NOTIMPL here comes from the old pin having been removed.
  EXPECT_EQ(old->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), E_NOTIMPL);
  LONGLONG position = 3000000;
  // The call answers S_OK but moves nothing.
  EXPECT_EQ(old->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
  LONGLONG current = -1;
  fresh.GetPositions(&current, nullptr);
  EXPECT_EQ(current, 0) << "positions survive a new file; the removed pin changed nothing";
}

TEST(Seeking, WhilePlayingFlushesRestartsAtTheNewPositionAndAStopAloneDoesNotFlush) {
  // The test is skipped when the sample file is not present.
  QUORBEL_SKIP_WITHOUT_SAMPLES(SamplePath("glass_wmv1_wmav2.wmv"));
  const std::string path = SamplePath("glass_wmv1_wmav2.wmv");
  const auto demuxed = DemuxAsf(path);
  ParserGraph chain(path);
  // Downstream keeps every sample: the reader waits for buffers part way through the file.
  for (int n = 0; n < chain.OutputCount(); ++n) chain.In(n).Keep(true);
  ASSERT_EQ(chain.graph->Run(), S_OK);
  // Which output carries video depends on stream order, so it is found from pin 0's type.
  int video = chain.Out(0).IsAudio() ? 1 : 0;
  ASSERT_TRUE(chain.In(video).WaitFor([&] { return chain.In(video).Samples().size() >= 200; }));
  // What the queues held when the flush came is dropped: let the audio queue deliver some first.
  ASSERT_TRUE(chain.In(1 - video).WaitFor([&] { return !chain.In(1 - video).Samples().empty(); }));

  // A stop alone: recorded without a flush; the streams end at the clock step that reaches it.
  LONGLONG stop = 250000000;
  // A stop on its own: the start is null and its flags are 0.
  ASSERT_EQ(chain.Out(0).SetPositions(nullptr, 0, &stop, AM_SEEKING_AbsolutePositioning), S_OK);
  EXPECT_EQ(chain.In(0).BeginFlushes(), 0);

  // A seek: every pin is flushed, then the streams start again at the new position.
  // Back to 10 s, before the reader's position: glass has a key frame at 6 s.
  constexpr LONGLONG kStart = 100000000;
  LONGLONG start = kStart;
  ASSERT_EQ(chain.Out(0).SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
  // The flush counts are checked right after SetPositions returns, with no wait.
  for (int n = 0; n < chain.OutputCount(); ++n) {
    EXPECT_EQ(chain.In(n).BeginFlushes(), 1);
    EXPECT_EQ(chain.In(n).EndFlushes(), 1);
    chain.In(n).Keep(false);
  }
  // Every stream must still end at the 25 s stop that was set before the seek.
  ASSERT_TRUE(chain.WaitForEnd());
  for (int n = 0; n < chain.OutputCount(); ++n) {
    const std::vector<ReceivedSegment> segments = chain.In(n).Segments();
    // One segment comes from the start of the run and one from the seek, and the second keeps the
    // earlier stop of 25 s.
    ASSERT_EQ(segments.size(), 2u) << "pin " << n << " first segment at " << segments.at(0).start
                                   << " samples " << chain.In(n).Samples().size();
    EXPECT_EQ(segments[1].start, kStart);
    EXPECT_EQ(segments[1].stop, 250000000);
    const std::vector<ReceivedSample> samples = chain.In(n).Samples();
    const auto restarted = std::find_if(samples.begin(), samples.end(),
                                        [](const ReceivedSample& s) { return s.segmentsBefore == 2; });
    ASSERT_NE(restarted, samples.end());
    EXPECT_TRUE(restarted->discontinuity);
    // Stamps are measured from the segment start. So the first sample after the seek, stamped at
    // or below 0, lies at or before the new 10 s start.
    EXPECT_LE(restarted->start, 0);
    // The stop position ends the streams at the 25 s clock step, 15 s after the start.
    EXPECT_LE(samples.back().start, 150000000);
    EXPECT_GT(samples.back().start, 140000000);
  }
  ASSERT_EQ(chain.graph->Stop(), S_OK);
  // Each sink got exactly one end of stream, with none added by stopping the graph.
  for (int n = 0; n < chain.OutputCount(); ++n) EXPECT_EQ(chain.In(n).EndOfStreams(), 1);
}

}  // namespace
}  // namespace quorbel::testing
