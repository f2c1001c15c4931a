// quorbel: the converter window. --help and --version are answered first, without a display.
// Start-up in this order: the engine component in worker mode, the window (its libraries bound,
// or the program ends with their message), the registration of the WMV Parser in the
// background, the stored preferences, the window shown (the stored format's profile applied),
// then the files given on the command line, added as Add File adds them.
#include <QApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <memory>

#include "application_setup.h"
#include "command_line.h"
#include "core/preferences.h"
#include "main_window.h"
#include "quorbel/worker_program.h"
#include "registration.h"
#include "user_dialogs.h"
#include "window_config.h"

namespace {

// For tests of the whole program: message boxes are written to standard error and answered.
std::unique_ptr<quorbel::window::UserDialogs> MakeDialogs() {
  if (!qEnvironmentVariableIsEmpty("QUORBEL_ANSWER_DIALOGS"))
    return std::make_unique<quorbel::window::AnsweringDialogs>();
  return std::make_unique<quorbel::window::DesktopDialogs>();
}

// Each conversion runs in a worker process, so that a file that crashes a decoder fails its own
// row and not the window; without the worker program (a broken installation) they run here.
std::unique_ptr<quorbel::TCustomTranscoder> MakeTranscoder(const QString& programFolder) {
  auto transcoder = std::make_unique<quorbel::TTranscoder>();
  const std::string worker = quorbel::FindWorkerProgram(
      programFolder.toStdString(),
      {quorbel::window::config::kInstalledWorkerProgram, quorbel::window::config::kWorkerProgram});
  if (worker.empty()) {
    std::fputs("quorbel: quorbel-worker not found; conversions run inside the window\n", stderr);
  } else {
    transcoder->SetWorkerProgram(worker);
  }
  return transcoder;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = quorbel::window::AnswerInfoOption(argc, argv, std::cout)) return *status;
  QApplication application(argc, argv);
  quorbel::window::SetUpApplication();

  const std::unique_ptr<quorbel::window::UserDialogs> dialogs = MakeDialogs();
  const std::unique_ptr<QSettings> preferences = quorbel::app::OpenUserPreferences();
  const QString programFolder = QApplication::applicationDirPath();
  quorbel::window::MainWindow window(*preferences, *dialogs, MakeTranscoder(programFolder));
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
