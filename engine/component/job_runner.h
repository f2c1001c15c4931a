// What a started job runs in its thread: the transcoding of its files. The component runs the
// engine's pipeline; tests and embedders may give their own (TCustomTranscoder::SetJobRunner).
// Whatever it leaves open is closed when the job's files are released after it, codecs before
// the containers they belong to.
#pragma once

#include <functional>

namespace quorbel {

class TCustomFFmpeg;

struct JobRunner {
  // Runs the job to its end; throws on failure.
  std::function<void(TCustomFFmpeg&)> transcode;
};

// The engine's transcoding pipeline.
JobRunner PipelineRunner();

}  // namespace quorbel
