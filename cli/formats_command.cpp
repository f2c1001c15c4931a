#include "catalogue_convert.h"
#include "core/format_catalogue.h"

namespace quorbel::cli {

// Runs the formats subcommand: --help or -h as first argument prints usage and the current-codec
// display names, any other argument fails with 2, and none prints every output format line.
int FormatsCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
  // Help is checked first, so "-h extra" still shows help and returns 0.
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    out << "Usage: quorbel-cli formats\n"
           "\n"
           "Lists the output formats in the order of the converter's list, with its separator lines.\n"
           "Give a line, exactly as shown, to convert --format. The last group holds today's codecs,\n"
           "whose \"Video Quality\" offers constant-quality items (\"Good quality (CRF 23)\") besides\n"
           "bit rates:\n";
    for (const app::TheAVCodec& format : app::FormatCatalogue()) {
      if (format.Group == app::FormatGroup::kCurrentCodecs) out << "  " << format.DisplayName << '\n';
    }
    return 0;
  }
  if (!args.empty()) {
    err << "quorbel-cli formats: takes no arguments\n";
    return 2;
  }
  for (const std::string_view line : app::OutputFormatLines()) out << line << '\n';
  return 0;
}

}  // namespace quorbel::cli
