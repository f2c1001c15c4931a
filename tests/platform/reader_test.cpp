// The Windows Media reader on real ASF files and on files it must refuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "asf_scan.h"
#include "com/com_ptr.h"
#include "file_stream.h"
#include "quorbel/fixtures.h"
#include "quorbel/samples.h"
#include "reader_probe.h"
#include "wmsdk/format_blocks.h"
#include "wmsdk/interfaces.h"

namespace quorbel::testing {
namespace {

using namespace wmsdk;

using fixtures::SamplePath;

// A reader with a probe as its callback; the reader is released before the probe.
struct OpenedReader {
  ComPtr<ReaderProbe> probe;
  ComPtr<IWMReader> reader;
  ComPtr<IWMReaderAdvanced2> advanced;
  HRESULT openResult = E_FAIL;

  explicit OpenedReader(const std::string& path) {
    // The probe starts with the single reference added here, and Attach takes it over without
    // adding another.
    auto* created = new ReaderProbe();
    created->NonDelegatingAddRef();
    probe = ComPtr<ReaderProbe>::Attach(created);
    EXPECT_EQ(WMCreateReader(nullptr, 0, reader.Receive()), S_OK);
    advanced = reader.As<IWMReaderAdvanced2>();
    // The file stream is attached, not AddRef'd. A null stream is reported with its path and the
    // test carries on.
    ComPtr<IStream> stream = ComPtr<IStream>::Attach(OpenFileStream(path));
    EXPECT_TRUE(stream) << path;
    EXPECT_EQ(advanced->OpenStream(stream.Get(), probe.Get(), nullptr), S_OK);
    // Opening is asynchronous. The constructor waits for exactly one WMT_OPENED status and keeps
    // the result that came with it.
    EXPECT_TRUE(probe->WaitUntil([&] { return probe->StatusCount(WMT_OPENED) == 1; })) << "no WMT_OPENED";
    openResult = probe->LastResult(WMT_OPENED);
  }
  ~OpenedReader() {
    // Both reader interfaces are released here in the destructor body, which runs before any
    // member is destroyed, the probe included.
    advanced = nullptr;
    reader = nullptr;
  }

  // Stream numbers come from the profile in index order. A stream's number and its index are
  // different values.
  std::vector<WORD> StreamNumbers() {
    std::vector<WORD> numbers;
    ComPtr<IWMProfile> profile = reader.As<IWMProfile>();
    DWORD count = 0;
    EXPECT_EQ(profile->GetStreamCount(&count), S_OK);
    for (DWORD i = 0; i < count; ++i) {
      ComPtr<IWMStreamConfig> config;
      EXPECT_EQ(profile->GetStream(i, config.Receive()), S_OK);
      WORD number = 0;
      config->GetStreamNumber(&number);
      numbers.push_back(number);
    }
    return numbers;
  }

  // Receives compressed samples of every stream into buffers from AllocateForStream, on the
  // user-provided clock.
  void PrepareDelivery(QWORD start) {
    for (WORD number : StreamNumbers()) {
      EXPECT_EQ(advanced->SetReceiveStreamSamples(number, TRUE), S_OK);
      EXPECT_EQ(advanced->SetAllocateForStream(number, TRUE), S_OK);
    }
    // With the user-provided clock, the probe drives delivery by granting time to the reader
    // through the advanced interface, starting at start.
    EXPECT_EQ(advanced->SetUserProvidedClock(TRUE), S_OK);
    probe->DriveClock(advanced.Get(), start);
  }

