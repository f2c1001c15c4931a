// The window's side of the batch controller: message boxes and dialogs through the window's
// UserDialogs, engine reports posted to the Qt event loop, work off the user-interface thread
// waited for in a local event loop, and the controller's notifications as signals.
#pragma once

#include <QObject>
#include <functional>

#include "core/batch/batch_view.h"

class QWidget;

namespace quorbel::window {

class UserDialogs;

class WindowBatchView : public QObject, public app::BatchView {
  Q_OBJECT

 public:
  // `dialogs` must outlive the view; `window` is the parent of its dialogs.
  WindowBatchView(UserDialogs& dialogs, QWidget* window);

  void ShowInformation(const std::string& text) override;
  void ShowWarning(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  std::optional<std::string> BrowseForFolder(const std::string& headline) override;
  std::vector<std::string> ChooseSourceFiles() override;
  void ProcessPendingMessages() override;
  bool RunOffUiThread(std::function<void()> work) override;
  void PostToUiThread(std::function<void()> task) override;

  void StopPreview() override { emit PreviewStopRequested(); }
  void ScrollToRow(int row) override { emit ScrollRequested(row); }
  void RowsChanged() override { emit RowsReplaced(); }
  void RowChanged(int row) override { emit RowUpdated(row); }
  void StatusChanged() override { emit StatusUpdated(); }
  void ControlsEnabledChanged(bool enabled) override { emit BatchControlsEnabled(enabled); }
  void OutputFolderChanged() override { emit OutputFolderUpdated(); }
  void BatchFinished(bool stoppedByUser) override { emit BatchEnded(stoppedByUser); }

 signals:
  void PreviewStopRequested();
  void ScrollRequested(int row);
  void RowsReplaced();
  void RowUpdated(int row);
  void StatusUpdated();
  void BatchControlsEnabled(bool enabled);
  void OutputFolderUpdated();
  // Before the batch's end message.
  void BatchEnded(bool stoppedByUser);

 private:
  UserDialogs& dialogs_;
  QWidget* window_;
};

}  // namespace quorbel::window
