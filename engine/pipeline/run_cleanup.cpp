/*
 * Closes encoders of re-encoded outputs, then decoders of decoded inputs; resets the job's run
 * state to a fresh one.
 */
#include "pipeline/run_cleanup.h"

namespace quorbel {

void CloseRunCodecs(RunTables& tables) {
  for (const auto& ost : tables.OutputStreams) {
    if (ost->EncodingNeeded) ost->Output->encoder->Close();
  }
  for (const auto& ist : tables.InputStreams) {
    if (ist->DecodingNeeded) ist->Input->decoder->Close();
  }
}

void ReleaseRunState(TCustomFFmpeg& job) {
  job.run = RunState();
}

}  // namespace quorbel
