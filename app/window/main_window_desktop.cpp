// The window on the desktop: the end of a batch announced by a notification when the user looks
// elsewhere, the batch's progress on the launcher entry, and the list's entries that open a
// conversion's output with the desktop's programs.
#include <QAction>
#include <QDBusConnection>

#include "batch_end_notice.h"
#include "desktop_notifier.h"
#include "launcher_progress.h"
#include "main_window.h"
#include "output_locations.h"
#include "user_dialogs.h"
#include "window_config.h"

namespace quorbel::window {

void MainWindow::SetUpDesktop() {
  const QString applicationId = QString::fromLatin1(config::kApplicationId);
  notifier_ = new DesktopNotifier(QDBusConnection::sessionBus(), applicationId, this);
  launcher_ = std::make_unique<LauncherProgress>(QDBusConnection::sessionBus(), applicationId);
  connect(&view_, &WindowBatchView::BatchEnded, this, &MainWindow::AnnounceBatchEnd);
  connect(notifier_, &DesktopNotifier::OpenFolderRequested, this, [this](const QUrl& folder) {
    OpenWithDesktop(folder, tr("No program could open the folder\n%1").arg(folder.toLocalFile()));
  });
  connect(actions_.openOutputFolder, &QAction::triggered, this, [this] {
    const QUrl folder = OutputFolderUrl(SelectedSourceRow(), settings_.EditOutputFolder);
    if (folder.isEmpty()) return;
    OpenWithDesktop(folder, tr("No program could open the folder\n%1").arg(folder.toLocalFile()));
  });
  connect(actions_.playOutputFile, &QAction::triggered, this, [this] {
    const QUrl file = OutputFileUrl(SelectedSourceRow());
    if (file.isEmpty()) return;
    OpenWithDesktop(file, tr("No program could play the file\n%1").arg(file.toLocalFile()));
  });
}

void MainWindow::AnnounceBatchEnd(bool stoppedByUser) {
  // A user who looks at the window sees its own message.
  if (isActiveWindow() && !isMinimized()) return;
  notifier_->Notify(BatchEndNotice::Describe(TallyBatch(controller_->Rows(), stoppedByUser)),
                    OutputFolderUrl(nullptr, settings_.EditOutputFolder));
}

void MainWindow::EnableOutputActions() {
  const app::SourceRow* row = SelectedSourceRow();
  actions_.playOutputFile->setEnabled(!OutputFileUrl(row).isEmpty());
  actions_.openOutputFolder->setEnabled(!OutputFolderUrl(row, settings_.EditOutputFolder).isEmpty());
}

const app::SourceRow* MainWindow::SelectedSourceRow() const {
  const int row = controller_->SelectedRow();
  if (row < 0 || row >= controller_->RowCount()) return nullptr;
  return &controller_->Rows()[static_cast<size_t>(row)];
}

void MainWindow::OpenWithDesktop(const QUrl& location, const QString& failure) {
  if (!dialogs_.OpenUrl(location)) dialogs_.Information(this, failure);
}

}  // namespace quorbel::window
