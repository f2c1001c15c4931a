// What the window asks of the user and of the desktop: message boxes, the file and folder
// dialogs, modal windows and opening addresses. The program shows the real ones; tests and the
// screenshot tool give their own, so that every question can be answered without a person.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QDialog;
class QMessageBox;
class QUrl;
class QWidget;

namespace quorbel::window {

class UserDialogs {
 public:
  virtual ~UserDialogs() = default;

  // A message box titled "Information" with the information icon and OK.
  virtual void Information(QWidget* parent, const QString& text) = 0;
  // A message box titled "Warning" with the warning icon and OK.
  virtual void Warning(QWidget* parent, const QString& text) = 0;
  // A message box titled "Information" with the question icon, Yes and No; true for Yes.
  virtual bool Question(QWidget* parent, const QString& text) = 0;
  // The folder picker; an empty text when the user cancels.
  virtual QString ExistingFolder(QWidget* parent, const QString& headline) = 0;
  // The open dialog with Qt's name filters (";;" between them), several files at once, each of
  // which must exist; none when the user cancels.
  virtual QStringList OpenFiles(QWidget* parent, const QString& nameFilters) = 0;
  // Shows `dialog` modally and returns when it is closed.
  virtual void ShowModal(QDialog& dialog) = 0;
  // A window titled `title` with `text`, read-only and selectable, and a Close button.
  virtual void ShowText(QWidget* parent, const QString& title, const QString& text) = 0;
  // Opens a web page, a mail to an address or a local page with the desktop's program for it;
  // false when no program took it.
  virtual bool OpenUrl(const QUrl& url) = 0;
};

// The real dialogs of the desktop.
class DesktopDialogs : public UserDialogs {
 public:
  void Information(QWidget* parent, const QString& text) override;
  void Warning(QWidget* parent, const QString& text) override;
  bool Question(QWidget* parent, const QString& text) override;
  QString ExistingFolder(QWidget* parent, const QString& headline) override;
  QStringList OpenFiles(QWidget* parent, const QString& nameFilters) override;
  void ShowModal(QDialog& dialog) override;
  void ShowText(QWidget* parent, const QString& title, const QString& text) override;
  bool OpenUrl(const QUrl& url) override;
};

// For tests of the whole program (the environment variable QUORBEL_ANSWER_DIALOGS): nothing is
// shown; each message and question is written to standard error as one line ("Information: ",
// "Warning: " or "Question: " and the text, line breaks as " / "), every question is answered Yes, the
// file and folder dialogs are cancelled and addresses are only written ("Open: ").
class AnsweringDialogs : public UserDialogs {
 public:
  void Information(QWidget* parent, const QString& text) override;
  void Warning(QWidget* parent, const QString& text) override;
  bool Question(QWidget* parent, const QString& text) override;
  QString ExistingFolder(QWidget* parent, const QString& headline) override;
  QStringList OpenFiles(QWidget* parent, const QString& nameFilters) override;
  void ShowModal(QDialog& dialog) override;
  void ShowText(QWidget* parent, const QString& title, const QString& text) override;
  bool OpenUrl(const QUrl& url) override;
};

// The windows DesktopDialogs shows, built without showing them (the screenshot tool shows them
// too): the "Warning" box, and the read-only text window of ShowText.
std::unique_ptr<QMessageBox> MakeWarningBox(QWidget* parent, const QString& text);
std::unique_ptr<QDialog> MakeTextWindow(QWidget* parent, const QString& title, const QString& text);

// The text of a message as a message box shows it: the line breaks the batch writes as a line
// feed and a carriage return become one line feed.
QString MessageBoxText(const QString& text);

}  // namespace quorbel::window
