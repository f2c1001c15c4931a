#include "media/encoder.h"

#include <gtest/gtest.h>

namespace quorbel::media {
namespace {

// An AV1 encoder that never gets a picture, as in a job stopped or failed before its first one, or
// a source whose video has no frame: draining and closing it must end (a hang fails by the test's
// time limit).
TEST(EncoderTest, AnAv1EncoderWithoutPicturesDrainsAndCloses) {
  const AVCodec* codec = avcodec_find_encoder_by_name("libsvtav1");
  if (codec == nullptr) GTEST_SKIP() << "libsvtav1 is not in these libraries";
  for (const bool drainFirst : {false, true}) {
    SCOPED_TRACE(drainFirst ? "drained, then closed" : "closed at once");
    Encoder encoder(codec, AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_AV1);
    AVCodecContext* context = encoder.Context();
    context->width = 320;
    context->height = 240;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = {1, 25};
    context->framerate = {25, 1};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", "12", 0);
    const int opened = encoder.Open(0, &options);
    av_dict_free(&options);
    ASSERT_GE(opened, 0);
    if (drainFirst) {
      EXPECT_EQ(encoder.Send(nullptr), 0);
      PacketPtr packet(av_packet_alloc());
      EXPECT_EQ(encoder.Receive(packet.get()), AVERROR_EOF);
    }
    encoder.Close();
    EXPECT_FALSE(encoder.IsOpen());
  }
}

}  // namespace
}  // namespace quorbel::media
