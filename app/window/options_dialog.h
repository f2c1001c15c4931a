// The "Additional Options" dialog: video zoom and aspect ratio, the overwrite choice and the
// number of lines the output format list shows. Modal, on top, closed by "Done"; every change
// takes effect at once in the core's AdditionalOptions.
#pragma once

#include <QDialog>

#include "core/additional_options.h"

class QCheckBox;
class QSpinBox;

namespace quorbel::window {

class SettingCombo;

class OptionsDialog : public QDialog {
  Q_OBJECT

 public:
  OptionsDialog(app::AdditionalOptions& options, QWidget* parent);

  // Shows the model's values (after the preferences were loaded).
  void Refresh();

  SettingCombo* ComboLetterBox() const { return comboLetterBox_; }
  SettingCombo* ComboAspectRatio4() const { return comboAspectRatio4_; }
  QCheckBox* CheckBoxOverWrite() const { return checkBoxOverWrite_; }
  QSpinBox* SpinEdit1() const { return spinEdit1_; }
  QSpinBox* ConvertAtOnce() const { return convertAtOnce_; }

 signals:
  // A change reached the main window's lists (the profile was applied again, or the hidden
  // aspect-ratio list follows the dialog's).
  void MainSettingsChanged();

 private:
  app::AdditionalOptions& options_;
  SettingCombo* comboLetterBox_;
  SettingCombo* comboAspectRatio4_;
  QCheckBox* checkBoxOverWrite_;
  QSpinBox* spinEdit1_;
  QSpinBox* convertAtOnce_;
};

}  // namespace quorbel::window
