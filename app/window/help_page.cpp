/*
 * Chooses which help file path to hand to the browser.
 */
#include "help_page.h"

#include <QDir>
#include <QFileInfo>

namespace quorbel::window {

QString HelpPage(const QString& programFolder, const QString& besideProgram, const QString& installed) {
  const QDir folder(programFolder);
  const QString beside = QDir::cleanPath(folder.filePath(besideProgram));
  if (QFileInfo(beside).isFile()) return beside;
  const QFileInfo installedPage(folder.filePath(installed));
  // The empty check stops an empty name from testing the folder itself. The installed path is
  // returned canonical, with its ".." parts resolved.
  if (!installed.isEmpty() && installedPage.isFile()) return installedPage.canonicalFilePath();
  return beside;
}

}  // namespace quorbel::window
