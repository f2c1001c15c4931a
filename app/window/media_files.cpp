/*
 * Converts a filter text of "description|patterns|" pairs into the name filters and pattern lists
 * Qt's file dialog and folder listings take, and expands dropped paths into files. Split decodes
 * the text as UTF-8 and cuts it at one character; Patterns cuts a ';' list and keeps only its
 * non-blank entries.
 */
#include "media_files.h"

#include <QDir>
#include <QFileInfo>

namespace quorbel::window {

namespace {

QStringList Split(std::string_view text, char separator) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).split(QLatin1Char(separator));
}

// For example "*.avi; ;*.mpg " gives "*.avi" and "*.mpg": each entry is trimmed, and blank ones
// are dropped.
QStringList Patterns(const QString& list) {
  QStringList patterns;
  for (const QString& pattern : list.split(QLatin1Char(';'))) {
    if (!pattern.trimmed().isEmpty()) patterns << pattern.trimmed();
  }
  return patterns;
}

}  // namespace

QString QtNameFilters(std::string_view filter) {
  const QStringList parts = Split(filter, '|');
  QStringList filters;
  // Only whole pairs count: "A|*.a|" splits into "A", "*.a" and "", so the empty tail, or any
  // unpaired last part, is skipped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    filters << parts[i] + QStringLiteral(" (") + Patterns(parts[i + 1]).join(QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
}

QStringList FirstPatterns(std::string_view filter) {
  const QStringList parts = Split(filter, '|');
  // A text without a '|' has no pattern part, so this gives an empty list.
  return parts.size() > 1 ? Patterns(parts[1]) : QStringList();
}

QStringList ExpandDroppedPaths(const QStringList& paths, const QStringList& patterns) {
  QStringList files;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (info.isDir()) {
      const QDir folder(path);
      for (const QFileInfo& file : folder.entryInfoList(patterns, QDir::Files, QDir::Name | QDir::IgnoreCase))
        files << file.absoluteFilePath();
    } else if (info.isFile()) {
      files << info.absoluteFilePath();
    }
  }
  return files;
}

}  // namespace quorbel::window
