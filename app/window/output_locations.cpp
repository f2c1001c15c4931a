/*
 * Turns a batch row into the URLs the window opens: the absolute output file of a row in the done
 * state, or that file's folder, with the window's output folder text as the fallback.
 */
#include "output_locations.h"

#include <QFileInfo>
#include <QString>

namespace quorbel::window {

QUrl OutputFileUrl(const app::SourceRow* row) {
  if (row == nullptr || row->State != app::RowState::kDone || row->OutputFile.empty()) return {};
  return QUrl::fromLocalFile(QFileInfo(QString::fromStdString(row->OutputFile)).absoluteFilePath());
}

QUrl OutputFolderUrl(const app::SourceRow* row, const std::string& outputFolder) {
  const QUrl file = OutputFileUrl(row);
  if (!file.isEmpty()) return QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath());
  // Trimmed, so a folder text of only blanks counts as empty.
  const QString folder = QString::fromStdString(outputFolder).trimmed();
  if (folder.isEmpty()) return {};
  return QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath());
}

}  // namespace quorbel::window
