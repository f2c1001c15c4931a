// What a job's files are checked for before anything is opened: that the input can be read and
// that the output can be written. Only local files are checked; the libraries' other names (URLs,
// "pipe:", "fd:", "-") are tried when the job runs.
#pragma once

#include <string>

namespace quorbel {

// Why `fileName` cannot be read as an input, as opening it would say ("x: no such file or
// directory"); empty when it can, or when it is no local file.
std::string InputRefusal(const std::string& fileName);

// Why `fileName` cannot be written as an output: its folder is missing or takes no new files, or
// the file of that name takes no writes ("Could not open 'x'"); empty when it can, or when it is
// no local file.
std::string OutputRefusal(const std::string& fileName);

}  // namespace quorbel
