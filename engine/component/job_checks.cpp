#include "component/job_checks.h"

#include <exception>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "component/ffmpeg_job.h"
#include "component/worker_runner.h"
#include "options/record_options.h"
#include "setup/file_checks.h"
#include "setup/file_setup.h"

namespace quorbel {

namespace {

constexpr int32_t kUnknownPictureSide = 1 << 20;

// A job that is never run: it takes the records so that what they refuse shows.
class ScratchJob {
 public:
  explicit ScratchJob(const TFFmpeg& job) {
    scratch_.SetVerbosity(job.Verbosity());
    scratch_.StrictOptions = job.StrictOptions;
  }
  TCustomFFmpeg& Job() { return scratch_; }

  // Runs `step`; whatever it throws is the refusal.
  template <typename Step>
  bool Try(const Step& step, JobRefusal& refusal) {
    try {
      step();
      return true;
    } catch (const std::exception& error) {
      refusal = {error.what(), scratch_.OptionRejected};
      return false;
    }
  }

 private:
  TCustomFFmpeg scratch_;
};

// The first "vhook" line whose module is named by a path that leads nowhere; empty when none.
std::string MissingHookModule(const std::string& optionText) {
  size_t start = 0;
  while (start < optionText.size()) {
    size_t end = optionText.find_first_of("\r\n", start);
    if (end == std::string::npos) end = optionText.size();
    const std::string_view line(optionText.data() + start, end - start);
    start = end + 1;
    constexpr std::string_view kHook = "vhook=";
    if (!line.starts_with(kHook)) continue;
    const std::string value(line.substr(kHook.size()));
    const std::string module =
        value.substr(0, value.find_first_of(value.find('|') != std::string::npos ? "|" : " "));
    std::error_code error;
    // A bare name is looked up by the dynamic loader, which only loading it answers.
    if (module.find('/') != std::string::npos && !std::filesystem::exists(module, error)) return value;
  }
  return {};
}

}  // namespace

JobRefusal CheckJobInput(const TFFmpeg& job, const std::string& inputName, bool applyOptions) {
  JobRefusal refusal;
  ScratchJob scratch(job);
  if (applyOptions && !scratch.Try([&] { ApplyInputOptions(scratch.Job(), job.InputOptions); }, refusal)) {
    return refusal;
  }
  if (!CheckForcedDecoders(scratch.Job())) return {scratch.Job().LastErrorText, true};
  return {InputRefusal(inputName)};
}

JobRefusal CheckJobOutput(const TFFmpeg& job, const TOutputOptions* options, const std::string& outputName) {
  JobRefusal refusal;
  ScratchJob scratch(job);
  TCustomFFmpeg& checked = scratch.Job();
  if (!scratch.Try([&] { ApplyInputOptions(checked, job.InputOptions); }, refusal)) return refusal;
  if (options != nullptr) {
    if (const std::string hook = MissingHookModule(options->ExtOptions); !hook.empty()) {
      return {"Failed to add video hook function: " + hook, true};
    }
    TOutputOptions withoutHooks = *options;
    withoutHooks.ExtOptions = WithoutPluginHooks(options->ExtOptions);
    // The input's picture is not known before it is opened: a crop is measured against it when
    // the job runs, not here.
    checked.settings.frameWidth = kUnknownPictureSide;
    checked.settings.frameHeight = kUnknownPictureSide;
    if (!scratch.Try([&] { ApplyOutputOptions(checked, withoutHooks); }, refusal)) return refusal;
  }
  if (!LayOutOutput(checked, outputName)) return {checked.LastErrorText, checked.OptionRejected};
  return {OutputRefusal(outputName)};
}

}  // namespace quorbel
