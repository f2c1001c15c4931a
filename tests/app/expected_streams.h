// What the tests expect a converted file to decode to, checked in one place.
#pragma once

#include <gtest/gtest.h>

#include "decoded_streams.h"

namespace quorbel::app::testing {

// What a conversion's output should decode to; "" and 0 for a stream it does not have.
struct ExpectedStreams {
  const char* videoCodec;
  int width;
  int height;
  const char* audioCodec;
  int sampleRate;
  int channels;
};

// The codecs, the picture size, the sample rate and channels; every expected stream has frames,
// and the decoders refused nothing.
inline void ExpectStreams(const DecodedFile& output, const ExpectedStreams& expected) {
  EXPECT_EQ(output.video.codec, expected.videoCodec);
  EXPECT_EQ(output.video.width, expected.width);
  EXPECT_EQ(output.video.height, expected.height);
  EXPECT_EQ(output.audio.codec, expected.audioCodec);
  EXPECT_EQ(output.audio.sampleRate, expected.sampleRate);
  EXPECT_EQ(output.audio.channels, expected.channels);
  EXPECT_EQ(output.video.errors + output.audio.errors, 0);
  EXPECT_EQ(output.video.frames > 0, *expected.videoCodec != '\0');
  EXPECT_EQ(output.audio.frames > 0, *expected.audioCodec != '\0');
}

}  // namespace quorbel::app::testing