  // True once at least one WMT_EOF has arrived, false if the probe's wait gives up first.
  bool WaitForEnd() {
    return probe->WaitUntil([&] { return probe->StatusCount(WMT_EOF) >= 1; });
  }
};

std::vector<BYTE> MediaTypeOf(IWMReader* reader, DWORD index) {
  ComPtr<IWMStreamConfig> config;
  ComPtr<IWMProfile> profile = ComPtr<IWMReader>(reader).As<IWMProfile>();
  EXPECT_EQ(profile->GetStream(index, config.Receive()), S_OK);
  ComPtr<IWMMediaProps> props = config.As<IWMMediaProps>();
  DWORD size = 0;
  // A null buffer only asks for the size. A buffer one byte too small is refused with E_INVALIDARG
  // and size written back into small, and the third call fills the full buffer.
  EXPECT_EQ(props->GetMediaType(nullptr, &size), S_OK);
  std::vector<BYTE> bytes(size);
  DWORD small = size - 1;
  EXPECT_EQ(props->GetMediaType(reinterpret_cast<WM_MEDIA_TYPE*>(bytes.data()), &small), E_INVALIDARG);
  EXPECT_EQ(small, size);
  EXPECT_EQ(props->GetMediaType(reinterpret_cast<WM_MEDIA_TYPE*>(bytes.data()), &size), S_OK);
  return bytes;
}

// An ASF file of the real-world samples or of the generated fixtures.
struct AsfFile {
  const char* label;
  const char* sample;  // null for a fixture
  fixtures::Fixture fixture;
};

// A real-world sample name goes through SamplePath, and otherwise the generated fixture's path is
// used.
std::string PathOf(const AsfFile& file) {
  return file.sample != nullptr ? SamplePath(file.sample) : fixtures::Path(file.fixture);
}

// Three real-world samples and four generated fixtures. ReaderSeek uses entries 0 and 3.
const AsfFile kAsfFiles[] = {
    {"glass", "glass_wmv1_wmav2.wmv", {}},
    {"tiny", "tiny_wmv2_wmav2.asf", {}},
    {"mp4s", "mp4s_wmav2.wmv", {}},
    {"fixture_av", nullptr, fixtures::Fixture::kAsfWmv2Wmav2},
    {"fixture_audio_only", nullptr, fixtures::Fixture::kAsfAudioOnly},
    {"fixture_video_only", nullptr, fixtures::Fixture::kAsfVideoOnly},
    {"fixture_truncated", nullptr, fixtures::Fixture::kAsfTruncated},
};

std::string LabelOf(const ::testing::TestParamInfo<AsfFile>& param) {
  return param.param.label;
}

class ReaderOnFile : public ::testing::TestWithParam<AsfFile> {
 protected:
  // The test is skipped when the file it would read is not present.
  void SetUp() override { QUORBEL_SKIP_WITHOUT_SAMPLES(PathOf(GetParam())); }
};

TEST_P(ReaderOnFile, DescribesStreamsAndDeliversEveryPacketOnTheClock) {
  const std::string path = PathOf(GetParam());
  // ScanAsf reads the file on its own and gives the reference that the reader's answers are
  // checked against.
  const ScannedFile expected = ScanAsf(path);
  ASSERT_TRUE(expected.opened);
  OpenedReader opened(path);
  ASSERT_EQ(opened.openResult, S_OK);

  // Streams: numbers as in the file, types like a filter graph's.
  const std::vector<WORD> numbers = opened.StreamNumbers();
  ASSERT_EQ(numbers.size(), expected.streams.size());
  for (DWORD index = 0; index < numbers.size(); ++index) {
    // Each stream number the reader reports must appear exactly once in the scan.
    ASSERT_EQ(expected.streams.count(numbers[index]), 1u);
    const ScannedStream& stream = expected.streams.at(numbers[index]);
    WMT_STREAM_SELECTION selection = WMT_OFF;
    EXPECT_EQ(opened.advanced->GetStreamSelected(numbers[index], &selection), S_OK);
    EXPECT_EQ(selection, WMT_ON);
    DWORD maxSize = 0;
    EXPECT_EQ(opened.advanced->GetMaxStreamSampleSize(numbers[index], &maxSize), S_OK);
    EXPECT_EQ(maxSize, static_cast<DWORD>(stream.maxSize));

    const std::vector<BYTE> bytes = MediaTypeOf(opened.reader.Get(), index);
    WM_MEDIA_TYPE type;
    std::memcpy(&type, bytes.data(), sizeof type);
    EXPECT_EQ(type.subtype, WMMediaSubtypeFromFourCC(stream.codecTag));
    // The format block lies in the same buffer, right after the WM_MEDIA_TYPE struct.
    EXPECT_EQ(type.pbFormat, bytes.data() + sizeof(WM_MEDIA_TYPE));
    const BYTE* format = bytes.data() + sizeof(WM_MEDIA_TYPE);
    if (stream.video) {
      EXPECT_EQ(type.majortype, WMMEDIATYPE_Video);
      EXPECT_EQ(type.formattype, WMFORMAT_VideoInfo);
      // The format is the fixed header followed directly by the codec's extradata, and its length
      // counts both.
      ASSERT_EQ(type.cbFormat, sizeof(VIDEOINFOHEADER) + stream.extradata.size());
      VIDEOINFOHEADER header;
      std::memcpy(&header, format, sizeof header);
      EXPECT_EQ(header.bmiHeader.biWidth, stream.width);
      EXPECT_EQ(header.bmiHeader.biHeight, stream.height);
      EXPECT_EQ(header.bmiHeader.biCompression, stream.codecTag);
      EXPECT_EQ(std::vector<BYTE>(format + sizeof header, format + type.cbFormat), stream.extradata);
    } else {
      EXPECT_EQ(type.majortype, WMMEDIATYPE_Audio);
      EXPECT_EQ(type.formattype, WMFORMAT_WaveFormatEx);
      ASSERT_EQ(type.cbFormat, sizeof(WAVEFORMATEX) + stream.extradata.size());
      WAVEFORMATEX wave;
      std::memcpy(&wave, format, sizeof wave);
      EXPECT_EQ(wave.wFormatTag, stream.codecTag);
      EXPECT_EQ(wave.nChannels, stream.channels);
      EXPECT_EQ(wave.nSamplesPerSec, static_cast<DWORD>(stream.sampleRate));
      EXPECT_EQ(wave.cbSize, stream.extradata.size());
      EXPECT_EQ(std::vector<BYTE>(format + sizeof wave, format + type.cbFormat), stream.extradata);
    }
  }

  // "Duration": 8 bytes, the file's play duration less its preroll.
  ComPtr<IWMHeaderInfo> header = opened.reader.As<IWMHeaderInfo>();
  WORD streamZero = 0;
  WMT_ATTR_DATATYPE attributeType;
  WORD length = 0;
  // The first call, with no value buffer, only asks for the length, which for this QWORD attribute
  // is 8.
  ASSERT_EQ(header->GetAttributeByName(&streamZero, u"Duration", &attributeType, nullptr, &length), S_OK);
  EXPECT_EQ(attributeType, WMT_TYPE_QWORD);
  ASSERT_EQ(length, 8);
  QWORD duration = 0;
  ASSERT_EQ(header->GetAttributeByName(&streamZero, u"Duration", &attributeType,
                                       reinterpret_cast<BYTE*>(&duration), &length),
            S_OK);
  // Takes the latest packet time of any stream. The duration must lie between it and one second
  // later, in 100-ns units.
  int64_t lastTime = 0;
  for (const auto& [number, stream] : expected.streams) {
    for (const ScannedPacket& packet : stream.packets) lastTime = std::max(lastTime, packet.timeHns);
  }
  EXPECT_GE(static_cast<int64_t>(duration), lastTime);
  EXPECT_LE(static_cast<int64_t>(duration), lastTime + 10000000);

  // Delivery: every packet once, in the demuxer's order per stream, with its time and key flag.
  opened.PrepareDelivery(0);
  // Starts from time 0 with a duration of 0 at normal rate.
  ASSERT_EQ(opened.reader->Start(0, 0, 1.0f, nullptr), S_OK);
  ASSERT_TRUE(opened.WaitForEnd());
  const std::vector<ReaderProbe::Sample> samples = opened.probe->Samples();
  ASSERT_EQ(samples.size(), expected.PacketCount());
  // seen counts deliveries per stream, so n is the sample's index among that stream's scanned
  // packets.
  std::map<WORD, std::size_t> seen;
  for (const ReaderProbe::Sample& sample : samples) {
    const ScannedStream& stream = expected.streams.at(sample.stream);
    const std::size_t n = seen[sample.stream]++;
    ASSERT_LT(n, stream.packets.size());
    // Negative scanned times are delivered as 0.
    EXPECT_EQ(static_cast<int64_t>(sample.time), std::max<int64_t>(0, stream.packets[n].timeHns)) << n;
    EXPECT_EQ(sample.size, static_cast<DWORD>(stream.packets[n].size));
    EXPECT_EQ((sample.flags & WM_SF_CLEANPOINT) != 0, stream.packets[n].key);
    EXPECT_EQ((sample.flags & WM_SF_DISCONTINUITY) != 0, n == 0) << "only the first sample after Start";
    EXPECT_EQ(sample.flags & WM_SF_DATALOSS, 0u);
    // The clock: a sample goes only when the horizon (one second per OnTime) covers it.
    EXPECT_LE(sample.time, (sample.timesBefore + 1) * 10000000ull);
  }
  const std::vector<QWORD> times = opened.probe->Times();
  // The i-th grant covers i+1 seconds: 10,000,000, then 20,000,000, and so on.
  for (std::size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], (i + 1) * 10000000ull);
  EXPECT_EQ(opened.probe->StatusCount(WMT_END_OF_STREAMING), 1);
  EXPECT_EQ(opened.probe->StatusCount(WMT_EOF), 1);
  EXPECT_EQ(opened.probe->StatusCount(WMT_STARTED), 1);

