// quorbel: the converter window. --help and --version are answered first, without a display.
// Start-up in this order: the translations for the desktop's language, the engine component in
// worker mode, the window (its libraries bound, or the program ends with their message), the
// registration of the WMV Parser in the background, the stored preferences, the window shown (the
// stored format's profile applied), then the files given on the command line, added as Add File
// adds them.
#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <memory>

#include "application_setup.h"
#include "command_line.h"
#include "core/preferences.h"
#include "main_window.h"
#include "registration.h"
#include "translations.h"
#include "user_dialogs.h"
#include "window_config.h"
#include "window_engine.h"

namespace {

// For tests of the whole program: message boxes are written to standard error and answered.
std::unique_ptr<quorbel::window::UserDialogs> MakeDialogs() {
  if (!qEnvironmentVariableIsEmpty("QUORBEL_ANSWER_DIALOGS"))
    return std::make_unique<quorbel::window::AnsweringDialogs>();
  return std::make_unique<quorbel::window::DesktopDialogs>();
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = quorbel::window::AnswerInfoOption(argc, argv, std::cout)) return *status;
  QApplication application(argc, argv);
  quorbel::window::SetUpApplication();
  quorbel::window::InstallTranslations(application, QLocale::system(), QApplication::applicationDirPath());

  const std::unique_ptr<quorbel::window::UserDialogs> dialogs = MakeDialogs();
  const std::unique_ptr<QSettings> preferences = quorbel::app::OpenUserPreferences();
  const QString programFolder = QApplication::applicationDirPath();
  quorbel::window::MainWindow window(*preferences, *dialogs,
                                     quorbel::window::MakeWindowEngine(programFolder));
  if (!window.BindLibraries(programFolder)) return 1;
  quorbel::window::StartRegistration(quorbel::window::RegistrationScript(
      programFolder, {QString::fromUtf8(quorbel::window::config::kInstalledRegistrationScript),
                      QString::fromUtf8(quorbel::window::config::kRegistrationScript)}));
  window.LoadPreferences();

  QObject::connect(&window, &quorbel::window::MainWindow::ExitRequested, &application,
                   [] { QApplication::exit(0); });
  if (!qEnvironmentVariableIsEmpty("QUORBEL_ANSWER_DIALOGS")) {
    QObject::connect(&window, &quorbel::window::MainWindow::FilesAdded, &window, [&window] {
      std::fprintf(stderr, "Files listed: %d\n", window.Controller().RowCount());
      std::fflush(stderr);
    });
  }
  window.show();
  // Rows show full paths, as the open dialog gives them.
  QStringList files;
  for (const QString& file : QApplication::arguments().mid(1)) files << QFileInfo(file).absoluteFilePath();
  if (!files.isEmpty()) window.AddFilesLater(files);
  return QApplication::exec();
}
