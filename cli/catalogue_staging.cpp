#include "catalogue_staging.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/text.h"
#include "output_names.h"

namespace quorbel::cli {

namespace fs = std::filesystem;

namespace {

std::string LowerExtension(const std::string& tag) {
  std::string extension = "." + tag;
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

bool ExistsOnDisk(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

std::string PrivateFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = (fs::path(base != nullptr && *base != '\0' ? base : "/tmp") / "quorbel-cli-XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

}  // namespace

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
  std::vector<std::string> planned;
  const auto taken = [&](const std::string& path) {
    return (avoidDisk && ExistsOnDisk(path)) ||
           std::any_of(planned.begin(), planned.end(),
                       [&](const std::string& p) { return SameFile(p, path); }) ||
           std::any_of(inputs.begin(), inputs.end(),
                       [&](const std::string& in) { return SameFile(in, path); });
  };
  for (const std::string& input : inputs) {
    fs::path wanted = fs::path(Trim(folder)) / fs::path(input).filename();
    wanted.replace_extension(extension);
    std::string finalName = wanted.string();
    for (int number = 1; taken(finalName); ++number) finalName = NumberedName(wanted.string(), number);
    planned.push_back(finalName);
    Entry entry;
    entry.input = input;
    entry.finalName = finalName;
    entry.skipped = skipExisting && ExistsOnDisk(finalName);
    entries_.push_back(std::move(entry));
  }

  for (Entry& entry : entries_) {
    if (entry.skipped) continue;
    if (linkFolder_.empty()) {
      linkFolder_ = PrivateFolder();
      if (linkFolder_.empty()) return "cannot make a private folder for the inputs' links";
    }
    entry.partial = std::make_unique<PartialOutput>(entry.finalName);
    if (entry.partial->TakeOver() != PartialOutput::Claim::kClaimed) {
      entry.problem = entry.partial->Problem();
      entry.partial.reset();
      continue;
    }
    // The controller replaces the link's extension by the format's: what stays is the temporary
    // name's stem. A link of its own per entry: the planned names, and so the stems, differ.
    const std::string inputExtension = fs::path(entry.input).extension().string();
    const std::string linkName = fs::path(entry.partial->TemporaryName()).stem().string() +
                                 (inputExtension.empty() ? ".in" : inputExtension);
    std::error_code error;
    const fs::path link = fs::path(linkFolder_) / linkName;
    fs::create_symlink(fs::absolute(entry.input, error), link, error);
    if (error) {
      entry.problem = "cannot link '" + link.string() + "' to '" + entry.input + "': " + error.message();
      entry.partial.reset();
      continue;
    }
    entry.source = link.string();
  }
  return "";
}

std::vector<std::string> CatalogueStaging::Sources() const {
  std::vector<std::string> sources;
  for (const Entry& entry : entries_) {
    if (!entry.source.empty()) sources.push_back(entry.source);
  }
  return sources;
}

void CatalogueStaging::RowResult(int row, const std::string& result, bool overwrite, bool skipExisting) {
  Entry* entry = Running(row);
  if (entry == nullptr || !entry->result.empty()) return;
  if (result != "Done" && result != "Abort" && result != "Fail") return;
  entry->result = result;
  if (result == "Fail") {
    entry->partial->Discard();
    return;
  }
  switch (entry->partial->Publish(overwrite, skipExisting)) {
    case PartialOutput::Outcome::kPublished:
    case PartialOutput::Outcome::kKeptExisting:
      entry->published = entry->partial->PublishedName();
      break;
    case PartialOutput::Outcome::kNothingWritten:
      break;
    case PartialOutput::Outcome::kFailed:
      entry->result = "Fail";
      entry->problem = entry->partial->Problem();
      break;
  }
}

CatalogueStaging::Entry* CatalogueStaging::Running(int row) {
  for (Entry& entry : entries_) {
    if (entry.source.empty()) continue;
    if (row-- == 0) return &entry;
  }
  return nullptr;
}

}  // namespace quorbel::cli
