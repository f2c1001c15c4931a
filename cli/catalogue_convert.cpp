/*
 * Runs the convert mode selected by --format. It parses the arguments and applies them to
 * MainSettings and AdditionalOptions in the order a window user would. CatalogueStaging then picks
 * output and temporary names, and a BatchController runs through CommandLineView on the calling
 * thread. The view's row callback reports each row's state to the staging and claims the following
 * rows' temporary names as rows end. Signal handlers only set atomic flags, which the UiTaskQueue
 * loop polls to stop the batch. PrintResults pairs staging entries with the controller's rows to
 * print one line per input and choose the exit status.
 */
#include "catalogue_convert.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "catalogue_staging.h"
#include "core/additional_options.h"
#include "core/batch/batch_controller.h"
#include "core/batch/ui_task_queue.h"
#include "core/format_catalogue.h"
#include "core/main_settings.h"
#include "core/setting_labels.h"
#include "core/volume.h"
#include "input_list.h"
#include "log_lines.h"

namespace quorbel::cli {

namespace {

// How often the batch's wait looks at Ctrl-C.
constexpr std::chrono::milliseconds kInterruptPoll{50};

// Printed alone for --help or -h, and after the problem text when parsing fails.
constexpr const char* kCatalogueUsage =
    "Usage: quorbel-cli convert --format LINE [--set \"LIST=ITEM\"]... [--volume 0..10]\n"
    "                           [--aspect Original|4:3|16:9] [--overwrite | --skip-existing]\n"
    "                           [--files-from LIST] [--at-once N] -d OUTDIR INPUT...\n"
    "\n"
    "Converts each INPUT into OUTDIR as the converter's window does with the same choices, one\n"
    "file after another, and prints each file's result: Done, Fail (with the reason) or Abort.\n"
    "  --format LINE      a line of `quorbel-cli formats`, e.g. \"MP4 - MPEG4 Video (*.mp4)\"; its\n"
    "                     profile selects the defaults of every list\n"
    "  --set LIST=ITEM    picks ITEM in a list of the format's profile, e.g.\n"
    "                     --set \"Video Size=320 x 240 (VGA)\"; the lists are Video Quality,\n"
    "                     Video Codec, Video Size, Framerate, Audio Quality, Audio Codec,\n"
    "                     Audio Channels and Sampling Rate; an item the format's encoder does\n"
    "                     not take is converted at the nearest value it takes\n"
    "  --volume N         0 (silent) to 10 (twice as loud) in steps of 20 %; 5, the default, keeps\n"
    "                     the level\n"
    "  --aspect A         Original (the source's width to height, the default), 4:3 or 16:9\n"
    "  --overwrite        replaces an output of the same name; otherwise a free name is chosen\n"
    "                     (clip.mp4, clip-1.mp4, ...)\n"
    "  --skip-existing    skips each file whose output (clip.mp4 for clip.avi) exists\n"
    "  --files-from LIST  also converts the files LIST names, one a line (- reads standard input)\n"
    "  --at-once N        converts N files at the same time, 1 (the default) to the number of\n"
    "                     cores, as \"Convert at once\" in the window\n"
    "  -d OUTDIR          the output folder; it must exist\n"
    "Each output is written as .NAME.partial.EXT in OUTDIR and renamed to NAME.EXT when its file\n"
    "is done or stopped; a failed file leaves nothing behind.\n"
    "Ctrl-C stops the conversions (a stopped file keeps its final name); a second Ctrl-C ends\n"
    "the program at once. SIGTERM and SIGHUP (a scheduler preempting the command, a closed\n"
    "terminal) stop them for a later run: each file that did not finish is removed, so that\n"
    "--skip-existing converts it again.\n"
    "\n"
    "Exit status: 0 every file done or skipped, 1 a file failed, 2 bad usage or a refused batch,\n"
    "3 stopped, 143 ended by SIGTERM, 129 by SIGHUP.\n";

// The upper bound --volume accepts; the track bar counts down from kVolumeBottom, so a volume N
// becomes position kVolumeBottom - N.
constexpr int kVolumeSteps = app::kVolumeBottom - app::kVolumeTop;

// Filled by Parse. An unset volume leaves the format's level alone, while aspectIndex and atOnce
// are applied even at their defaults.
struct CatalogueArguments {
  std::string format;
  std::vector<std::pair<std::string, std::string>> settings;  // list name, item, in the given order
  std::optional<int> volume;                                  // 0..10, counted upwards
  int aspectIndex = 0;                                        // of the options dialog's list
  bool overwrite = false;
  bool skipExisting = false;
  int atOnce = 1;
  std::string folder;
  std::vector<std::string> inputs;
};

// Blanks trimmed and runs of blanks made one: "8000 Hz" finds the item "8000  Hz".
std::string SingleBlanks(std::string_view text) {
  std::string result;
  bool blank = false;
  for (const char c : text) {
    if (c == ' ') {
      // A blank only counts once something precedes it, so leading blanks vanish; a trailing blank
      // is never written because no character follows it. Example: "  8000  Hz " gives "8000 Hz".
      blank = !result.empty();
      continue;
    }
    if (blank) result += ' ';
    blank = false;
    result += c;
  }
  return result;
}

// A list's label as the help names it: "Audio  Quality : " gives "Audio Quality".
std::string ListName(std::string_view label) {
  std::string text(label);
  text.erase(std::remove(text.begin(), text.end(), ':'), text.end());
  return SingleBlanks(text);
}

// Returns the first problem as text, or empty on success. Options may come in any order and
// between inputs, a repeated --format or -d keeps the last value, and an argument that is "-"
// alone or does not start with '-' is an input.
std::string Parse(const Arguments& args, CatalogueArguments& parsed, std::istream& standardInput) {
  std::vector<std::string> lists;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool takesValue = arg == "--format" || arg == "--set" || arg == "--volume" || arg == "--aspect" ||
                            arg == "-d" || arg == "--files-from" || arg == "--at-once";
    // Checked before any ++i, so an option at the end never reads past the arguments.
    if (takesValue && i + 1 >= args.size()) return arg + " needs a value";
    if (arg == "--format") {
      parsed.format = args[++i];
    } else if (arg == "--set") {
      const std::string& setting = args[++i];
      const size_t equals = setting.find('=');
      if (equals == std::string::npos) return "--set needs LIST=ITEM, not '" + setting + "'";
      parsed.settings.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
    } else if (arg == "--volume") {
      const std::string& text = args[++i];
      // At most two digits, so stoi cannot throw or overflow; "05" is read as 5.
      if (text.empty() || text.size() > 2 ||
          !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }) ||
          std::stoi(text) > kVolumeSteps) {
        return "--volume takes 0 to 10, not '" + text + "'";
      }
      parsed.volume = std::stoi(text);
    } else if (arg == "--aspect") {
      const std::string& text = args[++i];
      static const char* const kAspects[] = {"Original", "4:3", "16:9"};
      const auto found = std::find(std::begin(kAspects), std::end(kAspects), text);
      if (found == std::end(kAspects)) return "--aspect takes Original, 4:3 or 16:9, not '" + text + "'";
      parsed.aspectIndex = static_cast<int>(found - std::begin(kAspects));
    } else if (arg == "--at-once") {
      const std::string& text = args[++i];
      const int most = app::AdditionalOptions::MaxConvertAtOnce();
      // At most three digits keeps stoi in range; the upper bound comes from MaxConvertAtOnce.
      if (text.empty() || text.size() > 3 ||
          !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }) ||
          std::stoi(text) < 1 || std::stoi(text) > most) {
        return "--at-once takes 1 to " + std::to_string(most) + ", not '" + text + "'";
      }
      parsed.atOnce = std::stoi(text);
    } else if (arg == "--overwrite") {
      parsed.overwrite = true;
    } else if (arg == "--skip-existing") {
      parsed.skipExisting = true;
    } else if (arg == "--files-from") {
      lists.push_back(args[++i]);
    } else if (arg == "-d") {
      parsed.folder = args[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown argument '" + arg + "'";
    } else {
      parsed.inputs.push_back(arg);
    }
  }
  // Lists are read only after every argument is parsed, so a list's problem is reported before the
  // missing-option checks below.
  for (const std::string& list : lists) {
    if (std::string problem = ReadInputList(list, standardInput, parsed.inputs); !problem.empty())
      return problem;
  }
  // An empty value given to --format or -d counts as absent.
  if (parsed.format.empty()) return "no --format";
  if (parsed.folder.empty()) return "no -d OUTDIR";
  if (parsed.inputs.empty()) return "no INPUT";
  if (parsed.overwrite && parsed.skipExisting) return "--overwrite and --skip-existing exclude each other";
  return "";
}

