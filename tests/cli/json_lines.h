// The lines of a command's output, and the members of the one-line JSON objects it prints.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace quorbel::cli {

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The members of a flat one-line JSON object: strings without their quotes (escapes kept),
// other values as written.
inline std::map<std::string, std::string> Members(const std::string& object) {
  std::map<std::string, std::string> members;
  EXPECT_TRUE(object.size() >= 2 && object.front() == '{' && object.back() == '}') << object;
  size_t at = 1;
  while (at < object.size() && object[at] == '"') {
    const size_t keyEnd = object.find('"', at + 1);
    const std::string key = object.substr(at + 1, keyEnd - at - 1);
    size_t valueEnd = keyEnd + 2;
    if (object[valueEnd] == '"') {
      for (++valueEnd; object[valueEnd] != '"'; ++valueEnd) valueEnd += object[valueEnd] == '\\' ? 1 : 0;
      members[key] = object.substr(keyEnd + 3, valueEnd - keyEnd - 3);
      ++valueEnd;
    } else {
      valueEnd = object.find_first_of(",}", valueEnd);
      members[key] = object.substr(keyEnd + 2, valueEnd - keyEnd - 2);
    }
    at = valueEnd + 1;
  }
  return members;
}

}  // namespace quorbel::cli
