// The window as it starts and as the user sees it before converting: the start-up failure, the
// layout with its captions, hints and menus, the preferences, the format list, the "Additional
// Options" dialog, the About box, the help, and the engine the window converts with.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

#include "core/format_catalogue.h"
#include "window/about_box.h"
#include "window/options_dialog.h"
#include "window/preview_pane.h"
#include "window/setting_combo.h"
#include "window/window_engine.h"
#include "window_config.h"
#include "window_fixture.h"

namespace quorbel::window::testing {

namespace {

// Turns a menu into the list that MenusAndShortcuts compares: each action's text in menu order,
// with a separator written as "-". One QStringList comparison then checks both the entries and
// where the groups break.
QStringList EntryTexts(const QMenu* menu) {
  QStringList texts;
  for (const QAction* action : menu->actions())
    texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return texts;
}

// Collects a combo box's item texts in index order, so a whole list of choices is checked in one
// comparison; an empty combo gives an empty list.
QStringList Items(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

// Reads line `index` of the application's output format list as a QString. Callers keep the index
// within the list, since it goes straight to the subscript; FormatListSeparatorsAndProfiles passes
// 18 to check that that line is a separator.
QString FormatLine(int index) {
  return QString::fromUtf8(std::string(app::OutputFormatLines()[static_cast<size_t>(index)]).c_str());
}

}  // namespace

// Qt Test runs private slots in the order they are declared.
// MissingLibrariesShowTheirMessageAndEndTheProgram therefore comes first, before any other slot
// has bound the libraries. Every slot builds its own WindowUnderTest, so the windows share nothing
// but that process-wide binding.
class WindowStartTest : public QObject {
  Q_OBJECT

 private slots:
  // First: a successful binding lasts for the rest of the process.
  void MissingLibrariesShowTheirMessageAndEndTheProgram() {
    // Not started: the test calls BindLibraries itself, with a version callback that every library
    // fails.
    WindowUnderTest test;
    // Adds one above the low 16 bits of the version the program was built against. For example,
    // 0x00030002 becomes 0x00040002, so each library reports a different value from the one built
    // in.
    const auto wrongMajor = [](binding::Library library) {
      return binding::BuildVersion(library) + (1u << 16);
    };
    // The binding fails, and the whole message list is compared, so exactly one message, the
    // reinstall text, has been shown.
    QVERIFY(!test.window->BindLibraries(QStringLiteral(QUORBEL_PROGRAM_DIR), wrongMajor));
    QCOMPARE(test.dialogs.messages,
             QStringList{QStringLiteral("Some files are missing. Please re-install this software")});
  }

  // Conversions run in worker processes: the program finds its worker from its own folder, and
  // without one converts in its own process.
  void EngineConvertsInWorkerProcesses() {
    // The engine is made from the real program folder, and the path of its worker program is read
    // back.
    const QFileInfo worker(
        QString::fromStdString(MakeWindowEngine(QStringLiteral(QUORBEL_PROGRAM_DIR))->WorkerProgram()));
    QCOMPARE(worker.fileName(), QStringLiteral("quorbel-worker"));
    QVERIFY(worker.isExecutable());
    // A folder that holds no worker gives an empty path. By the slot's comment, that is the case
    // where conversions run in the program's own process.
    QVERIFY(MakeWindowEngine(QStringLiteral("/nonexistent"))->WorkerProgram().empty());
  }

