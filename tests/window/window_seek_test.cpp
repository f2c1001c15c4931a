// The preview's position bar and the large preview, on an ASF file through the WMV Parser: the
// slider and the time text follow playback, a click on the slider seeks, a drag seeks where it is
// let go, the picture's arrow keys step 5 s (kept within the file), the bar is disabled during a
// batch; the large preview takes the same playback, at the same position, and gives it back when
// it closes.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QSlider>
#include <QTableView>
#include <QToolButton>
#include <cmath>
#include <cstdlib>

#include "media_writer.h"
#include "window/large_preview.h"
#include "window/position_bar.h"
#include "window/preview_pane.h"
#include "window/preview_player.h"
#include "window/setting_combo.h"
#include "window/video_widget.h"
#include "window_fixture.h"

namespace quorbel::window::testing {

using dshow::kUnitsPerSecond;
using fixtures::Fixture;

namespace {

constexpr int kPlayTimeoutMs = 20000;

struct SeekWindow : WindowUnderTest {
  explicit SeekWindow(const QString& file)
      : WindowUnderTest([this](QSettings& store) {
          QDir().mkpath(OutputFolder());
          store.setValue(QStringLiteral("Output Folder"), OutputFolder());
        }) {
    if (!Start()) return;
    dialogs.chosenFiles = {file};
    QTest::mouseClick(window->Strip().buttonAddFile, Qt::LeftButton);
    window->SourceList()->selectRow(0);
  }

  PreviewPane& Pane() { return *window->Preview(); }
  PreviewPlayer& Player() { return *Pane().MoviePlayer1(); }
  player::Player::State State() { return Player().Engine().GetState(); }
  dshow::REFERENCE_TIME Position() {
    return std::llround(Player().Engine().PositionSeconds() * double{dshow::kUnitsPerSecond});
  }
  QSlider& Slider() { return *Pane().Position()->Slider(); }
  QString TimeText() { return Pane().Position()->TimeText()->text(); }
  void Click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  void Key(Qt::Key key) { QTest::keyClick(&Player(), key); }
  bool ThroughWmvParser() {
    const std::vector<std::string> filters = Player().Engine().FilterNames();
    return std::find(filters.begin(), filters.end(), "WMV Parser") != filters.end();
  }
};

double Aspect(const QImage& frame) {
  return double(frame.width()) / frame.height();
}

}  // namespace

class WindowSeekTest : public QObject {
  Q_OBJECT

 private slots:
  // The WMV Parser registered where the window looks (ctest names the registry), and an ASF
  // long enough for steps of 5 s.
  void initTestCase() {
    QVERIFY(std::system(QUORBEL_REG_SH " >/dev/null") == 0);
    fixtures::FixtureInfo info = fixtures::Info(Fixture::kAsfWmv2Wmav2);
    info.lengthMs = info.durationMs = 12000;
    longAsf_ = sources_.filePath(QStringLiteral("twelve_seconds.asf"));
    fixtures::WriteMedia(info, longAsf_.toStdString());
  }

