// The program's own command-line options, answered before Qt starts so that they need no
// display: --help (also the source of the manual page quorbel(1)) and --version.
#pragma once

#include <optional>
#include <ostream>

namespace quorbel::window {

// When the first argument asks for the help or the version, writes it to `out` and returns the
// exit status; otherwise nothing, and the arguments are files to list.
std::optional<int> AnswerInfoOption(int argc, const char* const* argv, std::ostream& out);

}  // namespace quorbel::window
