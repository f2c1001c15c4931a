// The window's translations: every .ts file complete and in step with the sources, the help of
// `quorbel --help` in the language of the environment, and the core's texts in the window's
// language.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <ostream>
#include <set>

#include "window/core_texts.h"
#include "window/translations.h"

// Readable failures: texts as text.
void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace quorbel::window {
namespace {

// The three languages every test here checks; each needs a committed quorbel_<language>.ts in the
// translations folder, or the copy in the first test fails its assertion.
const QStringList kLanguages = {QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es")};

QString TsFile(const QString& folder, const QString& language) {
  return QDir(folder).filePath(QStringLiteral("quorbel_%1.ts").arg(language));
}

// A missing or unreadable file reads as an empty array, so the comparison below fails unless both
// sides are empty.
QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Collects `%` followed by one digit as a set, so order and repeats do not count: "%1 of %2, %1"
// gives {%1, %2}. "%10" is taken as %1, and "%n" is not matched; plural texts check %n separately
// below.
std::set<QString> Placeholders(const QString& text) {
  std::set<QString> found;
  for (const QRegularExpressionMatch& match : QRegularExpression(QStringLiteral("%\\d")).globalMatch(text))
    found.insert(match.captured());
  return found;
}

// Accelerator marks: "&" before a letter, not "&&".
qsizetype Accelerators(const QString& text) {
  // "&&" is removed first so a literal ampersand is not counted: "Save && &Quit" becomes "Save
  // &Quit", which counts 1.
  return QString(text).remove(QStringLiteral("&&")).count(QLatin1Char('&'));
}

// One <message> of a .ts file, with the name of the context it sits in; `type` is the
// translation's type attribute, empty once the text is finished.
struct Message {
  QString context, source, type;
  bool numerus = false;
  // The translation; a plural text has one form per plural of the language.
  QStringList forms;
};

// Walks the start elements in document order: each context <name> sets the context for the
// messages after it, <message> appends an entry, and the <source>, <translation> and <numerusform>
// that follow fill in the last entry.
std::vector<Message> Messages(const QString& path) {
  QFile file(path);
  // EXPECT rather than ASSERT because gtest's ASSERT cannot return a value here; an unopened file
  // yields no messages, which the size check then fails.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
  QXmlStreamReader xml(&file);
  std::vector<Message> messages;
  QString context;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("name")) {
      context = xml.readElementText();
    } else if (xml.name() == QLatin1String("message")) {
      messages.push_back(
          {context, {}, {}, xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes"), {}});
    } else if (xml.name() == QLatin1String("source")) {
      messages.back().source = xml.readElementText();
    } else if (xml.name() == QLatin1String("translation")) {
      messages.back().type = xml.attributes().value(QLatin1String("type")).toString();
      // A plural translation holds <numerusform> children, so reading its element text would stop
      // at the first child with an error; its forms are collected from those children instead.
      if (!messages.back().numerus) messages.back().forms << xml.readElementText();
    } else if (xml.name() == QLatin1String("numerusform")) {
      messages.back().forms << xml.readElementText();
    }
  }
  // A parse error is reported with the file's path.
  EXPECT_FALSE(xml.hasError()) << qPrintable(path) << ": " << qPrintable(xml.errorString());
  return messages;
}

// Unfinished, vanished or obsolete entries, a text the sources have and a file lacks, an empty
// translation or one that loses a placeholder or an accelerator: each fails here.
TEST(TranslationsTest, EveryLanguageIsCompleteAndInStepWithTheSources) {
  const QString committed = QStringLiteral(QUORBEL_SOURCE_DIR "/app/window/translations");
  // lupdate rewrites the copies in a scratch folder, so the committed files stay as they are and
  // can be compared with the result.
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  QStringList copies;
  for (const QString& language : kLanguages) {
    ASSERT_TRUE(QFile::copy(TsFile(committed, language), TsFile(scratch.path(), language)));
    copies << TsFile(scratch.path(), language);
  }
  // What scripts/update-translations.sh runs, into the copies.
  QProcess lupdate;
  // "-locations none" and "-no-obsolete" keep source line references and dropped texts out of the
  // rewritten files, so a copy equals its committed file only when that file already has neither
  // and holds every current text.
  lupdate.start(QStringLiteral(QUORBEL_LUPDATE),
                QStringList{QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                            QStringLiteral("-no-obsolete"), QStringLiteral(QUORBEL_SOURCE_DIR "/app/window"),
                            QStringLiteral("-ts")} +
                    copies);
  ASSERT_TRUE(lupdate.waitForFinished(60000));
  ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

  for (const QString& language : kLanguages) {
    SCOPED_TRACE(language.toStdString());
    // Byte equality: any text added to, removed from or changed in the sources makes lupdate
    // change the copy.
    EXPECT_EQ(Contents(TsFile(scratch.path(), language)), Contents(TsFile(committed, language)))
        << "the sources' texts differ from quorbel_" << language.toStdString()
        << ".ts: run scripts/update-translations.sh and translate what it adds";
    const std::vector<Message> messages = Messages(TsFile(committed, language));
    // More than 50 messages guards against a file that parses but is nearly empty.
    EXPECT_GT(messages.size(), 50U);
    for (const Message& message : messages) {
      SCOPED_TRACE((message.context + QStringLiteral(": ") + message.source).toStdString());
      // Any type other than empty, such as unfinished, vanished or obsolete, fails here.
      EXPECT_EQ(message.type, QString());
      EXPECT_FALSE(message.forms.isEmpty());
      for (const QString& form : message.forms) {
        EXPECT_FALSE(form.trimmed().isEmpty());
        EXPECT_EQ(Placeholders(form), Placeholders(message.source));
        EXPECT_EQ(Accelerators(form), Accelerators(message.source));
        if (message.numerus) {
          // Each plural form must show the count, since %n is where it is filled in.
          EXPECT_TRUE(form.contains(QStringLiteral("%n"))) << form.toStdString();
        }
      }
    }
  }
}

// Runs the built program with --help under the system environment, with its four locale variables
// removed and `environment`'s NAME=value settings added. The name ends at the first '=', so a
// value may itself contain '='.
QString HelpFirstLine(const QStringList& environment) {
  QProcess program;
  QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
    variables.remove(QString::fromLatin1(name));
  for (const QString& setting : environment)
    variables.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
  program.setProcessEnvironment(variables);
  program.start(QStringLiteral(QUORBEL_PROGRAM_DIR "/quorbel"), {QStringLiteral("--help")});
  // "(failed)" matches no expected line, so a timeout or a nonzero exit shows up as a mismatch
  // with its environment.
  if (!program.waitForFinished(30000) || program.exitCode() != 0) return QStringLiteral("(failed)");
  return QString::fromUtf8(program.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
}

// The language comes from LC_ALL, LC_MESSAGES, LANG and LANGUAGE as the desktop sets them; the
// locale need not be installed. English where no translation fits.
TEST(TranslationsTest, HelpFollowsTheEnvironmentsLanguage) {
  const QString english = QStringLiteral("Usage: quorbel [FILE...]");
  const QString german = QStringLiteral("Aufruf: quorbel [DATEI...]");
  // The French line has a no-break space before the colon, which the comparison requires.
  const QString french = QStringLiteral("Utilisation\u00a0: quorbel [FICHIER...]");
  const QString spanish = QStringLiteral("Uso: quorbel [ARCHIVO...]");
  // For example, de_AT falls back to German, LC_MESSAGES overrides LANG, and LC_ALL=C wins over
  // LANG. With LANGUAGE=it:fr, French is chosen because there is no Italian; with en_GB:de the
  // result is English because English comes first.
  const std::vector<std::pair<QStringList, QString>> cases = {
      {{QStringLiteral("LANG=de_DE.UTF-8")}, german},
      {{QStringLiteral("LANG=fr_FR.UTF-8")}, french},
      {{QStringLiteral("LANG=es_ES.UTF-8")}, spanish},
      {{QStringLiteral("LANG=de_AT.UTF-8")}, german},
      {{QStringLiteral("LANG=C.UTF-8")}, english},
      {{}, english},
      {{QStringLiteral("LANG=it_IT.UTF-8")}, english},
      {{QStringLiteral("LANG=de_DE.UTF-8"), QStringLiteral("LC_MESSAGES=fr_FR.UTF-8")}, french},
      {{QStringLiteral("LANG=es_ES.UTF-8"), QStringLiteral("LC_ALL=C.UTF-8")}, english},
      {{QStringLiteral("LANG=de_DE.UTF-8"), QStringLiteral("LANGUAGE=es:de")}, spanish},
      {{QStringLiteral("LANG=de_DE.UTF-8"), QStringLiteral("LANGUAGE=it:fr")}, french},
      {{QStringLiteral("LANG=de_DE.UTF-8"), QStringLiteral("LANGUAGE=en_GB:de")}, english},
      {{QStringLiteral("LANG=en_US.UTF-8")}, english},
  };
  for (const auto& [environment, expected] : cases)
    EXPECT_EQ(HelpFirstLine(environment), expected) << environment.join(QLatin1Char(' ')).toStdString();
}

// Placeholders are filled from the core's own text, line breaks included; a text the table does
// not know, and every text where no translation is installed, stays as it is.
TEST(TranslationsTest, CoreTextsInTheWindowsLanguage) {
  int argc = 1;
  char name[] = "translations_test";
  char* argv[] = {name, nullptr};
  // QCoreApplication keeps the argc and argv references, so both live in this scope for as long as
  // it does; argv ends with a null pointer.
  QCoreApplication application(argc, argv);
  // The folder path holds its own "%2", quotes and the core's "\n\r" breaks. The German text
  // expected below shows the path inserted unchanged, the breaks turned into "\n" and the outer
  // quotes into „“.
  const std::string missingFolder =
      "The output folder \"/media/100%2 \"films\"\"\n\rdoes not exist or has been deleted!\n\rPlease choose "
      "a new "
      "output folder.";
  // Before any translation is installed, the text comes back unchanged.
  EXPECT_EQ(CoreText(missingFolder), QString::fromStdString(missingFolder));

  // German is installed from the program folder; the calls below expect German from then on.
  InstallTranslations(application, QLocale(QLocale::German, QLocale::Germany),
                      QStringLiteral(QUORBEL_PROGRAM_DIR));
  EXPECT_EQ(CoreText("Please Add Files To Convert!"),
            QStringLiteral("Bitte fügen Sie Dateien zum Konvertieren hinzu!"));
  EXPECT_EQ(CoreText(missingFolder),
            QStringLiteral("Der Ausgabeordner „/media/100%2 \"films\"“\nexistiert nicht oder "
                           "wurde gelöscht!\nBitte wählen Sie einen neuen Ausgabeordner."));
  EXPECT_EQ(CoreText("3 of 5 conversions completed. 2 failed."),
            QStringLiteral("3 von 5 Konvertierungen abgeschlossen, 2 fehlgeschlagen."));
  EXPECT_EQ(CoreText("Abort"), QStringLiteral("Abgebrochen"));
  EXPECT_EQ(CoreText("File Size : 1234"), QStringLiteral("Dateigröße: 1234"));
  // A percentage, a text the table lacks and the empty text are all returned as they are.
  for (const char* kept : {"37%", "Invalid data found when processing input", ""})
    EXPECT_EQ(CoreText(kept), QString::fromUtf8(kept));
  // Qt's own texts (its dialogs' buttons) come in the same language.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

}  // namespace
}  // namespace quorbel::window