  ASSERT_EQ(opened.reader->Close(), S_OK);
  // Close is also asynchronous, and it ends with exactly one WMT_CLOSED status.
  ASSERT_TRUE(opened.probe->WaitUntil([&] { return opened.probe->StatusCount(WMT_CLOSED) == 1; }));
}

INSTANTIATE_TEST_SUITE_P(AsfFiles, ReaderOnFile, ::testing::ValuesIn(kAsfFiles), LabelOf);

TEST(ReaderRefusal, FilesThatAreNotPlayableAsfFailToOpen) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(SamplePath("glass_wmv1_wmav2.wmv"), SamplePath("drm_protected.wma"),
                               SamplePath("mpeg4_mp3.avi"), SamplePath("broken_crafted_loop.wma"));
  const std::string glass = SamplePath("glass_wmv1_wmav2.wmv");
  // Keeping only the first 1500 bytes cuts the file inside its header.
  const std::string cutHeader = TruncatedCopy(glass, 1500);
  struct Case {
    std::string path;
    HRESULT expected;  // S_FALSE: any failure
  } cases[] = {
      {SamplePath("drm_protected.wma"), E_ACCESSDENIED},
      {SamplePath("mpeg4_mp3.avi"), VFW_E_INVALID_FILE_FORMAT},
      {SamplePath("broken_crafted_loop.wma"), S_FALSE},
      {cutHeader, S_FALSE},
  };
  for (const Case& c : cases) {
    OpenedReader opened(c.path);
    // For the S_FALSE cases any failure passes, and for the others the exact code must match.
    if (c.expected == S_FALSE) {
      EXPECT_TRUE(FAILED(opened.openResult)) << c.path;
    } else {
      EXPECT_EQ(opened.openResult, c.expected) << c.path;
    }
    DWORD count = 0;
    // After a failed open the reader has no profile to describe, so it answers E_UNEXPECTED.
    EXPECT_EQ(opened.reader.As<IWMProfile>()->GetStreamCount(&count), E_UNEXPECTED);
  }
  std::remove(cutHeader.c_str());
}

