/*
 * Reads an input list, one path per line, from a file or from standard input for "-", appending
 * lines to inputs and returning an error message, empty on success.
 */
#include "input_list.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace quorbel::cli {

namespace {

void ReadLines(std::istream& stream, std::vector<std::string>& inputs) {
  for (std::string line; std::getline(stream, line);) {
    // A trailing carriage return is stripped so CRLF lists work; blank lines are skipped, other
    // whitespace is kept.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) inputs.push_back(line);
  }
}

}  // namespace

std::string ReadInputList(const std::string& list, std::istream& standardInput,
                          std::vector<std::string>& inputs) {
  if (list == "-") {
    ReadLines(standardInput, inputs);
    return standardInput.bad() ? "cannot read the input list from standard input" : "";
  }
  std::ifstream file(list);
  if (!file) return "cannot read the input list '" + list + "': " + std::strerror(errno);
  ReadLines(file, inputs);
  // Only bad() is an error: the fail and eof states that end getline are the normal end of the
  // list.
  if (file.bad()) return "cannot read the input list '" + list + "'";
  return "";
}

}  // namespace quorbel::cli
