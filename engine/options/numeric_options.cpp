// Numeric settings that the engine scales or narrows on their way to the libraries. A value whose
// use would not fit the libraries' field is refused when the option is set, not found later as an
// overflow.
#include <cfloat>
#include <cmath>
#include <limits>

#include "base/text.h"
#include "options/handlers.h"
#include "quorbel/exceptions.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
}

namespace quorbel {

namespace {

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// "aq" becomes the encoder's global quality, 118 (FF_QP2LAMBDA) times the scale, an int. The
// lower end is the value that means "not set".
constexpr double kMinAudioQScale = kAudioQScaleUnset;
constexpr double kMaxAudioQScale = kIntMax / FF_QP2LAMBDA;
// Stream setup multiplies the stored Single: the largest one must still land below 2^31.
static_assert(static_cast<float>(kMaxAudioQScale) * FF_QP2LAMBDA < 2147483648.0f);

// Mux delays become whole microseconds in int fields; whole seconds up to the last that fits.
constexpr double kMaxMuxSeconds = kIntMax / 1000000;

// The encoders' intra DC precision is "dc" - 8 and takes -8 ... 16.
constexpr int32_t kMinIntraDc = 0;
constexpr int32_t kMaxIntraDc = 24;

void RequireRange(const char* name, double value, double low, double high) {
  if (!(value >= low && value <= high)) {
    throw FFMpegException(StrPrintf("%s must be between %.0f and %.0f", name, low, high));
  }
}

}  // namespace

float ToSingle(const std::string& value) {
  const double number = StrToFloat(value);
  if (std::fabs(number) > FLT_MAX)
    throw ConversionError("'" + value + "' is not a valid floating point value");
  return static_cast<float>(number);
}

void SetAudioQScale(TCustomFFmpeg& job, const std::string& value) {
  const double scale = StrToFloat(value);
  RequireRange("aq", scale, kMinAudioQScale, kMaxAudioQScale);
  job.settings.audioQScale = static_cast<float>(scale);
}

void SetMuxMaxDelay(TCustomFFmpeg& job, double seconds) {
  RequireRange("muxdelay", seconds, 0, kMaxMuxSeconds);
  job.settings.muxMaxDelay = static_cast<float>(seconds);
}

void SetMuxPreload(TCustomFFmpeg& job, double seconds) {
  RequireRange("muxpreload", seconds, 0, kMaxMuxSeconds);
  job.settings.muxPreload = static_cast<float>(seconds);
}

void SetIntraDcPrecision(TCustomFFmpeg& job, int32_t precision) {
  RequireRange("dc", precision, kMinIntraDc, kMaxIntraDc);
  job.settings.intraDcPrecision = precision;
}

void SetVideoDiscard(TCustomFFmpeg& job, int32_t discard) {
  // The stream's discard level is an AVDiscard; a value beyond its named levels is no level.
  RequireRange("vdt", discard, AVDISCARD_NONE, AVDISCARD_ALL);
  job.settings.videoDiscard = discard;
}

}  // namespace quorbel
