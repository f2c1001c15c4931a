/*
 * Loading and saving of the preferences through QSettings INI files in a temporary folder.
 * LoadSettings fills MainSettings and its AdditionalOptions dialog: it limits or skips stored
 * values that are out of range, writes the current values when no file exists yet, and stops at an
 * unreadable integer, then saves what it holds. SaveSettings reports a write failure through its
 * return value. OpenUserPreferences places the user's file in a Tamsery folder. Each test gets a
 * new fixture, so its folder, file and settings objects start fresh.
 */
#include "core/preferences.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QSettings>
#include <QString>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/additional_options.h"
#include "core/main_settings.h"

namespace quorbel::app {
namespace {

namespace fs = std::filesystem;

// Preferences in an INI file of a temporary folder; the user's own settings are never touched.
class PreferencesTest : public testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX in place, hence the writable buffer from data(). The destructor
  // removes the folder with everything in it.
  PreferencesTest() {
    std::string pattern = (fs::temp_directory_path() / "quorbel-prefs-XXXXXX").string();
    folder = fs::path(mkdtemp(pattern.data()));
    file = folder / "Quorbel.ini";
  }
  ~PreferencesTest() override { fs::remove_all(folder); }

  // Each call opens a new QSettings on the fixture's file, so Value reads what has been stored
  // there.
  QSettings Store() const { return QSettings(QString::fromStdString(file.string()), QSettings::IniFormat); }
  // Replaces the file with a [General] section, which QSettings reads as top-level keys.
  void WriteIni(const std::string& text) const { std::ofstream(file) << "[General]\n" << text; }
  QString Value(const char* name) const { return Store().value(name).toString(); }

