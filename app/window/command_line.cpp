/*
 * Answers --help and --version from the first argument alone, writing to a given stream before any
 * Qt application exists. The help text is marked for translation in the CommandLine context.
 * TranslatedHelp loads the program's translation for the system locale straight into a
 * QTranslator, and falls back to the English text when there is none. Any other first argument
 * leaves all the arguments to the caller.
 */
#include "command_line.h"

#include <QLocale>
#include <QTranslator>
#include <string>
#include <string_view>

#include "translations.h"
#include "window_config.h"

namespace quorbel::window {

namespace {

// The layout follows the other programs' help: "Name:" headings over indented lists whose
// descriptions line up, so that the manual page can be made from it.
constexpr const char* kHelp = QT_TRANSLATE_NOOP(
    "CommandLine",
    "Usage: quorbel [FILE...]\n"
    "\n"
    "Opens the converter window. Each FILE is listed as Add File lists it, with its video size,\n"
    "frame rate and duration. Choose an output format, its video and audio settings and an\n"
    "output folder, and press Convert (F5): every checked file is converted in turn, with its\n"
    "progress in its row and the whole batch's in the title. Each file is converted in a\n"
    "process of its own (quorbel-worker), so a file that crashes the converter fails its own\n"
    "row and the batch goes on.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text and end\n"
    "  --version      show the version and end\n"
    "Qt's options for every program, such as -platform NAME or -style NAME, are understood too.\n"
    "\n"
    "Keys:\n"
    "  Ctrl+O         Add File\n"
    "  F5             Go Convert\n"
    "  Esc            Stop: pauses the batch and asks whether to stop it\n"
    "  Delete         removes the selected row\n"
    "  F1             the help, in the desktop's browser\n"
    "  Ctrl+Q         Exit: keeps the choices and ends at once\n"
    "  Left, Right    on the preview's picture: 5 s back or on (a double click opens the large\n"
    "                 preview)\n"
    "\n"
    "Files:\n"
    "  ~/.config/Tamsery/Quorbel.ini\n"
    "                 the choices kept between runs (output folder, format, overwrite, drop-down\n"
    "                 lines, video zoom), written when the window closes; under $XDG_CONFIG_HOME\n"
    "                 when that is set\n"
    "  ~/.local/share/quorbel/registry\n"
    "                 the filter registry, in which the window registers the WMV Parser, its\n"
    "                 Windows Media splitter, in the background at every start; under\n"
    "                 $XDG_DATA_HOME when that is set; $QUORBEL_REGISTRY names another file\n"
    "\n"
    "Exit status: 0 when the window was closed; 1 when the media libraries could not be used.\n");

// In the desktop's language; there is no application object yet, so the translation is asked
// directly.
std::string TranslatedHelp() {
  // The translator is local and never installed on an application; translate() is called on it
  // directly.
  QTranslator translator;
  // When no translation loads for the system locale, the English text is written as it is.
  if (!LoadProgramTranslation(translator, QLocale::system(), RunningProgramFolder())) return kHelp;
  const QString text = translator.translate("CommandLine", kHelp);
  // translate() returns an empty string when the catalogue has no entry for the text, so that case
  // also keeps the English.
  return text.isEmpty() ? std::string(kHelp) : text.toStdString();
}

}  // namespace

std::optional<int> AnswerInfoOption(int argc, const char* const* argv, std::ostream& out) {
  // Only argv[1] is checked. "quorbel a.wmv --help" returns nothing, which leaves both arguments
  // to be treated as files. With no arguments (argc 1) there is nothing to answer.
  if (argc < 2) return std::nullopt;
  const std::string_view option = argv[1];
  if (option == "-h" || option == "--help") {
    out << TranslatedHelp();
    return 0;
  }
  if (option == "--version") {
    // The version text is written untranslated, on one line, after the program's name.
    out << "quorbel " << config::kVersionText << '\n';
    return 0;
  }
  return std::nullopt;
}

}  // namespace quorbel::window
