// The checks of AddJob and SetJobOutput: the option records are applied to a scratch job and the
// output is laid out there, so that every refused value is found, while no media is opened and
// nothing of the job itself changes. Frame-hook plug-ins are not loaded here (only a module
// named by a path must exist); they load when the job runs.
#pragma once

#include <string>

#include "quorbel/options.h"

namespace quorbel {

class TFFmpeg;

struct JobRefusal {
  std::string text;             // empty: the job passed
  bool rejectedOption = false;  // a value was refused, not a file
};

// The input record of `job` (when `applyOptions`) and the input `inputName`.
JobRefusal CheckJobInput(const TFFmpeg& job, const std::string& inputName, bool applyOptions);
// The input record, then the output record `options` (when not null) and the output `outputName`.
JobRefusal CheckJobOutput(const TFFmpeg& job, const TOutputOptions* options, const std::string& outputName);

}  // namespace quorbel
