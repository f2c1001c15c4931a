#include "output_names.h"

#include <filesystem>
#include <system_error>

#include "core/batch/partial_output.h"
#include "file_set.h"

namespace quorbel::cli {

namespace fs = std::filesystem;
using app::NumberedName;

namespace {

// Devices and pipes (/dev/null, a FIFO a reader waits on) are written to as they are: never in the
// way of their own name, never an output that is done.
bool IsSpecialFile(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return fs::is_character_file(status) || fs::is_block_file(status) || fs::is_fifo(status) ||
         fs::is_socket(status);
}

// Anything else under the name, a folder or a dangling link included, is in the way.
bool ExistsOnDisk(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error)) && !IsSpecialFile(path);
}

std::string DefaultOutput(const ConvertArguments& arguments, const std::string& input) {
  if (!arguments.output.empty()) return arguments.output;
  fs::path name = fs::path(input).filename();
  if (!arguments.extension.empty()) name.replace_extension("." + arguments.extension);
  return (fs::path(arguments.outputFolder) / name).string();
}

// Files on disk count unless they may be replaced, or, with skipExisting, make the job a skip.
std::string FreeName(const std::string& wanted, bool avoidDisk, const FileSet& earlier) {
  const auto taken = [&](const std::string& path) {
    return (avoidDisk && ExistsOnDisk(path)) || earlier.Find(path) != nullptr;
  };
  std::string candidate = wanted;
  for (int number = 1; taken(candidate); ++number) candidate = NumberedName(wanted, number);
  return candidate;
}

std::string InputRefusal(const std::string& output, const FileSet& inputs) {
  const std::string* source = inputs.Find(output);
  if (source == nullptr) return "";
  return "the output '" + output + "' is the input file '" + *source +
         "'; choose another output name or folder";
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  const fs::path first = fs::weakly_canonical(fs::absolute(a, error), error);
  if (error) return false;
  const fs::path second = fs::weakly_canonical(fs::absolute(b, error), error);
  return !error && first == second;
}

std::string PlanOutputs(const ConvertArguments& arguments, std::vector<PlannedJob>& jobs) {
  jobs.clear();
  FileSet inputs;
  for (const std::string& input : arguments.inputs) inputs.Add(input);
  FileSet outputs;
  const bool avoidDisk = !arguments.overwrite && !arguments.skipExisting;
  for (const std::string& input : arguments.inputs) {
    // The name asked for is checked too: renaming it would hide that the command line is wrong.
    const std::string wanted = DefaultOutput(arguments, input);
    const std::string output = FreeName(wanted, avoidDisk, outputs);
    for (const std::string& path : {wanted, output}) {
      if (const std::string refusal = InputRefusal(path, inputs); !refusal.empty()) return refusal;
    }
    outputs.Add(output);
    jobs.push_back({input, output, arguments.skipExisting && ExistsOnDisk(output)});
  }
  return "";
}

}  // namespace quorbel::cli
