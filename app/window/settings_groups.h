// The lower right of the window: the " Video Settings " and " Audio Settings " groups with the
// setting lists the selected format's profile fills, the vertical volume bar with its label, and
// the hidden aspect-ratio list that mirrors the options dialog.
#pragma once

#include <QCoreApplication>
#include <vector>

class QGroupBox;
class QLabel;
class QSlider;
class QWidget;

namespace quorbel::app {
struct SettingControls;
}

namespace quorbel::window {

class SettingCombo;

struct SettingsGroups {
  // tr(): the texts' translation context.
  Q_DECLARE_TR_FUNCTIONS(quorbel::window::SettingsGroups)

 public:
  QGroupBox* videoGroup = nullptr;
  QGroupBox* audioGroup = nullptr;
  SettingCombo* comboVideoBitrate = nullptr;
  SettingCombo* comboVideoCodec = nullptr;
  SettingCombo* comboVideoSize = nullptr;
  SettingCombo* comboVideoFramerate = nullptr;
  SettingCombo* comboAudioBitrate = nullptr;
  SettingCombo* comboAudioCodec = nullptr;
  SettingCombo* comboAudioChannels = nullptr;
  SettingCombo* comboSamplingRate = nullptr;
  SettingCombo* comboAspectRatio = nullptr;  // never shown
  QSlider* trackBar1 = nullptr;              // 0 (top, "200%") to 10 (bottom, "0%")
  QLabel* labelVolume = nullptr;

  // Every list, the hidden one included.
  std::vector<SettingCombo*> Lists() const;
};

// Builds both groups as children of `parent` over the window's setting lists.
SettingsGroups BuildSettingsGroups(QWidget* parent, app::SettingControls& lists);

}  // namespace quorbel::window
