// Converting from the window: the checked rows one after another with the engine on the
// generated fixtures, the controls a batch disables, the title, closing refused during a job,
// Stop answered No and Yes, and what a progress report shows.
#include <QAbstractItemModel>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "component/transcoder_internals.h"
#include "core/additional_options.h"
#include "decoded_streams.h"
#include "window/preview_pane.h"
#include "window/setting_combo.h"
#include "window_fixture.h"

namespace quorbel::window::testing {

using fixtures::Fixture;

namespace {

constexpr int kBatchTimeoutMs = 120000;
const QString kCompleted = QStringLiteral("All Conversions Completed");

QStringList Column(const MainWindow& window, int column) {
  const QAbstractItemModel* model = window.SourceList()->model();
  QStringList texts;
  for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row, column).data().toString();
  return texts;
}

// Whether every control a batch disables is `enabled`: the buttons, the lists, the volume bar and
// the main menu.
bool BatchControlsAre(const MainWindow& window, bool enabled) {
  const ToolStrip& strip = window.Strip();
  QList<const QWidget*> controls = {strip.buttonAddFile,
                                    strip.buttonRemove,
                                    strip.buttonClear,
                                    strip.buttonConvert,
                                    strip.comboOutputFormat,
                                    window.Groups().trackBar1,
                                    window.Preview()->ButtonPlay(),
                                    window.Preview()->ButtonPause(),
                                    window.Preview()->ButtonStop()};
  for (const SettingCombo* list : window.Groups().Lists()) {
    if (list != window.Groups().comboAspectRatio) controls << list;  // hidden, never disabled
  }
  for (const QWidget* control : controls) {
    if (control->isEnabled() != enabled) return false;
  }
  for (const QAction* menu : window.menuBar()->actions()) {
    if (menu->isEnabled() != enabled) return false;
  }
  return true;
}

// A window whose stored output folder exists and whose format is `format`, with `files` listed;
// it converts `atOnce` files at the same time.
struct ConvertingWindow : WindowUnderTest {
  ConvertingWindow(const QString& format, const QStringList& files, int atOnce = 1)
      : WindowUnderTest([this, atOnce](QSettings& store) {
          QDir().mkpath(OutputFolder());
          store.setValue(QStringLiteral("Output Folder"), OutputFolder());
          store.setValue(QStringLiteral("ConvertAtOnce"), atOnce);
        }) {
    if (!Start()) return;
    SettingCombo* formats = window->Strip().comboOutputFormat;
    const int line = formats->findText(format);
    formats->setCurrentIndex(line);
    emit formats->activated(line);
    dialogs.chosenFiles = files;
    QTest::mouseClick(window->Strip().buttonAddFile, Qt::LeftButton);
  }

  // Presses F5 and holds the job that starts at its next safe point, so that it is certain to
  // be running when the test acts.
  void ConvertHeld() {
    QTest::keyClick(window.get(), Qt::Key_F5);
    window->Controller().Transcoder().PauseJobs();
  }

  bool WaitUntilIdle() {
    return QTest::qWaitFor([&] { return !window->Controller().Busy(); }, kBatchTimeoutMs);
  }
};

}  // namespace

class WindowBatchTest : public QObject {
  Q_OBJECT

