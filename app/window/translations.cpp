#include "translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "window_config.h"

namespace quorbel::window {

QString TranslationsFolder(const QString& programFolder) {
  const QDir folder(programFolder);
  const QString beside = folder.filePath(QString::fromLatin1(config::kTranslations));
  if (QFileInfo(beside).isDir()) return beside;
  return QDir::cleanPath(folder.filePath(QString::fromLatin1(config::kInstalledTranslations)));
}

bool LoadProgramTranslation(QTranslator& translator, const QLocale& locale, const QString& programFolder) {
  const QString folder = TranslationsFolder(programFolder);
  // The languages in the user's order. English, the code's own, has no file: it ends the search,
  // so that "en:de" gives English, not German.
  for (QString language : locale.uiLanguages()) {
    language.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (language == QLatin1String("en") || language.startsWith(QLatin1String("en_"))) return false;
    // Also tries the language without its country ("de_AT": "de").
    if (translator.load(QStringLiteral("quorbel_") + language, folder)) return true;
  }
  return false;
}

void InstallTranslations(QCoreApplication& application, const QLocale& locale, const QString& programFolder) {
  // Qt's own only where the program speaks the language too, so that a window is never half in
  // one language and half in another.
  auto program = std::make_unique<QTranslator>();
  if (!LoadProgramTranslation(*program, locale, programFolder)) return;
  QCoreApplication::installTranslator(program.get());
  program.release()->setParent(&application);
  auto qt = std::make_unique<QTranslator>();
  if (!qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return;
  QCoreApplication::installTranslator(qt.get());
  qt.release()->setParent(&application);
}

QString RunningProgramFolder() {
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

}  // namespace quorbel::window