// Picks an item as the user would in the window; returns what is wrong, with the valid choices.
std::string SelectItem(app::MainSettings& main, const std::string& listName, const std::string& item) {
  // An unknown list name is answered with every list, named as ListName spells it, so the user can
  // copy one.
  const app::LabelledList* labelled = app::FindSettingLabel(listName);
  if (labelled == nullptr) {
    std::string problem = "unknown list '" + listName + "'; the lists are:";
    for (const app::LabelledList& label : app::SettingLabels()) problem += "\n  " + ListName(label.Label);
    return problem;
  }
  // List is a pointer to a member of Controls, so this reaches that list inside this MainSettings.
  app::SettingList& list = main.Controls.*(labelled->List);
  const std::string name = ListName(labelled->Label);
  // A list with no items cannot take a choice, so the format currently selected is named instead.
  if (list.Count() == 0)
    return "the format \"" + main.ComboOutputFormat.Text() + "\" has no " + name + " list";
  const auto& items = list.Items();
  // An exact match comes first, and only then a match with blanks normalised; in both cases the
  // first matching item wins.
  auto found = std::find(items.begin(), items.end(), item);
  if (found == items.end()) {
    found = std::find_if(items.begin(), items.end(),
                         [&](const std::string& text) { return SingleBlanks(text) == SingleBlanks(item); });
  }
  if (found == items.end()) {
    std::string problem = "no item '" + item + "' in " + name + "; its items are:";
    for (const std::string& text : items) problem += "\n  " + SingleBlanks(text);
    return problem;
  }
  list.SetItemIndex(static_cast<int>(found - items.begin()));
  return "";
}