  fs::path folder;
  fs::path file;
  MainSettings main;
  // The dialog is built on main, so it must be declared after main, which is constructed first.
  AdditionalOptions dialog{main};
};

// With no file yet, "/initial" does not survive: the folder reads as empty and the format as index
// 0. The file is then written with these values, for example DropDownItems 27.
TEST_F(PreferencesTest, FirstRunWritesTheCurrentValues) {
  main.EditOutputFolder = "/initial";
  auto store = Store();
  LoadSettings(store, main, dialog);
  EXPECT_EQ(main.EditOutputFolder, "");
  EXPECT_EQ(main.ComboOutputFormat.ItemIndex(), 0);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(Value("Output Folder"), "");
  EXPECT_EQ(Value("ComboOutputFormat"), "0");
  EXPECT_EQ(Value("Overwrite"), "0");
  EXPECT_EQ(Value("DropDownItems"), "27");
  EXPECT_EQ(Value("LetterBox"), "0");
}

TEST_F(PreferencesTest, RoundTripsTheFiveValues) {
  // The accented letter and the space check that the folder survives INI encoding.
  main.EditOutputFolder = "/home/user/Vidéos out";
  main.ComboOutputFormat.SetItemIndex(16);
  dialog.CheckBoxOverWrite = true;
  dialog.SetSpinEdit1(40);
  dialog.ComboLetterBox.SetItemIndex(1);
  {
    auto store = Store();
    // Destroying the inner store writes its changes to the file before a new store reads it.
    ASSERT_TRUE(SaveSettings(store, main, dialog));
  }

  MainSettings loaded;
  AdditionalOptions loadedDialog(loaded);
  auto store = Store();
  LoadSettings(store, loaded, loadedDialog);
  EXPECT_EQ(loaded.EditOutputFolder, "/home/user/Vidéos out");
  EXPECT_EQ(loaded.ComboOutputFormat.ItemIndex(), 16);
  EXPECT_TRUE(loadedDialog.CheckBoxOverWrite);
  EXPECT_EQ(loadedDialog.SpinEdit1(), 40);
  // Letter-box index 1 reads back as the text "LetterBox".
  EXPECT_EQ(loadedDialog.ComboLetterBox.Text(), "LetterBox");
  // The changed drop-down value ran the format change handling once.
  EXPECT_EQ(loaded.OutputTag(), "MPG");
  EXPECT_EQ(loaded.OutputFormatDropDownCount(), 40);
}

// Loading only selects format 16 in the combo box. The tag and the codec list stay empty until
// ComboOutputFormatChange runs, as it does when the window is first shown.
TEST_F(PreferencesTest, SelectingTheStoredFormatDoesNotApplyItsProfile) {
  WriteIni("ComboOutputFormat=16\nOverwrite=0\nDropDownItems=27\nLetterBox=0\n");
  auto store = Store();
  LoadSettings(store, main, dialog);
  EXPECT_EQ(main.ComboOutputFormat.Text(), "Video CD (*.mpg)");
  EXPECT_EQ(main.OutputTag(), "");
  EXPECT_EQ(main.Controls.ComboVideoCodec.Count(), 0);
  main.ComboOutputFormatChange();  // the window's first showing
  EXPECT_EQ(main.OutputTag(), "MPG");
}

TEST_F(PreferencesTest, StoredValuesAreLimitedOrSkipped) {
  struct Case {
    const char* ini;
    int format;
    int dropDownItems;
    int letterBox;
  };
  // Drop-down items are limited to 26 through 47, so 10 becomes 26 and 100 becomes 47. Negative
  // values are skipped and leave the defaults 27 and index 0. Format 99 and letter box 7 lie
  // beyond their lists and come out as index -1.
  const Case cases[] = {
      {"ComboOutputFormat=0\nOverwrite=0\nDropDownItems=10\nLetterBox=0\n", 0, 26, 0},
      {"ComboOutputFormat=0\nOverwrite=0\nDropDownItems=100\nLetterBox=0\n", 0, 47, 0},
      {"ComboOutputFormat=-1\nOverwrite=0\nDropDownItems=-5\nLetterBox=-2\n", 0, 27, 0},
      {"ComboOutputFormat=99\nOverwrite=0\nDropDownItems=27\nLetterBox=7\n", -1, 27, -1},
  };
  for (const Case& c : cases) {
    MainSettings freshMain;
    AdditionalOptions freshDialog(freshMain);
    WriteIni(c.ini);
    auto store = Store();
    LoadSettings(store, freshMain, freshDialog);
    EXPECT_EQ(freshMain.ComboOutputFormat.ItemIndex(), c.format) << c.ini;
    EXPECT_EQ(freshDialog.SpinEdit1(), c.dropDownItems) << c.ini;
    EXPECT_EQ(freshDialog.ComboLetterBox.ItemIndex(), c.letterBox) << c.ini;
  }
}

// "Overwrite=yes" is not an integer, so loading stops there. The folder (its key spelled with %20
// for the space) and format 5 are taken, while the later three keep their defaults. Those defaults
// are then written over the stored yes, 40 and 1.
TEST_F(PreferencesTest, AnUnreadableIntegerStopsLoadingAndSavesWhatIsHeld) {
  WriteIni("Output%20Folder=/media/out\nComboOutputFormat=5\nOverwrite=yes\nDropDownItems=40\nLetterBox=1\n");
  auto store = Store();
  LoadSettings(store, main, dialog);
  EXPECT_EQ(main.EditOutputFolder, "/media/out");
  EXPECT_EQ(main.ComboOutputFormat.ItemIndex(), 5);
  EXPECT_FALSE(dialog.CheckBoxOverWrite);
  EXPECT_EQ(dialog.SpinEdit1(), 27);
  EXPECT_EQ(dialog.ComboLetterBox.ItemIndex(), 0);
  EXPECT_EQ(Value("Output Folder"), "/media/out");
  EXPECT_EQ(Value("ComboOutputFormat"), "5");
  EXPECT_EQ(Value("Overwrite"), "0");
  EXPECT_EQ(Value("DropDownItems"), "27");
  EXPECT_EQ(Value("LetterBox"), "0");
}

// "ConvertAtOnce" came later: a file without it, or with a value it cannot take, reads as 1, is
// read to its end and is left as it is.
TEST_F(PreferencesTest, ConvertAtOnceReadsAsOneWhenMissingOrBadAndRewritesNothing) {
  const std::string five =
      "Output Folder=/out\nComboOutputFormat=3\nOverwrite=1\nDropDownItems=30\nLetterBox=1\n";
  const int most = AdditionalOptions::MaxConvertAtOnce();
  const struct {
    std::string line;
    int atOnce;
  } cases[] = {
      {"", 1},
      {"ConvertAtOnce=abc\n", 1},
      {"ConvertAtOnce=0\n", 1},
      {"ConvertAtOnce=" + std::to_string(most + 1) + "\n", 1},
      {"ConvertAtOnce=" + std::to_string(most) + "\n", most},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A file of its own: settings objects share what they read of a file whose size and time
    // look unchanged.
    file = folder / ("Quorbel" + std::to_string(&c - cases) + ".ini");
    WriteIni(five + c.line);
    const auto before = fs::last_write_time(file);
    // Starting from the largest value shows that the result comes from the file and is not left
    // from the previous case.
    dialog.SetConvertAtOnce(most);
    auto store = Store();
    LoadSettings(store, main, dialog);
    EXPECT_EQ(dialog.ConvertAtOnce(), c.atOnce);
    EXPECT_EQ(dialog.SpinEdit1(), 30) << "the values after it are read";
    // An unchanged write time shows that a missing or bad value is not corrected in the file.
    EXPECT_EQ(fs::last_write_time(file), before) << "nothing is written back";
  }
  dialog.SetConvertAtOnce(most);
  auto store = Store();
  ASSERT_TRUE(SaveSettings(store, main, dialog));
  // Saving does write ConvertAtOnce, here at its largest allowed value.
  EXPECT_EQ(Value("ConvertAtOnce"), QString::number(most));
}

TEST_F(PreferencesTest, AFailedWriteIsReportedWithoutThrowing) {
  // /dev/null is not a folder, so the file cannot be created there.
  QSettings store(QStringLiteral("/dev/null/Quorbel.ini"), QSettings::IniFormat);
  EXPECT_FALSE(SaveSettings(store, main, dialog));
}

TEST_F(PreferencesTest, UserPreferencesLiveUnderTamseryQuorbel) {
  // Points user-scope INI files at the temporary folder, so the expected file is
  // folder/Tamsery/Quorbel.ini.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(folder.string()));
  const auto store = OpenUserPreferences();
  EXPECT_EQ(store->fileName().toStdString(), (folder / "Tamsery" / "Quorbel.ini").string());
  EXPECT_EQ(store->format(), QSettings::IniFormat);
}

}  // namespace
}  // namespace quorbel::app
