// The catalogue mode's outputs under temporary names. The batch controller, as the window does,
// names each output after its source file in the output folder. So that it writes the hidden
// temporary name (see partial_output.h) instead, it is given each input through a link whose name
// leads to that name: a link ".clip.partial.avi" to clip.avi, in a private folder, makes it write
// OUTDIR/.clip.partial.mp4. When a row ends its file is renamed to the final name planned here;
// the controller and the window are unchanged. Only the rows being converted and the one after
// them hold their temporary files (and their locks) open, so a list of any length can be
// converted.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/batch/partial_output.h"
#include "core/batch/source_row.h"

namespace quorbel::cli {

class CatalogueStaging {
 public:
  struct Entry {
    std::string input;
    std::string finalName;
    bool skipped = false;  // --skip-existing and the output exists
    std::string problem;   // why the entry did not run or failed, where the controller cannot tell
    std::string source;    // the link the controller gets; empty when the entry does not run
    std::unique_ptr<app::PartialOutput> partial;  // once claimed
    app::RowState result = app::RowState::kIdle;  // the row's end (done, stopped, failed) once it has one
    std::string published;                        // where the output went
  };

  CatalogueStaging() = default;
  // Removes the links and their folder; the temporary files of rows that did not end are
  // removed by their PartialOutput.
  ~CatalogueStaging();
  CatalogueStaging(const CatalogueStaging&) = delete;
  CatalogueStaging& operator=(const CatalogueStaging&) = delete;

  // Plans each input's final name in `folder` for the format's `outputTag` as the window names
  // rows (the source's name with the new extension; without `overwrite` and `skipExisting` made
  // unique against the files there), and unique among the inputs, never an input itself. Then
  // makes the links. Returns an empty string, or why the folder of the links could not be made.
  std::string Prepare(const std::string& folder, const std::string& outputTag,
                      const std::vector<std::string>& inputs, bool overwrite, bool skipExisting);

  // The sources to hand to the controller, in order: one per entry that runs.
  std::vector<std::string> Sources() const;
  // Claims the temporary name of the controller's row `row` (counted among Sources) before it
  // is converted. A row whose name another process holds is passed over and the next one
  // claimed; returns the rows passed over, which the controller must not convert. Nothing when
  // the row is claimed already.
  std::vector<int> ClaimFrom(int row);
  bool Claimed(int row) const;
  // The controller's row `row` is now in `state`; an end publishes or discards its file, once.
  void RowResult(int row, app::RowState state, bool overwrite, bool skipExisting);
  // From now on a stopped row's file is removed instead of published: the program is ending
  // (SIGTERM, SIGHUP) and the row will be converted again.
  void DropUnfinished() { dropUnfinished_ = true; }

  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  Entry* Running(int row);

  std::string linkFolder_;
  std::vector<Entry> entries_;
  std::vector<size_t> rows_;  // the entries the controller converts, by its row
  bool dropUnfinished_ = false;
};

}  // namespace quorbel::cli
