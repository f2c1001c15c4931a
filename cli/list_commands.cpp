/*
 * Implements the list-encoders and list-formats commands. Each prints the linked libraries'
 * entries either as fixed-width text lines or as one JSON object per line. Both commands check for
 * help first, then read their few arguments, refusing anything unknown with the usage text and
 * kExitBadUsage. The listing order comes from LibraryEncoders and LibraryFormats as returned.
 */
#include <algorithm>

#include "base/text.h"
#include "commands.h"
#include "json.h"
#include "quorbel/library_lists.h"

namespace quorbel::cli {

namespace {

constexpr const char* kListEncodersUsage =
    "Usage: quorbel-cli list-encoders [video|audio|subtitle] [--json]\n"
    "\n"
    "Lists the encoders of the linked libraries, the names -O vcodec=NAME, acodec=NAME and\n"
    "scodec=NAME take: one line per encoder with its kind (V, A or S), name and description.\n"
    "A kind lists only the encoders of that kind. With --json each line is a JSON object with\n"
    "\"name\", \"kind\" (\"video\", \"audio\", \"subtitle\") and \"description\".\n"
    "\n"
    "Examples:\n"
    "  quorbel-cli list-encoders audio\n"
    "  quorbel-cli list-encoders --json\n"
    "\n"
    "Exit status: 0 listed; 2 bad usage.\n";

constexpr const char* kListFormatsUsage =
    "Usage: quorbel-cli list-formats [--json]\n"
    "\n"
    "Lists the container formats of the linked libraries: one line per format with D when it\n"
    "can be read, E when it can be written (-O f=NAME, or an output extension it owns), its\n"
    "name and description; the extensions of a writable format follow in brackets. With --json\n"
    "each line is a JSON object with \"name\", \"read\", \"write\", \"extensions\" and\n"
    "\"description\".\n"
    "\n"
    "Example:\n"
    "  quorbel-cli list-formats | grep ' E'\n"
    "\n"
    "Exit status: 0 listed; 2 bad usage.\n";

// Help is looked for anywhere among the arguments, before parsing, so "list-encoders bogus --help"
// prints the usage and succeeds instead of refusing "bogus".
bool IsHelp(const Arguments& args) {
  return std::find(args.begin(), args.end(), "--help") != args.end() ||
         std::find(args.begin(), args.end(), "-h") != args.end();
}

}  // namespace

int ListEncodersCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (IsHelp(args)) {
    out << kListEncodersUsage;
    return kExitDone;
  }
  bool json = false;
  std::string kind;
  for (const std::string& arg : args) {
    if (arg == "--json") {
      json = true;
    } else if (kind.empty() && (arg == "video" || arg == "audio" || arg == "subtitle")) {
      kind = arg;
    } else {
      err << "quorbel-cli list-encoders: unknown argument '" << arg << "'\n\n" << kListEncodersUsage;
      return kExitBadUsage;
    }
  }
  // Sorted by kind, then name, so that the list reads like a table.
  for (const TEncoderInfo& encoder : LibraryEncoders()) {
    // The filter compares the argument word with encoder.Kind directly, so Kind holds the same
    // lower-case words the usage lists.
    if (!kind.empty() && kind != encoder.Kind) continue;
    if (json) {
      out << JsonObject()
                 .Add("name", encoder.Name)
                 .Add("kind", encoder.Kind)
                 .Add("description", encoder.Description)
                 .Text()
          << '\n';
    } else {
      // The kind's first letter is made upper case by offset: for "audio", 'a' - 'a' + 'A' gives
      // 'A'. The name is padded to 20 columns so descriptions line up, and a longer name pushes
      // its description right.
      out << static_cast<char>(encoder.Kind[0] - 'a' + 'A') << ' ' << StrPrintf("%-20s", encoder.Name.c_str())
          << ' ' << encoder.Description << '\n';
    }
  }
  return kExitDone;
}

int ListFormatsCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (IsHelp(args)) {
    out << kListFormatsUsage;
    return kExitDone;
  }
  bool json = false;
  for (const std::string& arg : args) {
    // Every argument must be --json; a repeated --json is accepted and changes nothing.
    if (arg != "--json") {
      err << "quorbel-cli list-formats: unknown argument '" << arg << "'\n\n" << kListFormatsUsage;
      return kExitBadUsage;
    }
    json = true;
  }
  for (const TFormatInfo& format : LibraryFormats()) {
    if (json) {
      out << JsonObject()
                 .Add("name", format.Name)
                 .Add("read", format.CanRead)
                 .Add("write", format.CanWrite)
                 .Add("extensions", format.Extensions)
                 .Add("description", format.Description)
                 .Text()
          << '\n';
    } else {
      // Two flag columns, D for read and E for write, each a space when absent: a read-only format
      // prints "D ", a write-only one " E".
      out << (format.CanRead ? 'D' : ' ') << (format.CanWrite ? 'E' : ' ') << ' '
          << StrPrintf("%-16s", format.Name.c_str()) << ' ' << format.Description;
      // The bracket is left off entirely when there are no extensions, rather than printing "[]".
      if (!format.Extensions.empty()) out << " [" << format.Extensions << ']';
      out << '\n';
    }
  }
  return kExitDone;
}

}  // namespace quorbel::cli
