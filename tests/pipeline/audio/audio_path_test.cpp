// The audio path block by block, on a prepared run: synchronisation (silence, dropping,
// compensation), the FIFO and whole encoder frames, sample-based encoders, the converter.
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "decoded_audio.h"
#include "pipeline/audio_output.h"
#include "pipeline/encoder_output.h"
#include "pipeline/run_setup.h"
#include "pipeline_test_util.h"

namespace quorbel {
namespace {

using fixtures::Fixture;
using testing::PipelineJob;

// The input, kMp3Only, decodes to 44100 Hz stereo.
constexpr int kRate = 44100;
// Samples per fed block; 1152 samples at 44100 Hz last 26122.4 µs, which kBlockUs rounds down to.
constexpr int kBlockSamples = 1152;
constexpr int64_t kBlockUs = 26122;  // a block's clock step as decoding gives it
// Channel c of every fed sample is kLevel + c, so a decoded value shows both which channel it came
// from and that it is not inserted silence, which decodes as 0.
constexpr int16_t kLevel = 1000;

// Turns a sample count into microseconds at kRate, rounded to the nearest: 1000 samples give
// 22675.7, so 22676 µs.
int64_t ClockOf(double samples) {
  return std::llround(samples * 1e6 / kRate);
}

// Each test calls Start first; the accessors below dereference run_ and read index 0 of the
// tables, so they need a started run with one input and one output stream.
class AudioPathTest : public testing::PipelineTest {
 protected:
  // The job converts kMp3Only into `file` with `options`; setup has run and the header is written.
  void Start(const std::string& file, const std::string& options) {
    // A test that loops over cases calls Start again, so the previous run and its option state are
    // freed before run_ is replaced.
    Release();
    run_ = std::make_unique<PipelineJob>();
    file_ = Path(file);
    ASSERT_NO_FATAL_FAILURE(run_->AddInput(fixtures::Path(Fixture::kMp3Only)));
    ASSERT_NO_FATAL_FAILURE(run_->AddOutput(file_, options));
    // Verbosity 3 is set again on each Start, and TearDown sets it back to 1.
    run_->job.SetVerbosity(3);  // the synchronisation lines are debug lines
    TranscodeRun& transcode = run_->NewRun();
    PrepareRun(transcode);
    StartOutputs(transcode);
  }
  TranscodeRun& Run() { return *run_->transcode; }
  TOutputStreamState& Ost() { return *Run().tables.OutputStreams[0]; }
  TInputStreamState& Ist() { return *Run().tables.InputStreams[0]; }
  AVFormatContext* Os() { return OutputContext(Run(), Ost()); }
  int FifoSamples() { return av_audio_fifo_size(Ost().AudioFifo.get()); }

  // A block of `count` samples of `channels` interleaved 16-bit channels, channel c at kLevel + c,
  // at the input clock ptsUs, as the decoder would give it.
  void Feed(int64_t ptsUs, int count = kBlockSamples, int channels = 2) {
    const FramePtr block = MakeFrame();
    block->format = AV_SAMPLE_FMT_S16;
    block->sample_rate = kRate;
    block->nb_samples = count;
    av_channel_layout_default(&block->ch_layout, channels);
    ASSERT_GE(av_frame_get_buffer(block.get(), 0), 0);
    // The block is interleaved, so sample i belongs to channel i % channels.
    auto* samples = reinterpret_cast<int16_t*>(block->data[0]);
    for (int i = 0; i < count * channels; ++i) samples[i] = static_cast<int16_t>(kLevel + i % channels);
    // EncodeAudio takes its clock from the output's sync stream Pts, and the tests rely on that
    // being this input stream; so Pts is set before the call.
    Ist().Pts = ptsUs;
    EncodeAudio(Run(), Ost(), FrameClock{Ost().SyncStream->Pts, 0.0f}, *block);
  }