// The window's choices from the arguments, in the order a user would make them: the format first,
// as its profile resets every list.
std::string ApplyChoices(const CatalogueArguments& arguments, app::MainSettings& main,
                         app::AdditionalOptions& dialog) {
  // SelectOutputFormat fails on a line it does not know; the listing offered then leaves out
  // separator lines.
  if (!main.SelectOutputFormat(arguments.format)) {
    std::string problem = "unknown format '" + arguments.format + "'; the formats are:";
    for (const std::string_view line : app::OutputFormatLines()) {
      if (!app::IsSeparatorLine(line)) problem += "\n  " + std::string(line);
    }
    return problem;
  }
  for (const auto& [listName, item] : arguments.settings) {
    if (std::string problem = SelectItem(main, listName, item); !problem.empty()) return problem;
  }
  // Only an explicit --volume moves the track bar. Example: --volume 0 sets position
  // kVolumeBottom, and each step up moves one position toward kVolumeTop.
  if (arguments.volume) main.SetTrackBar1Position(app::kVolumeBottom - *arguments.volume);
  dialog.ComboAspectRatio4.SetItemIndex(arguments.aspectIndex);
  // Runs the list's change handler after the index is set, as a user's pick in the dialog would.
  dialog.ComboAspectRatio4Change();
  dialog.SetConvertAtOnce(arguments.atOnce);
  // The controller writes the temporary names, which a run of the same job replaces; the final
  // names follow --overwrite (see CatalogueStaging).
  dialog.CheckBoxOverWrite = true;
  // Stored untrimmed; only the directory check below trims it.
  main.EditOutputFolder = arguments.folder;
  return "";
}

