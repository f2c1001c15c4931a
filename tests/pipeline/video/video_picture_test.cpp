// Views into pictures (crop, the inner area of padded pictures) and band filling, on the pixel
// layouts decoders and encoders use.
#include <gtest/gtest.h>

#include "media/picture.h"
#include "video_test_util.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

namespace quorbel::media {
namespace {

using quorbel::testing::MakePicture;

// Each case shifts a 32x16 picture's view down by `top` rows and right by `left` pixels, and the
// expected offsets follow each plane's subsampling and bytes per sample. For example, YUV420P at
// (2, 4) moves chroma 1 row and 2 bytes, RGB24 at left 3 moves 9 bytes, and the 10-bit format
// doubles every byte offset. Cases not marked possible expect ShiftView to refuse.
TEST(PictureViewTest, ShiftsFollowEachPlanesSubsamplingAndPixelSize) {
  const struct {
    AVPixelFormat format;
    int top, left;
    bool possible;
    // Entries exist only for planes the format has; NV12's third entry is never checked.
    int rows[3], bytes[3];  // offsets per plane: rows down and bytes across
  } cases[] = {
      {AV_PIX_FMT_YUV420P, 2, 4, true, {2, 1, 1}, {4, 2, 2}},
      {AV_PIX_FMT_YUV422P, 3, 4, true, {3, 3, 3}, {4, 2, 2}},
      {AV_PIX_FMT_YUV444P, 3, 5, true, {3, 3, 3}, {5, 5, 5}},
      {AV_PIX_FMT_NV12, 2, 4, true, {2, 1, 0}, {4, 4, 0}},
      {AV_PIX_FMT_RGB24, 1, 3, true, {1, 0, 0}, {9, 0, 0}},
      {AV_PIX_FMT_YUYV422, 1, 2, true, {1, 0, 0}, {4, 0, 0}},
      {AV_PIX_FMT_YUV420P10LE, 2, 2, true, {2, 1, 1}, {4, 2, 2}},
      {AV_PIX_FMT_YUV420P, 1, 4, false, {}, {}},  // would split a chroma row
      {AV_PIX_FMT_YUYV422, 0, 1, false, {}, {}},  // would split a pixel pair
      {AV_PIX_FMT_PAL8, 0, 0, false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(av_get_pix_fmt_name(c.format));
    const FramePtr frame = MakePicture(c.format, 32, 16);
    const PictureView view = ViewOf(*frame);
    PictureView shifted;
    ASSERT_EQ(ShiftView(view, c.format, c.top, c.left, shifted), c.possible);
    if (!c.possible) continue;
    // The loop stops at the first null plane pointer, so packed formats check plane 0 only and
    // NV12 its two planes.
    for (size_t p = 0; p < 3 && view.data[p] != nullptr; ++p) {
      // The expected offset is rows times that plane's stride plus bytes, which holds only if the
      // shift keeps every stride as it was.
      EXPECT_EQ(shifted.data[p] - view.data[p], c.rows[p] * view.linesize[p] + c.bytes[p]) << p;
      EXPECT_EQ(shifted.linesize[p], view.linesize[p]);
    }
  }
}

// A 16x12 picture gets bands that leave an 8x4 inner area at column 2, row 4, which the 8x4 source
// fills exactly.
TEST(PadPictureTest, BandsTakeTheColourAndTheInnerAreaTheSource) {
  const FramePtr padded = MakePicture(AV_PIX_FMT_YUV420P, 16, 12, 0);
  const FramePtr source = MakePicture(AV_PIX_FMT_YUV420P, 8, 4, 200);
  const PictureView inner = ViewOf(*source);
  ASSERT_TRUE(
      PadPicture(ViewOf(*padded), AV_PIX_FMT_YUV420P, 16, 12, PadBands{4, 4, 2, 6}, {16, 100, 150}, &inner));
  // Reads one byte of a plane at (x, y) through that plane's stride; for 4:2:0 chroma the callers
  // pass x/2, y/2.
  const auto at = [&](int plane, int x, int y) {
    return padded->data[plane][y * padded->linesize[plane] + x];
  };
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool inside = y >= 4 && y < 8 && x >= 2 && x < 10;
      EXPECT_EQ(at(0, x, y), inside ? 200 : 16) << x << "," << y;
      EXPECT_EQ(at(1, x / 2, y / 2), inside ? 200 : 100) << x << "," << y;
      EXPECT_EQ(at(2, x / 2, y / 2), inside ? 200 : 150) << x << "," << y;
    }
  }

  // Packed RGB takes the colour converted: limited-range black is RGB black.
  const FramePtr rgb = MakePicture(AV_PIX_FMT_BGRA, 4, 4, 77);
  // With a null inner view only the band is painted; BGRA keeps blue in byte 0 and alpha in byte 3
  // of each pixel.
  ASSERT_TRUE(PadPicture(ViewOf(*rgb), AV_PIX_FMT_BGRA, 4, 4, PadBands{2, 0, 0, 0}, {16, 128, 128}, nullptr));
  EXPECT_EQ(rgb->data[0][0], 0);
  EXPECT_EQ(rgb->data[0][3], 255);                    // opaque
  EXPECT_EQ(rgb->data[0][2 * rgb->linesize[0]], 77);  // the rest is left as it was

  // Deeper samples take the colour scaled up (16 -> 64 in 10 bits).
  const FramePtr deep = MakePicture(AV_PIX_FMT_YUV420P10LE, 8, 8, 0);
  ASSERT_TRUE(
      PadPicture(ViewOf(*deep), AV_PIX_FMT_YUV420P10LE, 8, 8, PadBands{2, 0, 0, 0}, {16, 128, 128}, nullptr));
  // Sample 7 of row 0 lies in the band: 16 shifted up 2 bits is 64, and chroma 128 becomes 512;
  // row 2 is outside the 2-row band and keeps 0.
  EXPECT_EQ(AV_RL16(deep->data[0] + 2 * 7), 64);
  EXPECT_EQ(AV_RL16(deep->data[1]), 512);
  EXPECT_EQ(AV_RL16(deep->data[0] + 2 * deep->linesize[0]), 0);

  // RGB565 packs every component into one 16-bit word, and PadPicture is expected to refuse it and
  // leave the pixels untouched.
  const FramePtr shared = MakePicture(AV_PIX_FMT_RGB565LE, 8, 8, 77);
  EXPECT_FALSE(
      PadPicture(ViewOf(*shared), AV_PIX_FMT_RGB565LE, 8, 8, PadBands{2, 2, 0, 0}, {16, 128, 128}, nullptr));
  EXPECT_EQ(shared->data[0][0], 77);
}

// An odd 33x17 size must still get a stride that is a multiple of 32.
TEST(PictureBufferTest, LaysOutPicturesAndRefusesImpossibleSizes) {
  PictureBuffer buffer;
  const FramePtr picture = MakeFrame();
  ASSERT_TRUE(buffer.Layout(*picture, AV_PIX_FMT_YUV420P, 33, 17));
  EXPECT_EQ(picture->width, 33);
  EXPECT_EQ(picture->linesize[0] % 32, 0);
  // The chroma plane must start after all 17 luma rows so the planes never overlap.
  EXPECT_GE(picture->data[1] - picture->data[0], picture->linesize[0] * 17);
  EXPECT_FALSE(buffer.Layout(*picture, AV_PIX_FMT_YUV420P, 20000, 20000));
  EXPECT_FALSE(buffer.Layout(*picture, AV_PIX_FMT_NONE, 16, 16));
}

}  // namespace
}  // namespace quorbel::media
