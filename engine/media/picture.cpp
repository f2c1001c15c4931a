/*
 * Fills and copies areas of a picture directly in the planes of a pixel format, guided by
 * libavutil's pixel format descriptors. PadPicture paints the four bands around an inner area in
 * one colour, converted from BT.601 YCbCr to the format's components, then copies an optional
 * inner picture into the area that ShiftView locates. IsAddressable refuses palette, bitstream and
 * hardware formats, and AllComponentsFillable refuses formats whose components are neither whole
 * bytes nor 16-bit words. PictureBuffer reuses one av_malloc block and grows it only when a layout
 * needs more bytes.
 */
#include "media/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/common.h>
#include <libavutil/imgutils.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/pixdesc.h>
}

namespace quorbel::media {

namespace {

// Row alignment of laid-out pictures; the scaler works fastest (and quietly) on aligned rows.
constexpr int kRowAlignment = 32;
// Alpha at full coverage for an 8-bit component, scaled up for deeper ones in FillRectangle.
constexpr int kOpaque = 255;

bool HasChroma(const AVPixFmtDescriptor& desc) {
  // Only non-RGB formats with at least three components count, so grey and grey with alpha have no
  // chroma.
  return (desc.flags & AV_PIX_FMT_FLAG_RGB) == 0 && desc.nb_components >= 3;
}

// Whether component `c` is subsampled by the format's chroma shifts.
bool IsChroma(const AVPixFmtDescriptor& desc, int c) {
  return HasChroma(desc) && (c == 1 || c == 2);
}

struct PlaneSteps {
  int bytesPerPixel[4] = {};
  int component[4] = {};  // the component with the widest step in each plane
};

PlaneSteps StepsOf(const AVPixFmtDescriptor& desc) {
  PlaneSteps steps;
  // For each plane: the widest step of its components and which component has it. For NV12, plane
  // 1 interleaves U and V, so its step is 2 bytes.
  av_image_fill_max_pixsteps(steps.bytesPerPixel, steps.component, &desc);
  return steps;
}

uint8_t Clip(double value) {
  // Rounds, then clamps: 300.4 gives 255 and -3 gives 0.
  return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// The value of every component of the format for a colour given as limited-range BT.601 YCbCr.
std::array<uint8_t, 4> ComponentValues(const AVPixFmtDescriptor& desc, const std::array<int32_t, 3>& ycbcr) {
  std::array<uint8_t, 4> values{};
  if ((desc.flags & AV_PIX_FMT_FLAG_RGB) != 0) {
    // Limited-range BT.601 to full-range RGB: {16,128,128} gives 0,0,0 (black); {235,128,128}
    // gives y = 1.164 × 219 ≈ 254.9, so 255 (white).
    const double y = 1.164 * (ycbcr[0] - 16);
    const double cb = ycbcr[1] - 128;
    const double cr = ycbcr[2] - 128;
    values = {Clip(y + 1.596 * cr), Clip(y - 0.392 * cb - 0.813 * cr), Clip(y + 2.017 * cb), kOpaque};
  } else if (desc.nb_components >= 3) {
    // YUV formats take the triple as it is, and a fourth component (alpha) is opaque.
    values = {Clip(ycbcr[0]), Clip(ycbcr[1]), Clip(ycbcr[2]), kOpaque};
  } else {
    values = {Clip(ycbcr[0]), kOpaque, 0, 0};  // grey, with alpha as its second component
  }
  return values;
}

// Components stored one per byte, or one per 16-bit word (deeper samples, scaled up).
bool IsByte(const AVComponentDescriptor& component) {
  return component.depth == 8 && component.shift == 0;
}

bool IsWord(const AVComponentDescriptor& component) {
  // A 9- to 16-bit sample that fits in one even-aligned 16-bit word, whether in its low bits
  // (shift 0) or its high bits (shift 6 for 10 bits).
  return component.depth > 8 && component.depth + component.shift <= 16 && component.step % 2 == 0 &&
         component.offset % 2 == 0;
}

void StoreWord(uint8_t* at, uint16_t value, bool bigEndian) {
  if (bigEndian) {
    AV_WB16(at, value);
  } else {
    AV_WL16(at, value);
  }
}

void FillRectangle(const PictureView& picture, const AVPixFmtDescriptor& desc, int x, int y, int width,
                   int height, const std::array<uint8_t, 4>& values) {
  if (width <= 0 || height <= 0) return;
  const bool bigEndian = (desc.flags & AV_PIX_FMT_FLAG_BE) != 0;
  for (int c = 0; c < desc.nb_components; ++c) {
    const AVComponentDescriptor& component = desc.comp[c];
    const uint8_t value = values[static_cast<size_t>(c)];
    // The 8-bit value is scaled to the component's depth and moved to its bits: 235 at depth 10
    // and shift 6 gives 940, then 60160.
    const auto word = static_cast<uint16_t>((value << (component.depth - 8)) << component.shift);
    const int shiftX = IsChroma(desc, c) ? desc.log2_chroma_w : 0;
    const int shiftY = IsChroma(desc, c) ? desc.log2_chroma_h : 0;
    const int x0 = x >> shiftX;
    // Starts round down and ends round up, so a chroma sample that is only partly covered is
    // painted. In 4:2:0, x = 1 and width 2 give columns 0 to 2.
    const int x1 = AV_CEIL_RSHIFT(x + width, shiftX);
    const int y0 = y >> shiftY;
    const int y1 = AV_CEIL_RSHIFT(y + height, shiftY);
    for (int row = y0; row < y1; ++row) {
      // `offset` is the component's byte position within a pixel, and `step` is the bytes from one
      // pixel to the next.
      uint8_t* line = picture.data[component.plane] +
                      static_cast<ptrdiff_t>(row) * picture.linesize[component.plane] + component.offset;
      if (IsByte(component) && component.step == 1) {
        std::memset(line + x0, value, static_cast<size_t>(x1 - x0));
      } else if (IsByte(component)) {
        for (int column = x0; column < x1; ++column) line[column * component.step] = value;
      } else {
        for (int column = x0; column < x1; ++column)
          StoreWord(line + column * component.step, word, bigEndian);
      }
    }
  }
}

bool AllComponentsFillable(const AVPixFmtDescriptor& desc) {
  for (int c = 0; c < desc.nb_components; ++c) {
    if (!IsByte(desc.comp[c]) && !IsWord(desc.comp[c])) return false;
  }
  // A format with no components is not fillable.
  return desc.nb_components > 0;
}

}  // namespace

PictureView ViewOf(const AVFrame& frame) {
  PictureView view;
  for (size_t p = 0; p < 4; ++p) {
    view.data[p] = frame.data[p];
    view.linesize[p] = frame.linesize[p];
  }
  return view;
}

bool IsAddressable(AVPixelFormat format) {
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
  constexpr uint64_t kNotAddressable =
      AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL;
  return desc != nullptr && (desc->flags & kNotAddressable) == 0;
}

int PlaneHeight(AVPixelFormat format, int plane, int height) {
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
  if (desc == nullptr) return 0;
  const PlaneSteps steps = StepsOf(*desc);
  // Chroma planes of subsampled formats have fewer rows: 4:2:0 at height 1081 gives 541.
  return IsChroma(*desc, steps.component[plane]) ? AV_CEIL_RSHIFT(height, desc->log2_chroma_h) : height;
}

bool ShiftView(const PictureView& picture, AVPixelFormat format, int top, int left, PictureView& shifted) {
  if (!IsAddressable(format) || top < 0 || left < 0) return false;
  const AVPixFmtDescriptor& desc = *av_pix_fmt_desc_get(format);
  // Bands must fall on chroma sample boundaries; in 4:2:0 both `top` and `left` must be even, or
  // the view is refused.
  if (HasChroma(desc) && (top % (1 << desc.log2_chroma_h) != 0 || left % (1 << desc.log2_chroma_w) != 0)) {
    return false;
  }
  const PlaneSteps steps = StepsOf(desc);
  PictureView result = picture;
  const int planes = av_pix_fmt_count_planes(format);
  for (int p = 0; p < planes; ++p) {
    const bool chroma = IsChroma(desc, steps.component[p]);
    const int rows = chroma ? top >> desc.log2_chroma_h : top;
    const int columns = chroma ? left >> desc.log2_chroma_w : left;
    // Each plane moves down `rows` lines and right by `columns` pixel steps, both counted in that
    // plane's own samples.
    result.data[static_cast<size_t>(p)] +=
        static_cast<ptrdiff_t>(rows) * picture.linesize[static_cast<size_t>(p)] +
        static_cast<ptrdiff_t>(columns) * steps.bytesPerPixel[p];
  }
  shifted = result;
  return true;
}

bool PadPicture(const PictureView& picture, AVPixelFormat format, int width, int height,
                const PadBands& bands, const std::array<int32_t, 3>& ycbcr, const PictureView* inner) {
  if (!IsAddressable(format)) return false;
  const AVPixFmtDescriptor& desc = *av_pix_fmt_desc_get(format);
  if (!AllComponentsFillable(desc)) return false;
  const int innerWidth = width - bands.left - bands.right;
  const int innerHeight = height - bands.top - bands.bottom;
  if (innerWidth < 0 || innerHeight < 0) return false;
  PictureView innerArea;
  // Every refusal comes before any pixel is written, so a false result leaves the picture
  // untouched.
  if (inner != nullptr && !ShiftView(picture, format, bands.top, bands.left, innerArea)) return false;

  const std::array<uint8_t, 4> values = ComponentValues(desc, ycbcr);
  // The top and bottom bands span the full width; the left and right bands cover only the rows
  // between them, so no corner is painted twice.
  FillRectangle(picture, desc, 0, 0, width, bands.top, values);
  FillRectangle(picture, desc, 0, height - bands.bottom, width, bands.bottom, values);
  FillRectangle(picture, desc, 0, bands.top, bands.left, innerHeight, values);
  FillRectangle(picture, desc, width - bands.right, bands.top, bands.right, innerHeight, values);
  if (inner != nullptr) {
    const uint8_t* source[4] = {inner->data[0], inner->data[1], inner->data[2], inner->data[3]};
    // innerWidth × innerHeight pixels are copied, so `inner` must be at least that large.
    av_image_copy(innerArea.data.data(), innerArea.linesize.data(), source, inner->linesize.data(), format,
                  innerWidth, innerHeight);
  }
  return true;
}

bool PictureBuffer::Layout(AVFrame& picture, AVPixelFormat format, int width, int height) {
  // Rows are aligned to 32 bytes; a negative size means the format or dimensions are invalid.
  const int size = av_image_get_buffer_size(format, width, height, kRowAlignment);
  if (size < 0) return false;
  if (static_cast<size_t>(size) > capacity_) {
    // The old block and its capacity are cleared before allocating, so a failed allocation leaves
    // an empty buffer rather than a stale capacity.
    bytes_.reset();
    capacity_ = 0;
    bytes_.reset(static_cast<uint8_t*>(av_malloc(static_cast<size_t>(size))));
    if (!bytes_) return false;
    capacity_ = static_cast<size_t>(size);
  }
  // The frame's planes point into bytes_ without owning them; they stay valid until a Layout that
  // grows the block, or until the buffer is destroyed.
  if (av_image_fill_arrays(picture.data, picture.linesize, bytes_.get(), format, width, height,
                           kRowAlignment) < 0) {
    return false;
  }
  picture.format = format;
  picture.width = width;
  picture.height = height;
  return true;
}

}  // namespace quorbel::media
