// Lines on stderr for people: one style for the libraries' log lines in every command, and each
// line written in one piece.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace quorbel::cli {

// An engine log line as people read it: the libraries' context "[mpeg @ 7F0A1C2B3D40]" becomes
// "[mpeg] " (the address tells them nothing); the line's own "\r" or "\n" ends are removed.
std::string LineForPeople(std::string_view engineText);

// Writes `text` with one call and flushes it, so that nothing another thread or process writes
// to the same file lands inside it.
void WriteWhole(std::ostream& stream, const std::string& text);

}  // namespace quorbel::cli
