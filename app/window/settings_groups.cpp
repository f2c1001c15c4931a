/*
 * Builds the video and audio setting groups. Each group gets a two-column grid of caption and
 * SettingCombo rows, each row over one of the core's lists. The audio group also gets a volume
 * column beside its rows, and the aspect-ratio combo is created hidden. The caller receives the
 * widgets as plain pointers in SettingsGroups, while Qt's parent-child ownership ties their
 * lifetime to the groups.
 */
#include "settings_groups.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "core/setting_controls.h"
#include "core/volume.h"
#include "setting_combo.h"
#include "tool_strip.h"

namespace quorbel::window {

namespace {

// Adds one row, with the caption in column 0 and the combo in column 1, and makes the combo the
// caption's buddy. The hint is the caption with colons removed and spaces collapsed, e.g. "Audio
// Quality : " gives "Audio Quality".
SettingCombo* AddLabelledList(QGroupBox* group, QGridLayout* grid, int row, const QString& label,
                              app::SettingList& list) {
  auto* caption = new QLabel(label, group);
  auto* combo = new SettingCombo(list, group);
  combo->setMinimumWidth(150);
  combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  caption->setBuddy(combo);
  SetHint(combo, caption->text().remove(QLatin1Char(':')).simplified());
  grid->addWidget(caption, row, 0);
  grid->addWidget(combo, row, 1);
  return combo;
}

// Column 1 stretches, so the combos take the group's spare width while the captions keep their
// natural size.
QGridLayout* GroupGrid(QGroupBox* group) {
  auto* grid = new QGridLayout(group);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(4);
  grid->setColumnStretch(1, 1);
  return grid;
}

}  // namespace

// All nine combos in a fixed order, with the hidden aspect-ratio list last.
std::vector<SettingCombo*> SettingsGroups::Lists() const {
  return {comboVideoBitrate, comboVideoCodec,    comboVideoSize,    comboVideoFramerate, comboAudioBitrate,
          comboAudioCodec,   comboAudioChannels, comboSamplingRate, comboAspectRatio};
}

SettingsGroups BuildSettingsGroups(QWidget* parent, app::SettingControls& lists) {
  SettingsGroups groups;
  groups.videoGroup = new QGroupBox(SettingsGroups::tr(" Video Settings "), parent);
  QGridLayout* video = GroupGrid(groups.videoGroup);
  groups.comboVideoBitrate = AddLabelledList(groups.videoGroup, video, 0,
                                             SettingsGroups::tr("Video Quality :"), lists.ComboVideoBitrate);
  groups.comboVideoCodec = AddLabelledList(groups.videoGroup, video, 1, SettingsGroups::tr("Video Codec :"),
                                           lists.ComboVideoCodec);
  groups.comboVideoSize =
      AddLabelledList(groups.videoGroup, video, 2, SettingsGroups::tr("Video Size :"), lists.ComboVideoSize);
  groups.comboVideoFramerate = AddLabelledList(groups.videoGroup, video, 3, SettingsGroups::tr("Framerate :"),
                                               lists.ComboVideoFramerate);
  // The empty row 4 takes the spare height, keeping the four rows packed at the top.
  video->setRowStretch(4, 1);

  groups.audioGroup = new QGroupBox(SettingsGroups::tr(" Audio Settings "), parent);
  QGridLayout* audio = GroupGrid(groups.audioGroup);
  groups.comboAudioBitrate = AddLabelledList(
      groups.audioGroup, audio, 0, SettingsGroups::tr("Audio  Quality : "), lists.ComboAudioBitrate);
  groups.comboAudioCodec = AddLabelledList(groups.audioGroup, audio, 1, SettingsGroups::tr("Audio Codec :"),
                                           lists.ComboAudioCodec);
  groups.comboAudioChannels = AddLabelledList(
      groups.audioGroup, audio, 2, SettingsGroups::tr("Audio Channels :"), lists.ComboAudioChannels);
  groups.comboSamplingRate = AddLabelledList(groups.audioGroup, audio, 3,
                                             SettingsGroups::tr("Sampling Rate :"), lists.ComboSamplingRate);
  audio->setRowStretch(4, 1);

  auto* volume = new QVBoxLayout();
  volume->setSpacing(2);
  groups.labelVolume = new QLabel(groups.audioGroup);
  groups.labelVolume->setAlignment(Qt::AlignCenter);
  groups.trackBar1 = new QSlider(Qt::Vertical, groups.audioGroup);
  // kVolumeTop is passed as the minimum; a vertical slider draws its minimum at the bottom unless
  // its appearance is inverted, as it is below.
  groups.trackBar1->setRange(app::kVolumeTop, app::kVolumeBottom);
  // Position 0 is the top, the loudest; Up and Page Up move towards it.
  groups.trackBar1->setInvertedAppearance(true);
  groups.trackBar1->setInvertedControls(true);
  groups.trackBar1->setTickPosition(QSlider::TicksBothSides);
  groups.trackBar1->setTickInterval(1);
  // A tick interval and page step of 1 make every step one tick, so Page Up and the arrow keys
  // move by the same amount.
  groups.trackBar1->setPageStep(1);
  const QString volumeText = SettingsGroups::tr("Volume");
  SetHint(groups.trackBar1, volumeText);
  auto* volumeCaption = new QLabel(volumeText, groups.audioGroup);
  QFont bold = volumeCaption->font();
  bold.setBold(true);
  volumeCaption->setFont(bold);
  volumeCaption->setAlignment(Qt::AlignCenter);
  volume->addWidget(groups.labelVolume);
  volume->addWidget(groups.trackBar1, 1, Qt::AlignHCenter);
  volume->addWidget(volumeCaption);
  // The volume column spans all five rows of column 2, to the right of the captions and lists.
  audio->addLayout(volume, 0, 2, 5, 1);

  // Parented to the audio group but never added to its grid and kept hidden, so it only tracks the
  // ComboAspectRatio model.
  groups.comboAspectRatio = new SettingCombo(lists.ComboAspectRatio, groups.audioGroup);
  groups.comboAspectRatio->setVisible(false);
  return groups;
}

}  // namespace quorbel::window