  // Ends the stream as the dispatcher does, writes the trailer and reads the file back.
  testing::DecodedAudio Finish() {
    EncodeAudioRemainder(Run(), Ost());
    // The encoder is drained only when its frame size is above 1; sample-based encoders report a
    // frame size of 0 or 1.
    if (Ost().Encoder()->frame_size > 1) DrainEncoder(Run(), Ost());
    EXPECT_GE(av_write_trailer(Os()), 0);
    // The run and its option state are dropped before the file is decoded again.
    Release();
    return testing::DecodeAudio(file_);
  }
  void Release() {
    if (!run_) return;
    run_->transcode.reset();
    run_->job.ReleaseOptionState();
  }
  void TearDown() override {
    Release();
    if (run_) run_->job.SetVerbosity(1);
    testing::PipelineTest::TearDown();
  }
  int Logged(const std::string& prefix) const {
    int count = 0;
    // rfind with position 0 matches only at the start of the line, so this counts the lines that
    // begin with prefix.
    for (const std::string& line : run_->lines) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
  }

  std::unique_ptr<PipelineJob> run_;
  std::string file_;
};

TEST_F(AudioPathTest, SilenceFillsTheGapBeforeALateStart) {
  ASSERT_NO_FATAL_FAILURE(Start("out.wav", "acodec=pcm_s16le\nasync=1"));
  Feed(500000);
  // A 500000 µs start at 44100 Hz lies 22050 samples after position 0.
  EXPECT_TRUE(run_->Logged("adding 22050 audio samples of silence"));
  EXPECT_FALSE(Ost().IsStart);
  // SyncPos counts every sample written so far: the silence plus the block.
  EXPECT_EQ(Ost().SyncPos, 22050 + kBlockSamples);

  const testing::DecodedAudio audio = Finish();
  ASSERT_EQ(audio.Frames(), 22050 + kBlockSamples);
  EXPECT_EQ(audio.FirstSound(0, 0), 22050);
  EXPECT_EQ(audio.At(audio.Frames() - 1, 1), kLevel + 1);
}

TEST_F(AudioPathTest, ALongGapIsPaddedOverSeveralBlocksUnderTheCap) {
  ASSERT_NO_FATAL_FAILURE(Start("out.wav", "acodec=pcm_s16le\nasync=1"));
  // 131,072 bytes of silence and block together, 32768 stereo sample frames.
  Feed(2000000);
  EXPECT_EQ(Ost().SyncPos, 32768);
  EXPECT_TRUE(Ost().IsStart);
  Feed(2000000 + kBlockUs);
  EXPECT_EQ(Ost().SyncPos, 65536);
  EXPECT_TRUE(Ost().IsStart);
  // The third block's gap fits: it lands at its own time.
  const int64_t thirdUs = 2000000 + 2 * kBlockUs;
  Feed(thirdUs);
  EXPECT_FALSE(Ost().IsStart);
  // Truncated, not rounded: 2052244 µs × 44100 / 1e6 is 90503.96, so 90503.
  const auto third = static_cast<int64_t>(static_cast<double>(thirdUs) * kRate / 1e6);
  // From 65536, the gap is 24967 frames, or 99868 bytes; with the 4608-byte block that is under
  // 131072, so it is written in full.
  EXPECT_EQ(Ost().SyncPos, third + kBlockSamples);
  EXPECT_EQ(Logged("adding "), 3);

  const testing::DecodedAudio audio = Finish();
  EXPECT_EQ(audio.Frames(), third + kBlockSamples);
  EXPECT_EQ(audio.FirstSound(65536, 0), third);
}

TEST_F(AudioPathTest, CappedSilenceKeepsWholeSampleFrames) {
  ASSERT_NO_FATAL_FAILURE(Start("out.wav", "acodec=pcm_s16le\nac=6\nasync=1"));
  // 131,072 - 13,824 bytes of room is not a whole number of 12-byte sample frames.
  Feed(2000000, kBlockSamples, 6);
  // 6 channels × 2 bytes make 12-byte frames, and a block is 13824 bytes; the 117248 bytes of room
  // hold 9770.67 frames, so 9770.
  EXPECT_EQ(Ost().SyncPos, 9770 + kBlockSamples);
  const testing::DecodedAudio audio = Finish();
  ASSERT_EQ(audio.channels, 6);
  ASSERT_EQ(audio.Frames(), 9770 + kBlockSamples);
  for (int c = 0; c < 6; ++c) EXPECT_EQ(audio.At(audio.Frames() - 1, c), kLevel + c) << "channel " << c;
}

TEST_F(AudioPathTest, AnEarlyStartIsDroppedUntilTheClockIsReached) {
  ASSERT_NO_FATAL_FAILURE(Start("out.wav", "acodec=pcm_s16le\nasync=1"));
  // -0.2 s: 8820 samples ahead; seven whole blocks go, the eighth loses 756 of its 1152.
  for (int k = 0; k < 7; ++k) {
    Feed(-200000 + k * kBlockUs);
    EXPECT_EQ(Ost().SyncPos, 0);
    EXPECT_TRUE(Ost().IsStart);
  }
  // Nothing has reached the encoder while whole blocks are dropped.
  EXPECT_EQ(Run().state.AudioBytes, 0);
  Feed(-200000 + 7 * kBlockUs);
  EXPECT_FALSE(Ost().IsStart);
  EXPECT_EQ(Ost().SyncPos, kBlockSamples - 756);
  EXPECT_TRUE(run_->Logged("discarding 8820 audio samples"));

  const testing::DecodedAudio audio = Finish();
  EXPECT_EQ(audio.Frames(), kBlockSamples - 756);
  EXPECT_EQ(audio.FirstSound(0, 0), 0);
}

TEST_F(AudioPathTest, AfterTheStartSmallDriftIsLeftAloneOrCompensated) {
  const struct {
    // The async value: 1 allows no compensation, and larger values cap the compensation per step.
    int async;
    double drift;      // samples the output lags behind the clock
    int compensation;  // 0: none asked
  } cases[] = {
      {1, 70.5, 0},
      {100, 70.5, 70},
      {100, 300, 100},
      {100, -300, -100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "async " << c.async << ", drift " << c.drift);
    ASSERT_NO_FATAL_FAILURE(Start("out.wav", "acodec=pcm_s16le\nasync=" + std::to_string(c.async)));
    Feed(0);
    EXPECT_FALSE(Ost().IsStart);  // started in step
    const int64_t position = Ost().SyncPos;
    // The clock is placed drift samples past the written position; ClockOf rounds, so the real
    // delta differs slightly from drift.
    const int64_t clockUs = ClockOf(static_cast<double>(position) + c.drift);
    Feed(clockUs);
    // The delta is recomputed the way the code computes it, so the expected log text matches to
    // two decimals.
    const double delta = static_cast<double>(clockUs) * kRate / 1e6 - static_cast<double>(position);
    EXPECT_EQ(Logged("adding "), 0);
    EXPECT_EQ(Logged("discarding "), 0);
    if (c.compensation == 0) {
      EXPECT_EQ(Logged("compensating "), 0);
      EXPECT_EQ(Ost().SyncPos, position + kBlockSamples);
    } else {
      // The compensation is the drift clamped to ±async and truncated: 70.5 gives 70, and ±300
      // gives ±100.
      EXPECT_TRUE(run_->Logged(StrPrintf("compensating audio timestamp drift:%.2f compensation:%d in:%d",
                                         delta, c.compensation, kRate)));
      // Stretched a little, not padded: about one block more.
      EXPECT_NEAR(static_cast<double>(Ost().SyncPos - position), kBlockSamples, 40);
    }
  }
}

TEST_F(AudioPathTest, OnlyWholeEncoderFramesLeaveTheFifo) {
  const struct {
    const char* codec;
    const char* file;
    int frameSize;
    bool shortLastFrame;
  } cases[] = {
      {"mp2", "out.mkv", 1152, false},
      {"aac", "out.m4a", 1024, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codec);
    ASSERT_NO_FATAL_FAILURE(Start(c.file, std::string("acodec=") + c.codec));
    ASSERT_EQ(Ost().Encoder()->frame_size, c.frameSize);
    // 1000 samples are fewer than either frame size, so all of them wait in the FIFO and nothing
    // is encoded.
    Feed(0, 1000);
    EXPECT_EQ(FifoSamples(), 1000);
    EXPECT_EQ(Ost().SyncPos, 0);
    Feed(ClockOf(1000), 1000);
    // 2000 buffered samples make one whole encoder frame; mp2 keeps 848 and aac keeps 976.
    EXPECT_EQ(Ost().SyncPos, c.frameSize);
    EXPECT_EQ(FifoSamples(), 2000 - c.frameSize);
    EncodeAudioRemainder(Run(), Ost());
    // The aac encoder takes a short final frame, so the FIFO empties and every sample counts; the
    // mp2 encoder does not take one, so its 848 samples stay.
    EXPECT_EQ(FifoSamples(), c.shortLastFrame ? 0 : 2000 - c.frameSize);
    EXPECT_EQ(Ost().SyncPos, c.shortLastFrame ? 2000 : c.frameSize);
    DrainEncoder(Run(), Ost());
    EXPECT_GT(Run().state.AudioBytes, 0);
    EXPECT_GE(av_write_trailer(Os()), 0);
    Release();
    const testing::DecodedAudio audio = testing::DecodeAudio(file_);
    EXPECT_EQ(audio.decodeErrors, 0);
    // Half a frame of tolerance allows for the encoder's padding and delay.
    EXPECT_NEAR(static_cast<double>(audio.Frames()), c.shortLastFrame ? 2000 : c.frameSize,
                c.frameSize / 2.0);
  }
}

TEST_F(AudioPathTest, SampleBasedEncodersTakeEachBlockWhole) {
  ASSERT_NO_FATAL_FAILURE(Start("out.wav", "acodec=pcm_s16le"));
  Feed(0, 1000);
  EXPECT_EQ(FifoSamples(), 0);
  EXPECT_EQ(Ost().SyncPos, 1000);
  // 1000 samples × 2 channels × 2 bytes; the next 300 samples add 1200 bytes, making 5200.
  EXPECT_EQ(Run().state.AudioBytes, 4000);
  Feed(ClockOf(1000), 300);
  EXPECT_EQ(Ost().SyncPos, 1300);
  EXPECT_EQ(Run().state.AudioBytes, 5200);
  EXPECT_EQ(Finish().Frames(), 1300);
}

TEST_F(AudioPathTest, SamplesAsTheEncoderTakesThemPassWithoutAConverter) {
  ASSERT_NO_FATAL_FAILURE(Start("out.wav", "acodec=pcm_s16le"));
  Feed(0, kBlockSamples, 2);
  // The block is already 16-bit stereo at 44100 Hz, which is what the encoder takes, so no
  // converter is set up.
  EXPECT_FALSE(Ost().Converter.IsConfigured());
  const testing::DecodedAudio audio = Finish();
  ASSERT_EQ(audio.Frames(), kBlockSamples);
  EXPECT_EQ(audio.At(kBlockSamples - 1, 1), kLevel + 1);
}

TEST_F(AudioPathTest, AChannelCountOtherThanTheEncodersTurnsTheConverterOn) {
  ASSERT_NO_FATAL_FAILURE(Start("out.wav", "acodec=pcm_s16le"));
  // No rate or format conversion is asked for; only the channel mismatch turns the converter on.
  ASSERT_FALSE(Ost().AudioResample);
  Feed(0, kBlockSamples, 6);  // blocks arrive as 5.1
  ASSERT_TRUE(Ost().Converter.IsConfigured());
  const testing::DecodedAudio audio = Finish();
  ASSERT_EQ(audio.channels, 2);
  EXPECT_EQ(audio.Frames(), kBlockSamples);
  EXPECT_GT(audio.At(kBlockSamples / 2, 0), 0);
}

TEST_F(AudioPathTest, APairTheConverterRefusesEndsTheRun) {
  ASSERT_NO_FATAL_FAILURE(Start("out.wav", "acodec=pcm_s16le"));
  try {
    // 65 channels is a pair the converter refuses, and EncodeAudio throws instead of returning.
    Feed(0, 16, 65);
    ADD_FAILURE() << "no exception";
  } catch (const FFMpegException& error) {
    EXPECT_STREQ(error.what(), "Can not resample 65 channels @ 44100 Hz to 2 channels @ 44100 Hz");
  }
  // After a refusal, the converter is left unconfigured.
  EXPECT_FALSE(Ost().Converter.IsConfigured());
}

}  // namespace
}  // namespace quorbel