TEST(Reader, FileCutInItsDataEndsWithOneEndOfFile) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(SamplePath("glass_wmv1_wmav2.wmv"));
  const std::string glass = SamplePath("glass_wmv1_wmav2.wmv");
  // The cut falls inside the data. The reference is scanned from the cut copy, so it counts only
  // the packets that were kept.
  const std::string cut = TruncatedCopy(glass, 200000);
  const ScannedFile expected = ScanAsf(cut);
  OpenedReader opened(cut);
  ASSERT_EQ(opened.openResult, S_OK);
  opened.PrepareDelivery(0);
  ASSERT_EQ(opened.reader->Start(0, 0, 1.0f, nullptr), S_OK);
  ASSERT_TRUE(opened.WaitForEnd());
  EXPECT_EQ(opened.probe->Samples().size(), expected.PacketCount());
  EXPECT_GT(expected.PacketCount(), 0u);
  // The early end still gives exactly one end of streaming and one end of file.
  EXPECT_EQ(opened.probe->StatusCount(WMT_END_OF_STREAMING), 1);
  EXPECT_EQ(opened.probe->StatusCount(WMT_EOF), 1);
  std::remove(cut.c_str());
}

class ReaderSeek : public ::testing::TestWithParam<std::pair<AsfFile, QWORD>> {
 protected:
  void SetUp() override { QUORBEL_SKIP_WITHOUT_SAMPLES(PathOf(GetParam().first)); }
};

