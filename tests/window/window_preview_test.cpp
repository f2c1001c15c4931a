// The preview pane: the selected row's file plays in the pane, letterboxed; Pause holds it and
// Play resumes it; another row's selection stops it; nothing plays during a batch; Convert,
// Add File and Clear stop it.
#include <QAction>
#include <QDir>
#include <QTableView>
#include <QToolButton>

#include "window/preview_pane.h"
#include "window/preview_player.h"
#include "window/setting_combo.h"
#include "window/video_widget.h"
#include "window_fixture.h"

namespace quorbel::window::testing {

using fixtures::Fixture;

namespace {

constexpr int kPlayTimeoutMs = 20000;

struct PreviewWindow : WindowUnderTest {
  PreviewWindow()
      : WindowUnderTest([this](QSettings& store) {
          QDir().mkpath(OutputFolder());
          store.setValue(QStringLiteral("Output Folder"), OutputFolder());
        }) {
    if (!Start()) return;
    dialogs.chosenFiles = {FixturePath(Fixture::kVideoOnly), FixturePath(Fixture::kSquare640x480),
                           FixturePath(Fixture::kAviMpeg4Mp3)};
    QTest::mouseClick(window->Strip().buttonAddFile, Qt::LeftButton);
  }

  PreviewPane& Pane() { return *window->Preview(); }
  const player::Player& Player() { return Pane().MoviePlayer1()->Engine(); }
  PreviewController& Handlers() { return window->PreviewHandlers(); }
  void Select(int row) { window->SourceList()->selectRow(row); }
  void Click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  std::string Caption(int row) { return window->Controller().Rows()[static_cast<std::size_t>(row)].Caption; }
};

}  // namespace

class WindowPreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void SelectedRowPlaysInThePaneLetterboxed() {
    PreviewWindow test;
    QCOMPARE(test.window->Controller().RowCount(), 3);
    test.Select(1);
    QCOMPARE(test.Handlers().SelectedFile(), test.Caption(1));
    test.Click(test.Pane().ButtonPlay());
    QCOMPARE(test.Player().GetState(), player::Player::State::kPlaying);
    QCOMPARE(test.Player().FileName(), test.Caption(1));
    VideoWidget* video = test.Pane().MoviePlayer1()->Video();
    // 640 x 480 with square pixels: as large as the pane allows with its 4:3 kept, the bands
    // black. (The first frames may have been made for the size the pane had before the layout
    // settled.)
    const auto fills = [&] {
      const QImage frame = video->Frame();
      return !frame.isNull() && (frame.width() == video->width()) != (frame.height() == video->height());
    };
    QVERIFY(QTest::qWaitFor(fills, kPlayTimeoutMs));
    const QImage frame = video->Frame();
    QVERIFY(qAbs(double(frame.width()) / frame.height() - 4.0 / 3.0) < 0.02);
    const QImage painted = video->grab().toImage();
    QCOMPARE(painted.pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(painted.pixelColor(painted.width() - 1, painted.height() - 1), QColor(Qt::black));

    test.Click(test.Pane().ButtonStop());
    QVERIFY(!test.Player().Loaded());
    QVERIFY(video->Frame().isNull());
  }

  void PausedThenAnotherRowStopsAndPlayLoadsThatRow() {
    PreviewWindow test;
    test.Select(1);
    test.Click(test.Pane().ButtonPlay());
    test.Click(test.Pane().ButtonPause());
    QVERIFY(test.Handlers().PreviewPaused());
    QCOMPARE(test.Player().GetState(), player::Player::State::kPaused);
    test.Select(2);
    QVERIFY(!test.Player().Loaded());
    QVERIFY(!test.Handlers().PreviewPaused());
    test.Click(test.Pane().ButtonPlay());
    QCOMPARE(test.Handlers().PlayingRow(), 2);
    QCOMPARE(test.Player().FileName(), test.Caption(2));
    QCOMPARE(test.Player().GetState(), player::Player::State::kPlaying);
  }

