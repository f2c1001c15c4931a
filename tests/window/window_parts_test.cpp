// The window's parts without a window: work off the user-interface thread, the batch's
// percentage in the title, the start-up registration of the WMV Parser and where the program
// finds its files.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <future>
#include <thread>

#include "window/help_page.h"
#include "window/registration.h"
#include "window/title_text.h"
#include "window/window_batch_view.h"
#include "window_config.h"
#include "window_fixture.h"

Q_DECLARE_METATYPE(quorbel::app::SourceRow)

namespace quorbel::window::testing {

namespace {

app::SourceRow Row(app::RowState state, int percent = 0) {
  app::SourceRow row;
  row.State = state;
  row.Percent = percent;
  return row;
}

}  // namespace

class WindowPartsTest : public QObject {
  Q_OBJECT

 private slots:
  // The wait handles the window's events: the work here can only end once a timer has fired.
  void WorkOffTheUiThreadWhileEventsAreHandled() {
    ScriptedDialogs dialogs;
    WindowBatchView view(dialogs, nullptr);
    std::promise<void> release;
    std::future<void> released = release.get_future();
    QTimer::singleShot(0, &view, [&] { release.set_value(); });
    std::thread::id worker;
    QVERIFY(view.RunOffUiThread([&worker, &released] {
      worker = std::this_thread::get_id();
      released.wait();
    }));
    QVERIFY(worker != std::this_thread::get_id());

    // Posted from another thread, run on this one.
    std::thread::id ran;
    std::thread poster([&] { view.PostToUiThread([&] { ran = std::this_thread::get_id(); }); });
    poster.join();
    QTRY_VERIFY(ran == std::this_thread::get_id());
  }

  void BatchPercentInTheTitle_data() {
    using app::RowState;
    QTest::addColumn<std::vector<app::SourceRow>>("rows");
    QTest::addColumn<int>("percent");
    QTest::newRow("before the first row")
        << std::vector{Row(RowState::kPending), Row(RowState::kPending)} << 0;
    QTest::newRow("half of the first of two")
        << std::vector{Row(RowState::kRunning, 50), Row(RowState::kPending)} << 25;
    QTest::newRow("rows not in the batch do not count")
        << std::vector{Row(RowState::kDone), Row(RowState::kIdle), Row(RowState::kRunning, 40),
                       Row(RowState::kIdle)}
        << 70;
    QTest::newRow("failed and stopped rows are finished")
        << std::vector{Row(RowState::kFailed), Row(RowState::kStopped), Row(RowState::kPending),
                       Row(RowState::kPending)}
        << 50;
    QTest::newRow("two at once") << std::vector{Row(RowState::kRunning, 30), Row(RowState::kRunning, 90)}
                                 << 60;
    QTest::newRow("no row in the batch") << std::vector{Row(RowState::kIdle), Row(RowState::kIdle)} << 0;
  }
  void BatchPercentInTheTitle() {
    QFETCH(std::vector<app::SourceRow>, rows);
    QFETCH(int, percent);
    QCOMPARE(app::BatchPercent(rows), percent);
    QCOMPARE(WindowTitle(true, app::BatchPercent(rows)), std::to_string(percent) + "% - Quorbel");
    QCOMPARE(WindowTitle(false, app::BatchPercent(rows)), std::string("Quorbel"));
  }

  // The build tree's script registers the plug-in in the registry QUORBEL_REGISTRY names; a
  // missing script only means nothing is started.
  void RegistrationStartsTheScriptBesideTheProgram() {
    const QString programFolder = QStringLiteral(QUORBEL_PROGRAM_DIR);
    const QString script =
        RegistrationScript(programFolder, {QString::fromUtf8(config::kInstalledRegistrationScript),
                                           QString::fromUtf8(config::kRegistrationScript)});
    QVERIFY(script.endsWith(QStringLiteral("/wmvparser/reg.sh")));
    QVERIFY(!QDir::isAbsolutePath(QString::fromUtf8(config::kRegistrationScript)));

    QTemporaryDir scratch;
    const QString registry = scratch.filePath(QStringLiteral("registry"));
    qputenv("QUORBEL_REGISTRY", registry.toLocal8Bit());
    QVERIFY(StartRegistration(script));
    const auto registered = [&] {
      QFile written(registry);
      return written.open(QIODevice::ReadOnly) && written.readAll().contains("WMV Parser");
    };
    QTRY_VERIFY_WITH_TIMEOUT(registered(), 20000);

    QVERIFY(RegistrationScript(scratch.path(), {QStringLiteral("nowhere/reg.sh")}).isEmpty());
    QVERIFY(!StartRegistration(QString()));
  }

  // An installed layout (bin/, lib/quorbel/reg.sh, share/quorbel/help/) beside a stand-in for
  // the build tree: the installed files win over the build tree's; a script that cannot be run
  // is passed over; files beside the program win over both.
  void AnInstalledProgramFindsItsOwnFiles() {
    QTemporaryDir prefix;
    QDir root(prefix.path());
    const QString bin = root.filePath(QStringLiteral("bin"));
    QVERIFY(root.mkpath(bin));
    const QString installedScript = QString::fromUtf8(config::kInstalledRegistrationScript);
    const QString buildScript = QStringLiteral("../build/reg.sh");
    const QString installedHelp = QString::fromUtf8(config::kInstalledHelpPage);
    const QString besideHelp = QString::fromUtf8(config::kHelpPage);
    const auto make = [&](const QString& relative, bool executable) {
      const QString path = QDir::cleanPath(QDir(bin).filePath(relative));
      QVERIFY(QDir().mkpath(QFileInfo(path).path()));
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.close();
      if (executable) QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
    };
    const auto at = [&](const QString& relative) { return QDir::cleanPath(QDir(bin).filePath(relative)); };
    const QStringList scripts{installedScript, buildScript};

    make(installedHelp, false);
    QCOMPARE(HelpPage(bin, besideHelp, installedHelp), at(installedHelp));
    make(buildScript, true);
    QCOMPARE(RegistrationScript(bin, scripts), at(buildScript));
    make(installedScript, false);
    QCOMPARE(RegistrationScript(bin, scripts), at(buildScript));
    make(installedScript, true);
    QCOMPARE(RegistrationScript(bin, scripts), at(installedScript));

    make(besideHelp, false);
    QCOMPARE(HelpPage(bin, besideHelp, installedHelp), at(besideHelp));
    make(QStringLiteral("reg.sh"), true);
    QCOMPARE(RegistrationScript(bin, scripts), at(QStringLiteral("reg.sh")));

    // Neither help: the page beside the program, which the browser reports missing.
    QCOMPARE(HelpPage(root.filePath(QStringLiteral("elsewhere")), besideHelp, installedHelp),
             QDir::cleanPath(root.filePath(QStringLiteral("elsewhere/help/index.html"))));
  }
};

}  // namespace quorbel::window::testing

QTEST_MAIN(quorbel::window::testing::WindowPartsTest)
#include "window_parts_test.moc"