TEST_P(ReaderSeek, StartAfterSeekBeginsVideoAtAKeyFrameMarkedDiscontinuous) {
  const std::string path = PathOf(GetParam().first);
  const ScannedFile expected = ScanAsf(path);
  const QWORD kTarget = GetParam().second;
  OpenedReader opened(path);
  ASSERT_EQ(opened.openResult, S_OK);
  // The clock is driven from the seek target, so the first grant already covers the start.
  opened.PrepareDelivery(kTarget);
  ASSERT_EQ(opened.reader->Start(kTarget, 0, 1.0f, nullptr), S_OK);
  ASSERT_TRUE(opened.WaitForEnd());

  std::map<WORD, std::vector<ReaderProbe::Sample>> byStream;
  for (const ReaderProbe::Sample& sample : opened.probe->Samples()) byStream[sample.stream].push_back(sample);
  for (const auto& [number, stream] : expected.streams) {
    const std::vector<ReaderProbe::Sample>& got = byStream[number];
    ASSERT_FALSE(got.empty());
    EXPECT_NE(got.front().flags & WM_SF_DISCONTINUITY, 0u);
    // The first sample may come early: with a 10 s target (100,000,000) it must lie between
    // 50,000,000 and 110,000,000.
    EXPECT_LE(got.front().time, kTarget + 10000000);
    EXPECT_GE(static_cast<int64_t>(got.front().time), static_cast<int64_t>(kTarget) - 50000000);
    if (stream.video) {
      EXPECT_NE(got.front().flags & WM_SF_CLEANPOINT, 0u);
      // From that key frame on, every packet of the stream.
      std::size_t first = 0;
      while (first < stream.packets.size() &&
             stream.packets[first].timeHns != static_cast<int64_t>(got.front().time)) {
        ++first;
      }
      EXPECT_EQ(got.size(), stream.packets.size() - first);
    }
  }
  EXPECT_EQ(opened.probe->StatusCount(WMT_EOF), 1);
}

// Seeks to 10 s in the first real sample and to 1 s in the audio-video fixture.
INSTANTIATE_TEST_SUITE_P(AsfFiles, ReaderSeek,
                         ::testing::Values(std::make_pair(kAsfFiles[0], QWORD{100000000}),
                                           std::make_pair(kAsfFiles[3], QWORD{10000000})),
                         [](const auto& param) { return std::string(param.param.first.label); });

TEST(Reader, StopWhileHeldInAllocateCompletesAndARestartDeliversEverything) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(SamplePath("glass_wmv1_wmav2.wmv"));
  const std::string path = SamplePath("glass_wmv1_wmav2.wmv");
  const ScannedFile expected = ScanAsf(path);
  OpenedReader opened(path);
  ASSERT_EQ(opened.openResult, S_OK);
  opened.PrepareDelivery(0);
  // The test expects 19 samples before the hold, so the 20th allocation is the one the probe
  // holds.
  opened.probe->HoldAllocation(20);
  ASSERT_EQ(opened.reader->Start(0, 0, 1.0f, nullptr), S_OK);
  ASSERT_TRUE(opened.probe->WaitUntil([&] { return opened.probe->AllocationHeld(); }));

  ASSERT_EQ(opened.reader->Stop(), S_OK);
  // Stop finishes with WMT_STOPPED while the allocation is still held.
  ASSERT_TRUE(opened.probe->WaitUntil([&] { return opened.probe->StatusCount(WMT_STOPPED) == 1; }));
  EXPECT_TRUE(opened.probe->AllocationHeld()) << "the stop did not wait for the allocation";
  const std::size_t deliveredBeforeStop = opened.probe->Samples().size();
  EXPECT_EQ(deliveredBeforeStop, 19u);

  // Restart from the beginning once the held allocation returns; its buffer is dropped.
  opened.probe->DriveClock(opened.advanced.Get(), 0);
  ASSERT_EQ(opened.reader->Start(0, 0, 1.0f, nullptr), S_OK);
  opened.probe->ReleaseHeldAllocation();
  ASSERT_TRUE(opened.WaitForEnd());
  const std::vector<ReaderProbe::Sample> samples = opened.probe->Samples();
  // The total is the 19 samples from the first run plus every packet of the restart. The sample of
  // the held allocation is not among them.
  ASSERT_EQ(samples.size(), deliveredBeforeStop + expected.PacketCount());
  EXPECT_NE(samples[deliveredBeforeStop].flags & WM_SF_DISCONTINUITY, 0u);
  const std::vector<WMT_STATUS> statuses = opened.probe->Statuses();
  // Statuses arrive in this order, with a single open, a second start and one end.
  const std::vector<WMT_STATUS> expectedOrder = {WMT_OPENED,  WMT_STARTED,          WMT_STOPPED,
                                                 WMT_STARTED, WMT_END_OF_STREAMING, WMT_EOF};
  EXPECT_EQ(statuses, expectedOrder);
}