  void SliderFollowsPlaybackSeeksAndArrowKeysStep() {
    SeekWindow test(longAsf_);
    test.Click(test.Pane().ButtonPlay());
    QCOMPARE(test.State(), player::Player::State::kPlaying);
    QVERIFY(test.ThroughWmvParser());
    QTRY_COMPARE_WITH_TIMEOUT(test.TimeText(), QStringLiteral("0:01 / 0:12"), kPlayTimeoutMs);
    QVERIFY(test.Slider().value() >= 1000);
    QVERIFY(test.Slider().maximum() >= 12000 && test.Slider().maximum() < 12200);

    // A click at three quarters of the groove: playback goes on from there.
    QTest::mouseClick(&test.Slider(), Qt::LeftButton, {},
                      QPoint(test.Slider().width() * 3 / 4, test.Slider().height() / 2));
    const dshow::REFERENCE_TIME target = test.Slider().value() * dshow::kUnitsPerMs;
    QVERIFY(target > 7 * kUnitsPerSecond && target < 11 * kUnitsPerSecond);
    QVERIFY(qAbs(test.Position() - target) < kUnitsPerSecond / 4);
    QCOMPARE(test.State(), player::Player::State::kPlaying);
    QTRY_VERIFY_WITH_TIMEOUT(test.Position() > target + kUnitsPerSecond / 2, kPlayTimeoutMs);

    // Paused, every seek lands exactly and playback stays paused; the keys step from where it
    // is, and not before the start.
    test.Click(test.Pane().ButtonPause());
    test.Slider().setValue(6000);
    QCOMPARE(test.Position(), 6 * kUnitsPerSecond);
    test.Player().setFocus();
    const struct {
      Qt::Key key;
      int seconds;
      const char* text;
    } steps[] = {{Qt::Key_Right, 11, "0:11 / 0:12"},
                 {Qt::Key_Left, 6, "0:06 / 0:12"},
                 {Qt::Key_Left, 1, "0:01 / 0:12"},
                 {Qt::Key_Left, 0, "0:00 / 0:12"}};
    for (const auto& step : steps) {
      test.Key(step.key);
      QCOMPARE(test.Position(), step.seconds * kUnitsPerSecond);
      QCOMPARE(test.TimeText(), QString::fromLatin1(step.text));
      QCOMPARE(test.Slider().value(), step.seconds * 1000);
    }
    QCOMPARE(test.State(), player::Player::State::kPaused);

    // A drag seeks where the handle is let go, not on the way; the text shows where it is.
    QSlider& slider = test.Slider();
    const int middle = slider.height() / 2;
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(slider.width() / 4, middle));
    QTest::mouseMove(&slider, QPoint(slider.width() / 2, middle));
    QVERIFY(slider.isSliderDown());
    QVERIFY(slider.value() > 5000 && slider.value() < 7000);
    QCOMPARE(test.TimeText(), QStringLiteral("0:0%1 / 0:12").arg(slider.value() / 1000));
    QCOMPARE(test.Position(), dshow::REFERENCE_TIME(0));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(slider.width() / 2, middle));
    QCOMPARE(test.Position(), slider.value() * dshow::kUnitsPerMs);
    QCOMPARE(test.State(), player::Player::State::kPaused);
    // Play resumes from the new position.
    test.Click(test.Pane().ButtonPlay());
    QTRY_VERIFY_WITH_TIMEOUT(test.Position() > kUnitsPerSecond / 2, kPlayTimeoutMs);
  }

  void BarAndLargePreviewAreRefusedDuringABatch() {
    SeekWindow test(FixturePath(Fixture::kAsfWmv2Wmav2));
    SettingCombo* formats = test.window->Strip().comboOutputFormat;
    const int line = formats->findText(QStringLiteral("WAV - Waveform Audio (*.wav)"));
    formats->setCurrentIndex(line);
    emit formats->activated(line);
    test.Click(test.Pane().ButtonPlay());
    QTest::keyClick(test.window.get(), Qt::Key_F5);
    // Held, so that the batch surely runs meanwhile.
    test.window->Controller().Transcoder().PauseJobs();
    QVERIFY(test.window->Controller().Converting());
    QVERIFY(!test.Pane().Position()->isEnabled());
    test.Pane().Position()->SeekBy(1.0);
    test.Player().setFocus();
    test.Key(Qt::Key_Right);
    QTest::mouseDClick(test.Player().Video(), Qt::LeftButton);
    QVERIFY(test.Pane().Large() == nullptr);
    QVERIFY(!test.Player().Engine().Loaded());
    test.window->Controller().Transcoder().ResumeJobs();
    QVERIFY(QTest::qWaitFor([&] { return !test.window->Controller().Busy(); }, kPlayTimeoutMs));
    QVERIFY(test.Pane().Position()->isEnabled());
  }

  void LargePreviewTakesThePlaybackAndGivesItBack() {
    SeekWindow test(longAsf_);
    VideoWidget* video = test.Player().Video();
    test.Click(test.Pane().ButtonPlay());
    QTRY_VERIFY_WITH_TIMEOUT(test.Slider().maximum() > 0, kPlayTimeoutMs);
    test.Slider().setValue(5000);
    QTRY_VERIFY_WITH_TIMEOUT(!video->Frame().isNull(), kPlayTimeoutMs);
    const QSize paneFrame = video->Frame().size();
    const int loads = test.Player().Engine().Loads();
    const dshow::REFERENCE_TIME before = test.Position();
    QVERIFY(before >= 5 * kUnitsPerSecond);

    // A double click on the picture: the same playback goes on in the large window.
    QTest::mouseDClick(video, Qt::LeftButton);
    LargePreview* large = test.Pane().Large();
    QVERIFY(large != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(large));
    QVERIFY(large->isAncestorOf(video));
    QVERIFY(large->isAncestorOf(test.Pane().ButtonPause()));
    QVERIFY(large->isAncestorOf(&test.Slider()));
    QCOMPARE(test.State(), player::Player::State::kPlaying);
    QCOMPARE(test.Player().Engine().Loads(), loads);
    QVERIFY(test.Position() >= before && test.Position() < before + kUnitsPerSecond);

    // Wide and then tall: the picture fills one side with its 4:3 kept.
    for (const QSize size : {QSize(900, 400), QSize(400, 700)}) {
      large->resize(size);
      const auto fitted = [&] {
        const QImage frame = video->Frame();
        return (frame.width() == video->width()) != (frame.height() == video->height()) &&
               frame.width() > paneFrame.width();
      };
      QTRY_VERIFY_WITH_TIMEOUT(fitted(), kPlayTimeoutMs);
      QVERIFY(qAbs(Aspect(video->Frame()) - 4.0 / 3.0) < 0.02);
    }

    // Its controls are the pane's: Pause holds playback; closing hands everything back.
    test.Click(test.Pane().ButtonPause());
    QCOMPARE(test.State(), player::Player::State::kPaused);
    const dshow::REFERENCE_TIME paused = test.Position();
    large->close();
    QVERIFY(test.Pane().Large() == nullptr);
    QVERIFY(test.Pane().isAncestorOf(video));
    QVERIFY(test.Pane().isAncestorOf(&test.Slider()));
    QVERIFY(video->isVisible());
    QCOMPARE(test.Position(), paused);
    QCOMPARE(test.State(), player::Player::State::kPaused);

    // The list's pop-up entry opens it too; Esc closes it, and so does a double click on the
    // picture there.
    test.window->Actions().largePreview->trigger();
    QVERIFY(test.Pane().Large() != nullptr);
    QTest::keyClick(test.Pane().Large(), Qt::Key_Escape);
    QVERIFY(test.Pane().Large() == nullptr);
    QTest::mouseDClick(video, Qt::LeftButton);
    QVERIFY(test.Pane().Large() != nullptr);
    QTest::mouseDClick(video, Qt::LeftButton);
    QVERIFY(test.Pane().Large() == nullptr);
    QVERIFY(test.Pane().isAncestorOf(video));
    QCOMPARE(test.Player().Engine().Loads(), loads);
  }

 private:
  QTemporaryDir sources_;
  QString longAsf_;
};

}  // namespace quorbel::window::testing

QTEST_MAIN(quorbel::window::testing::WindowSeekTest)
#include "window_seek_test.moc"