  void PlayPausePlayResumesWithoutReloading() {
    PreviewWindow test;
    test.Select(1);
    test.Click(test.Pane().ButtonPlay());
    const int loads = test.Player().Loads();
    test.Click(test.Pane().ButtonPause());
    // The pop-up entry is the same Play.
    test.window->Actions().playSelectedFile->trigger();
    QCOMPARE(test.Player().GetState(), player::Player::State::kPlaying);
    QCOMPARE(test.Player().Loads(), loads);
    QVERIFY(!test.Handlers().PreviewPaused());
    // Play while playing hands the file over again: it starts anew.
    test.Click(test.Pane().ButtonPlay());
    QCOMPARE(test.Player().Loads(), loads + 1);
  }

  // A Pause pressed while nothing plays must not make Play resume another row's file.
  void PauseWithNothingPlayingThenPlayLoadsTheSelectedRow() {
    PreviewWindow test;
    test.Select(0);
    test.Click(test.Pane().ButtonPlay());
    test.Click(test.Pane().ButtonStop());
    test.Select(2);
    test.Click(test.Pane().ButtonPause());
    test.Click(test.Pane().ButtonPlay());
    QCOMPARE(test.Player().FileName(), test.Caption(2));
  }

  void PlayWithoutASelectedRowDoesNothing() {
    PreviewWindow test;
    test.Click(test.Pane().ButtonPlay());
    QVERIFY(!test.Player().Loaded());
    // The selected row removed and nothing selected after it.
    test.Select(1);
    QTest::mouseClick(test.window->Strip().buttonRemove, Qt::LeftButton);
    test.window->SourceList()->clearSelection();
    test.window->SourceList()->setCurrentIndex(QModelIndex());
    test.Click(test.Pane().ButtonPlay());
    QVERIFY(!test.Player().Loaded());
  }

  void ButtonsAreDisabledDuringABatch() {
    PreviewWindow test;
    SettingCombo* formats = test.window->Strip().comboOutputFormat;
    const int line = formats->findText(QStringLiteral("WAV - Waveform Audio (*.wav)"));
    formats->setCurrentIndex(line);
    emit formats->activated(line);
    test.Select(1);
    test.Click(test.Pane().ButtonPlay());
    QVERIFY(test.Player().Loaded());
    // Convert stops the preview; the job is held so that the batch surely runs meanwhile.
    QTest::keyClick(test.window.get(), Qt::Key_F5);
    test.window->Controller().Transcoder().PauseJobs();
    QVERIFY(test.window->Controller().Converting());
    QVERIFY(!test.Player().Loaded());
    // Disabled while the batch runs, enabled again after it.
    const QList<QToolButton*> buttons{test.Pane().ButtonPlay(), test.Pane().ButtonPause(),
                                      test.Pane().ButtonStop()};
    for (QToolButton* button : buttons) {
      QVERIFY(!button->isEnabled());
      test.Click(button);
    }
    QVERIFY(!test.Player().Loaded());
    QVERIFY(!test.Handlers().PreviewPaused());
    test.window->Controller().Transcoder().ResumeJobs();
    QVERIFY(QTest::qWaitFor([&] { return !test.window->Controller().Busy(); }, kPlayTimeoutMs));
    for (QToolButton* button : buttons) QVERIFY(button->isEnabled());
  }

  void ClearAndAddFileStopThePreview() {
    PreviewWindow test;
    test.Select(1);
    test.Click(test.Pane().ButtonPlay());
    test.Click(test.Pane().ButtonPause());
    QTest::mouseClick(test.window->Strip().buttonAddFile, Qt::LeftButton);
    QVERIFY(!test.Player().Loaded());
    QVERIFY(!test.Handlers().PreviewPaused());

    test.Select(1);
    test.Click(test.Pane().ButtonPlay());
    QVERIFY(test.Player().Loaded());
    QTest::mouseClick(test.window->Strip().buttonClear, Qt::LeftButton);
    QVERIFY(!test.Player().Loaded());
  }
};

}  // namespace quorbel::window::testing

QTEST_MAIN(quorbel::window::testing::WindowPreviewTest)
#include "window_preview_test.moc"
