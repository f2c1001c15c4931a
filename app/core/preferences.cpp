/*
 * Reads and writes the window's and options dialog's lasting choices through one QSettings store,
 * using the same key constants in both directions so that a name read is always the name written.
 * LoadSettings reads the output folder text first, then "ConvertAtOnce" with 1 as its default,
 * then the four integers in a fixed order through LoadIntegers. The first of those four that is
 * missing or not a number stops the reading, leaving the earlier ones applied, and SaveSettings
 * then writes all six back from what the controls hold. SaveSettings syncs at once and reports
 * success through the store's status.
 */
#include "core/preferences.h"

#include <QSettings>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

#include "core/additional_options.h"
#include "core/main_settings.h"

namespace quorbel::app {

namespace {

// The stored key names. Renaming one changes both the read and the write, so files written before
// the rename would read that value as missing.
const QString kOutputFolder = QStringLiteral("Output Folder");
const QString kComboOutputFormat = QStringLiteral("ComboOutputFormat");
const QString kOverwrite = QStringLiteral("Overwrite");
const QString kDropDownItems = QStringLiteral("DropDownItems");
const QString kLetterBox = QStringLiteral("LetterBox");
const QString kConvertAtOnce = QStringLiteral("ConvertAtOnce");

// A 32-bit integer value; nothing when it is missing or not a number.
std::optional<int32_t> ReadInteger(const QSettings& store, const QString& name) {
  const QVariant value = store.value(name);
  // An absent key gives an invalid QVariant; it returns nothing just as an unreadable value does.
  if (!value.isValid()) return std::nullopt;
  bool ok = false;
  // toInt reports through ok whether the stored value converted: "7" gives 7, while "abc" sets ok
  // to false and gives nothing.
  const int32_t number = value.toInt(&ok);
  if (!ok) return std::nullopt;
  return number;
}

// Reads the values after "Output Folder"; false at the first that cannot be read.
bool LoadIntegers(const QSettings& store, MainSettings& main, AdditionalOptions& dialog) {
  const std::optional<int32_t> format = ReadInteger(store, kComboOutputFormat);
  if (!format) return false;
  // A negative index is skipped and leaves the list's selection as it was; any non-negative one is
  // handed to SetItemIndex.
  if (*format >= 0) main.ComboOutputFormat.SetItemIndex(*format);

  const std::optional<int32_t> overwrite = ReadInteger(store, kOverwrite);
  if (!overwrite) return false;
  // Any nonzero number, 2 or -1 included, checks the box.
  dialog.CheckBoxOverWrite = *overwrite != 0;

  const std::optional<int32_t> dropDownItems = ReadInteger(store, kDropDownItems);
  if (!dropDownItems) return false;
  if (*dropDownItems >= 0) dialog.SetSpinEdit1(*dropDownItems);

  const std::optional<int32_t> letterBox = ReadInteger(store, kLetterBox);
  if (!letterBox) return false;
  if (*letterBox >= 0) dialog.ComboLetterBox.SetItemIndex(*letterBox);
  return true;
}

}  // namespace

std::unique_ptr<QSettings> OpenUserPreferences() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tamsery"),
                                     QStringLiteral("Quorbel"));
}

void LoadSettings(QSettings& store, MainSettings& main, AdditionalOptions& dialog) {
  // A missing key gives an invalid QVariant whose text is empty, so the folder becomes "".
  main.EditOutputFolder = store.value(kOutputFolder).toString().toStdString();
  // Newer than the others: a file without it (or with a bad one) is still read whole, and kept.
  dialog.SetConvertAtOnce(ReadInteger(store, kConvertAtOnce).value_or(1));
  // The rewrite stores the controls as they stand after the partial load: values read before the
  // failing key keep what was read, and the others keep what the controls held.
  if (!LoadIntegers(store, main, dialog)) SaveSettings(store, main, dialog);
}

bool SaveSettings(QSettings& store, const MainSettings& main, const AdditionalOptions& dialog) {
  store.setValue(kOutputFolder, QString::fromStdString(main.EditOutputFolder));
  store.setValue(kComboOutputFormat, main.ComboOutputFormat.ItemIndex());
  store.setValue(kOverwrite, dialog.CheckBoxOverWrite ? 1 : 0);
  store.setValue(kDropDownItems, dialog.SpinEdit1());
  store.setValue(kLetterBox, dialog.ComboLetterBox.ItemIndex());
  store.setValue(kConvertAtOnce, dialog.ConvertAtOnce());
  // sync writes pending changes to the file now, so the status checked next reflects this write.
  store.sync();
  return store.status() == QSettings::NoError;
}

}  // namespace quorbel::app
