// The window on the desktop, over a session bus of the test's own (a private dbus-daemon) with a
// stand-in notification service: a batch that ends while another window is active sends one
// notification naming the result, whose "Open Folder" opens the output folder; without the
// service the batch ends as before; the launcher entry shows the batch's progress and is
// cleared at its end; the list's entries open a done row's output file and the output folder.
#include <sys/prctl.h>

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QToolButton>
#include <QVariantMap>
#include <algorithm>
#include <csignal>

#include "window/batch_end_notice.h"
#include "window/setting_combo.h"
#include "window_config.h"
#include "window_fixture.h"

namespace quorbel::window::testing {

using fixtures::Fixture;

namespace {

constexpr int kBatchTimeoutMs = 120000;
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
// One row fails (not media), one converts.
const QString kOneOfTwoFailed = QStringLiteral("1 of 2 conversions completed. 1 failed.");

// A session bus of the test's own: no service files, so nothing is started on demand.
class PrivateBus {
 public:
  ~PrivateBus() {
    daemon_.kill();
    daemon_.waitForFinished();
  }

  // Starts the daemon; its address, or an empty text with the reason in `problem`.
  QString Start(const QString& folder, QString& problem) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
      problem = QStringLiteral("dbus-daemon is not installed (scripts/deps.txt)");
      return {};
    }
    QFile config(folder + QStringLiteral("/bus.conf"));
    if (!config.open(QIODevice::WriteOnly)) {
      problem = config.errorString();
      return {};
    }
    config.write(
        QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                       "<auth>EXTERNAL</auth><policy context=\"default\">"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                       "<allow own=\"*\"/></policy></busconfig>")
            .arg(folder)
            .toUtf8());
    config.close();
    // The daemon ends with the test, also when the test is killed.
    daemon_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    daemon_.start(program, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                            QStringLiteral("--print-address")});
    if (!daemon_.waitForReadyRead(10000) || !daemon_.canReadLine()) {
      problem = QStringLiteral("dbus-daemon gave no address: ") +
                QString::fromLocal8Bit(daemon_.readAllStandardError());
      return {};
    }
    return QString::fromUtf8(daemon_.readLine()).trimmed();
  }

 private:
  QProcess daemon_;
};

// Stands in for the desktop's notification service and records what it is sent.
class StandInNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct Notification {
    uint id = 0;
    QString appName;
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
  };
  QList<Notification> received;

 public slots:
  uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints,
              int /*expireTimeout*/) {
    const uint id = static_cast<uint>(received.size()) + 1;
    received << Notification{id, appName, replacesId, appIcon, summary, body, actions, hints};
    return id;
  }
  QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

 signals:
  void ActionInvoked(uint id, const QString& actionKey);
};

// What the launcher entry's "Update" signals said.
class LauncherListener : public QObject {
  Q_OBJECT

 public:
  struct Update {
    QString application;
    double progress = 0;
    bool visible = false;
  };
  QList<Update> updates;

  qsizetype Cleared() const {
    return std::count_if(updates.begin(), updates.end(),
                         [](const Update& update) { return !update.visible; });
  }

 public slots:
  void Updated(const QString& application, const QVariantMap& properties) {
    updates << Update{application, properties.value(QStringLiteral("progress")).toDouble(),
                      properties.value(QStringLiteral("progress-visible")).toBool()};
  }
};

// The window with the two rows of kOneOfTwoFailed listed, converting into a stored folder.
struct ListedWindow : WindowUnderTest {
  ListedWindow()
      : WindowUnderTest([this](QSettings& store) {
          QDir().mkpath(OutputFolder());
          store.setValue(QStringLiteral("Output Folder"), OutputFolder());
        }) {
    if (!Start()) return;
    SettingCombo* formats = window->Strip().comboOutputFormat;
    const int line = formats->findText(QStringLiteral("WAV - Waveform Audio (*.wav)"));
    formats->setCurrentIndex(line);
    emit formats->activated(line);
    dialogs.chosenFiles = {FixturePath(Fixture::kRandomBytes), FixturePath(Fixture::kWavPcm)};
    QTest::mouseClick(window->Strip().buttonAddFile, Qt::LeftButton);
  }

