// Where the list's "Open Output Folder" and "Play Output File" lead, and the folder a batch's
// notification opens.
#pragma once

#include <QUrl>
#include <string>

#include "core/batch/source_row.h"

namespace quorbel::window {

// A done row's output file; empty for any other row, and for none (null).
QUrl OutputFileUrl(const app::SourceRow* row);
// The folder of a done row's output file (the output folder may have changed since); otherwise
// `outputFolder`, the one the window shows; empty when that is blank.
QUrl OutputFolderUrl(const app::SourceRow* row, const std::string& outputFolder);

}  // namespace quorbel::window
