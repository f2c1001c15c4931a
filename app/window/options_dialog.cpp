/*
 * Builds the modal options dialog, whose controls write straight into the AdditionalOptions it
 * holds by reference, so that object must outlive the dialog. The aspect-ratio combo and the
 * drop-down count also emit MainSettingsChanged so that the main window updates its lists; the
 * overwrite box and the convert-at-once count only write the model. Refresh copies the model back
 * into the controls, and the constructor calls it last, after the connections are made.
 */
#include "options_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "setting_combo.h"
#include "tool_strip.h"

namespace quorbel::window {

OptionsDialog::OptionsDialog(app::AdditionalOptions& options, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      options_(options) {
  setWindowTitle(tr("Additional Options"));
  setModal(true);
  setMinimumSize(427, 313);

  auto* videoGroup = new QGroupBox(tr(" Video Options "), this);
  auto* video = new QFormLayout(videoGroup);
  comboLetterBox_ = new SettingCombo(options_.ComboLetterBox, videoGroup);
  comboAspectRatio4_ = new SettingCombo(options_.ComboAspectRatio4, videoGroup);
  video->addRow(tr("Video Zoom : "), comboLetterBox_);
  video->addRow(tr("Aspect Ratio : "), comboAspectRatio4_);
  SetHint(comboLetterBox_, tr("Video Zoom"));
  SetHint(comboAspectRatio4_, tr("Aspect Ratio"));

  auto* generalGroup = new QGroupBox(tr(" General Options "), this);
  auto* general = new QGridLayout(generalGroup);
  checkBoxOverWrite_ = new QCheckBox(tr("Overwrite Existing File With The Same Name"), generalGroup);
  auto* spinLabel = new QLabel(tr("Drop Down Items in Output Format List"), generalGroup);
  spinEdit1_ = new QSpinBox(generalGroup);
  // The spin box clamps to the model's own limits, so SetSpinEdit1 never gets a value outside them
  // from here.
  spinEdit1_->setRange(app::AdditionalOptions::kMinDropDownItems, app::AdditionalOptions::kMaxDropDownItems);
  spinLabel->setBuddy(spinEdit1_);
  SetHint(spinEdit1_, spinLabel->text());
  auto* atOnceLabel = new QLabel(tr("Convert at once"), generalGroup);
  convertAtOnce_ = new QSpinBox(generalGroup);
  // The upper bound comes from MaxConvertAtOnce() when the dialog is built; it is not updated
  // while the dialog exists.
  convertAtOnce_->setRange(1, app::AdditionalOptions::MaxConvertAtOnce());
  atOnceLabel->setBuddy(convertAtOnce_);
  SetHint(convertAtOnce_, tr("How many files convert at the same time"));
  general->addWidget(checkBoxOverWrite_, 0, 0, 1, 2);
  general->addWidget(spinLabel, 1, 0);
  general->addWidget(spinEdit1_, 1, 1);
  general->addWidget(atOnceLabel, 2, 0);
  general->addWidget(convertAtOnce_, 2, 1);
  general->setColumnStretch(0, 1);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* done = buttons->addButton(tr("Done"), QDialogButtonBox::AcceptRole);
  done->setDefault(true);

  auto* column = new QVBoxLayout(this);
  column->addWidget(videoGroup);
  column->addWidget(generalGroup);
  column->addStretch(1);
  column->addWidget(buttons);

  // The video zoom is only stored; it changes no job.
  connect(comboAspectRatio4_, &SettingCombo::Chosen, this, [this] {
    options_.ComboAspectRatio4Change();
    emit MainSettingsChanged();
  });
  // The overwrite choice affects no main-window list, so it emits no signal.
  connect(checkBoxOverWrite_, &QCheckBox::toggled, this,
          [this](bool checked) { options_.CheckBoxOverWrite = checked; });
  connect(spinEdit1_, &QSpinBox::valueChanged, this, [this](int value) {
    options_.SetSpinEdit1(value);
    emit MainSettingsChanged();
  });
  // This count emits no MainSettingsChanged either, unlike the drop-down count above.
  connect(convertAtOnce_, &QSpinBox::valueChanged, this,
          [this](int value) { options_.SetConvertAtOnce(value); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  // Loads the model's values into the controls; the blocked signals keep this from writing them
  // back or emitting MainSettingsChanged.
  Refresh();
}

void OptionsDialog::Refresh() {
  comboLetterBox_->Refresh();
  comboAspectRatio4_->Refresh();
  // Each blocker stays in force until the function returns, so the toggled and valueChanged
  // handlers do not run for values that come from the model. The spin boxes may still clamp a
  // model value to their ranges.
  const QSignalBlocker quietCheck(checkBoxOverWrite_);
  checkBoxOverWrite_->setChecked(options_.CheckBoxOverWrite);
  const QSignalBlocker quietSpin(spinEdit1_);
  spinEdit1_->setValue(options_.SpinEdit1());
  const QSignalBlocker quietAtOnce(convertAtOnce_);
  convertAtOnce_->setValue(options_.ConvertAtOnce());
}

}  // namespace quorbel::window
