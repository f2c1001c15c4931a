// A conversion job as a value: the file it reads and the file it writes, each with its option
// record. Nothing is opened to build or check one; the job's thread (or its worker process) opens
// the files when the job runs.
#pragma once

#include <string>

#include "quorbel/options.h"

namespace quorbel {

struct JobDefinition {
  std::string inputFile;  // AddJob's FileName; an empty input.FileName means this one
  TInputOptions input;
  std::string outputFile;  // SetJobOutput's FileName; an empty output.FileName means this one
  TOutputOptions output;

  bool operator==(const JobDefinition&) const = default;
};

}  // namespace quorbel
