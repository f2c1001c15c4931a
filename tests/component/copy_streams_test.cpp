// Copying every stream of a file into Matroska ("allstreams"): what the container cannot hold is
// left out with a line in the job's log, and timestamps it refuses fail the job with its reason.
#include <gtest/gtest.h>

#include <filesystem>

#include "component_test_util.h"
#include "quorbel/samples.h"
#include "read_back.h"

namespace quorbel::testing {
namespace {

using fixtures::Fixture;

constexpr AVRational kTransportClock{1, 90000};
constexpr int64_t kExtraPacketTicks = 90000 / 5;  // a teletext and a data packet every 200 ms

// Adds an output stream with only its type and codec set, the 90 kHz clock as its time base and an
// English language tag. It returns nullptr when the stream cannot be made, and Remux turns that
// into a failed assertion.
AVStream* NewExtraStream(AVFormatContext* output, AVMediaType kind, AVCodecID codec) {
  AVStream* stream = avformat_new_stream(output, nullptr);
  if (stream == nullptr) return nullptr;
  stream->codecpar->codec_type = kind;
  stream->codecpar->codec_id = codec;
  stream->time_base = kTransportClock;
  av_dict_set(&stream->metadata, "language", "eng", 0);
  return stream;
}

// Remuxes `source`'s streams into `muxer` at `path`; with `broadcastExtras` a teletext stream and a
// KLV data stream follow them, as broadcasts carry beside their programmes.
void Remux(Fixture source, const char* muxer, const std::string& path, bool broadcastExtras,
           AVMediaType only = AVMEDIA_TYPE_UNKNOWN) {
  // Each ASSERT in this helper returns from Remux only, not from the test. The test then goes on
  // and finds the file missing or short.
  AVFormatContext* opened = nullptr;
  ASSERT_GE(avformat_open_input(&opened, fixtures::Path(source).c_str(), nullptr, nullptr), 0);
  const InputFormatContextPtr input(opened);
  ASSERT_GE(avformat_find_stream_info(opened, nullptr), 0);
  AVFormatContext* allocated = nullptr;
  ASSERT_GE(avformat_alloc_output_context2(&allocated, nullptr, muxer, path.c_str()), 0);
  const FormatContextPtr output(allocated);
  // Maps each input stream to its output index, or to -1 for a stream left out by `only`. It is
  // sized before any packet is read, so `packet->stream_index` indexes it directly.
  std::vector<int> outputOf(opened->nb_streams, -1);
  for (unsigned i = 0; i < opened->nb_streams; ++i) {
    // With the default `only`, every stream is copied. The raw H.264 call passes
    // AVMEDIA_TYPE_VIDEO, so only the video stream is copied and the audio packets are dropped at
    // the `target < 0` check.
    if (only != AVMEDIA_TYPE_UNKNOWN && opened->streams[i]->codecpar->codec_type != only) continue;
    AVStream* stream = avformat_new_stream(allocated, nullptr);
    ASSERT_NE(stream, nullptr);
    ASSERT_GE(avcodec_parameters_copy(stream->codecpar, opened->streams[i]->codecpar), 0);
    // A zero tag lets the output muxer choose its own, since the input container's tag need not be
    // valid in the output one.
    stream->codecpar->codec_tag = 0;
    // This is only a request. The muxer may pick another time base in avformat_write_header, which
    // is why packets are rescaled to the output stream's time base as it stands after the header.
    stream->time_base = opened->streams[i]->time_base;
    outputOf[i] = stream->index;
  }
  AVStream* teletext = nullptr;
  AVStream* data = nullptr;
  // The extras are added after the copied streams, so they take the last indexes. The broadcast
  // case expects them as #0.3 and #0.4, after its video, audio and subtitle streams.
  if (broadcastExtras) {
    teletext = NewExtraStream(allocated, AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_DVB_TELETEXT);
    data = NewExtraStream(allocated, AVMEDIA_TYPE_DATA, AV_CODEC_ID_SMPTE_KLV);
    ASSERT_TRUE(teletext != nullptr && data != nullptr);
  }
  ASSERT_GE(avio_open(&allocated->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
  ASSERT_GE(avformat_write_header(allocated, nullptr), 0);
  const PacketPtr packet = MakePacket();
  // Starting at zero makes the first copied packet emit a pair at tick 0, ahead of or beside the
  // first programme data.
  int64_t nextExtra = 0;  // in kTransportClock ticks
  while (av_read_frame(opened, packet.get()) >= 0) {
    const int target = outputOf[static_cast<size_t>(packet->stream_index)];
    if (target < 0) {
      av_packet_unref(packet.get());
      continue;
    }
    const AVRational from = opened->streams[packet->stream_index]->time_base;
    // Taken from the source's decode time before the packet is rescaled, so the extras follow the
    // programme's clock whatever time base the output streams end up with.
    const int64_t ticks = av_rescale_q(packet->dts, from, kTransportClock);
    packet->stream_index = target;
    av_packet_rescale_ts(packet.get(), from, allocated->streams[target]->time_base);
    // A byte position in the input means nothing in the output.
    packet->pos = -1;
    ASSERT_GE(av_interleaved_write_frame(allocated, packet.get()), 0);
    // Emits a pair for every step not later than this packet. For a packet at 45000 ticks with
    // `nextExtra` at 0, pairs go out at 0, 18000 and 36000, and `nextExtra` ends at 54000.
    for (; broadcastExtras && nextExtra <= ticks; nextExtra += kExtraPacketTicks) {
      for (AVStream* extra : {teletext, data}) {
        // av_interleaved_write_frame takes the packet's data and leaves it blank, so the same
        // packet is filled again. The payload need not be valid: the copy job leaves both streams
        // out.
        ASSERT_GE(av_new_packet(packet.get(), 46), 0);
        std::fill(packet->data, packet->data + packet->size, uint8_t{0x10});
        packet->stream_index = extra->index;
        packet->pts = packet->dts = av_rescale_q(nextExtra, kTransportClock, extra->time_base);
        ASSERT_GE(av_interleaved_write_frame(allocated, packet.get()), 0);
      }
    }
  }
  ASSERT_GE(av_write_trailer(allocated), 0);
  // Closes the file and sets `pb` to null before the output context is freed.
  avio_closep(&allocated->pb);
}

class CopyStreamsTest : public ::testing::Test {
 protected:
  // component_ is declared after loop_, so the loop exists before the component is built and
  // outlives it.
  CopyStreamsTest() : component_(&loop_) {}

  void SetUp() override {
    ASSERT_TRUE(component_.LoadLibraries("", true)) << component_.LastError();
    events_.Attach(component_);
  }

  void AddCopyJob(const std::string& input, const std::string& outputName) {
    const int32_t index = component_.AddJob(input, nullptr);
    ASSERT_GE(index, 0) << component_.LastError();
    TOutputOptions options;
    options.VideoCodec = options.AudioCodec = "copy";
    // Lines are separated by newlines, and `allstreams` is a bare flag with no value. Subtitles
    // are copied through `scodec`, while video and audio are copied through their own fields.
    options.ExtOptions = "scodec=copy\nallstreams";
    ASSERT_TRUE(component_.SetJobOutput(index, folder_.Path(outputName), &options)) << component_.LastError();
  }

  // Matches whole lines only, among the lines routed to that job.
  bool Logged(int32_t index, const std::string& text) const {
    for (const LogEvent& line : events_.LogsOf(index)) {
      if (line.text == text) return true;
    }
    return false;
  }

  ScratchFolder folder_;
  PlainRunLoop loop_;
  EventRecorder events_;
  InspectableTranscoder component_;
};

TEST_F(CopyStreamsTest, EveryStreamMatroskaHoldsIsCopiedTheRestLeftOutOrRefused) {
  // Gives the copy job a teletext stream and a KLV stream, which Matroska cannot hold.
  Remux(Fixture::kDvbSubtitle, "mpegts", folder_.Path("broadcast.ts"), true);
  // A raw H.264 stream with B-frames has no presentation times, which Matroska requires.
  Remux(Fixture::kMp4H264Aac, "h264", folder_.Path("raw.h264"), false, AVMEDIA_TYPE_VIDEO);
  // Case i becomes job i and writes `out<i>.mkv`, and its outcome and logs are looked up by that
  // same index.
  const struct {
    std::string input;
    std::vector<AVMediaType> copied;  // empty: the job fails with `failure`
    std::vector<std::string> logged;
    std::string failure;
  } cases[] = {
      {folder_.Path("broadcast.ts"),
       {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE},
       {"Stream #0.3 (dvb_teletext) left out: matroska cannot hold dvb_teletext",
        "Stream #0.4 (klv) left out: matroska cannot hold a data stream"},
       ""},
      // Both audio streams, not the first of each kind.
      {fixtures::Path(Fixture::kTwoAudio),
       {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_AUDIO},
       {},
       ""},
      {folder_.Path("raw.h264"),
       {},
       {},
       "av_interleaved_write_frame(): Error while parsing header (matroska: Can't write packet with unknown "
       "timestamp)"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    AddCopyJob(cases[i].input, "out" + std::to_string(i) + ".mkv");
  }
  component_.StartJobs(1);
  events_.AwaitBatchEnd();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.input);
    const auto index = static_cast<int32_t>(i);
    const JobOutcome outcome = events_.OutcomeOf(index);
    const std::string output = folder_.Path("out" + std::to_string(i) + ".mkv");
    // Checked for every case, including those expected to fail.
    for (const std::string& line : c.logged) EXPECT_TRUE(Logged(index, line)) << line;
    if (c.copied.empty()) {
      EXPECT_EQ(outcome.kind, JobOutcome::Kind::kFailed);
      EXPECT_EQ(outcome.message, c.failure);
      // A failed job leaves no output file behind.
      EXPECT_FALSE(std::filesystem::exists(output));
      continue;
    }
    ASSERT_EQ(outcome.kind, JobOutcome::Kind::kDone) << outcome.message;
    const ReadBack copy = ReadFile(output);
    ASSERT_TRUE(copy.opened);
    // The comparison is by order, so with the teletext and KLV streams left out, the DVB subtitle
    // stays third.
    EXPECT_EQ(copy.streams, c.copied);
    for (size_t stream = 0; stream < c.copied.size(); ++stream) {
      // More than one packet per stream shows that data was copied, not just the stream header.
      EXPECT_GT(copy.PacketsOf(static_cast<int>(stream)), 1) << stream;
    }
  }
}

// A stretch of a real broadcast whose video packets come without presentation times.
TEST_F(CopyStreamsTest, ARealBroadcastMatroskaRefusesFailsWithTheContainersReason) {
  const std::string source = fixtures::SamplePath("h264_dvbsub_eac3.ts");
  // The test is skipped when the sample file is absent, since it is not generated like the
  // fixtures.
  QUORBEL_SKIP_WITHOUT_SAMPLES(source);
  AddCopyJob(source, "broadcast.mkv");
  component_.StartJobs(1);
  events_.AwaitBatchEnd();
  const JobOutcome outcome = events_.OutcomeOf(0);
  EXPECT_EQ(outcome.kind, JobOutcome::Kind::kFailed);
  EXPECT_NE(outcome.message.find("(matroska: Can't write packet with unknown timestamp)"), std::string::npos)
      << outcome.message;
  // Refused timestamps leave no partial file.
  EXPECT_FALSE(std::filesystem::exists(folder_.Path("broadcast.mkv")));
}

}  // namespace
}  // namespace quorbel::testing
