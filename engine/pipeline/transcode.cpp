/*
 * Builds one run and drives it through its phases in order: setup, starting the outputs, starting
 * the stages, then the main loop. It ends with either abandoning or finishing the run. The stages
 * get two callbacks bound to this run: one to encode a frame for an output stream and one to write
 * a packet to a file.
 */
#include "pipeline/transcode.h"

#include "pipeline/encoder_output.h"
#include "pipeline/encoder_stage.h"
#include "pipeline/main_loop.h"
#include "pipeline/run_setup.h"
#include "pipeline/transcode_run.h"

namespace quorbel {

TranscodeRun::TranscodeRun(TCustomFFmpeg& runJob)
    : job(runJob),
      stages(
          runJob,
          [this](TOutputStreamState& ost, const AVFrame* frame, const FrameClock& clock) {
            EncodeOnStage(*this, ost, frame, clock);
          },
          [this](int32_t file, AVPacket* packet) { WriteToFile(*this, file, packet); }) {}

void TranscodeRun::CloseCodecs() {
  for (const auto& ost : tables.OutputStreams) {
    if (ost->EncodingNeeded && ost->Output->encoder->IsOpen()) ost->Output->encoder->Close();
  }
  for (const auto& ist : tables.InputStreams) {
    if (ist->DecodingNeeded && ist->Input->decoder->IsOpen()) ist->Input->decoder->Close();
  }
}

void Transcode(TCustomFFmpeg& job) {
  TranscodeRun run(job);
  PrepareRun(run);
  StartOutputs(run);
  StartStages(run);
  RunMainLoop(run);
  // Abandoning skips FinishRun; on either path, and on a throw, leaving scope destroys run, which
  // aborts the stages and closes the codecs still open.
  if (job.AbandonRequested()) {
    AbandonRun(run);
    return;
  }
  FinishRun(run);
}

}  // namespace quorbel
