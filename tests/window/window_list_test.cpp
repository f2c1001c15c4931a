// The source list in the window: the open dialog and its filter, the rows the probe fills, the
// keyboard and the pop-up menu, files from the command line and files and folders dropped onto
// the list.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>

#include "core/batch/media_info_text.h"
#include "window/media_files.h"
#include "window/settings_groups.h"
#include "window_fixture.h"

namespace quorbel::window::testing {

using fixtures::Fixture;

namespace {

// Returns each row's display text in the given column of the list's model, top to bottom; an empty
// list gives an empty result.
QStringList Column(const MainWindow& window, int column) {
  const QAbstractItemModel* model = window.SourceList()->model();
  QStringList texts;
  for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row, column).data().toString();
  return texts;
}

// A row counts as true only when its first-column check state is exactly Qt::Checked, so a partial
// or unset state reads as false.
QList<bool> Checks(const MainWindow& window) {
  const QAbstractItemModel* model = window.SourceList()->model();
  QList<bool> checks;
  for (int row = 0; row < model->rowCount(); ++row)
    checks << (model->index(row, 0).data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked);
  return checks;
}

// Sends a drag-enter and then a drop at the widget's centre, with each path turned into a
// local-file URL.
void Drop(QWidget* target, const QStringList& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  data.setUrls(urls);
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  // QVERIFY returns from Drop on failure, so the drop is never sent to a target that refused the
  // drag.
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

}  // namespace

class WindowListTest : public QObject {
  Q_OBJECT

 private slots:
  // The Qt filter string splits on ";;" into 25 filters: the all-supported one first and "All
  // Files (*)" last.
  void OpenDialogFilterInQtTerms() {
    const QStringList filters = QtNameFilters(app::kOpenDialogFilter).split(QStringLiteral(";;"));
    QCOMPARE(filters.size(), 25);
    QVERIFY(filters[0].startsWith(QStringLiteral("All Supported Files (*.avi *.mpeg *.mpg *.mpa")));
    QVERIFY(filters[0].contains(QStringLiteral("*.mov *.qt *.3gp")));
    QVERIFY(filters[0].endsWith(
        QStringLiteral("*.swf *.flv *.mkv *.webm *.m4v *.ts *.m2ts *.mts *.flac *.opus *.wv)")));
    QCOMPARE(filters.last(), QStringLiteral("All Files (*)"));
    // Each label keeps its own pattern text in parentheses, and the Qt pattern list follows it.
    QCOMPARE(filters[11], QStringLiteral("Monkey Audio Files (*.ape, *.cue) (*.ape *.cue)"));
    QCOMPARE(filters[23],
             QStringLiteral("Windows Media Files(*.wma, *.wmv, *.asf, *.asx) (*.wma *.wmv *.asf *.asx)"));
    // FirstPatterns gives the 47 patterns of the first filter, and *.ape is not among them even
    // though filter 11 offers it.
    const QStringList first = FirstPatterns(app::kOpenDialogFilter);
    QCOMPARE(first.size(), 47);
    QVERIFY(!first.contains(QStringLiteral("*.ape")));
  }

