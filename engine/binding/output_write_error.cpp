/*
 * Decides whether a failed write to an output was the system refusing its bytes, and if so throws
 * OutputWriteError with the system's reason. Any other failure is left to the caller to report as
 * a muxer refusal.
 */
#include "binding/output_write_error.h"

#include <array>
#include <cerrno>

extern "C" {
#include <libavformat/avformat.h>
}

namespace quorbel {

namespace {

std::string Reason(int code) {
  // The buffer is zero-filled and sized AV_ERROR_MAX_STRING_SIZE, the size av_strerror's text is
  // meant to fit.
  std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
  av_strerror(code, text.data(), text.size());
  return text.data();
}

}  // namespace

OutputWriteError::OutputWriteError(const std::string& fileName, int code)
    : FFMpegException("Could not write '" + fileName + "': " + Reason(code)), code_(code) {}

int OutputWriteErrorCode(const AVFormatContext* output, int result) {
  if (result >= 0) return 0;
  if (output != nullptr && output->pb != nullptr && output->pb->error < 0) return output->pb->error;
  switch (result) {
    case AVERROR(ENOSPC):
    case AVERROR(EDQUOT):
    case AVERROR(EFBIG):
      return result;
    default:
      return 0;
  }
}

void ThrowOnWriteError(const AVFormatContext* output, int result) {
  const int code = OutputWriteErrorCode(output, result);
  if (code == 0) return;
  // With no context or no url the name is empty, and the message reads "Could not write '':
  // REASON".
  throw OutputWriteError(output != nullptr && output->url != nullptr ? output->url : "", code);
}

}  // namespace quorbel
