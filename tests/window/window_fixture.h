// What the window tests share: dialogs the test answers, and the real window over preferences in
// a scratch folder, its engine opening the generated fixtures.
#pragma once

#include <QDialog>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quorbel/fixtures.h"
#include "window/main_window.h"
#include "window/user_dialogs.h"

namespace quorbel::window::testing {

class ScriptedDialogs : public UserDialogs {
 public:
  void Information(QWidget*, const QString& text) override {
    messages << text;
    if (onInformation) onInformation(text);
  }
  void Warning(QWidget*, const QString& text) override { warnings << text; }
  bool Question(QWidget*, const QString& text) override {
    questions << text;
    return answer ? answer() : false;
  }
  QString ExistingFolder(QWidget*, const QString& headline) override {
    folderHeadlines << headline;
    return pickedFolder;
  }
  QStringList OpenFiles(QWidget*, const QString& nameFilters) override {
    filters << nameFilters;
    return chosenFiles;
  }
  void ShowModal(QDialog& dialog) override {
    shown << &dialog;
    if (onModal) onModal(dialog);
  }
  void ShowText(QWidget*, const QString& title, const QString& text) override {
    texts << title + '\n' + text;
  }
  bool OpenUrl(const QUrl& url) override {
    opened << url;
    return urlsOpen;
  }

  QStringList messages;
  QStringList warnings;
  QStringList texts;  // ShowText's title and text, a line apart
  QStringList questions;
  QStringList folderHeadlines;
  QStringList filters;
  QList<QDialog*> shown;
  QList<QUrl> opened;
  std::function<bool()> answer;  // to a question; No when unset
  std::function<void(const QString&)> onInformation;
  std::function<void(QDialog&)> onModal;
  QString pickedFolder;
  QStringList chosenFiles;
  bool urlsOpen = true;  // whether the desktop has a program for what OpenUrl is given
};

inline QString FixturePath(fixtures::Fixture fixture) {
  return QString::fromStdString(fixtures::Path(fixture));
}

// The window as the program starts it: created, libraries bound, preferences loaded, shown.
class WindowUnderTest {
 public:
  // `stored` are preferences written before the window starts; none: a first run.
  explicit WindowUnderTest(const std::function<void(QSettings&)>& stored = {})
      : preferences(scratch.filePath(QStringLiteral("Quorbel.ini")), QSettings::IniFormat) {
    if (stored) {
      stored(preferences);
      preferences.sync();
    }
    window = std::make_unique<MainWindow>(preferences, dialogs);
  }

  // False when a step failed (the test has failed then).
  bool Start() {
    if (!window->BindLibraries(QStringLiteral(QUORBEL_PROGRAM_DIR))) return false;
    window->LoadPreferences();
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
  }

  QString OutputFolder() const { return scratch.filePath(QStringLiteral("out")); }

  QTemporaryDir scratch;
  QSettings preferences;
  ScriptedDialogs dialogs;
  std::unique_ptr<MainWindow> window;
};

}  // namespace quorbel::window::testing
