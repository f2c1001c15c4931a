// A drop-down list of the window showing one of the core's SettingList models: its items, its
// selection and whether it is enabled. The user's choice goes into the model, then `Chosen`
// is emitted for the window's change handler; the model's own changes are shown by Refresh.
#pragma once

#include <QComboBox>

#include "core/setting_list.h"

namespace quorbel::window {

class SettingCombo : public QComboBox {
  Q_OBJECT

 public:
  SettingCombo(app::SettingList& list, QWidget* parent = nullptr);

  // Shows the model's items, selection and Enabled.
  void Refresh();

  void showPopup() override;

 signals:
  // The user picked an item; the model has it selected already.
  void Chosen();
  // The list is about to open.
  void AboutToPopUp();

 private:
  app::SettingList& list_;
};

}  // namespace quorbel::window
