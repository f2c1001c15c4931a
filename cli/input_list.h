// --files-from LIST: inputs listed one a line, for batches longer than a command line.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace quorbel::cli {

// Appends the inputs of `list` ("-": `standardInput`) to `inputs`: one a line, taken as written
// (blanks included) but for a line end of "\r\n"; empty lines are passed over. Returns an empty
// string, or why the list could not be read.
std::string ReadInputList(const std::string& list, std::istream& standardInput,
                          std::vector<std::string>& inputs);

}  // namespace quorbel::cli
