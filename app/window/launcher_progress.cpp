/*
 * Publishes a running batch's percentage on the desktop's launcher entry by emitting the
 * launcher-entry Update signal on a D-Bus connection. Show turns the batch state into a clamped
 * percent, or -1 for nothing shown, and only a change from the last value reaches SendUpdate,
 * which builds the signal from the stored application URI and object path.
 */
#include "launcher_progress.h"

#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>

namespace quorbel::window {

namespace {

const QString kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");

// An object path of the program's own; the listeners go by the application's address.
QString ObjectPathFor(const QString& applicationId) {
  // Object path elements allow only ASCII letters, digits and underscores, so every other
  // character becomes '_': "my.app-id" gives "my_app_id".
  QString element = applicationId;
  for (QChar& character : element) {
    const bool allowed = (character >= QLatin1Char('a') && character <= QLatin1Char('z')) ||
                         (character >= QLatin1Char('A') && character <= QLatin1Char('Z')) ||
                         (character >= QLatin1Char('0') && character <= QLatin1Char('9'));
    if (!allowed) character = QLatin1Char('_');
  }
  return QStringLiteral("/com/canonical/unity/launcherentry/") + element;
}

}  // namespace

LauncherProgress::LauncherProgress(QDBusConnection bus, const QString& applicationId)
    : bus_(std::move(bus)),
      applicationUri_(QStringLiteral("application://") + applicationId + QStringLiteral(".desktop")),
      objectPath_(ObjectPathFor(applicationId)) {}

LauncherProgress::~LauncherProgress() {
  Show(false, 0);
}

void LauncherProgress::Show(bool batchRuns, int percent) {
  // Clamped, so 150 shows as 100 and -5 as 0; -1 matches the field's starting value, so clearing
  // before any progress sends nothing.
  const int shown = batchRuns ? std::clamp(percent, 0, 100) : -1;
  if (shown == shownPercent_) return;
  shownPercent_ = shown;
  SendUpdate(batchRuns ? shown / 100.0 : 0.0, batchRuns);
}

void LauncherProgress::SendUpdate(double progress, bool visible) {
  if (!bus_.isConnected()) return;
  QDBusMessage update = QDBusMessage::createSignal(objectPath_, kInterface, QStringLiteral("Update"));
  const QVariantMap properties = {{QStringLiteral("progress"), progress},
                                  {QStringLiteral("progress-visible"), visible}};
  update << applicationUri_ << properties;
  bus_.send(update);
}

}  // namespace quorbel::window