 private slots:
  // Rows 1 and 3 of three are checked: row 2 is skipped, both others are converted and decode.
  void CheckedRowsConvertOneAfterAnother() {
    ConvertingWindow test(QStringLiteral("MP4 - MPEG4 Video (*.mp4)"),
                          {FixturePath(Fixture::kAviMpeg4Mp3), FixturePath(Fixture::kWavPcm),
                           FixturePath(Fixture::kMovMpeg4Pcm)});
    MainWindow& window = *test.window;
    QCOMPARE(window.SourceList()->model()->rowCount(), 3);
    window.SourceList()->model()->setData(window.SourceList()->model()->index(1, 0), Qt::Unchecked,
                                          Qt::CheckStateRole);
    QStringList titles;
    connect(&window, &QWidget::windowTitleChanged, &window, [&](const QString& title) { titles << title; });

    QTest::keyClick(&window, Qt::Key_F5);
    QVERIFY(BatchControlsAre(window, false));
    QVERIFY(window.Strip().buttonStopConvert->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return test.dialogs.messages.contains(kCompleted); }, kBatchTimeoutMs));
    QCOMPARE(test.dialogs.messages, QStringList{kCompleted});
    QCOMPARE(Column(window, 5), QStringList({"Done", "", "Done"}));
    QVERIFY(Column(window, 6)[0].toInt() > 0);
    QVERIFY(Column(window, 6)[1].isEmpty());
    QVERIFY(BatchControlsAre(window, true));
    QCOMPARE(window.windowTitle(), QStringLiteral("Quorbel"));
    QVERIFY(!titles.filter(QRegularExpression(QStringLiteral("^\\d+% - Quorbel$"))).isEmpty());
    QVERIFY(window.StatusFileSize()->text().startsWith(QStringLiteral("File Size : ")));
    QCOMPARE(window.ProgressBar1()->value(), 0);

    for (const int row : {0, 2}) {
      const std::string output = window.Controller().Rows()[static_cast<size_t>(row)].OutputFile;
      QVERIFY(QString::fromStdString(output).startsWith(test.OutputFolder()));
      QVERIFY(output.ends_with(".mp4"));
      const app::testing::DecodedFile decoded = app::testing::DecodeFile(output);
      QVERIFY(decoded.opened);
      QCOMPARE(decoded.video.codec, std::string("mpeg4"));
      QVERIFY(decoded.video.frames > 0);
      QVERIFY(decoded.audio.frames > 0);
    }
    QCOMPARE(QDir(test.OutputFolder()).entryList(QDir::Files).size(), 2);
  }

  void NoneCheckedCompletesAtOnce() {
    ConvertingWindow test(
        QStringLiteral("WAV - Waveform Audio (*.wav)"),
        {FixturePath(Fixture::kWavPcm), FixturePath(Fixture::kAudioOnly), FixturePath(Fixture::kWavPcm)});
    test.window->Actions().uncheckAllItems->trigger();
    QTest::keyClick(test.window.get(), Qt::Key_F5);
    QVERIFY(test.WaitUntilIdle());
    QCOMPARE(test.dialogs.messages, QStringList{kCompleted});
    QCOMPARE(Column(*test.window, 5), QStringList({"", "", ""}));
    QVERIFY(QDir(test.OutputFolder()).entryList(QDir::Files).isEmpty());
  }

  // While the question is open the job waits; No lets it finish, Yes aborts the batch. The window
  // cannot be closed while a job runs.
  void StopAnsweredNoThenYes() {
    ConvertingWindow test(QStringLiteral("WAV - Waveform Audio (*.wav)"),
                          {FixturePath(Fixture::kWav48kStereo), FixturePath(Fixture::kWavPcm)});
    MainWindow& window = *test.window;

    test.ConvertHeld();
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    test.dialogs.answer = [] { return false; };
    QTest::keyClick(&window, Qt::Key_Escape);
    QCOMPARE(test.dialogs.questions, QStringList{QStringLiteral("Stop all conversions?")});
    QVERIFY(QTest::qWaitFor([&] { return test.dialogs.messages.contains(kCompleted); }, kBatchTimeoutMs));
    QCOMPARE(Column(window, 5), QStringList({"Done", "Done"}));

    test.dialogs.messages.clear();
    test.dialogs.answer = [] { return true; };
    test.ConvertHeld();
    QTest::mouseClick(window.Strip().buttonStopConvert, Qt::LeftButton);
    QCOMPARE(test.dialogs.questions.size(), 2);
    QVERIFY(test.WaitUntilIdle());
    QVERIFY(BatchControlsAre(window, true));
    QCOMPARE(Column(window, 5), QStringList({"Abort", ""}));
    QCOMPARE(test.dialogs.messages, QStringList());
    QCOMPARE(window.windowTitle(), QStringLiteral("Quorbel"));
    QVERIFY(window.close());
  }

  // "Convert at once" 2, as stored: both rows start together, each converts, both outputs decode.
  void TwoRowsConvertAtOnce() {
    if (app::AdditionalOptions::MaxConvertAtOnce() < 2) QSKIP("one core: one file at a time");
    ConvertingWindow test(QStringLiteral("MP4 - MPEG4 Video (*.mp4)"),
                          {FixturePath(Fixture::kPal720x576), FixturePath(Fixture::kSquare640x480)}, 2);
    MainWindow& window = *test.window;
    QCOMPARE(window.Options().ConvertAtOnce(), 2);
    test.ConvertHeld();
    // Both jobs are started and wait at the gate: neither waited for the other.
    QVERIFY(TranscoderInternals::Pause(window.Controller().Transcoder()).AwaitHeld(2));
    window.Controller().Transcoder().ResumeJobs();
    QVERIFY(QTest::qWaitFor([&] { return test.dialogs.messages.contains(kCompleted); }, kBatchTimeoutMs));
    QCOMPARE(Column(window, 5), QStringList({"Done", "Done"}));
    for (const app::SourceRow& row : window.Controller().Rows()) {
      const app::testing::DecodedFile decoded = app::testing::DecodeFile(row.OutputFile);
      QVERIFY(decoded.opened);
      QCOMPARE(decoded.video.codec, std::string("mpeg4"));
      QVERIFY(decoded.video.frames > 0);
    }
  }

  // A row that fails says why: the batch's end counts it, its Progress cell's tooltip gives the
  // reason and "Show Details" the reason and what its job logged.
  void AFailedRowTellsWhy() {
    ConvertingWindow test(QStringLiteral("WAV - Waveform Audio (*.wav)"),
                          {FixturePath(Fixture::kRandomBytes), FixturePath(Fixture::kWavPcm)});
    MainWindow& window = *test.window;
    QTest::keyClick(&window, Qt::Key_F5);
    QVERIFY(QTest::qWaitFor([&] { return !test.dialogs.warnings.isEmpty(); }, kBatchTimeoutMs));
    QCOMPARE(test.dialogs.warnings, QStringList{QStringLiteral("1 of 2 conversions completed. 1 failed.")});
    QCOMPARE(Column(window, 5), QStringList({"Fail", "Done"}));
    const QString reason = QString::fromStdString(window.Controller().Rows()[0].FailReason);
    QVERIFY(!reason.isEmpty());
    const QAbstractItemModel* model = window.SourceList()->model();
    QCOMPARE(model->index(0, 5).data(Qt::ToolTipRole).toString(), reason);
    QCOMPARE(model->index(1, 5).data(Qt::ToolTipRole).toString(), QStringLiteral("Done"));

    window.SourceList()->selectRow(0);
    window.Actions().showDetails->trigger();
    QCOMPARE(test.dialogs.texts.size(), 1);
    QVERIFY(
        test.dialogs.texts[0].startsWith(QStringLiteral("Details of random_bytes.dat\nReason: ") + reason));
  }

  // A report beyond the total shows 100 %; one without a frame number a blank.
  void ProgressReportsInTheRowStatusBarAndTitle() {
    ConvertingWindow test(QStringLiteral("WAV - Waveform Audio (*.wav)"),
                          {FixturePath(Fixture::kWavPcm), FixturePath(Fixture::kWavPcm)});
    MainWindow& window = *test.window;
    test.ConvertHeld();
    TCustomTranscoder& engine = window.Controller().Transcoder();
    engine.OnProgress(0, 4242, 0, 5000, 0.0f, 0.0f, 1234, 4000);
    QTRY_COMPARE(Column(window, 5)[0], QStringLiteral("100%"));
    QCOMPARE(Column(window, 6)[0], QStringLiteral("4242"));
    QCOMPARE(window.ProgressBar1()->value(), 100);
    QCOMPARE(window.StatusFileSize()->text(), QStringLiteral("File Size : 1234"));
    QCOMPARE(window.windowTitle(), QStringLiteral("50% - Quorbel"));

    engine.OnProgress(0, -1, 0, 1000, 0.0f, 0.0f, 99, 4000);
    QTRY_COMPARE(Column(window, 5)[0], QStringLiteral("25%"));
    QCOMPARE(Column(window, 6)[0], QStringLiteral(" "));
    QCOMPARE(window.windowTitle(), QStringLiteral("12% - Quorbel"));

    test.dialogs.answer = [] { return true; };
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(test.WaitUntilIdle());
  }
};

}  // namespace quorbel::window::testing

QTEST_MAIN(quorbel::window::testing::WindowBatchTest)
#include "window_batch_test.moc"
