/*
 * Turns the convert command's arguments into a ConvertArguments in one pass, returning the first
 * problem as text. Options taking a value consume the next argument; anything not starting with
 * "-", a lone "-", and everything after "--" is an input. After the pass the --files-from lists
 * are read, and their inputs follow those of the command line. Last come the checks that need
 * every option: that there are inputs, and how -o, -d and --ext combine.
 */
#include "convert_arguments.h"

#include <algorithm>
#include <optional>

#include "base/text.h"
#include "input_list.h"

namespace quorbel::cli {

namespace {

// More parallel jobs than this would only contend for the cores and open files.
constexpr int32_t kMaxParallel = 64;
// Codecs gain nothing from more threads than this on any machine we run on.
constexpr int32_t kMaxCodecThreads = 16;

// The loop indexes kNames by the level's value, so "info" and "2" both give level 2.
std::optional<TLogLevel> ParseLogLevel(const std::string& text) {
  static const char* const kNames[] = {"quiet", "error", "info", "debug", "all"};
  for (int level = llQuiet; level <= llAll; ++level) {
    if (text == kNames[level] || text == std::to_string(level)) return static_cast<TLogLevel>(level);
  }
  return std::nullopt;
}

// Checked before the option is dispatched, so each args[++i] below stays in bounds.
bool TakesValue(const std::string& arg) {
  return arg == "-o" || arg == "-d" || arg == "--ext" || arg == "-O" || arg == "-I" || arg == "-j" ||
         arg == "--codec-threads" || arg == "--log-level" || arg == "--files-from";
}

// An option line must stay one line of the option text.
std::string AddOption(const std::string& option, std::string& text) {
  // An empty option or one with a line break is refused; otherwise the option becomes one line of
  // the text.
  if (option.empty() || option.find_first_of("\r\n") != std::string::npos)
    return "not an option: '" + option + "'";
  text += option + "\n";
  return "";
}

}  // namespace

std::string ParseConvertArguments(const Arguments& args, ConvertArguments& parsed,
                                  std::istream& standardInput) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() <= 1 || arg[0] != '-') {
      parsed.inputs.push_back(arg);
      continue;
    }
    if (TakesValue(arg) && i + 1 >= args.size()) return arg + " needs a value";
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-o") {
      parsed.output = args[++i];
    } else if (arg == "-d") {
      parsed.outputFolder = args[++i];
    } else if (arg == "--ext") {
      std::string extension = args[++i];
      // A leading dot is dropped: ".mp4" and "mp4" both give "mp4", while "." becomes empty and is
      // refused.
      if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
      if (extension.empty() || extension.find('/') != std::string::npos) {
        return "not an extension: '" + args[i] + "'";
      }
      parsed.extension = extension;
    } else if (arg == "-O" || arg == "-I") {
      const std::string problem =
          AddOption(args[++i], arg == "-O" ? parsed.outputOptions : parsed.inputOptions);
      if (!problem.empty()) return problem;
    } else if (arg == "-j") {
      int32_t parallel = 0;
      if (!TryStrToInt(args[++i], parallel) || parallel < 1 || parallel > kMaxParallel) {
        return "-j takes a number of jobs from 1 to " + std::to_string(kMaxParallel) + ", not '" + args[i] +
               "'";
      }
      parsed.parallel = parallel;
    } else if (arg == "--codec-threads") {
      int32_t threads = -1;
      if (!TryStrToInt(args[++i], threads) || threads < 0 || threads > kMaxCodecThreads) {
        return "--codec-threads takes a number from 0 to " + std::to_string(kMaxCodecThreads) + ", not '" +
               args[i] + "'";
      }
      parsed.codecThreads = threads;
    } else if (arg == "--log-level") {
      const std::optional<TLogLevel> level = ParseLogLevel(args[++i]);
      if (!level) return "unknown log level '" + args[i] + "'";
      parsed.logLevel = *level;
    } else if (arg == "-v") {
      // Raises the level to at least llInfo and keeps a higher one; order matters: "--log-level
      // quiet -v" gives llInfo, "-v --log-level quiet" gives llQuiet.
      parsed.logLevel = std::max(parsed.logLevel.value_or(llError), llInfo);
    } else if (arg == "--files-from") {
      // Only collected here: the lists are read after the pass, wherever they appear.
      parsed.inputLists.push_back(args[++i]);
    } else if (arg == "--overwrite") {
      parsed.overwrite = true;
    } else if (arg == "--skip-existing") {
      parsed.skipExisting = true;
    } else if (arg == "--dry-run") {
      parsed.dryRun = true;
    } else if (arg == "--json") {
      parsed.json = true;
    } else if (arg == "--isolate") {
      parsed.isolate = true;
    } else if (arg == "--no-sandbox") {
      parsed.noSandbox = true;
    } else {
      return "unknown argument '" + arg + "'";
    }
  }
  for (const std::string& list : parsed.inputLists) {
    if (std::string problem = ReadInputList(list, standardInput, parsed.inputs); !problem.empty())
      return problem;
  }
  // An empty input set names the lists when any were given, since they then held no inputs.
  if (parsed.inputs.empty()) return parsed.inputLists.empty() ? "no INPUT" : "no INPUT in the input lists";
  if (!parsed.output.empty() && !parsed.outputFolder.empty()) return "-o and -d exclude each other";
  if (parsed.output.empty() && parsed.outputFolder.empty()) return "no -o OUTPUT or -d OUTDIR";
  if (!parsed.output.empty() && parsed.inputs.size() > 1) {
    return "more than one input for -o OUTPUT; with several inputs use -d OUTDIR [--ext EXT]";
  }
  // --ext without -d is refused, since with -o the output name already carries its extension.
  if (!parsed.extension.empty() && parsed.outputFolder.empty()) return "--ext goes with -d OUTDIR";
  return "";
}

}  // namespace quorbel::cli
