// Samples deeper than 16 bits: 24-bit and floating-point sources converted to outputs that hold
// as many bits, read back with every bit and compared sample by sample with the source.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "decoded_audio.h"
#include "pipeline_test_util.h"

namespace quorbel {
namespace {

using testing::DecodeAudioExactly;
using testing::ExactAudio;
using testing::PipelineJob;

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kFrames = 12000;  // 0.25 s

// A source of kFrames stereo frames: a tone below half full scale (so that doubling it does not
// clip) whose every sample has bits below
// the sixteenth set, as integer 24-bit or 32-bit float samples.
struct Source {
  const char* name;
  bool floating;
  std::vector<double> samples;  // interleaved, full scale 1.0, exactly what the file holds
};

Source MakeSource(bool floating) {
  Source source{floating ? "source-float.wav" : "source-s24.wav", floating, {}};
  for (int i = 0; i < kFrames; ++i) {
    for (int c = 0; c < kChannels; ++c) {
      const double value = 0.45 * std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * i / kRate);
      source.samples.push_back(floating ? static_cast<double>(static_cast<float>(value))
                                        : static_cast<double>(std::lround(value * 0x7FFFFF)) / 0x800000);
    }
  }
  return source;
}

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int b = 0; b < bytes; ++b) out.push_back(static_cast<char>((value >> (8 * b)) & 0xFF));
}

// A plain WAV file: format tag 1 (integer PCM) with 24-bit samples, or 3 (IEEE float) with 32.
void WriteWav(const std::string& path, const Source& source) {
  const int bytesPerSample = source.floating ? 4 : 3;
  std::string data;
  for (const double sample : source.samples) {
    if (source.floating) {
      const auto value = static_cast<float>(sample);
      uint32_t bits = 0;
      std::memcpy(&bits, &value, sizeof(bits));
      PutLe(data, bits, 4);
    } else {
      PutLe(data, static_cast<uint32_t>(std::lround(sample * 0x800000)), 3);
    }
  }
  std::string file = "RIFF";
  PutLe(file, static_cast<uint32_t>(36 + data.size()), 4);
  file += "WAVEfmt ";
  PutLe(file, 16, 4);
  PutLe(file, source.floating ? 3 : 1, 2);
  PutLe(file, kChannels, 2);
  PutLe(file, kRate, 4);
  PutLe(file, static_cast<uint32_t>(kRate * kChannels * bytesPerSample), 4);
  PutLe(file, static_cast<uint32_t>(kChannels * bytesPerSample), 2);
  PutLe(file, static_cast<uint32_t>(8 * bytesPerSample), 2);
  file += "data";
  PutLe(file, static_cast<uint32_t>(data.size()), 4);
  std::ofstream(path, std::ios::binary) << file << data;
}

class SamplePrecisionTest : public testing::PipelineTest {
 protected:
  ExactAudio Convert(const Source& source, const std::string& output, const std::string& options) {
    WriteWav(Path(source.name), source);
    PipelineJob run;
    run.AddInput(Path(source.name));
    run.AddOutput(Path(output), options);
    if (::testing::Test::HasFatalFailure()) return {};
    EXPECT_EQ(run.Run(), "");
    return DecodeAudioExactly(Path(output));
  }
};

TEST_F(SamplePrecisionTest, DeepSamplesReachAnOutputOfTheirDepthWithEveryBit) {
  const Source s24 = MakeSource(false);
  const Source f32 = MakeSource(true);
  constexpr double kLsb24 = 1.0 / 0x800000;
  const struct {
    const Source& source;
    const char* output;
    const char* options;
    const char* codec;
    double gain;       // the output is the source times this
    double tolerance;  // largest difference from it, full scale 1.0
  } cases[] = {
      {s24, "s24.wav", "acodec=pcm_s24le", "pcm_s24le", 1.0, 0.0},
      {s24, "s24.flac", "acodec=flac", "flac", 1.0, 0.0},  // lossless: 24 bits through 32-bit samples
      {s24, "s24tofloat.wav", "acodec=pcm_f32le", "pcm_f32le", 1.0, 0.0},
      {s24, "louder.wav", "acodec=pcm_s24le\nvol=512", "pcm_s24le", 2.0, 0.0},  // volume in 32 bits
      {f32, "float.wav", "acodec=pcm_f32le", "pcm_f32le", 1.0, 0.0},
      {f32, "floatto24.wav", "acodec=pcm_s24le", "pcm_s24le", 1.0, kLsb24},  // rounded to 24 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const ExactAudio audio = Convert(c.source, c.output, c.options);
    ASSERT_TRUE(audio.opened);
    EXPECT_EQ(audio.codec, c.codec);
    EXPECT_EQ(audio.sampleRate, kRate);
    EXPECT_EQ(audio.channels, kChannels);
    EXPECT_EQ(audio.decodeErrors, 0);
    ASSERT_EQ(audio.samples.size(), c.source.samples.size());
    int differing = 0;
    double worst = 0.0;
    for (size_t i = 0; i < audio.samples.size(); ++i) {
      const double difference = std::fabs(audio.samples[i] - c.gain * c.source.samples[i]);
      worst = std::max(worst, difference);
      differing += difference > c.tolerance ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << "worst difference " << worst / kLsb24 << " steps of 24 bits";
  }
}

// A float source may hold anything: samples beyond full scale, or not numbers at all. They are held
// at full scale (NaN as silence) before an encoder sees them; an MP3 encoder given such samples
// aborted the process.
TEST_F(SamplePrecisionTest, FloatSamplesBeyondFullScaleReachTheEncoderHeldAtIt) {
  Source wild = MakeSource(true);
  wild.name = "source-wild.wav";
  const double extremes[] = {1e30, -1e30, NAN, 1.5, -INFINITY};
  for (size_t i = 0; i < wild.samples.size(); i += 7) wild.samples[i] = extremes[(i / 7) % 5];

  const ExactAudio kept = Convert(wild, "wild.wav", "acodec=pcm_f32le");
  ASSERT_EQ(kept.samples.size(), wild.samples.size());
  int differing = 0;
  for (size_t i = 0; i < kept.samples.size(); ++i) {
    const double expected = std::isnan(wild.samples[i]) ? 0.0 : std::clamp(wild.samples[i], -1.0, 1.0);
    differing += kept.samples[i] != expected ? 1 : 0;
  }
  EXPECT_EQ(differing, 0);

  const ExactAudio mp3 = Convert(wild, "wild.mp3", "acodec=libmp3lame");
  ASSERT_TRUE(mp3.opened);
  EXPECT_EQ(mp3.decodeErrors, 0);
  EXPECT_GT(mp3.samples.size(), wild.samples.size() / 2);
}

// A rate change cannot keep the samples themselves, but it must not cut them to 16 bits on the way.
TEST_F(SamplePrecisionTest, ResampledDeepSamplesKeepMoreThanSixteenBits) {
  const ExactAudio audio = Convert(MakeSource(false), "resampled.wav", "acodec=pcm_s24le\nar=44100");
  ASSERT_TRUE(audio.opened);
  EXPECT_EQ(audio.sampleRate, 44100);
  ASSERT_GT(audio.samples.size(), 20000u);
  size_t on16BitSteps = 0;
  for (const double sample : audio.samples) {
    const double steps16 = sample * 32768.0;
    on16BitSteps += steps16 == std::floor(steps16) ? 1 : 0;
  }
  EXPECT_LT(on16BitSteps, audio.samples.size() / 10);
}

}  // namespace
}  // namespace quorbel
