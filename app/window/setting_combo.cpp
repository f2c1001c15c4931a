/*
 * Keeps a combo box in step with a SettingList: a user's pick is written into the list, and
 * Refresh copies the list's state back into the box.
 */
#include "setting_combo.h"

#include <QSignalBlocker>

namespace quorbel::window {

SettingCombo::SettingCombo(app::SettingList& list, QWidget* parent) : QComboBox(parent), list_(list) {
  setEditable(false);
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // activated fires only on a user's choice, not on setCurrentIndex, so Refresh never writes back
  // into the model.
  connect(this, &QComboBox::activated, this, [this](int index) {
    list_.SetItemIndex(index);
    emit Chosen();
  });
  Refresh();
}

void SettingCombo::Refresh() {
  const QSignalBlocker quiet(this);
  const auto& items = list_.Items();
  bool same = count() == list_.Count();
  // The combo is rebuilt only when the count or a text differs; identical items only get their
  // selection and enabled state set.
  for (int i = 0; same && i < count(); ++i) same = itemText(i).toStdString() == items[static_cast<size_t>(i)];
  if (!same) {
    clear();
    for (const std::string& item : items) addItem(QString::fromStdString(item));
  }
  setCurrentIndex(list_.ItemIndex());
  setEnabled(list_.Enabled());
}

void SettingCombo::showPopup() {
  emit AboutToPopUp();
  QComboBox::showPopup();
}

}  // namespace quorbel::window
