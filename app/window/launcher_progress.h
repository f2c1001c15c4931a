// The batch's progress on the program's launcher entry (dock, task manager) through the
// com.canonical.Unity.LauncherEntry "Update" signal on the session bus. A signal needs no
// service: without a bus, or with no dock listening, nothing shows.
#pragma once

#include <QDBusConnection>
#include <QString>

namespace quorbel::window {

class LauncherProgress {
 public:
  // `bus`: the session bus. `applicationId`: the desktop entry's name without ".desktop".
  LauncherProgress(QDBusConnection bus, const QString& applicationId);
  // A progress still shown is cleared.
  ~LauncherProgress();
  LauncherProgress(const LauncherProgress&) = delete;
  LauncherProgress& operator=(const LauncherProgress&) = delete;

  // While `batchRuns`, shows `percent` (0..100); otherwise clears what is shown. Sends a signal
  // only when what is shown changes.
  void Show(bool batchRuns, int percent);

 private:
  void SendUpdate(double progress, bool visible);

  QDBusConnection bus_;
  QString applicationUri_;  // "application://ID.desktop"
  QString objectPath_;
  int shownPercent_ = -1;  // -1: nothing shown
};

}  // namespace quorbel::window
