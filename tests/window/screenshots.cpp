// quorbel-screenshots OUTDIR SAMPLE_DIR: PNG pictures of the real window for the README, made on
// the X server it runs on (scripts/screenshots.sh runs it under Xvfb): the empty window, the window
// with files listed, a file paused in the preview pane with its position bar, the large preview,
// the window during a conversion, the "Additional Options" dialog, the About box, a batch with a
// failed row (its end message and the row's details), and the window in German with files listed.
// Every message is answered Yes; the conversion's progress is the engine's own. The WMV Parser is
// registered in a scratch registry first, so that the Windows Media file in the preview seeks.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QSettings>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>

#include "window/about_box.h"
#include "window/application_setup.h"
#include "window/large_preview.h"
#include "window/main_window.h"
#include "window/options_dialog.h"
#include "window/position_bar.h"
#include "window/preview_pane.h"
#include "window/preview_player.h"
#include "window/setting_combo.h"
#include "window/translations.h"
#include "window/user_dialogs.h"
#include "window/video_widget.h"

namespace {

using quorbel::window::MainWindow;

bool Save(QWidget& widget, const QDir& folder, const char* name) {
  QApplication::processEvents();
  const QString path = folder.filePath(QString::fromLatin1(name));
  if (!widget.grab().save(path)) {
    std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

bool ShowAndSave(QWidget& widget, const QDir& folder, const char* name) {
  widget.show();
  if (!QTest::qWaitForWindowExposed(&widget)) return false;
  const bool saved = Save(widget, folder, name);
  widget.hide();
  return saved;
}

// Answers everything; the files the open dialog "chooses" are set by the tool. With `shots` set,
// the warning box and the text window are shown as the program shows them and saved.
class QuietDialogs : public quorbel::window::UserDialogs {
 public:
  void Information(QWidget*, const QString& text) override { messages << text; }
  void Warning(QWidget* parent, const QString& text) override {
    messages << text;
    if (shots != nullptr)
      saved = ShowAndSave(*quorbel::window::MakeWarningBox(parent, text), *shots, "end-with-failure.png") &&
              saved;
  }
  bool Question(QWidget*, const QString&) override { return true; }
  QString ExistingFolder(QWidget*, const QString&) override { return {}; }
  QStringList OpenFiles(QWidget*, const QString&) override { return files; }
  void ShowModal(QDialog&) override {}
  void ShowText(QWidget* parent, const QString& title, const QString& text) override {
    if (shots != nullptr)
      saved = ShowAndSave(*quorbel::window::MakeTextWindow(parent, title, text), *shots, "row-details.png") &&
              saved;
  }
  bool OpenUrl(const QUrl&) override { return true; }

  QStringList files;
  QStringList messages;
  const QDir* shots = nullptr;
  bool saved = true;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  quorbel::window::SetUpApplication();
  if (argc != 3) {
    std::fprintf(stderr, "Usage: quorbel-screenshots OUTDIR SAMPLE_DIR\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  const QDir samples(QString::fromLocal8Bit(argv[2]));

  QTemporaryDir scratch(QDir::temp().filePath(QStringLiteral("quorbel-XXXXXX")));
  qputenv("QUORBEL_REGISTRY", scratch.filePath(QStringLiteral("registry")).toLocal8Bit());
  if (std::system(QUORBEL_REG_SH " >/dev/null") != 0) {
    std::fprintf(stderr, "screenshots: cannot register the WMV Parser\n");
    return 1;
  }
  const QString outputFolder = scratch.filePath(QStringLiteral("Converted"));
  QSettings preferences(scratch.filePath(QStringLiteral("Quorbel.ini")), QSettings::IniFormat);
  preferences.setValue(QStringLiteral("Output Folder"), outputFolder);
  preferences.setValue(QStringLiteral("ComboOutputFormat"), 10);  // "MP4 - MPEG4 Video (*.mp4)"
  preferences.setValue(QStringLiteral("Overwrite"), 0);
  preferences.setValue(QStringLiteral("DropDownItems"), 27);
  preferences.setValue(QStringLiteral("LetterBox"), 0);
  QuietDialogs dialogs;
  MainWindow window(preferences, dialogs);
  if (!window.BindLibraries(QApplication::applicationDirPath())) return 1;
  window.LoadPreferences();
  window.resize(window.minimumSizeHint().expandedTo(QSize(880, 600)));
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  bool ok = Save(window, out, "window-empty.png");

  for (const char* name : {"glass_wmv1_wmav2.wmv", "mpeg4_mp3.avi", "mp4s_wmav2.wmv", "h263_amrnb.3gp",
                           "pcm_s16be.au", "broken_corrupt.mkv"})
    dialogs.files << samples.absoluteFilePath(QString::fromLatin1(name));
  QTest::mouseClick(window.Strip().buttonAddFile, Qt::LeftButton);
  window.SourceList()->selectRow(1);
  ok = Save(window, out, "window-files.png") && ok;

  // The Windows Media file in the preview pane: sought to a third of its length, played a second
  // and paused.
  window.SourceList()->selectRow(0);
  QTest::mouseClick(window.Preview()->ButtonPlay(), Qt::LeftButton);
  QSlider* slider = window.Preview()->Position()->Slider();
  QTest::qWait(500);
  slider->setValue(slider->maximum() / 3);
  const quorbel::window::VideoWidget* video = window.Preview()->MoviePlayer1()->Video();
  QTest::qWait(1000);
  QTest::mouseClick(window.Preview()->ButtonPause(), Qt::LeftButton);
  if (video->Frame().isNull() || slider->value() == 0) {
    std::fprintf(stderr, "screenshots: the preview shows no frame or did not seek\n");
    ok = false;
  }
  ok = Save(window, out, "window-preview.png") && ok;

  // The same playback in the large preview, a second on.
  window.Actions().largePreview->trigger();
  quorbel::window::LargePreview* large = window.Preview()->Large();
  QTest::mouseClick(window.Preview()->ButtonPlay(), Qt::LeftButton);
  if (large == nullptr || !QTest::qWaitForWindowExposed(large)) {
    std::fprintf(stderr, "screenshots: the large preview did not open\n");
    return 1;
  }
  QTest::qWait(1000);
  QTest::mouseClick(window.Preview()->ButtonPause(), Qt::LeftButton);
  QTest::qWait(300);
  ok = Save(*large, out, "large-preview.png") && ok;
  large->close();
  QTest::mouseClick(window.Preview()->ButtonStop(), Qt::LeftButton);

  // During the conversion: taken when the first progress report of the first row is shown.
  QDir().mkpath(outputFolder);
  window.Controller().Transcoder().SetProgressInterval(100);
  bool taken = false;
  QAbstractItemModel* rows = window.SourceList()->model();
  QObject::connect(rows, &QAbstractItemModel::dataChanged, &window, [&] {
    const QString percent = rows->index(0, 5).data().toString();
    // A report from the middle of the file.
    if (taken || !percent.endsWith(QLatin1Char('%')) || percent.chopped(1).toInt() < 30) return;
    taken = true;
    // Once the whole report is shown: the row's cells come before the status bar's.
    QTimer::singleShot(0, &window, [&] {
      ok = Save(window, out, "window-converting.png") && ok;
      window.Controller().ButtonStopConvertClick();
    });
  });
  window.Actions().goConvert->trigger();
  if (!QTest::qWaitFor([&] { return !window.Controller().Busy(); }, 120000) || !taken) {
    for (const auto& row : window.Controller().Rows())
      std::fprintf(stderr, "%s: %s %s\n", row.Caption.c_str(), row.Cells[4].c_str(), row.FailReason.c_str());
    std::fprintf(stderr, "screenshots: no progress report came\n");
    ok = false;
  }

  // A batch in which one row fails: a file that was replaced by one the libraries cannot read
  // after it was added.
  const QString damaged = scratch.filePath(QStringLiteral("holiday.avi"));
  QFile::copy(samples.absoluteFilePath(QStringLiteral("mpeg4_mp3.avi")), damaged);
  window.Controller().ButtonClearClick();
  dialogs.files = {samples.absoluteFilePath(QStringLiteral("pcm_s16be.au")), damaged};
  QTest::mouseClick(window.Strip().buttonAddFile, Qt::LeftButton);
  QFile replaced(damaged);
  if (!replaced.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      replaced.write(QByteArray(65536, '\x5a')) != 65536) {
    std::fprintf(stderr, "screenshots: cannot replace %s\n", qPrintable(damaged));
    ok = false;
  }
  replaced.close();
  dialogs.shots = &out;
  window.Actions().goConvert->trigger();
  if (!QTest::qWaitFor([&] { return !window.Controller().Busy(); }, 120000)) ok = false;
  window.SourceList()->selectRow(1);
  window.Actions().showDetails->trigger();
  dialogs.shots = nullptr;
  ok = ok && dialogs.saved;

  ok = ShowAndSave(*window.OptionsWindow(), out, "options-dialog.png") && ok;
  ok = ShowAndSave(*window.About(), out, "about-box.png") && ok;
  window.hide();

  // The texts are set as the widgets are made: a window made after the German translation is
  // installed speaks German. German texts are among the longest.
  quorbel::window::InstallTranslations(application, QLocale(QLocale::German, QLocale::Germany),
                                       QStringLiteral(QUORBEL_PROGRAM_DIR));
  MainWindow german(preferences, dialogs);
  if (!german.BindLibraries(QApplication::applicationDirPath())) return 1;
  german.LoadPreferences();
  german.resize(german.minimumSizeHint().expandedTo(QSize(880, 600)));
  german.show();
  if (!QTest::qWaitForWindowExposed(&german)) return 1;
  // Active, as the first window was: its menus show their access keys then.
  german.activateWindow();
  if (!QTest::qWaitForWindowActive(&german))
    std::fprintf(stderr, "screenshots: the German window is not active\n");
  dialogs.files.clear();
  for (const char* name : {"glass_wmv1_wmav2.wmv", "mpeg4_mp3.avi", "h263_amrnb.3gp", "pcm_s16be.au"})
    dialogs.files << samples.absoluteFilePath(QString::fromLatin1(name));
  QTest::mouseClick(german.Strip().buttonAddFile, Qt::LeftButton);
  german.SourceList()->selectRow(1);
  ok = Save(german, out, "window-german.png") && ok;
  return ok ? 0 : 1;
}
