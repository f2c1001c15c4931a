#include "core_texts.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <array>
#include <vector>

namespace quorbel::window {

namespace {

// The core's texts as it words them, its line breaks "\n\r" written "\n" as the message boxes
// show them; %1, %2 and %3 stand for the parts it fills in. Keep them in
// step with app/core/batch (the messages of batch_flow and batch_controller, the progress cell's
// states, the status bar's file size).
constexpr std::array kCoreTexts = {
    QT_TRANSLATE_NOOP("CoreTexts", "Please Add Files To Convert!"),
    QT_TRANSLATE_NOOP("CoreTexts", "Please select an output folder!"),
    QT_TRANSLATE_NOOP("CoreTexts",
                      "The output folder \"%1\"\ndoes not exist or has been deleted!\nPlease choose a new "
                      "output folder."),
    QT_TRANSLATE_NOOP("CoreTexts", "Fail to add file to list!"),
    QT_TRANSLATE_NOOP("CoreTexts", "All Conversions Completed"),
    QT_TRANSLATE_NOOP("CoreTexts", "%1 of %2 conversions completed. %3 failed."),
    QT_TRANSLATE_NOOP("CoreTexts", "Stop all conversions?"),
    QT_TRANSLATE_NOOP("CoreTexts", "Please select an output folder"),
    QT_TRANSLATE_NOOP("CoreTexts", "Some files are missing. Please re-install this software"),
    QT_TRANSLATE_NOOP("CoreTexts", "Done"),
    QT_TRANSLATE_NOOP("CoreTexts", "Fail"),
    QT_TRANSLATE_NOOP("CoreTexts", "Abort"),
    QT_TRANSLATE_NOOP("CoreTexts", "Error"),
    QT_TRANSLATE_NOOP("CoreTexts", "File Size : %1"),
};

// The English pattern of a text with placeholders: each %N matches any run of characters.
QRegularExpression Pattern(const char* source) {
  QString pattern = QRegularExpression::escape(QString::fromUtf8(source));
  // escape() writes "%1" as "\%1".
  pattern.replace(QRegularExpression(QStringLiteral("\\\\%\\d")), QStringLiteral("(.*)"));
  return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                            QRegularExpression::DotMatchesEverythingOption);
}

}  // namespace

QString CoreText(const std::string& text) {
  // The list's cells ask on every repaint: the patterns are made once.
  static const std::vector<QRegularExpression> patterns = [] {
    std::vector<QRegularExpression> made;
    for (const char* source : kCoreTexts) made.push_back(Pattern(source));
    return made;
  }();
  const QString shown = QString::fromStdString(text);
  const QString lines = QString(shown).replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  for (size_t index = 0; index < kCoreTexts.size(); ++index) {
    const char* source = kCoreTexts[index];
    const QString translated = QCoreApplication::translate("CoreTexts", source);
    if (translated == QLatin1String(source)) continue;
    const QRegularExpressionMatch match = patterns[index].match(lines);
    if (!match.hasMatch()) continue;
    // All parts in one pass, so that a part holding "%2" is not filled in again.
    const QStringList parts = match.capturedTexts().mid(1);
    switch (parts.size()) {
      case 0:
        return translated;
      case 1:
        return translated.arg(parts[0]);
      case 2:
        return translated.arg(parts[0], parts[1]);
      default:
        return translated.arg(parts[0], parts[1], parts[2]);
    }
  }
  return shown;
}

}  // namespace quorbel::window
