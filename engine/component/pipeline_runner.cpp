/*
 * Wraps the engine's Transcode pipeline as the component's default job runner.
 */
#include "component/job_runner.h"
#include "pipeline/transcode.h"

namespace quorbel {

JobRunner PipelineRunner() {
  return {[](TCustomFFmpeg& job) { Transcode(job); }};
}

}  // namespace quorbel