// The window's side of the batch: message boxes become lines on stderr, the open dialog returns
// the inputs, the only question (Stop) is answered Yes, and the calling thread is the
// user-interface thread.
class CommandLineView : public app::BatchView {
 public:
  // Messages go to `err`, which must outlive the view.
  explicit CommandLineView(std::ostream& err) : err_(err) {}

  // Called with each row whose cells changed.
  std::function<void(int row)> onRowChanged;

  void ShowInformation(const std::string& text) override {
    std::string line = text;
    // Drops the '\r' of each "\n\r" pair, so "a\n\rb" prints as "a\nb". The next search starts at
    // the kept '\n', which no longer has a '\r' after it.
    for (size_t at = line.find("\n\r"); at != std::string::npos; at = line.find("\n\r", at))
      line.erase(at + 1, 1);
    WriteWhole(err_, "quorbel-cli convert: " + line + '\n');
  }
  // Nothing is asked: the inputs come with the command, and its folder or nothing.
  bool AskYesNo(const std::string&) override { return false; }
  // No folder is ever chosen; the folder comes from -d.
  std::optional<std::string> BrowseForFolder(const std::string&) override { return std::nullopt; }
  // The inputs reach the controller through AddFiles instead of an open dialog.
  std::vector<std::string> ChooseSourceFiles() override { return {}; }
  // Nothing to pump here: posted work runs in queue's RunUntil loop.
  void ProcessPendingMessages() override {}
  // Work posted by the engine waits in queue until RunUntil runs it on the thread that called
  // CatalogueConvertCommand.
  void PostToUiThread(std::function<void()> task) override { queue.Post(std::move(task)); }
  void RowChanged(int row) override {
    if (onRowChanged) onRowChanged(row);
  }

  // Public so that CatalogueConvertCommand can drive the loop.
  app::UiTaskQueue queue;

 private:
  std::ostream& err_;
};