  // Converts the listed rows and waits for the end message.
  bool Convert() {
    const qsizetype before = dialogs.warnings.size();
    window->Strip().buttonConvert->click();
    return QTest::qWaitFor([&] { return dialogs.warnings.size() > before; }, kBatchTimeoutMs);
  }

  QUrl OutputFolderUrl() const { return QUrl::fromLocalFile(OutputFolder()); }
};

}  // namespace

class WindowDesktopTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QString problem;
    const QString address = bus_.Start(scratch_.path(), problem);
    QVERIFY2(!address.isEmpty(), qPrintable(problem));
    // Before anything connects to the session bus: the window's connection is to this one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    standInBus_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address, QStringLiteral("notification stand-in")));
    QVERIFY(standInBus_->isConnected());
    QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(standInBus_->baseService()));
    QVERIFY(standInBus_->registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service_,
                                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    QVERIFY(standInBus_->connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                 QStringLiteral("Update"), &launcher_, SLOT(Updated(QString, QVariantMap))));
    other_.setWindowTitle(QStringLiteral("Another program"));
  }

  void init() {
    service_.received.clear();
    launcher_.updates.clear();
    QVERIFY(standInBus_->registerService(kNotifications));
  }

  void cleanup() {
    other_.hide();
    standInBus_->unregisterService(kNotifications);
  }

  void cleanupTestCase() { QDBusConnection::disconnectFromBus(QStringLiteral("notification stand-in")); }

  void SummaryNamesTheResult_data() {
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("failed");
    QTest::addColumn<int>("stopped");
    QTest::addColumn<bool>("stoppedByUser");
    QTest::addColumn<QString>("summary");
    QTest::newRow("all done") << 3 << 0 << 0 << false << QStringLiteral("Conversions completed");
    QTest::newRow("one failed") << 2 << 1 << 0 << false << QStringLiteral("1 conversion failed");
    QTest::newRow("several failed") << 0 << 3 << 0 << false << QStringLiteral("3 conversions failed");
    QTest::newRow("stopped, one failed before")
        << 1 << 1 << 1 << true << QStringLiteral("Conversion stopped");
  }
  void SummaryNamesTheResult() {
    QFETCH(int, done);
    QFETCH(int, failed);
    QFETCH(int, stopped);
    QFETCH(bool, stoppedByUser);
    const BatchEndNotice notice = BatchEndNotice::Describe({done, failed, stopped, stoppedByUser});
    QTEST(notice.summary, "summary");
    QCOMPARE(notice.body,
             QStringLiteral("%1 done, %2 failed, %3 stopped").arg(done).arg(failed).arg(stopped));
  }

  // A batch that ends while the window is active sends nothing; one that ends while another
  // window is active sends one notification, whose action opens the output folder. The launcher
  // entry shows each batch's progress and is cleared at its end, after the notification.
  void NotifiesTheEndWhileAnotherWindowIsActive() {
    ListedWindow test;
    MainWindow& window = *test.window;
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(test.Convert());

    other_.show();
    other_.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other_));
    QVERIFY(test.Convert());
    QCOMPARE(test.dialogs.warnings, QStringList({kOneOfTwoFailed, kOneOfTwoFailed}));
    // The bus keeps the order of one sender's messages: once the second clearing has come,
    // every notification sent before it has too.
    QTRY_COMPARE(launcher_.Cleared(), 2);
    QCOMPARE(service_.received.size(), 1);
    const StandInNotifications::Notification notification = service_.received[0];
    QCOMPARE(notification.summary, QStringLiteral("1 conversion failed"));
    QCOMPARE(notification.body, QStringLiteral("1 done, 1 failed, 0 stopped"));
    QCOMPARE(notification.appName, QStringLiteral("Quorbel"));
    QCOMPARE(notification.icon, QString::fromLatin1(config::kApplicationId));
    QCOMPARE(notification.hints.value(QStringLiteral("desktop-entry")).toString(),
             QString::fromLatin1(config::kApplicationId));
    QCOMPARE(notification.actions,
             QStringList({QStringLiteral("open-folder"), QStringLiteral("Open Folder")}));

    const QString application = QStringLiteral("application://") +
                                QString::fromLatin1(config::kApplicationId) + QStringLiteral(".desktop");
    for (const LauncherListener::Update& update : launcher_.updates) {
      QCOMPARE(update.application, application);
      QVERIFY(update.progress >= 0.0 && update.progress <= 1.0);
    }
    QVERIFY(launcher_.updates.front().visible);
    QVERIFY(!launcher_.updates.back().visible);

    emit service_.ActionInvoked(notification.id + 1, QStringLiteral("open-folder"));  // not ours
    emit service_.ActionInvoked(notification.id, QStringLiteral("open-folder"));
    QTRY_COMPARE(test.dialogs.opened, QList<QUrl>{test.OutputFolderUrl()});

    // Minimised counts as looking elsewhere, also when the window is the active one; the new
    // notification replaces the last.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.showMinimized();
    QVERIFY(test.Convert());
    QTRY_COMPARE(launcher_.Cleared(), 3);
    QCOMPARE(service_.received.size(), 2);
    QCOMPARE(service_.received[1].replacesId, notification.id);
  }

  // Without the service the end is only the window's message, and nothing is logged.
  void WithoutTheServiceTheBatchEndsAsBefore() {
    standInBus_->unregisterService(kNotifications);
    ListedWindow test;
    other_.show();
    other_.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other_));
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
          if (type != QtDebugMsg && type != QtInfoMsg) logged << text;
        });
    const bool converted = test.Convert();
    QTRY_COMPARE(launcher_.Cleared(), 1);
    // A round trip on the window's connection: the refusal of the notification came before its
    // answer, and is handled with the events it left.
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kNotifications));
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    QVERIFY(converted);
    QCOMPARE(test.dialogs.warnings, QStringList{kOneOfTwoFailed});
    QCOMPARE(logged, QStringList());
    QVERIFY(service_.received.isEmpty());
    QVERIFY(test.window->Controller().BatchControlsEnabled());
  }

  // "Play Output File" opens a done row's output, only that; "Open Output Folder" the folder.
  void OutputEntriesOpenTheFileAndTheFolder() {
    ListedWindow test;
    MainWindow& window = *test.window;
    QVERIFY(test.Convert());
    const WindowActions& actions = window.Actions();
    const auto popUpAt = [&](int row) {
      window.SourceList()->selectRow(row);
      emit window.SourceList()->customContextMenuRequested(QPoint(4, 4));
      const bool shown = window.PopupMenu1()->isVisible();
      window.PopupMenu1()->hide();
      return shown;
    };

    QVERIFY(popUpAt(1));
    QVERIFY(actions.playOutputFile->isEnabled());
    actions.playOutputFile->trigger();
    actions.openOutputFolder->trigger();
    const QString output = QString::fromStdString(window.Controller().Rows()[1].OutputFile);
    QVERIFY(QFileInfo::exists(output));
    QCOMPARE(test.dialogs.opened, QList<QUrl>({QUrl::fromLocalFile(output), test.OutputFolderUrl()}));

    QVERIFY(popUpAt(0));  // failed
    QVERIFY(!actions.playOutputFile->isEnabled());
    QVERIFY(actions.openOutputFolder->isEnabled());
    test.dialogs.opened.clear();
    actions.playOutputFile->trigger();
    test.dialogs.urlsOpen = false;
    actions.openOutputFolder->trigger();
    QCOMPARE(test.dialogs.opened, QList<QUrl>{test.OutputFolderUrl()});
    QCOMPARE(test.dialogs.messages,
             QStringList{QStringLiteral("No program could open the folder\n") + test.OutputFolder()});
  }

 private:
  QTemporaryDir scratch_;
  PrivateBus bus_;
  std::unique_ptr<QDBusConnection> standInBus_;
  StandInNotifications service_;
  LauncherListener launcher_;
  QWidget other_;
};

}  // namespace quorbel::window::testing

QTEST_MAIN(quorbel::window::testing::WindowDesktopTest)
#include "window_desktop_test.moc"