TEST(Reader, CloseWhileBlockedInAllocateDoesNotHang) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(SamplePath("glass_wmv1_wmav2.wmv"));
  OpenedReader opened(SamplePath("glass_wmv1_wmav2.wmv"));
  ASSERT_EQ(opened.openResult, S_OK);
  opened.PrepareDelivery(0);
  opened.probe->HoldAllocation(5);
  ASSERT_EQ(opened.reader->Start(0, 0, 1.0f, nullptr), S_OK);
  ASSERT_TRUE(opened.probe->WaitUntil([&] { return opened.probe->AllocationHeld(); }));
  ASSERT_EQ(opened.reader->Close(), S_OK);
  ASSERT_TRUE(opened.probe->WaitUntil([&] { return opened.probe->StatusCount(WMT_CLOSED) == 1; }));
  // After Close a new Start is refused.
  EXPECT_EQ(opened.reader->Start(0, 0, 1.0f, nullptr), E_UNEXPECTED);
  opened.probe->ReleaseHeldAllocation();
  // Releasing the reader joins its threads: the allocation has returned and no sample follows.
  opened.advanced = nullptr;
  opened.reader = nullptr;
  // Four samples were delivered before the fifth allocation was held, and none came after it was
  // released.
  EXPECT_EQ(opened.probe->Samples().size(), 4u);
  EXPECT_EQ(opened.probe->Allocations(), 5);
}

TEST(Reader, FailedAllocationLosesOneSampleAndFlagsTheNextOfItsStream) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(SamplePath("glass_wmv1_wmav2.wmv"));
  const std::string path = SamplePath("glass_wmv1_wmav2.wmv");
  const ScannedFile expected = ScanAsf(path);
  OpenedReader opened(path);
  ASSERT_EQ(opened.openResult, S_OK);
  opened.PrepareDelivery(0);
  opened.probe->FailAllocation(3);
  ASSERT_EQ(opened.reader->Start(0, 0, 1.0f, nullptr), S_OK);
  ASSERT_TRUE(opened.WaitForEnd());
  const std::vector<ReaderProbe::Sample> samples = opened.probe->Samples();
  // Exactly one packet is missing from the delivery.
  ASSERT_EQ(samples.size(), expected.PacketCount() - 1);
  // The lost one was the third allocation; the next sample of its stream carries the loss.
  int flagged = 0;
  for (const ReaderProbe::Sample& sample : samples) flagged += (sample.flags & WM_SF_DATALOSS) != 0 ? 1 : 0;
  EXPECT_EQ(flagged, 1);
}

TEST(Reader, RefusesRequestsItCannotServe) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(SamplePath("tiny_wmv2_wmav2.asf"));
  OpenedReader opened(SamplePath("tiny_wmv2_wmav2.asf"));
  ASSERT_EQ(opened.openResult, S_OK);
  // A rate of 0.5 or 11 is refused as invalid, while a negative rate or a nonzero duration is
  // refused as not implemented.
  EXPECT_EQ(opened.reader->Start(0, 0, 0.5f, nullptr), E_INVALIDARG);
  EXPECT_EQ(opened.reader->Start(0, 0, 11.0f, nullptr), E_INVALIDARG);
  EXPECT_EQ(opened.reader->Start(0, 0, -2.0f, nullptr), E_NOTIMPL);
  EXPECT_EQ(opened.reader->Start(0, 10000000, 1.0f, nullptr), E_NOTIMPL);
  // 99 is not a stream number of this file.
  EXPECT_EQ(opened.advanced->SetReceiveStreamSamples(99, TRUE), E_INVALIDARG);
  DWORD size = 0;
  EXPECT_EQ(opened.advanced->GetMaxStreamSampleSize(99, &size), E_INVALIDARG);
  WORD streamZero = 0;
  WMT_ATTR_DATATYPE type;
  WORD length = 0;
  // The reader refuses the "Title" attribute with E_INVALIDARG.
  EXPECT_EQ(
      opened.reader.As<IWMHeaderInfo>()->GetAttributeByName(&streamZero, u"Title", &type, nullptr, &length),
      E_INVALIDARG);
  ComPtr<IStream> again = ComPtr<IStream>::Attach(OpenFileStream(SamplePath("tiny_wmv2_wmav2.asf")));
  // An opened reader refuses to open a second stream.
  EXPECT_EQ(opened.advanced->OpenStream(again.Get(), opened.probe.Get(), nullptr), E_UNEXPECTED);

  ComPtr<IWMReader> fresh;
  ASSERT_EQ(WMCreateReader(nullptr, 0, fresh.Receive()), S_OK);
  // A reader that was never opened refuses both Start and Close.
  EXPECT_EQ(fresh->Start(0, 0, 1.0f, nullptr), E_UNEXPECTED);
  EXPECT_EQ(fresh->Close(), E_UNEXPECTED);
}

}  // namespace
}  // namespace quorbel::testing