// Set by the first Ctrl-C; the handler then returns to the default, so a second one ends the
// program.
std::atomic<bool> interruptRaised{false};
// A handler may only touch lock-free atomics, so this is checked at compile time.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
// SIGTERM or SIGHUP, the first that came; 0 until one does.
std::atomic<int> terminationRaised{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

// Only a store: the batch is stopped later by the polling loop, not inside the handler.
extern "C" void RaiseInterrupt(int) {
  interruptRaised.store(true);
}

// The exchange succeeds only while the value is 0, so the first of SIGTERM or SIGHUP is kept and
// later ones change nothing.
extern "C" void RaiseTermination(int signal) {
  int none = 0;
  terminationRaised.compare_exchange_strong(none, signal);
}

class InterruptFlag {
 public:
  // Installs the handlers for the object's lifetime; the destructor puts back the dispositions
  // saved here.
  InterruptFlag() {
    // Reset before installing, so a flag from an earlier run in this process does not carry over.
    interruptRaised = false;
    struct sigaction action {};
    action.sa_handler = RaiseInterrupt;
    // SA_RESETHAND restores the default SIGINT action after one delivery, which lets a second
    // Ctrl-C end the program; SA_RESTART resumes interrupted system calls instead of failing them
    // with EINTR.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_);
    terminationRaised = 0;
    struct sigaction termination {};
    termination.sa_handler = RaiseTermination;
    // No SA_RESETHAND: repeated SIGTERM or SIGHUP keep landing in the handler and never end the
    // process directly.
    termination.sa_flags = SA_RESTART;
    sigemptyset(&termination.sa_mask);
    sigaction(SIGTERM, &termination, &previousTerm_);
    sigaction(SIGHUP, &termination, &previousHup_);
  }
  ~InterruptFlag() {
    sigaction(SIGINT, &previous_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
    sigaction(SIGHUP, &previousHup_, nullptr);
  }
  InterruptFlag(const InterruptFlag&) = delete;
  InterruptFlag& operator=(const InterruptFlag&) = delete;

  // True once for each Ctrl-C.
  bool Take() { return interruptRaised.exchange(false); }
  // SIGTERM or SIGHUP once one came, else 0.
  int Termination() const { return terminationRaised; }

 private:
  // The dispositions in force before the constructor, one for each signal handled.
  struct sigaction previous_ {};
  struct sigaction previousTerm_ {};
  struct sigaction previousHup_ {};
};

// A reason that names the input's link names the input.
std::string ReasonText(std::string reason, const CatalogueStaging::Entry& entry) {
  // Each occurrence of the staged source path becomes the input the user named. The search resumes
  // after the inserted text, so an input that contains the source is not replaced again; an empty
  // source changes nothing.
  for (size_t at = reason.find(entry.source); !entry.source.empty() && at != std::string::npos;
       at = reason.find(entry.source, at + entry.input.size())) {
    reason.replace(at, entry.source.size(), entry.input);
  }
  return reason;
}

// Staging entries and controller rows pair up in order. A row is consumed only by an entry that
// has a source and was not skipped, so skipped entries and those without a source take no row. The
// status ranks failed above stopped above done. Example: Done, Abort, Fail gives kExitFailed,
// while Done, Abort gives kExitStopped.
int PrintResults(const std::vector<app::SourceRow>& rows, const CatalogueStaging& staging,
                 std::ostream& out) {
  int status = kExitDone;
  int row = 0;
  for (const CatalogueStaging::Entry& entry : staging.Entries()) {
    if (entry.skipped) {
      out << "Skipped: " << entry.input << " -> " << entry.finalName << " exists\n";
      continue;
    }
    // A problem without a partial file means staging failed that input; if it has a source, its
    // row is still consumed so the later entries stay aligned.
    if (entry.source.empty() || (!entry.partial && !entry.problem.empty())) {
      out << "Fail: " << entry.input << ": " << entry.problem << '\n';
      status = kExitFailed;
      row += entry.source.empty() ? 0 : 1;
      continue;
    }
    const app::SourceRow& source = rows.at(static_cast<size_t>(row++));
    const bool stopped = entry.result == app::RowState::kStopped;
    if (entry.result == app::RowState::kDone || stopped) {
      out << (stopped ? "Abort" : "Done") << ": " << entry.input << " -> "
          << (entry.published.empty() ? "no output written" : entry.published) << '\n';
      // Stopped never replaces a failed status.
      if (stopped && status == kExitDone) status = kExitStopped;
    } else if (entry.result == app::RowState::kFailed) {
      out << "Fail: " << entry.input << ": "
          << (entry.problem.empty() ? ReasonText(source.FailReason, entry) : entry.problem) << '\n';
      status = kExitFailed;
    } else {
      // Neither done, stopped nor failed: the row never ran, for example after a stop or because
      // its name was busy.
      out << "Not converted: " << entry.input << '\n';
      if (status == kExitDone) status = kExitStopped;
    }
  }
  return status;
}

}  // namespace

// Any argument equal to --format selects this mode, wherever it stands.
bool IsCatalogueConvert(const Arguments& args) {
  return std::find(args.begin(), args.end(), "--format") != args.end();
}

int CatalogueConvertCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
  // Anywhere, since the mode is chosen by --format, which comes first.
  if (std::find(args.begin(), args.end(), "--help") != args.end() ||
      std::find(args.begin(), args.end(), "-h") != args.end()) {
    out << kCatalogueUsage;
    return kExitDone;
  }
  CatalogueArguments arguments;
  // std::cin is read only when a --files-from list is "-".
  if (const std::string problem = Parse(args, arguments, std::cin); !problem.empty()) {
    WriteWhole(err, "quorbel-cli convert: " + problem + "\n\n" + kCatalogueUsage);
    return kExitBadUsage;
  }
  app::MainSettings main;
  app::AdditionalOptions dialog(main);
  if (const std::string problem = ApplyChoices(arguments, main, dialog); !problem.empty()) {
    WriteWhole(err, "quorbel-cli convert: " + problem + '\n');
    return kExitBadUsage;
  }
  // Declared before the controller: the rows' files are renamed or removed after its engine
  // has closed them.
  CatalogueStaging staging;
  std::vector<std::string> sources = arguments.inputs;
  // Without the folder the controller refuses the batch with its own message.
  std::error_code error;
  // When the folder is missing, staging is skipped and the raw inputs go to the controller.
  if (std::filesystem::is_directory(Trim(arguments.folder), error)) {
    const std::string problem = staging.Prepare(arguments.folder, main.OutputTag(), arguments.inputs,
                                                arguments.overwrite, arguments.skipExisting);
    if (!problem.empty()) {
      WriteWhole(err, "quorbel-cli convert: " + problem + '\n');
      return kExitFailed;
    }
    sources = staging.Sources();
    // Nothing left to convert: the staging's results print with no rows, and no controller is
    // built.
    if (sources.empty()) return PrintResults({}, staging, out);
  }
  CommandLineView view(err);
  app::BatchController controller(main, dialog, view);
  // The staging names the outputs, and a file stopped by Ctrl-C keeps its trailer and its name.
  controller.LeaveOutputsToCaller();
  // Rows whose temporary name another process holds are not converted. The engine starts the
  // next row on its own as one ends, so the row after the ones that run is claimed ahead.
  const auto claimFrom = [&](int row) {
    // Makes up to atOnce + 1 passes. Each pass asks the staging to claim from `row` and unchecks
    // each row it reports busy. It then moves `row` just past the next claimed row. Example:
    // atOnce 1 gives two passes from row 0.
    for (int claims = 0; claims <= arguments.atOnce && row < controller.RowCount(); ++claims) {
      for (const int busy : staging.ClaimFrom(row)) controller.SetRowChecked(busy, false);
      while (row < controller.RowCount() && !staging.Claimed(row)) ++row;
      ++row;
    }
  };
  view.onRowChanged = [&](int row) {
    // Rows outside the controller's list are ignored.
    if (row < 0 || row >= controller.RowCount()) return;
    const app::SourceRow& source = controller.Rows()[static_cast<size_t>(row)];
    staging.RowResult(row, source.State, arguments.overwrite, arguments.skipExisting);
    // Once a row ends, claiming resumes from the next row, keeping one claimed row ahead of those
    // running.
    if (app::RowEnded(source)) claimFrom(row + 1);
  };
  // Fails before any signal handler is installed or any file is claimed.
  if (!controller.LoadEngineLibraries("")) return kExitFailed;

  // Before the first temporary file is claimed, so that SIGTERM or SIGHUP never leaves one.
  InterruptFlag interrupt;
  controller.AddFiles(sources);
  claimFrom(0);
  // Refused (its message is out): no row was started.
  if (interrupt.Termination() == 0 && !controller.ConvertCheckedRows()) return kExitBadUsage;
  bool terminating = false;
  view.queue.RunUntil([&] { return !controller.Busy(); },
                      [&] {
                        // `terminating` makes a termination act once: unfinished files are dropped
                        // before the batch is asked to finish.
                        if (!terminating && interrupt.Termination() != 0) {
                          terminating = true;
                          staging.DropUnfinished();
                          controller.StopBatch(app::BatchController::StopKind::kFinish);
                        }
                        // Each Ctrl-C taken asks the batch to finish again; after the first, a
                        // further SIGINT gets the default action.
                        if (interrupt.Take()) controller.StopBatch(app::BatchController::StopKind::kFinish);
                      },
                      kInterruptPoll);
  const int status = PrintResults(controller.Rows(), staging, out);
  // A termination signal overrides the results' status, even when every file finished: its number
  // is added to kExitBySignalBase.
  if (const int signal = interrupt.Termination(); signal != 0) return kExitBySignalBase + signal;
  return status;
}

}  // namespace quorbel::cli
