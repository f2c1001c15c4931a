#include "binding/write_packet.h"

#include "binding/error_text.h"
#include "binding/library_error_line.h"
#include "binding/output_write_error.h"
#include "quorbel/exceptions.h"

namespace quorbel {

void WritePacket(AVFormatContext* outputFile, AVPacket* packet) {
  binding::TakeErrorLine(outputFile);
  const int result = av_interleaved_write_frame(outputFile, packet);
  if (result >= 0) return;
  ThrowOnWriteError(outputFile, result);
  // The muxer's own reason (a timestamp the container refuses) follows the libraries' text.
  throw FFMpegException(binding::WithErrorLine(LibraryErrorText("av_interleaved_write_frame()", result),
                                               outputFile, outputFile->oformat->name));
}

}  // namespace quorbel
