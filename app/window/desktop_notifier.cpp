/*
 * Sends a batch's end notice to the freedesktop notification service over D-Bus, and relays the
 * user's "Open Folder" choice back as a signal. Notify subscribes once to the service's
 * ActionInvoked and NotificationClosed signals, then makes an asynchronous Notify call. The reply
 * to that call stores the id and folder that both slots later compare against. latestId_ serves
 * both as the replace id of the next call and as the marker of which notification's action counts.
 */
#include "desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "batch_end_notice.h"
#include "title_text.h"

namespace quorbel::window {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kOpenFolderAction = QStringLiteral("open-folder");
// The service chooses how long the notification stays.
constexpr int kServerDefaultTimeout = -1;

}  // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QString applicationId, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), applicationId_(std::move(applicationId)) {}

void DesktopNotifier::ListenToService() {
  // Subscribes only on the first Notify, so later batches add no further signal connections.
  if (listening_) return;
  listening_ = true;
  bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
               SLOT(ActionInvoked(uint, QString)));
  bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
               SLOT(NotificationClosed(uint, uint)));
}

void DesktopNotifier::Notify(const BatchEndNotice& notice, const QUrl& folder) {
  if (!bus_.isConnected()) return;
  ListenToService();
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  const QStringList actions = {kOpenFolderAction, tr("Open Folder")};
  // The desktop entry lets the service group the notification with the program.
  const QVariantMap hints = {{QStringLiteral("desktop-entry"), applicationId_}};
  // The arguments follow the notification specification's order: app name, replaces_id, app icon,
  // summary, body, actions as key/label pairs, hints, timeout. A latestId_ of 0 asks for a new
  // notification; any other value replaces the previous one.
  call << QString::fromLatin1(kProgramTitle) << latestId_ << applicationId_ << notice.summary << notice.body
       << actions << hints << kServerDefaultTimeout;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, folder] {
    // The folder is captured by value, and it becomes latestFolder_ only when the service accepted
    // the call.
    watcher->deleteLater();
    // No service, or one that refused: the window's message is all the user gets.
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) return;
    latestId_ = reply.value();
    latestFolder_ = folder;
  });
}

void DesktopNotifier::ActionInvoked(uint notificationId, const QString& actionKey) {
  if (latestId_ == 0 || notificationId != latestId_ || actionKey != kOpenFolderAction) return;
  emit OpenFolderRequested(latestFolder_);
}

void DesktopNotifier::NotificationClosed(uint notificationId, uint /*reason*/) {
  if (notificationId == latestId_) latestId_ = 0;
}

}  // namespace quorbel::window
