// A failure of the system to take an output's bytes (a full disk, a quota, a file size limit, a
// device error), told apart from a muxer refusing what it was given.
#pragma once

#include <string>

#include "quorbel/exceptions.h"

struct AVFormatContext;

namespace quorbel {

// "Could not write 'NAME': REASON", with the system's text for the error ("No space left on
// device").
class OutputWriteError : public FFMpegException {
 public:
  OutputWriteError(const std::string& fileName, int code);
  // The library's error code, AVERROR(errno).
  int Code() const { return code_; }

 private:
  int code_;
};

// The system's error behind `result`, a failed write to `output`: the byte stream's own error,
// which keeps the errno that the libraries' results (often AVERROR(EIO)) lose, else `result` when
// only writing can meet it (ENOSPC, EDQUOT, EFBIG); 0 when the system did not refuse the bytes.
int OutputWriteErrorCode(const AVFormatContext* output, int result);

// Throws OutputWriteError, naming the output, when `result` is the system's refusal of its bytes.
void ThrowOnWriteError(const AVFormatContext* output, int result);

}  // namespace quorbel
