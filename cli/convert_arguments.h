// The command line of "quorbel-cli convert", parsed.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "quorbel/transcoder.h"

namespace quorbel::cli {

struct ConvertArguments {
  std::vector<std::string> inputs;      // the command line's, then those of the lists
  std::vector<std::string> inputLists;  // --files-from: files of inputs, one a line; "-" stdin
  std::string output;                   // -o: the one output of a single input
  std::string outputFolder;             // -d: an output per input, named after it
  std::string extension;                // --ext, without its dot; empty: each input's own extension
  std::string inputOptions;             // -I: option text, one name=value per line
  std::string outputOptions;            // -O: option text
  int32_t parallel = 1;                 // -j
  int32_t codecThreads = 0;             // --codec-threads: threads per decoder and encoder, 0 one per core
  bool overwrite = false;
  bool skipExisting = false;  // a job whose output exists is skipped
  bool dryRun = false;
  bool json = false;
  bool isolate = false;    // each job in a worker process of its own
  bool noSandbox = false;  // the worker processes run unconfined (debugging)
  // --log-level, -v (at least llInfo); unset: llError for people, llInfo with --json.
  std::optional<TLogLevel> logLevel;
};

// Returns an empty string, or what is wrong with the arguments. The input lists are read here
// ("-" from `standardInput`).
std::string ParseConvertArguments(const Arguments& args, ConvertArguments& parsed,
                                  std::istream& standardInput);

}  // namespace quorbel::cli
