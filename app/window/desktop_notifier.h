// Notifications through the desktop's notification service (org.freedesktop.Notifications on
// the session bus): the end of a batch, with the program's icon and an "Open Folder" action.
// Without a bus or without the service nothing is shown and nothing is reported: the window's
// own end message still tells the user.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>

namespace quorbel::window {

class BatchEndNotice;

class DesktopNotifier : public QObject {
  Q_OBJECT

 public:
  // `bus`: the session bus. `applicationId` names the desktop entry and the installed icon.
  DesktopNotifier(QDBusConnection bus, QString applicationId, QObject* parent = nullptr);

  // Sends `notice`, replacing the notification of the previous batch; its "Open Folder" action
  // asks for `folder`. Returns at once: the service answers on the event loop.
  void Notify(const BatchEndNotice& notice, const QUrl& folder);

 signals:
  // The user chose "Open Folder" in the latest notification.
  void OpenFolderRequested(const QUrl& folder);

 private slots:
  void ActionInvoked(uint notificationId, const QString& actionKey);
  void NotificationClosed(uint notificationId, uint reason);

 private:
  void ListenToService();

  QDBusConnection bus_;
  QString applicationId_;
  bool listening_ = false;
  uint latestId_ = 0;  // the service's id of the latest notification; 0: none shown
  QUrl latestFolder_;
};

}  // namespace quorbel::window
