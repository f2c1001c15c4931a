// The window's language: the program's translation and Qt's own (the texts of Qt's dialogs and
// buttons) for the desktop's language, which QLocale::system() reads from LC_ALL, LC_MESSAGES,
// LANG and LANGUAGE. Where no translation fits, the texts stay as the code has them (English).
#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;
class QTranslator;

namespace quorbel::window {

// Where the program's .qm files are: translations/ beside the program (the build tree), else
// the installed folder (share/quorbel/translations, relative to the program's folder).
QString TranslationsFolder(const QString& programFolder);

// Loads the program's translation for the first of `locale`'s languages that has one, unless
// English comes first; false when the texts stay English.
bool LoadProgramTranslation(QTranslator& translator, const QLocale& locale, const QString& programFolder);

// Installs the program's and Qt's translations for `locale` in `application`, which owns them.
void InstallTranslations(QCoreApplication& application, const QLocale& locale, const QString& programFolder);

// The folder of the running program, also before a QCoreApplication exists.
QString RunningProgramFolder();

}  // namespace quorbel::window