  // Tab leaves the file list for the controls after it, the volume among them.
  void TabLeavesTheListAndReachesTheVolume() {
    WindowUnderTest test;
    QVERIFY(test.Start());
    test.dialogs.chosenFiles = {FixturePath(Fixture::kWavPcm), FixturePath(Fixture::kAudioOnly)};
    QTest::mouseClick(test.window->Strip().buttonAddFile, Qt::LeftButton);
    // Keyboard focus only moves within the active window, so the test waits until the window is
    // active before tabbing.
    test.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(test.window.get()));
    test.window->SourceList()->setFocus();
    const QWidget* volume = test.window->Groups().trackBar1;
    bool reached = false;
    // The 60-press bound keeps a focus chain that never reaches the volume from looping forever;
    // the test then fails.
    for (int presses = 0; presses < 60 && !reached; ++presses) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      reached = QApplication::focusWidget() == volume;
    }
    QVERIFY(reached);
  }

  void AddFileFillsRowsInDialogOrder() {
    WindowUnderTest test;
    QVERIFY(test.Start());
    MainWindow& window = *test.window;
    // Five picks: the WAV file twice, to show that duplicates are kept, and random bytes, to show
    // that an unreadable file still becomes a row.
    test.dialogs.chosenFiles = {FixturePath(Fixture::kWavPcm), FixturePath(Fixture::kPal720x576),
                                FixturePath(Fixture::kRandomBytes), FixturePath(Fixture::kNtscRate),
                                FixturePath(Fixture::kWavPcm)};
    QSignalSpy added(&window, &MainWindow::FilesAdded);
    // Ctrl+O runs the same add step as the button; the five files raise FilesAdded once.
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(added.size(), 1);
    QCOMPARE(test.dialogs.filters, QStringList{QtNameFilters(app::kOpenDialogFilter)});
    QCOMPARE(Column(window, 0), test.dialogs.chosenFiles);
    // Audio-only rows show " " for size and rate, while the unreadable file shows empty cells and
    // "Error" in column 5.
    QCOMPARE(Column(window, 1), QStringList({" ", "720x576", "", "160x120", " "}));
    QCOMPARE(Column(window, 2), QStringList({" ", "25", "", "29.97", " "}));
    QCOMPARE(Column(window, 3), QStringList({"00:00:02", "00:00:02", "", "00:00:02", "00:00:02"}));
    QCOMPARE(Column(window, 4), QStringList({"3GP", "3GP", "", "3GP", "3GP"}));
    QCOMPARE(Column(window, 5), QStringList({"", "", "Error", "", ""}));
    QCOMPARE(Checks(window), QList<bool>({true, true, true, true, true}));
    // The size cell of the video row is centred.
    QCOMPARE(window.SourceList()->model()->index(1, 1).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignCenter));

    // Cancelling the dialog adds nothing and empties "Progress".
    test.dialogs.chosenFiles.clear();
    QTest::mouseClick(window.Strip().buttonAddFile, Qt::LeftButton);
    // The cancelled dialog leaves all five rows in place and only blanks the "Error".
    QCOMPARE(Column(window, 5), QStringList({"", "", "", "", ""}));

    // Delete removes the selected row; the pop-up menu checks, unchecks and removes.
    window.SourceList()->selectRow(1);
    QTest::keyClick(window.SourceList(), Qt::Key_Delete);
    // Deleting row 1 (the 720x576 file) leaves four rows, so its size drops out of column 1.
    QCOMPARE(Column(window, 1), QStringList({" ", "", "160x120", " "}));
    window.Actions().uncheckAllItems->trigger();
    QCOMPARE(Checks(window), QList<bool>({false, false, false, false}));
    // A check box the user sets reaches the batch.
    window.SourceList()->model()->setData(window.SourceList()->model()->index(2, 0), Qt::Checked,
                                          Qt::CheckStateRole);
    QVERIFY(window.Controller().Rows()[2].Checked);
    window.Actions().checkAllItems->trigger();
    QCOMPARE(Checks(window), QList<bool>({true, true, true, true}));
    window.SourceList()->selectRow(0);
    window.Actions().removeSelectedItems->trigger();
    // Removing the selected row 0 leaves three.
    QCOMPARE(window.SourceList()->model()->rowCount(), 3);
    window.Actions().removeAllItems->trigger();
    QCOMPARE(window.SourceList()->model()->rowCount(), 0);
    test.dialogs.chosenFiles = {FixturePath(Fixture::kAudioOnly)};
    QTest::mouseClick(window.Strip().buttonAddFile, Qt::LeftButton);
    // Clear empties the list after the single file is added.
    QTest::mouseClick(window.Strip().buttonClear, Qt::LeftButton);
    QCOMPARE(window.SourceList()->model()->rowCount(), 0);
  }

  // Files from the command line and dropped files and folders take the add-files step.
  void CommandLineFilesAndDrops() {
    WindowUnderTest test;
    QVERIFY(test.Start());
    MainWindow& window = *test.window;
    QSignalSpy added(&window, &MainWindow::FilesAdded);
    // The files are added later, so added.wait() runs the event loop until FilesAdded arrives.
    window.AddFilesLater({FixturePath(Fixture::kAudioOnly), FixturePath(Fixture::kVideoOnly)});
    QVERIFY(added.wait());
    QCOMPARE(Column(window, 0),
             QStringList({FixturePath(Fixture::kAudioOnly), FixturePath(Fixture::kVideoOnly)}));

    // A folder adds its media files by name, without regard to case, and nothing else.
    const QDir folder(test.scratch.filePath(QStringLiteral("drop")));
    // The file in sub/ is not expected among the rows, so a dropped folder adds only its own files
    // and not those of its subfolders.
    QVERIFY(folder.mkpath(QStringLiteral("sub")));
    QVERIFY(QFile::copy(FixturePath(Fixture::kWavPcm), folder.filePath(QStringLiteral("b.WAV"))));
    QVERIFY(QFile::copy(FixturePath(Fixture::kWavPcm), folder.filePath(QStringLiteral("a.wav"))));
    // notes.txt holds WAV data but is skipped, which shows that files are chosen by name and not
    // by content.
    QVERIFY(QFile::copy(FixturePath(Fixture::kWavPcm), folder.filePath(QStringLiteral("notes.txt"))));
    QVERIFY(QFile::copy(FixturePath(Fixture::kWavPcm), folder.filePath(QStringLiteral("sub/c.wav"))));
    // The drop goes to the viewport, which is the widget that receives mouse and drag events in a
    // QTableView.
    Drop(window.SourceList()->viewport(), {folder.path(), FixturePath(Fixture::kMp3Only)});
    QVERIFY(added.wait());
    // mid(2) skips the two rows from the command line; a.wav comes before b.WAV although it was
    // copied second, because files are ordered by name without regard to case.
    QCOMPARE(Column(window, 0).mid(2),
             QStringList({folder.filePath(QStringLiteral("a.wav")), folder.filePath(QStringLiteral("b.WAV")),
                          FixturePath(Fixture::kMp3Only)}));
    // Durations show that the probe ran for the dropped files too.
    QCOMPARE(Column(window, 3).mid(2), QStringList({"00:00:02", "00:00:02", "00:00:02"}));
  }
};

}  // namespace quorbel::window::testing

// QTEST_MAIN creates the application and runs each private slot as a test.
QTEST_MAIN(quorbel::window::testing::WindowListTest)
#include "window_list_test.moc"
