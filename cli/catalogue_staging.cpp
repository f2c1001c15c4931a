/*
 * Plans one final output name per input, then gives the controller each input through a symbolic
 * link, in a private temporary folder, named after that output's temporary name. Prepare must run
 * first: it fills entries_, one per input in order, and rows_, which maps each controller row to
 * the entry it converts. Sources, ClaimFrom, Claimed and RowResult all reach entries through rows_
 * and its row numbers, so a row is claimed before it is converted and reported to RowResult once
 * it ends. The destructor removes the link folder.
 */
#include "catalogue_staging.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/text.h"
#include "file_set.h"

namespace quorbel::cli {

namespace fs = std::filesystem;
using app::NumberedName;
using app::PartialName;
using app::PartialOutput;

namespace {

// Gives the tag a dot and lowercases it, e.g. "MP4" becomes ".mp4"; the lambda takes unsigned char
// so bytes above 127 reach std::tolower as valid values.
std::string LowerExtension(const std::string& tag) {
  std::string extension = "." + tag;
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// symlink_status does not follow links, so a dangling link still counts as existing; an error
// counts as absent.
bool ExistsOnDisk(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// Falls back to /tmp when TMPDIR is unset or empty; mkdtemp replaces the XXXXXX in place and
// creates the folder, and an empty result tells Prepare it failed.
std::string PrivateFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = (fs::path(base != nullptr && *base != '\0' ? base : "/tmp") / "quorbel-cli-XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

}  // namespace

// The error_code overload keeps remove_all from throwing out of the destructor.
CatalogueStaging::~CatalogueStaging() {
  if (linkFolder_.empty()) return;
  std::error_code error;
  fs::remove_all(linkFolder_, error);
}

std::string CatalogueStaging::Prepare(const std::string& folder, const std::string& outputTag,
                                      const std::vector<std::string>& inputs, bool overwrite,
                                      bool skipExisting) {
  const std::string extension = LowerExtension(outputTag);
  const bool avoidDisk = !overwrite && !skipExisting;
  // Seeding the set with every input means no planned name can equal an input, e.g. converting
  // clip.mp4 to mp4 in its own folder.
  FileSet taken;
  for (const std::string& input : inputs) taken.Add(input);
  for (const std::string& input : inputs) {
    fs::path wanted = fs::path(Trim(folder)) / fs::path(input).filename();
    wanted.replace_extension(extension);
    std::string finalName = wanted.string();
    // The disk is consulted only without --overwrite and --skip-existing; each try numbers
    // `wanted`, not the last try, so numbers never pile up.
    for (int number = 1; (avoidDisk && ExistsOnDisk(finalName)) || taken.Find(finalName) != nullptr;
         ++number) {
      finalName = NumberedName(wanted.string(), number);
    }
    // Later inputs with the same stem, e.g. a/clip.avi and b/clip.mov, then get different names.
    taken.Add(finalName);
    Entry entry;
    entry.input = input;
    entry.finalName = finalName;
    entry.skipped = skipExisting && ExistsOnDisk(finalName);
    entries_.push_back(std::move(entry));
  }

  // The folder is made only when some entry runs, so an all-skipped list makes none.
  for (Entry& entry : entries_) {
    if (entry.skipped) continue;
    if (linkFolder_.empty()) {
      linkFolder_ = PrivateFolder();
      // Returning here leaves entries_ filled but rows_ empty, so Sources is empty.
      if (linkFolder_.empty()) return "cannot make a private folder for the inputs' links";
    }
    // The controller replaces the link's extension by the format's: what stays is the temporary
    // name's stem. A link of its own per entry: the planned names, and so the stems, differ.
    const std::string inputExtension = fs::path(entry.input).extension().string();
    const std::string linkName = fs::path(PartialName(entry.finalName)).stem().string() +
                                 (inputExtension.empty() ? ".in" : inputExtension);
    std::error_code error;
    const fs::path link = fs::path(linkFolder_) / linkName;
    // The target is made absolute because a relative one would resolve against the link folder.
    fs::create_symlink(fs::absolute(entry.input, error), link, error);
    if (error) {
      // The entry keeps an empty source, so it gets no controller row.
      entry.problem = "cannot link '" + link.string() + "' to '" + entry.input + "': " + error.message();
      continue;
    }
    entry.source = link.string();
  }
  // Rows count only linked entries: skipped, linked, failed, linked gives rows_ {1, 3}.
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].source.empty()) rows_.push_back(i);
  }
  return "";
}

// Walks forward from `row` until it reaches a row already holding its file or claims one; each row
// it cannot claim keeps the reason and is returned. Running's null past the last row ends the
// walk.
std::vector<int> CatalogueStaging::ClaimFrom(int row) {
  std::vector<int> unclaimed;
  for (Entry* entry = Running(row); entry != nullptr; entry = Running(++row)) {
    if (entry->partial) return unclaimed;
    auto partial = std::make_unique<PartialOutput>(entry->finalName);
    if (partial->TakeOver() == PartialOutput::Claim::kClaimed) {
      entry->partial = std::move(partial);
      return unclaimed;
    }
    entry->problem = partial->Problem();
    unclaimed.push_back(row);
  }
  return unclaimed;
}

bool CatalogueStaging::Claimed(int row) const {
  return row >= 0 && static_cast<size_t>(row) < rows_.size() &&
         entries_[rows_[static_cast<size_t>(row)]].partial;
}

std::vector<std::string> CatalogueStaging::Sources() const {
  std::vector<std::string> sources;
  for (const size_t entry : rows_) sources.push_back(entries_[entry].source);
  return sources;
}

// Only a claimed row without a result, reported with an end state, is handled, so each file is
// published or discarded at most once.
void CatalogueStaging::RowResult(int row, app::RowState state, bool overwrite, bool skipExisting) {
  Entry* entry = Running(row);
  if (entry == nullptr || entry->result != app::RowState::kIdle || !entry->partial) return;
  if (state != app::RowState::kDone && state != app::RowState::kStopped && state != app::RowState::kFailed)
    return;
  entry->result = state;
  if (state == app::RowState::kFailed || (state == app::RowState::kStopped && dropUnfinished_)) {
    entry->partial->Discard();
    return;
  }
  // A failed publish turns the row's result into kFailed with the reason.
  switch (entry->partial->Publish(overwrite, skipExisting)) {
    case PartialOutput::Outcome::kPublished:
    case PartialOutput::Outcome::kKeptExisting:
      entry->published = entry->partial->PublishedName();
      break;
    case PartialOutput::Outcome::kNothingWritten:
      break;
    case PartialOutput::Outcome::kFailed:
      entry->result = app::RowState::kFailed;
      entry->problem = entry->partial->Problem();
      break;
  }
}

// Maps a controller row to its entry through rows_; out of range gives null.
CatalogueStaging::Entry* CatalogueStaging::Running(int row) {
  return row >= 0 && static_cast<size_t>(row) < rows_.size() ? &entries_[rows_[static_cast<size_t>(row)]]
                                                             : nullptr;
}

}  // namespace quorbel::cli
