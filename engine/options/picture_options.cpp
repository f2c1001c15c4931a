/*
 * Handlers for frame rate, frame size, aspect ratio, crop, pad, pad colour, pixel format and video
 * qscale. Each one checks or parses its value, writes job.settings and throws FFMpegException on
 * rejection. Crops depend on the frame size already set: SetCrop checks each crop against
 * frameWidth or frameHeight and then shrinks that dimension, so crops belong after the size, and
 * each crop reduces the room left for the next.
 */
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>

#include "base/text.h"
#include "options/handlers.h"
#include "quorbel/exceptions.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

namespace quorbel {

namespace {

// Names the band in error messages. The empty string is returned only for a value outside the four
// enumerators.
const char* BandName(Band band) {
  switch (band) {
    case Band::kTop:
      return "Top";
    case Band::kBottom:
      return "Bottom";
    case Band::kLeft:
      return "Left";
    case Band::kRight:
      return "Right";
  }
  return "";
}

bool IsVertical(Band band) {
  return band == Band::kTop || band == Band::kBottom;
}

// floor(numerator / 1024) for any sign.
int32_t FloorDiv1024(int32_t numerator) {
  // Flooring the double quotient rounds toward minus infinity, where int division truncates toward
  // zero. For example, -1 gives -1 here but 0 with /.
  return static_cast<int32_t>(std::floor(numerator / 1024.0));
}

// No picture side the libraries accept reaches INT_MAX / 8 (their bound for a picture's area), so
// a wider band could never be encoded; the bound also keeps a frame size plus two bands in an int.
constexpr int32_t kMaxPadSize = std::numeric_limits<int32_t>::max() / 8;

// The pixel formats "pix_fmt list" describes, the header line (-1) included.
constexpr int kListedPixelFormats = 40;

}  // namespace

// An empty value leaves the earlier rate in place.
void SetFrameRate(TCustomFFmpeg& job, const std::string& value) {
  if (value.empty()) return;
  if (av_parse_video_rate(&job.settings.frameRate, value.c_str()) < 0) {
    throw FFMpegException("Incorrect frame rate");
  }
}

// Width and height are stored before the even-size check. So "641x480" passes the libraries'
// checks, is stored and marked named, and only then throws.
void SetFrameSize(TCustomFFmpeg& job, const std::string& value) {
  if (value.empty()) return;
  int width = 0;
  int height = 0;
  // A size the libraries would refuse for a picture is no frame size (nor room for adding pads).
  if (av_parse_video_size(&width, &height, value.c_str()) < 0 ||
      av_image_check_size(static_cast<unsigned>(width), static_cast<unsigned>(height), 0, nullptr) < 0) {
    throw FFMpegException("Incorrect frame size");
  }
  job.settings.frameWidth = width;
  job.settings.frameHeight = height;
  job.settings.frameSizeNamed = true;
  if (width % 2 != 0 || height % 2 != 0) throw FFMpegException("Frame size must be a multiple of 2");
}

// "16:9" gives about 1.778. An unreadable part counts as 0, so "16:x" gives 0 and throws, and
// "4:0" skips the division and throws too. Without a colon, text that is not a number, or that
// exceeds float range, also leaves 0.
void SetAspectRatio(TCustomFFmpeg& job, const std::string& value) {
  float ratio = 0.0f;
  const size_t colon = value.find(':');
  if (colon != std::string::npos) {
    int32_t before = 0;
    int32_t after = 0;
    if (!TryStrToInt(value.substr(0, colon), before)) before = 0;
    if (!TryStrToInt(value.substr(colon + 1), after)) after = 0;
    if (after > 0) ratio = static_cast<float>(before) / static_cast<float>(after);
  } else {
    double number = 0.0;
    if (TryStrToFloat(value, number) && std::fabs(number) <= FLT_MAX) ratio = static_cast<float>(number);
  }
  if (ratio == 0.0f) throw FFMpegException("Incorrect aspect ratio specification.");
  job.settings.frameAspectRatio = ratio;
}

// A negative size is ignored and an odd one throws. The size must be below the current dimension.
// For example, with height 480, croptop=40 leaves 440, after which cropbottom=440 throws because
// 440 >= 440.
void SetCrop(TCustomFFmpeg& job, Band band, int32_t size) {
  if (size < 0) return;
  if (size % 2 != 0) throw FFMpegException(StrPrintf("%s crop size must be a multiple of 2", BandName(band)));
  OptionState& s = job.settings;
  if (IsVertical(band)) {
    if (size >= s.frameHeight) {
      throw FFMpegException(
          "Vertical crop dimensions are outside the range of the original image.\n"
          "Remember to crop first and scale second.");
    }
    (band == Band::kTop ? s.cropTop : s.cropBottom) = size;
    s.frameHeight -= size;
  } else {
    if (size >= s.frameWidth) {
      throw FFMpegException(
          "Horizontal crop dimensions are outside the range of the original image.\n"
          "Remember to crop first and scale second.");
    }
    (band == Band::kLeft ? s.cropLeft : s.cropRight) = size;
    s.frameWidth -= size;
  }
}

// Pads are only recorded here and do not change frameWidth or frameHeight.
void SetPad(TCustomFFmpeg& job, Band band, int32_t size) {
  if (size < 0) return;
  if (size % 2 != 0) throw FFMpegException(StrPrintf("%s pad size must be a multiple of 2", BandName(band)));
  if (size > kMaxPadSize) {
    throw FFMpegException(StrPrintf("%s pad size must be at most %d", BandName(band), kMaxPadSize));
  }
  OptionState& s = job.settings;
  switch (band) {
    case Band::kTop:
      s.padTop = size;
      break;
    case Band::kBottom:
      s.padBottom = size;
      break;
    case Band::kLeft:
      s.padLeft = size;
      break;
    case Band::kRight:
      s.padRight = size;
      break;
  }
}

// Red is the low byte. For 0x0000FF (r = 255), y = 78797 / 1024 = 76, cb = floor(-43604 / 1024) +
// 128 = 85 and cr = floor(131071 / 1024) + 128 = 255.
void SetPadColor(TCustomFFmpeg& job, int32_t rgb) {
  const auto bits = static_cast<uint32_t>(rgb);
  const auto r = static_cast<int32_t>(bits & 0xFF);
  const auto g = static_cast<int32_t>((bits >> 8) & 0xFF);
  const auto b = static_cast<int32_t>((bits >> 16) & 0xFF);
  // BT.601 weights scaled by 1024.
  const int32_t y = (307 * r + 602 * g + 117 * b + 512) / 1024;
  const int32_t cb = FloorDiv1024(-173 * r - 340 * g + 512 * b + 511) + 128;
  const int32_t cr = FloorDiv1024(512 * r - 429 * g - 84 * b + 511) + 128;
  job.settings.padColor = {y, cb, cr};
}

// Any other name goes through av_get_pix_fmt, so an unknown name stores AV_PIX_FMT_NONE without an
// error. "list" changes no setting. It logs nothing unless the job has a log callback.
void SetPixelFormat(TCustomFFmpeg& job, const std::string& value) {
  if (value != "list") {
    job.settings.framePixelFormat = av_get_pix_fmt(value.c_str());
    return;
  }
  if (!job.HasLogCallback()) return;
  for (int format = -1; format < kListedPixelFormats; ++format) {
    std::array<char, 128> line{};
    av_get_pix_fmt_string(line.data(), static_cast<int>(line.size()), static_cast<AVPixelFormat>(format));
    job.Log(1, Trim(line.data()));
  }
}

void SetVideoQScale(TCustomFFmpeg& job, const std::string& value) {
  const double q = StrToFloat(value);
  // The negated test also rejects NaN. The range is above 0 and up to 255, so "qscale=0" throws.
  if (!(q > 0.0 && q <= 255.0)) throw FFMpegException("qscale must be > 0.0 and <= 255");
  job.settings.videoQScale = static_cast<float>(q);
}

}  // namespace quorbel
