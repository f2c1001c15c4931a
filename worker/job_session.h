// The worker's one job: converted by an engine of its own as the description says, its events
// written to standard output, the commands of its input obeyed while it runs.
#pragma once

#include "component/worker_protocol.h"
#include "line_reader.h"

namespace quorbel::worker {

// Returns the worker's exit status: 0 once the job's end was reported, whatever the end.
int RunJobSession(const JobDescription& job, LineReader& commands);

// Writes one event line to standard output in one piece.
void WriteEvent(const std::string& line);

}  // namespace quorbel::worker