  void LayoutCaptionsAndHints() {
    WindowUnderTest test;
    QVERIFY(test.Start());
    MainWindow& window = *test.window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Quorbel"));
    // These are lower bounds only, so a style or font that makes the window larger still passes.
    QVERIFY(window.centralWidget()->minimumSizeHint().width() >= 762);
    QVERIFY(window.minimumSizeHint().height() >= 516);

    const ToolStrip& strip = window.Strip();
    QCOMPARE(QStringList({strip.buttonAddFile->text(), strip.buttonRemove->text(), strip.buttonClear->text(),
                          strip.buttonStopConvert->text(), strip.buttonConvert->text()}),
             QStringList({"Add File", "Remove", "Clear", "Stop", "Convert"}));
    QVERIFY(strip.buttonConvert->font().bold());
    QCOMPARE(strip.comboOutputFormat->toolTip(), QStringLiteral("Choose Output Format"));
    QCOMPARE(strip.editOutputFolder->toolTip(), QStringLiteral("Output Folder"));
    QVERIFY(strip.editOutputFolder->isReadOnly());
    QCOMPARE(strip.buttonBrowseForFolder->toolTip(), QStringLiteral("Choose Output Folder"));
    // The format list's tooltip stays up for 30000 ms.
    QCOMPARE(strip.comboOutputFormat->toolTipDuration(), 30000);

    // The format list: 71 lines, the first selected, its profile applied when first shown.
    QCOMPARE(strip.comboOutputFormat->count(), 71);
    QCOMPARE(strip.comboOutputFormat->currentText(), QStringLiteral("3GP - Mobile Video Format (*.3gp)"));
    QVERIFY(window.Groups().comboVideoCodec->count() > 0);
    // "3GP" already shows in the settings without any choice by the user, so the first line's
    // profile is applied at start-up.
    QCOMPARE(window.Settings().OutputTag(), std::string("3GP"));

    // The captions are read from the model's header data, one per header section, not from the
    // header widget.
    QHeaderView* header = window.SourceList()->horizontalHeader();
    QStringList captions;
    for (int column = 0; column < header->count(); ++column)
      captions << window.SourceList()->model()->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(captions, QStringList({"File Name", "Video Size", "Frame Rate", "Duration", "Output", "Progress",
                                    "Frames"}));
    QVERIFY(window.SourceList()->height() >= 235);

    const PreviewPane* preview = window.Preview();
    QVERIFY(preview->PlayerSlot()->width() >= 166 && preview->PlayerSlot()->height() >= 122);
    QCOMPARE(preview->PlayerSlot()->frameShadow(), QFrame::Sunken);
    // Play, Pause and Stop are enabled even though no file has been added yet.
    for (QToolButton* button : {preview->ButtonPlay(), preview->ButtonPause(), preview->ButtonStop()})
      QVERIFY(button->isEnabled());
    QCOMPARE(QStringList({preview->ButtonPlay()->toolTip(), preview->ButtonPause()->toolTip(),
                          preview->ButtonStop()->toolTip()}),
             QStringList({"Play", "Pause", "Stop"}));

    const SettingsGroups& groups = window.Groups();
    QCOMPARE(groups.videoGroup->title(), QStringLiteral(" Video Settings "));
    QCOMPARE(groups.audioGroup->title(), QStringLiteral(" Audio Settings "));
    QCOMPARE(Items(groups.comboAudioChannels), QStringList({"Stereo", "Mono"}));
    QVERIFY(!groups.comboAspectRatio->isVisible());
    // The aspect combo is hidden here, but it still holds its three choices.
    QCOMPARE(Items(groups.comboAspectRatio), QStringList({"Original", "4:3", "16:9"}));
    QCOMPARE(groups.labelVolume->text(), QStringLiteral("100%"));
    QCOMPARE(groups.trackBar1->value(), 5);
    // The top of the bar is the loudest; a job takes the level of the label's step.
    const struct {
      int position;
      const char* label;
    } steps[] = {{0, "200%"}, {10, "0%"}, {5, "100%"}};
    for (const auto& step : steps) {
      groups.trackBar1->setValue(step.position);
      QCOMPARE(groups.labelVolume->text(), QString::fromLatin1(step.label));
      QCOMPARE(window.Settings().TrackBar1Position(), step.position);
    }
    // With the bar at position 5 (100%), the settings a job takes hold a volume level of 255.
    QCOMPARE(window.Settings().VolumeLevel(), 255);

    QCOMPARE(window.StatusReady()->text(), QStringLiteral("Ready"));
    QCOMPARE(window.ProgressBar1()->maximum(), 100);
    QVERIFY(window.ProgressBar1()->width() >= 350);

    // Every control a user can reach with Tab has a name a screen reader can say.
    for (QWidget* control : window.findChildren<QWidget*>()) {
      // isVisibleTo(&window) judges visibility relative to the window itself. Controls hidden
      // inside it, and those that take no focus, are skipped.
      if (!control->isVisibleTo(&window) || control->focusPolicy() == Qt::NoFocus) continue;
      // Only buttons, combos, line edits, sliders and tables are checked; labels and frames are
      // left out. The failure message names the widget's class, so it is clear which kind of
      // control lacks a name.
      if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
          qobject_cast<QLineEdit*>(control) || qobject_cast<QAbstractSlider*>(control) ||
          qobject_cast<QTableView*>(control))
        QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->metaObject()->className()));
    }
  }

  void MenusAndShortcuts() {
    WindowUnderTest test;
    QVERIFY(test.Start());
    const QList<QAction*> menus = test.window->menuBar()->actions();
    // There are three top-level menus. Only their entries are compared, not their titles.
    QCOMPARE(menus.size(), 3);
    QCOMPARE(EntryTexts(menus[0]->menu()), QStringList({"Add File", "Go Convert", "-", "Exit"}));
    QCOMPARE(EntryTexts(menus[1]->menu()), QStringList({"Set Additional Options"}));
    QCOMPARE(EntryTexts(menus[2]->menu()),
             QStringList({"Open HelpFile", "-", "Visit Our Website", "-", "About"}));
    QCOMPARE(EntryTexts(test.window->PopupMenu1()),
             QStringList({"Check All Items", "Uncheck All Items", "-", "Remove Selected Items",
                          "Remove All Items", "-", "Play Selected File", "Large Preview", "-",
                          "Play Output File", "Open Output Folder", "-", "Show Details"}));
    const WindowActions& actions = test.window->Actions();
    QCOMPARE(actions.addFile->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(actions.goConvert->shortcut(), QKeySequence(QStringLiteral("F5")));
    QCOMPARE(actions.exit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    QCOMPARE(actions.stop->shortcut(), QKeySequence(QStringLiteral("Esc")));
    QCOMPARE(actions.removeRow->shortcut(), QKeySequence(QKeySequence::Delete));

    // Esc asks nothing while no job runs; F5 without rows says so.
    QTest::keyClick(test.window.get(), Qt::Key_Escape);
    QTest::keyClick(test.window.get(), Qt::Key_F5);
    QCOMPARE(test.dialogs.questions, QStringList());
    QCOMPARE(test.dialogs.messages, QStringList{QStringLiteral("Please Add Files To Convert!")});

    // Help, web site and the About box's links open through the desktop.
    actions.openHelpFile->trigger();
    actions.visitOurWebsite->trigger();
    QCOMPARE(test.dialogs.opened.size(), 2);
    QCOMPARE(test.dialogs.opened[0],
             QUrl::fromLocalFile(QStringLiteral(QUORBEL_PROGRAM_DIR "/help/index.html")));
    QVERIFY(QFile::exists(test.dialogs.opened[0].toLocalFile()));
    QCOMPARE(test.dialogs.opened[1], QUrl(QString::fromUtf8(config::kWebsiteUrl)));

    // Where no program takes them, the user is told where to look.
    test.dialogs.urlsOpen = false;
    actions.openHelpFile->trigger();
    actions.visitOurWebsite->trigger();
    QCOMPARE(test.dialogs.messages.size(), 3);
    QVERIFY(test.dialogs.messages[1].endsWith(test.dialogs.opened[0].toLocalFile()));
    QVERIFY(test.dialogs.messages[2].endsWith(QString::fromUtf8(config::kWebsiteUrl)));
  }

  void AboutBox() {
    WindowUnderTest test;
    QVERIFY(test.Start());
    // The About action shows the window's AboutBox non-blockingly through the fixture, which
    // records it in `shown`.
    test.window->Actions().about->trigger();
    QCOMPARE(test.dialogs.shown.size(), 1);
    window::AboutBox* about = test.window->About();
    QCOMPARE(test.dialogs.shown[0], about);
    QCOMPARE(about->windowTitle(), QStringLiteral("About"));
    QVERIFY(about->isModal());
    QStringList texts;
    for (const QLabel* label : about->findChildren<QLabel*>()) texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("Quorbel")));
    QVERIFY(texts.contains(QStringLiteral("Version 4.0")));
    QVERIFY(about->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok) != nullptr);

    // linkActivated is emitted directly rather than clicked. Both links must reach the same
    // desktop opener as the menu entries, in order, with the support address prefixed by
    // "mailto:".
    emit about->WebsiteLink()->linkActivated(QString::fromUtf8(config::kWebsiteUrl));
    emit about->SupportLink()->linkActivated(QStringLiteral("mailto:") +
                                             QString::fromUtf8(config::kSupportMail));
    QCOMPARE(test.dialogs.opened, QList<QUrl>({QUrl(QString::fromUtf8(config::kWebsiteUrl)),
                                               QUrl(QStringLiteral("mailto:") + config::kSupportMail)}));
    // The labels hold rich text, so only the visible anchor text between '>' and '<' is checked.
    QVERIFY(about->WebsiteLink()->text().contains(QStringLiteral(">Visit our Website<")));
    QVERIFY(about->SupportLink()->text().contains(QStringLiteral(">Contact Support Department<")));
  }

  // A first run stores what the window holds at once; a later run shows what was stored, held to
  // the dialog's limits, and closing stores the choices again. "Exit" stores nothing.
  void PreferencesFirstRunRoundTripAndExit() {
    QString path;
    {
      // Nothing is seeded into the store, so Start writes the window's starting values. sync()
      // makes the values read back match what is on disk.
      WindowUnderTest first;
      QVERIFY(first.Start());
      path = first.preferences.fileName();
      first.preferences.sync();
      QCOMPARE(first.preferences.value(QStringLiteral("Output Folder")).toString(), QString());
      QCOMPARE(first.preferences.value(QStringLiteral("ComboOutputFormat")).toInt(), 0);
      QCOMPARE(first.preferences.value(QStringLiteral("Overwrite")).toInt(), 0);
      QCOMPARE(first.preferences.value(QStringLiteral("DropDownItems")).toInt(), 27);
      QCOMPARE(first.preferences.value(QStringLiteral("LetterBox")).toInt(), 0);
    }

    // The stored DropDownItems value is held to the dialog's range of 26 to 47: 10 shows as 26,
    // 100 shows as 47, and 30 stays 30. Each row builds a fresh window over a store seeded by the
    // callback.
    const struct {
      int storedDropDown;
      int shownDropDown;
    } limits[] = {{10, 26}, {100, 47}, {30, 30}};
    for (const auto& limit : limits) {
      WindowUnderTest test([&](QSettings& store) {
        store.setValue(QStringLiteral("Output Folder"), QStringLiteral("/tmp/quorbel out"));
        // Index 10 of the format list is the MP4 line, which the next checks expect.
        store.setValue(QStringLiteral("ComboOutputFormat"), 10);
        store.setValue(QStringLiteral("Overwrite"), 1);
        store.setValue(QStringLiteral("DropDownItems"), limit.storedDropDown);
        store.setValue(QStringLiteral("LetterBox"), 1);
      });
      QVERIFY(test.Start());
      MainWindow& window = *test.window;
      QCOMPARE(window.Strip().editOutputFolder->text(), QStringLiteral("/tmp/quorbel out"));
      QCOMPARE(window.Strip().comboOutputFormat->currentText(), QStringLiteral("MP4 - MPEG4 Video (*.mp4)"));
      QCOMPARE(window.Settings().OutputTag(), std::string("MP4"));
      QCOMPARE(window.OptionsWindow()->SpinEdit1()->value(), limit.shownDropDown);
      QCOMPARE(window.Strip().comboOutputFormat->maxVisibleItems(), limit.shownDropDown);
      QVERIFY(window.OptionsWindow()->CheckBoxOverWrite()->isChecked());
      QCOMPARE(window.OptionsWindow()->ComboLetterBox()->currentText(), QStringLiteral("LetterBox"));

      // Close stores the current choices.
      test.dialogs.pickedFolder = test.scratch.path();
      QTest::mouseClick(window.Strip().buttonBrowseForFolder, Qt::LeftButton);
      QCOMPARE(test.dialogs.folderHeadlines, QStringList{QStringLiteral("Please select an output folder")});
      QCOMPARE(window.Strip().editOutputFolder->text(), test.scratch.path());
      window.Strip().comboOutputFormat->setCurrentIndex(3);
      emit window.Strip().comboOutputFormat->activated(3);
      // close() returns true because the close was accepted. On close, the window stores the
      // picked folder, format 3 and the held drop-down count, not the value that was seeded.
      QVERIFY(window.close());
      test.preferences.sync();
      QCOMPARE(test.preferences.value(QStringLiteral("Output Folder")).toString(), test.scratch.path());
      QCOMPARE(test.preferences.value(QStringLiteral("ComboOutputFormat")).toInt(), 3);
      QCOMPARE(test.preferences.value(QStringLiteral("DropDownItems")).toInt(), limit.shownDropDown);
    }

    // Exit only emits ExitRequested, once. The 5 read back afterwards must therefore already be in
    // the store once the format has been activated and Exit triggered.
    WindowUnderTest exiting;
    QVERIFY(exiting.Start());
    exiting.window->Strip().comboOutputFormat->setCurrentIndex(5);
    emit exiting.window->Strip().comboOutputFormat->activated(5);
    QSignalSpy exitRequests(exiting.window.get(), &MainWindow::ExitRequested);
    exiting.window->Actions().exit->trigger();
    QCOMPARE(exitRequests.size(), 1);
    exiting.preferences.sync();
    QCOMPARE(exiting.preferences.value(QStringLiteral("ComboOutputFormat")).toInt(), 5);
  }

  // A separator never stays selected; a format's profile resets what the user changed.
  void FormatListSeparatorsAndProfiles() {
    WindowUnderTest test;
    QVERIFY(test.Start());
    SettingCombo* formats = test.window->Strip().comboOutputFormat;
    // setCurrentIndex alone does not emit activated, which Qt keeps for user choices. The helper
    // emits it so that the window reacts as it would to a pick from the list.
    const auto choose = [&](int index) {
      formats->setCurrentIndex(index);
      emit formats->activated(index);
    };
    QVERIFY(app::IsSeparatorLine(FormatLine(18).toStdString()));
    choose(18);
    QCOMPARE(formats->currentIndex(), 0);

    choose(16);  // "Video CD (*.mpg)"
    QCOMPARE(formats->currentText(), QStringLiteral("Video CD (*.mpg)"));
    QCOMPARE(test.window->Settings().OutputTag(), std::string("MPG"));
    choose(28);  // a separator returns to Video CD, not to the first line
    QCOMPARE(formats->currentIndex(), 16);

    choose(10);  // MP4
    SettingCombo* bitrate = test.window->Groups().comboVideoBitrate;
    const QString defaultBitrate = bitrate->currentText();
    QVERIFY(bitrate->count() > 1);
    // This picks whichever of index 0 and 1 is not current, so the bitrate surely changes.
    const int other = bitrate->currentIndex() == 0 ? 1 : 0;
    bitrate->setCurrentIndex(other);
    emit bitrate->activated(other);
    // The settings follow the combo through activated, and hold the changed index.
    QCOMPARE(test.window->Settings().Controls.ComboVideoBitrate.ItemIndex(), other);
    // Choosing MP4 again reapplies its profile, which puts the bitrate back to the default read
    // before the change.
    choose(10);
    QCOMPARE(bitrate->currentText(), defaultBitrate);

    choose(23);  // "MP3 - Mpeg Layer3 Audio (*.mp3)": no video lists
    // An audio-only format leaves the video codec list empty.
    QCOMPARE(test.window->Groups().comboVideoCodec->count(), 0);
  }

  void AdditionalOptionsDialog() {
    WindowUnderTest test;
    QVERIFY(test.Start());
    MainWindow& window = *test.window;
    OptionsDialog* dialog = window.OptionsWindow();
    // onModal runs while the fixture stands in for the modal dialog's exec, so these changes
    // happen before trigger() returns. The checks below then see them applied to the main window.
    test.dialogs.onModal = [&](QDialog& shown) {
      QCOMPARE(&shown, static_cast<QDialog*>(dialog));
      // What the user changes takes effect while the dialog is open.
      dialog->ComboAspectRatio4()->setCurrentIndex(2);
      emit dialog->ComboAspectRatio4()->activated(2);
      dialog->CheckBoxOverWrite()->setChecked(true);
    };
    window.Actions().setAdditionalOptions->trigger();
    QCOMPARE(test.dialogs.shown.size(), 1);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Additional Options"));
    QVERIFY(dialog->isModal());
    QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(dialog->minimumWidth() >= 427 && dialog->minimumHeight() >= 313);
    QStringList groups;
    for (const QGroupBox* group : dialog->findChildren<QGroupBox*>()) groups << group->title();
    QCOMPARE(groups, QStringList({" Video Options ", " General Options "}));
    QCOMPARE(Items(dialog->ComboLetterBox()), QStringList({"None", "LetterBox"}));
    QCOMPARE(Items(dialog->ComboAspectRatio4()),
             QStringList({"Original", "4:3 (Standard)", "16:9 (Wide Screen)"}));
    QCOMPARE(dialog->CheckBoxOverWrite()->text(),
             QStringLiteral("Overwrite Existing File With The Same Name"));
    QCOMPARE(dialog->findChild<QDialogButtonBox*>()->buttons().first()->text(), QStringLiteral("Done"));
    // Index 2 in the dialog's list ("16:9 (Wide Screen)") shows as "16:9" in the main window's
    // list, because the two lists word the same choice differently.
    QCOMPARE(window.Groups().comboAspectRatio->currentText(), QStringLiteral("16:9"));
    QVERIFY(window.Options().CheckBoxOverWrite);

    // The spin box holds to its limits; a change resets the setting lists to the profile's defaults.
    QSpinBox* spin = dialog->SpinEdit1();
    // QSpinBox clamps setValue to its range, so 10 reads back as 26 and 100 reads back as 47.
    QCOMPARE(spin->minimum(), 26);
    QCOMPARE(spin->maximum(), 47);
    spin->setValue(10);
    QCOMPARE(spin->value(), 26);
    spin->setValue(100);
    QCOMPARE(spin->value(), 47);
    SettingCombo* size = window.Groups().comboVideoSize;
    const int defaultSize = size->currentIndex();
    // The video size is moved off its default first, so the reset caused by the spin box change
    // can be seen.
    const int other = defaultSize == 0 ? 1 : 0;
    size->setCurrentIndex(other);
    emit size->activated(other);
    spin->setValue(40);
    QCOMPARE(size->currentIndex(), defaultSize);
    // The spin value of 40 also becomes the format list's number of visible items.
    QCOMPARE(window.Strip().comboOutputFormat->maxVisibleItems(), 40);
  }
};

}  // namespace quorbel::window::testing

// QTEST_MAIN provides main(). The .moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(quorbel::window::testing::WindowStartTest)
#include "window_start_test.moc"
