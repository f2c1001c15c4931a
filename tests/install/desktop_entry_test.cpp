// The desktop entry's MimeType: "Open with" lists the program for the files its open dialog
// offers. Every pattern of the dialog's filter is matched against the system's MIME database;
// each type a pattern maps to is in the entry, and each type in the entry comes from a pattern.
#include <gtest/gtest.h>

#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "core/batch/media_info_text.h"

namespace {

// Playlists and cue sheets name media files rather than hold media: the dialog accepts them,
// but they are not offered to the desktop as something the program opens.
// Also *.ts, which names Qt's translation sources as well as MPEG transport streams.
const QSet<QString> kNotMedia = {QStringLiteral("audio/x-ms-asx"), QStringLiteral("application/ram"),
                                 QStringLiteral("application/x-cue"),
                                 QStringLiteral("text/vnd.trolltech.linguist")};

QStringList DialogPatterns() {
  const QString filter = QString::fromUtf8(quorbel::app::kOpenDialogFilter.data(),
                                           static_cast<qsizetype>(quorbel::app::kOpenDialogFilter.size()));
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList patterns;
  for (qsizetype i = 1; i < parts.size(); i += 2) {
    for (const QString& pattern : parts[i].split(QLatin1Char(';')))
      if (!pattern.trimmed().isEmpty()) patterns << pattern.trimmed();
  }
  return patterns;
}

QStringList EntryTypes() {
  QFile entry(QStringLiteral(QUORBEL_DESKTOP_ENTRY));
  if (!entry.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  const QRegularExpression line(QStringLiteral("^MimeType=(.*)$"), QRegularExpression::MultilineOption);
  return line.match(QString::fromUtf8(entry.readAll()))
      .captured(1)
      .split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The canonical names of the types a file name maps to.
QStringList TypesOfPattern(const QMimeDatabase& database, const QString& pattern) {
  QStringList names;
  for (const QMimeType& type : database.mimeTypesForFileName(QStringLiteral("file") + pattern.mid(1)))
    names << type.name();
  return names;
}

TEST(DesktopEntry, OffersTheProgramForTheOpenDialogsMediaTypes) {
  const QMimeDatabase database;
  const QStringList patterns = DialogPatterns();
  ASSERT_GT(patterns.size(), 30);
  const QStringList listed = EntryTypes();
  ASSERT_FALSE(listed.isEmpty()) << "no MimeType line in " << QUORBEL_DESKTOP_ENTRY;
  QSet<QString> canonicalListed;
  for (const QString& name : listed) {
    const QMimeType type = database.mimeTypeForName(name);
    ASSERT_TRUE(type.isValid()) << name.toStdString() << " is not a type the MIME database knows";
    canonicalListed << type.name();
  }

  QSet<QString> fromPatterns;
  for (const QString& pattern : patterns) {
    for (const QString& type : TypesOfPattern(database, pattern)) {
      fromPatterns << type;
      if (kNotMedia.contains(type)) continue;
      EXPECT_TRUE(canonicalListed.contains(type))
          << pattern.toStdString() << " maps to " << type.toStdString() << ", which the entry does not list";
    }
  }
  for (const QString& type : canonicalListed) {
    EXPECT_TRUE(fromPatterns.contains(type)) << type.toStdString() << " comes from no pattern of the dialog";
    EXPECT_FALSE(kNotMedia.contains(type)) << type.toStdString() << " holds no media";
  }
}

}  // namespace
