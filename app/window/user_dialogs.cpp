/*
 * Implements the dialog interface twice. DesktopDialogs shows real Qt message boxes, file pickers
 * and a read-only text window. AnsweringDialogs writes one line per request to standard error and
 * answers without a person. Both pass message texts through MessageBoxText. MakeWarningBox and
 * MakeTextWindow build their windows without showing them and hand ownership to the caller.
 */
#include "user_dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>

namespace quorbel::window {

namespace {

// The message becomes one stderr line: "a\n\rb" first becomes "a\nb" in MessageBoxText, then the
// line "Warning: a / b".
void WriteLine(const QString& kind, const QString& text) {
  QString line = MessageBoxText(text);
  line.replace(QLatin1Char('\n'), QStringLiteral(" / "));
  std::fprintf(stderr, "%s: %s\n", qPrintable(kind), qPrintable(line));
  std::fflush(stderr);
}

}  // namespace

QString MessageBoxText(const QString& text) {
  QString shown = text;
  // Only a line feed followed by a carriage return is collapsed; a lone carriage return or a
  // "\r\n" pair stays as it is.
  shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  return shown;
}

void DesktopDialogs::Information(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, QCoreApplication::translate("UserDialogs", "Information"),
                           MessageBoxText(text));
}

std::unique_ptr<QMessageBox> MakeWarningBox(QWidget* parent, const QString& text) {
  // The caller owns the box; Warning below execs it, and the unique_ptr destroys it at the end of
  // that statement.
  return std::make_unique<QMessageBox>(QMessageBox::Warning,
                                       QCoreApplication::translate("UserDialogs", "Warning"),
                                       MessageBoxText(text), QMessageBox::Ok, parent);
}

std::unique_ptr<QDialog> MakeTextWindow(QWidget* parent, const QString& title, const QString& text) {
  auto dialog = std::make_unique<QDialog>(parent);
  dialog->setWindowTitle(title);
  // The window starts at 640x400; NoWrap keeps long lines whole and scrolls them horizontally.
  dialog->resize(640, 400);
  auto* column = new QVBoxLayout(dialog.get());
  auto* shown = new QPlainTextEdit(text, dialog.get());
  shown->setReadOnly(true);
  shown->setLineWrapMode(QPlainTextEdit::NoWrap);
  column->addWidget(shown);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog.get());
  // Close has the reject role, so it closes the dialog through reject.
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
  column->addWidget(buttons);
  return dialog;
}

void DesktopDialogs::Warning(QWidget* parent, const QString& text) {
  MakeWarningBox(parent, text)->exec();
}

bool DesktopDialogs::Question(QWidget* parent, const QString& text) {
  // No is the default button, so pressing Enter alone does not confirm.
  return QMessageBox::question(parent, QCoreApplication::translate("UserDialogs", "Information"),
                               MessageBoxText(text), QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

QString DesktopDialogs::ExistingFolder(QWidget* parent, const QString& headline) {
  // An empty start folder leaves the starting directory to QFileDialog.
  return QFileDialog::getExistingDirectory(parent, headline, QString(), QFileDialog::ShowDirsOnly);
}

QStringList DesktopDialogs::OpenFiles(QWidget* parent, const QString& nameFilters) {
  // The descriptions already name their patterns: the dialog shows them without a second list.
  return QFileDialog::getOpenFileNames(parent, QString(), QString(), nameFilters, nullptr,
                                       QFileDialog::HideNameFilterDetails);
}

void DesktopDialogs::ShowModal(QDialog& dialog) {
  dialog.exec();
}

void DesktopDialogs::ShowText(QWidget* parent, const QString& title, const QString& text) {
  MakeTextWindow(parent, title, text)->exec();
}

bool DesktopDialogs::OpenUrl(const QUrl& url) {
  return QDesktopServices::openUrl(url);
}

void AnsweringDialogs::Information(QWidget*, const QString& text) {
  WriteLine(QStringLiteral("Information"), text);
}

void AnsweringDialogs::Warning(QWidget*, const QString& text) {
  WriteLine(QStringLiteral("Warning"), text);
}

bool AnsweringDialogs::Question(QWidget*, const QString& text) {
  WriteLine(QStringLiteral("Question"), text);
  // The answer is always Yes, so every confirmation path runs on in tests.
  return true;
}

QString AnsweringDialogs::ExistingFolder(QWidget*, const QString& headline) {
  WriteLine(QStringLiteral("Folder"), headline);
  // An empty result is the cancel answer, so callers take their cancel path.
  return {};
}

QStringList AnsweringDialogs::OpenFiles(QWidget*, const QString&) {
  WriteLine(QStringLiteral("Open files"), QString());
  return {};
}

void AnsweringDialogs::ShowModal(QDialog& dialog) {
  // The dialog is never executed; only its title is written.
  WriteLine(QStringLiteral("Dialog"), dialog.windowTitle());
}

void AnsweringDialogs::ShowText(QWidget*, const QString& title, const QString& text) {
  WriteLine(title, text);
}

bool AnsweringDialogs::OpenUrl(const QUrl& url) {
  WriteLine(QStringLiteral("Open"), url.toString());
  return true;
}

}  // namespace quorbel::window
