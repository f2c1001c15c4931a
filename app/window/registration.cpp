/*
 * Finds the registration script beside the program and launches it detached, so the program
 * neither waits for it nor reads its result.
 */
#include "registration.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace quorbel::window {

QString RegistrationScript(const QString& programFolder, const QStringList& relativeScripts) {
  const QDir folder(programFolder);
  // reg.sh is tried first, then each given path in order; the first executable regular file wins.
  for (const QString& candidate : QStringList{QStringLiteral("reg.sh")} + relativeScripts) {
    if (candidate.isEmpty()) continue;
    const QFileInfo script(folder.filePath(candidate));
    if (script.isFile() && script.isExecutable()) return script.canonicalFilePath();
  }
  return {};
}

bool StartRegistration(const QString& script) {
  if (script.isEmpty()) return false;
  QProcess process;
  process.setProgram(script);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  // The started process outlives this QProcess object, which is destroyed on return.
  return process.startDetached();
}

}  // namespace quorbel::window
